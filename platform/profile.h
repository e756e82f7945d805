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
// key nullptr: removes the whole section. Returns non-zero on success,
// only when the file written reads back as asked; on failure WIN.INI is
// left byte for byte as it was.
// A value with blanks at its ends or in a pair of quotes is written quoted,
// so that it reads back as given. A name or value that would change other
// lines (a line end in it, '=' in a key, ']' in a section name) is refused.
BOOL WriteProfileString(const char* section, const char* key, const char* value);

// Moves every key of section `from` into section `to` (the first of
// duplicate keys, with its first value; names and values whole, NUL bytes
// included) and removes every section `from`, in one replacement of
// WIN.INI: a kill or a failure leaves it before or after the move, never
// between. Returns Moved, or NothingToMove when `from` has no keys (WIN.INI
// untouched), or Failed when WIN.INI could not be read or written or the
// new text would not read back as the move says; WIN.INI is then byte for
// byte as it was.
enum class MoveResult { Moved, NothingToMove, Failed };
MoveResult MoveProfileSection(const char* from, const char* to);

// The path WIN.INI is read from.
std::string ProfilePath();

// Every key of a section in file order (for callers that must not be
// limited by a fixed buffer), in the list form: each name ended by a NUL
// and one more NUL after the last; empty when the section has no keys.
std::string ProfileSectionKeys(const char* section);

}  // namespace win
