// WIN.INI: GetProfileString and WriteProfileString.
//
// WIN.INI is the file named by $WININI, otherwise $XDG_CONFIG_HOME/zuva/win.ini
// (~/.config/zuva/win.ini). Sections and keys match ignoring case; the first
// of duplicates counts. A missing file reads as empty.
#pragma once
#include <string>

#include "types.h"

namespace win {

// With a key: copies the value (or def) into buffer, cut to size - 1 and
// NUL-terminated, and returns the number of characters copied.
// Without a key (nullptr): copies the section's key names, each ended by a
// NUL, with one more NUL after the last; when the list does not fit, it is
// cut so that it still ends in two NULs, and the count returned is size - 2.
// Without a section (nullptr): the same list of the section names.
int GetProfileString(const char* section, const char* key, const char* def, char* buffer,
                     int size);

// key and value given: sets the key. value nullptr: removes the key.
// key nullptr: removes the whole section. Returns non-zero on success; on
// failure WIN.INI is left as it was.
// A value with blanks at its ends or in a pair of quotes is written quoted,
// so that it reads back as given. A name or value that would change other
// lines (a line end in it, '=' in a key, ']' in a section name) is refused.
BOOL WriteProfileString(const char* section, const char* key, const char* value);

// The path WIN.INI is read from.
std::string ProfilePath();

// Every key of a section in file order (for callers that must not be
// limited by a fixed buffer), in the list form: each name ended by a NUL
// and one more NUL after the last; empty when the section has no keys.
std::string ProfileSectionKeys(const char* section);

}  // namespace win
