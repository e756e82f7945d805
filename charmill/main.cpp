// charmill: compiles charactr.lst into charactr.dat in the current directory.
#include "charmill/charmill.h"

int main() { return charmill::Run(charmill::kListName, charmill::kTableName, stderr); }
