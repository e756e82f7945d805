// The verifier's resources as data: the verify dialog's template and its
// control numbers, the main window's class and menu, and the private
// message that opens the dialog.
#pragma once
#include <span>

#include "platform/dialog.h"
#include "platform/window.h"

namespace app {

// Controls of VERIFYDLG, by resource number.
enum : int {
  IDC_FILELIST = 2024,       // Files To Verify
  IDC_STARTFRAME = 2025,     // Start On Frame #
  IDC_VERIFYING = 2026,      // Verifying Frame # (read-only)
  IDC_OUTPUTFILE = 2027,     // Output File
  IDC_VERIFYALL = 2028,      // Verify All Frames
  IDC_VERIFYONE = 2029,      // Verify One Frame
  IDC_ERRORSONLY = 2030,     // Report Errors Only
  IDC_ALLMESSAGES = 2031,    // Report All Messages
  IDC_APPEND = 2032,         // Append To Output File
  IDC_ADDIDE = 2033,         // Add IDE File
  IDC_ADDDOMAIN = 2034,      // Add Domain List
  IDC_REMOVE = 2035,         // Remove File
  IDC_STARTVERIFY = 2036,    // Start Verify
  IDC_VIEWOUTPUT = 2037,     // View Output File
  IDC_EDITIDE = 2038,        // Edit IDE File
  IDC_GOTOAUTHOR = 2039,     // Goto ZUVA Author
  IDC_HELP = 2040,           // Help
  IDC_EXIT = 2041,           // Exit
  IDC_FRAMEERRORS = 2042,    // Error Count: Frame
  IDC_FILEERRORS = 2043,     // Error Count: File
};

// The menu command "&Verify Links..." and the message the main window
// posts to itself at creation.
enum : win::UINT { IDM_VERIFYLINKS = 3024, OpenVerifyDialog = 4171 };

extern const win::DialogTemplate VerifyDialogTemplate;  // VERIFYDLG

using win::MenuItem;
using win::MenuPopup;
using win::MenuTemplate;

extern const MenuTemplate GenericMenu;  // GENERICMENU

// What the main window's class and the window itself are registered and
// created with. The cursor and brush are named as the class asks for them;
// the window is never shown, so nothing draws them.
struct MainWindowData {
  const char* className;
  unsigned classStyle;
  const char* cursor;
  const char* background;
  const char* menuName;
  const char* title;
  unsigned style;
  int x, y, width, height;
};

extern const MainWindowData MainWindow;

}  // namespace app
