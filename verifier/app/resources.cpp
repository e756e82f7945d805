#include "verifier/app/resources.h"

namespace app {
namespace {

using win::ControlKind;
using win::ControlTemplate;

constexpr unsigned Tab = win::WS_TABSTOP;
constexpr unsigned Group = win::WS_GROUP;

// In resource order, which is also the tab order. Places are x, y, width,
// height in dialog units.
constexpr ControlTemplate VerifyControls[] = {
    {-1, ControlKind::GroupBox, "Verifier Output", 165, 6, 154, 76, 0},
    {IDC_APPEND, ControlKind::CheckBox, "Append To Output File", 170, 16, 90, 12, Tab},
    {-1, ControlKind::Static, "Output File:", 168, 33, 39, 10, 0},
    {IDC_OUTPUTFILE, ControlKind::Edit, "", 211, 32, 105, 13,
     win::ES_UPPERCASE | win::ES_AUTOHSCROLL | win::WS_BORDER | Tab},
    {IDC_ERRORSONLY, ControlKind::AutoRadioButton, "Report Errors Only", 195, 51, 78, 11,
     Group | Tab},
    {IDC_ALLMESSAGES, ControlKind::AutoRadioButton, "Report All Messages", 194, 64, 82, 11, 0},
    {-1, ControlKind::GroupBox, "Verifier Input", 1, 6, 159, 212, Group},
    {-1, ControlKind::Static, "Files To Verify:", 7, 23, 54, 9, 0},
    {IDC_FILELIST, ControlKind::ListBox, "", 7, 34, 145, 121,
     win::LBS_NOTIFY | win::WS_VSCROLL | win::WS_BORDER | Tab},
    {IDC_ADDIDE, ControlKind::DefPushButton, "Add IDE &File", 7, 154, 58, 17, Tab},
    {IDC_ADDDOMAIN, ControlKind::PushButton, "Add &Domain List", 7, 176, 58, 16, Tab},
    {IDC_REMOVE, ControlKind::PushButton, "&Remove File", 8, 196, 58, 17, win::WS_DISABLED | Tab},
    {IDC_VERIFYALL, ControlKind::RadioButton, "Verify All Frames", 78, 156, 69, 13, Group | Tab},
    {IDC_VERIFYONE, ControlKind::RadioButton, "Verify One Frame", 78, 174, 70, 11, 0},
    {-1, ControlKind::Static, "Start On Frame #", 69, 196, 57, 12, Group},
    {IDC_STARTFRAME, ControlKind::Edit, "", 129, 193, 27, 14, win::WS_BORDER | Tab},
    {IDC_STARTVERIFY, ControlKind::PushButton, "Start &Verify", 165, 88, 55, 20, Tab},
    {-1, ControlKind::Static, "Verifying Frame #", 225, 94, 60, 11, 0},
    {IDC_VERIFYING, ControlKind::Edit, "", 285, 92, 27, 12, win::ES_READONLY | win::WS_BORDER},
    {-1, ControlKind::GroupBox, "", 165, 110, 154, 35, 0},
    {-1, ControlKind::Static, "Error Count:", 170, 125, 42, 10, 0},
    {-1, ControlKind::Static, "Frame", 215, 125, 22, 10, 0},
    {-1, ControlKind::Static, "File", 268, 125, 16, 10, 0},
    {IDC_FRAMEERRORS, ControlKind::Edit, "", 240, 122, 20, 14, win::WS_BORDER},
    {IDC_FILEERRORS, ControlKind::Edit, "", 286, 122, 20, 14, win::WS_BORDER},
    {IDC_VIEWOUTPUT, ControlKind::PushButton, "View &Output File", 165, 151, 75, 16, Tab},
    {IDC_EDITIDE, ControlKind::PushButton, "&Edit IDE File", 165, 171, 75, 16, Tab},
    {IDC_GOTOAUTHOR, ControlKind::PushButton, "Goto &ZUVA Author", 165, 191, 75, 16, Tab},
    {IDC_HELP, ControlKind::PushButton, "&Help", 263, 157, 45, 19, Tab},
    {IDC_EXIT, ControlKind::PushButton, "E&xit", 263, 183, 45, 19, Tab},
};

constexpr MenuItem VerifyItems[] = {{"&Verify Links...", IDM_VERIFYLINKS}};
constexpr MenuPopup GenericPopups[] = {{"&Verify", VerifyItems}};

}  // namespace

const win::DialogTemplate VerifyDialogTemplate = {
    "VERIFYDLG",
    "ZUVA Link Verifier",
    5,
    15,
    321,
    218,
    win::DS_MODALFRAME | win::WS_CAPTION | win::WS_SYSMENU,
    "MS Sans Serif",
    8,
    VerifyControls,
};

const MenuTemplate GenericMenu = {"GENERICMENU", GenericPopups};

const MainWindowData MainWindow = {
    "GenericWClass",
    0,
    "IDC_ARROW",
    "WHITE_BRUSH",
    "GenericMenu",
    "ZUVA Link Verifier Application",
    win::WS_OVERLAPPEDWINDOW,
    0,
    0,
    0,
    0,
};

}  // namespace app
