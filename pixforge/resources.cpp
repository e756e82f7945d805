#include "pixforge/resources.h"

#include <algorithm>
#include <cstring>

#include "platform/ini.h"

namespace pixforge {
namespace {

using win::ControlKind;
using win::ControlTemplate;
using win::DialogTemplate;

constexpr unsigned kDialogStyle = win::WS_CAPTION | win::WS_SYSMENU | win::DS_MODALFRAME;
constexpr unsigned kGroupStart = win::WS_GROUP | win::WS_TABSTOP;
constexpr unsigned kFileEdit = win::WS_BORDER | win::WS_TABSTOP | win::ES_AUTOHSCROLL;
// The percentage edit does not scroll: it takes what its 13 units hold.
constexpr unsigned kPercentEdit = win::WS_BORDER | win::WS_TABSTOP;

constexpr ControlTemplate kGraphicsCnvControls[] = {
    {-1, ControlKind::CenteredStatic, "Input File Type", 10, 2, 100, 28, 0},
    {-1, ControlKind::GroupBox, "Type of file to be converted", 6, 12, 130, 27, 0},
    {IDC_INPUT_G4, ControlKind::RadioButton, ".&G4", 15, 24, 27, 12, kGroupStart},
    {IDC_INPUT_MAC, ControlKind::RadioButton, ".&MAC", 45, 24, 27, 12, 0},
    {IDC_INPUT_PCX, ControlKind::RadioButton, ".&PCX", 75, 24, 27, 12, 0},
    {IDC_INPUT_XRX, ControlKind::RadioButton, ".X&RX", 105, 24, 27, 12, 0},
    {-1, ControlKind::CenteredStatic, "Output File Type", 10, 50, 100, 28, 0},
    {-1, ControlKind::GroupBox, "Permitted Output File Types", 6, 60, 130, 27, 0},
    {IDC_OUTPUT_BMP, ControlKind::RadioButton, ".&BMP", 15, 72, 27, 12, kGroupStart},
    {IDC_OUTPUT_G4, ControlKind::RadioButton, ".G&4", 45, 72, 27, 12, 0},
    {IDC_OUTPUT_IMG, ControlKind::RadioButton, ".&IMG", 75, 72, 27, 12, 0},
    {IDC_OUTPUT_PCX, ControlKind::RadioButton, ".P&CX", 105, 72, 27, 12, 0},
    {IDC_REDUCTION_GROUP, ControlKind::GroupBox, "Optional PCX Reduction", 4, 103, 100, 28, 0},
    {IDC_REDUCE_YES, ControlKind::RadioButton, "&YES", 6, 115, 27, 12, 0},
    {IDC_REDUCE_NO, ControlKind::RadioButton, "&NO", 45, 115, 27, 12, 0},
    {-1, ControlKind::CenteredStatic, "Input file chosen:", 0, 140, 94, 35, 0},
    {IDC_INPUT_FILE, ControlKind::Edit, "", 4, 150, 124, 15, kFileEdit},
    {-1, ControlKind::CenteredStatic, "Output file chosen:", 0, 168, 94, 35, 0},
    {IDC_OUTPUT_FILE, ControlKind::Edit, "", 4, 176, 124, 15, kFileEdit},
    {IDC_SELECT_INPUT, ControlKind::PushButton, "&Select Input File", 165, 11, 60, 24,
     win::WS_TABSTOP},
    {IDC_START_CONVERSION, ControlKind::PushButton, "S&tart Conversion", 165, 45, 60, 24,
     win::WS_TABSTOP},
    {IDC_VIEW_OUTPUT, ControlKind::PushButton, "&View Output File", 165, 76, 60, 24,
     win::WS_TABSTOP},
    {IDC_REDUCTION_LABEL, ControlKind::CenteredStatic, "PC&X Reduction (1% - 99%)", 140, 120,
     110, 54, 0},
    {IDC_PERCENT, ControlKind::Edit, "", 185, 140, 13, 12, kPercentEdit},
    {IDC_EXIT, ControlKind::PushButton, "&EXIT", 175, 175, 40, 14, win::WS_TABSTOP},
};

constexpr DialogTemplate kGraphicsCnvBox = {
    "GraphicsCnvBox", "Graphic Conversion", 52, 37, 250, 200, kDialogStyle, nullptr, 0,
    kGraphicsCnvControls};

constexpr ControlTemplate kAboutControls[] = {
    {-1, ControlKind::CenteredStatic, "Microsoft Windows", 0, 5, 144, 8, 0},
    {-1, ControlKind::CenteredStatic, "About Graphics Box", 0, 14, 144, 8, 0},
    {-1, ControlKind::CenteredStatic, "Version 1.3", 0, 34, 144, 8, 0},
    {win::IDOK, ControlKind::DefPushButton, "&OK", 53, 59, 32, 14, win::WS_TABSTOP},
};

constexpr DialogTemplate kAboutBox = {
    "AboutBox", "About Graphics Box", 22, 17, 144, 75, kDialogStyle, nullptr, 0, kAboutControls};

constexpr MenuItem kFileItems[] = {
    {"&About PixForge...", IDM_ABOUT},
    {"Co&nvert", IDM_CONVERT},
    {"Exi&t", IDM_EXIT},
};
constexpr MenuPopup kMenuPopups[] = {{"&File", kFileItems}};
constexpr MenuTemplate kGraphicsMenu = {"GraphicsMenu", kMenuPopups};

struct StringResource {
  int id;
  const char* text;
};

// The Open dialog's filter list; the last character is the separator.
constexpr StringResource kStrings[] = {
    {IDS_FILE_FILTER,
     "BMP Files(*.BMP)|*.bmp|PCX Files(*.PCX)|*.pcx|BIT Files(*.BIT)|*.bit|"
     "MAC Files(*.MAC)|*.mac|G4 Files(*.G4)|*.g4  |XRX Files(*.XRX)|*.xrx|"
     "All Files(*.*)|*.*    |C Files(*.C)|*.c      |"},
};

}  // namespace

const DialogTemplate* FindDialogTemplate(const char* name) {
  if (name == nullptr) return nullptr;
  for (const DialogTemplate* t : {&kGraphicsCnvBox, &kAboutBox})
    // Resource names compare ignoring ASCII case, whatever the locale says.
    if (win::ini::EqualsIgnoreCase(t->name, name)) return t;
  return nullptr;
}

const DialogTemplate& GraphicsCnvBox() { return kGraphicsCnvBox; }
const DialogTemplate& AboutBox() { return kAboutBox; }
const MenuTemplate& GraphicsMenu() { return kGraphicsMenu; }

int LoadString(win::HINSTANCE /*instance*/, int id, char* buffer, int size) {
  if (buffer == nullptr || size <= 0) return 0;
  buffer[0] = '\0';
  for (const StringResource& s : kStrings) {
    if (s.id != id) continue;
    const std::size_t n = std::min(std::strlen(s.text), static_cast<std::size_t>(size - 1));
    std::memcpy(buffer, s.text, n);
    buffer[n] = '\0';
    return static_cast<int>(n);
  }
  return 0;
}

}  // namespace pixforge
