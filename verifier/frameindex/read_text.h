// Reading a document's text into its block.
#pragma once
#include "platform/types.h"

namespace frameindex {

// Reads count bytes of file from its current position into text, as
// app::ReadBlock would: count when all of them came, 0 when the file gives
// fewer or a read fails. A large regular file is read in slices side by
// side, each by its own thread straight into its part of the block: the
// system clears a fresh block's pages as they are first written, which on
// its own costs as much as the copy, and both then run on several cores.
// The file position is left behind the text when it was read whole.
win::DWORD ReadText(win::HFILE file, char* text, win::DWORD count);

}  // namespace frameindex
