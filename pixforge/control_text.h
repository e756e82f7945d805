// A control's whole text. The file edits scroll sideways and so hold names
// of any length; reading them into a fixed buffer would cut a long name
// into another one.
#pragma once
#include <string>

#include "platform/types.h"

namespace pixforge {

std::string ControlText(win::HWND dialog, int id);

}  // namespace pixforge
