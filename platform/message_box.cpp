// The front end in use, and the boxes and the file dialog that go to it.
#include <cstring>
#include <iostream>
#include <string>

#include "dialog.h"
#include "dialog/batch/batch_frontend.h"
#include "dialog_internal.h"
#include "platform/files.h"
#include "platform/names.h"

namespace win {

FrontEnd* SetFrontEnd(FrontEnd* frontEnd) {
  FrontEnd* previous = detail::dialogModule.frontEnd;
  detail::dialogModule.frontEnd = frontEnd;
  return previous;
}

FrontEnd* CurrentFrontEnd() { return detail::dialogModule.frontEnd; }

int DefaultBoxAnswer(UINT type, bool yes) {
  switch (type & MB_TYPEMASK) {
    case MB_OK:
    case MB_OKCANCEL:
      return IDOK;
    case MB_YESNO:
      return yes ? IDYES : IDNO;
    default:
      return IDCANCEL;
  }
}

namespace {
unsigned long boxesShown = 0;
}  // namespace

unsigned long BoxesShown() { return boxesShown; }

int MessageBox(HWND owner, const char* text, const char* caption, UINT type) {
  ++boxesShown;
  // The box may be the last thing the program does, and while it is up
  // the user may look at any file: what a writer holds back goes out first.
  FlushHeldWrites();
  // While a box waits for an answer the user may change any file.
  names::NoteUserWait();
  const std::string t = text != nullptr ? text : "";
  const std::string c = caption != nullptr ? caption : "Error";
  if (FrontEnd* frontEnd = detail::dialogModule.frontEnd)
    return frontEnd->ShowMessageBox(owner, t, c, type);
  std::cerr << FormatBoxLine(c, t);
  return DefaultBoxAnswer(type, false);
}

BOOL GetOpenFileName(OPENFILENAME* ofn) {
  if (ofn == nullptr) return FALSE;
  ++boxesShown;
  FlushHeldWrites();
  names::NoteUserWait();
  FrontEnd* frontEnd = detail::dialogModule.frontEnd;
  return frontEnd != nullptr ? frontEnd->ChooseFile(ofn) : FALSE;
}

BOOL SetChosenFile(OPENFILENAME* ofn, const std::string& fullName) {
  if (ofn == nullptr || ofn->lpstrFile == nullptr || fullName.size() >= ofn->nMaxFile)
    return FALSE;
  std::memcpy(ofn->lpstrFile, fullName.c_str(), fullName.size() + 1);
  return TRUE;
}

}  // namespace win
