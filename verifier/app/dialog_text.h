// Whole texts out of dialog controls. The fixed buffers of the Dlg* calls
// would cut a long name into another name; these read a text whole.
#pragma once
#include <string>

#include "platform/types.h"

namespace app {

// The control's text, whole; empty when the dialog has no such control.
std::string DlgItemString(win::HWND dialog, int id);

// The selected entry of a list box, or -1 when none is selected.
int SelectedEntry(win::HWND dialog, int listId);

// Entry `index` of a list box, whole. Returns false (and leaves *text as
// it was) when there is no such entry.
bool ListEntryString(win::HWND dialog, int listId, int index, std::string* text);

}  // namespace app
