// What the scanner's own files share beyond the public operations: the
// name and value readers that also give the length of what they stored,
// so that copying a name or value into a table needs no second pass.
#pragma once

namespace scanner::detail {

// As ReadTagName, ReadName and ReadQuotedValue, each into its own buffer;
// the result is the number of characters stored.
int ReadTagNameAt(const char* opener);
int ReadAttributeNameAt(const char* place);
int ReadQuotedValueAt(const char* quote);

}  // namespace scanner::detail
