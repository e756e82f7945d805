// The cell layout of the two dialogs the programs show, and of small
// templates that show one rule each.
#include "platform/dialog/tui/cell_layout.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/dialog/tui/mnemonic.h"

namespace win::tui {
namespace {

constexpr unsigned Tab = WS_TABSTOP;
constexpr unsigned Group = WS_GROUP;

// The verify dialog's template as the verifier ships it.
constexpr ControlTemplate kVerify[] = {
    {-1, ControlKind::GroupBox, "Verifier Output", 165, 6, 154, 76, 0},
    {2032, ControlKind::CheckBox, "Append To Output File", 170, 16, 90, 12, Tab},
    {-1, ControlKind::Static, "Output File:", 168, 33, 39, 10, 0},
    {2027, ControlKind::Edit, "", 211, 32, 105, 13, ES_UPPERCASE | ES_AUTOHSCROLL | Tab},
    {2030, ControlKind::AutoRadioButton, "Report Errors Only", 195, 51, 78, 11, Group | Tab},
    {2031, ControlKind::AutoRadioButton, "Report All Messages", 194, 64, 82, 11, 0},
    {-1, ControlKind::GroupBox, "Verifier Input", 1, 6, 159, 212, Group},
    {-1, ControlKind::Static, "Files To Verify:", 7, 23, 54, 9, 0},
    {2024, ControlKind::ListBox, "", 7, 34, 145, 121, LBS_NOTIFY | WS_VSCROLL | Tab},
    {2033, ControlKind::DefPushButton, "Add IDE &File", 7, 154, 58, 17, Tab},
    {2034, ControlKind::PushButton, "Add &Domain List", 7, 176, 58, 16, Tab},
    {2035, ControlKind::PushButton, "&Remove File", 8, 196, 58, 17, WS_DISABLED | Tab},
    {2028, ControlKind::RadioButton, "Verify All Frames", 78, 156, 69, 13, Group | Tab},
    {2029, ControlKind::RadioButton, "Verify One Frame", 78, 174, 70, 11, 0},
    {-1, ControlKind::Static, "Start On Frame #", 69, 196, 57, 12, Group},
    {2025, ControlKind::Edit, "", 129, 193, 27, 14, Tab},
    {2036, ControlKind::PushButton, "Start &Verify", 165, 88, 55, 20, Tab},
    {-1, ControlKind::Static, "Verifying Frame #", 225, 94, 60, 11, 0},
    {2026, ControlKind::Edit, "", 285, 92, 27, 12, ES_READONLY},
    {-1, ControlKind::GroupBox, "", 165, 110, 154, 35, 0},
    {-1, ControlKind::Static, "Error Count:", 170, 125, 42, 10, 0},
    {-1, ControlKind::Static, "Frame", 215, 125, 22, 10, 0},
    {-1, ControlKind::Static, "File", 268, 125, 16, 10, 0},
    {2042, ControlKind::Edit, "", 240, 122, 20, 14, 0},
    {2043, ControlKind::Edit, "", 286, 122, 20, 14, 0},
    {2037, ControlKind::PushButton, "View &Output File", 165, 151, 75, 16, Tab},
    {2038, ControlKind::PushButton, "&Edit IDE File", 165, 171, 75, 16, Tab},
    {2039, ControlKind::PushButton, "Goto &ZUVA Author", 165, 191, 75, 16, Tab},
    {2040, ControlKind::PushButton, "&Help", 263, 157, 45, 19, Tab},
    {2041, ControlKind::PushButton, "E&xit", 263, 183, 45, 19, Tab},
};
constexpr DialogTemplate kVerifyDialog{
    "VERIFYDLG", "ZUVA Link Verifier", 5, 15, 321, 218, 0, nullptr, 0, kVerify};

// The conversion dialog's template.
constexpr ControlTemplate kConvert[] = {
    {-1, ControlKind::CenteredStatic, "Input File Type", 10, 2, 100, 28, 0},
    {-1, ControlKind::GroupBox, "Type of file to be converted", 6, 12, 130, 27, 0},
    {4142, ControlKind::RadioButton, ".&G4", 15, 24, 27, 12, Group | Tab},
    {4144, ControlKind::RadioButton, ".&MAC", 45, 24, 27, 12, 0},
    {4145, ControlKind::RadioButton, ".&PCX", 75, 24, 27, 12, 0},
    {4146, ControlKind::RadioButton, ".X&RX", 105, 24, 27, 12, 0},
    {-1, ControlKind::CenteredStatic, "Output File Type", 10, 50, 100, 28, 0},
    {-1, ControlKind::GroupBox, "Permitted Output File Types", 6, 60, 130, 27, 0},
    {4127, ControlKind::RadioButton, ".&BMP", 15, 72, 27, 12, Group | Tab},
    {4128, ControlKind::RadioButton, ".G&4", 45, 72, 27, 12, 0},
    {4129, ControlKind::RadioButton, ".&IMG", 75, 72, 27, 12, 0},
    {4131, ControlKind::RadioButton, ".P&CX", 105, 72, 27, 12, 0},
    {4175, ControlKind::GroupBox, "Optional PCX Reduction", 4, 103, 100, 28, 0},
    {4168, ControlKind::RadioButton, "&YES", 6, 115, 27, 12, 0},
    {4169, ControlKind::RadioButton, "&NO", 45, 115, 27, 12, 0},
    {-1, ControlKind::CenteredStatic, "Input file chosen:", 0, 140, 94, 35, 0},
    {4138, ControlKind::Edit, "", 4, 150, 124, 15, ES_AUTOHSCROLL | Tab},
    {-1, ControlKind::CenteredStatic, "Output file chosen:", 0, 168, 94, 35, 0},
    {4147, ControlKind::Edit, "", 4, 176, 124, 15, ES_AUTOHSCROLL | Tab},
    {4133, ControlKind::PushButton, "&Select Input File", 165, 11, 60, 24, Tab},
    {4148, ControlKind::PushButton, "S&tart Conversion", 165, 45, 60, 24, Tab},
    {4176, ControlKind::PushButton, "&View Output File", 165, 76, 60, 24, Tab},
    {4170, ControlKind::CenteredStatic, "PC&X Reduction (1% - 99%)", 140, 120, 110, 54, 0},
    {4172, ControlKind::Edit, "", 185, 140, 13, 12, Tab},
    {4177, ControlKind::PushButton, "&EXIT", 175, 175, 40, 14, Tab},
};
constexpr DialogTemplate kConvertDialog{
    "GraphicsCnvBox", "Graphic Conversion", 52, 37, 250, 200, 0, nullptr, 0, kConvert};

bool Overlap(const CellRect& a, const CellRect& b) {
  return a.col <= b.Right() && b.col <= a.Right() && a.row <= b.Bottom() && b.row <= a.Bottom();
}

bool OnFrame(const CellRect& frame, int col, int row) {
  return frame.Contains(col, row) &&
         (col == frame.col || col == frame.Right() || row == frame.row || row == frame.Bottom());
}

// Columns a control needs to show its whole text.
int Needed(const ControlTemplate& t, bool compact) {
  switch (t.kind) {
    case ControlKind::Static:
    case ControlKind::CenteredStatic:
      return TextColumns(t.text);
    case ControlKind::PushButton:
    case ControlKind::DefPushButton:
      return TextColumns(t.text) + 2;
    case ControlKind::CheckBox:
    case ControlKind::AutoCheckBox:
    case ControlKind::RadioButton:
    case ControlKind::AutoRadioButton:
      return (compact ? kCompactMarkColumns : kMarkColumns) + TextColumns(t.text);
    default:
      return 1;
  }
}

// What every layout must give: all inside the client area, no two
// controls on the same cells, no control on a group's frame, every text
// whole.
void ExpectSound(const DialogTemplate& tmpl, const DialogCells& cells) {
  ASSERT_EQ(cells.controls.size(), tmpl.controls.size());
  for (std::size_t i = 0; i < cells.controls.size(); ++i) {
    const ControlTemplate& t = tmpl.controls[i];
    const CellRect& r = cells.controls[i].rect;
    SCOPED_TRACE(std::string(t.text) + " #" + std::to_string(t.id));
    EXPECT_GE(r.col, 0);
    EXPECT_GE(r.row, 0);
    EXPECT_LT(r.Right(), cells.width);
    EXPECT_LT(r.Bottom(), cells.height);
    EXPECT_GE(r.width, Needed(t, cells.controls[i].compactMark)) << "text cut";
    for (std::size_t j = 0; j < cells.controls.size(); ++j) {
      if (j == i) continue;
      const CellRect& o = cells.controls[j].rect;
      if (tmpl.controls[j].kind == ControlKind::GroupBox) {
        if (t.kind == ControlKind::GroupBox) continue;
        for (int c = r.col; c <= r.Right(); ++c)
          for (int row = r.row; row <= r.Bottom(); ++row)
            EXPECT_FALSE(OnFrame(o, c, row)) << "on the frame of " << tmpl.controls[j].text;
      } else if (t.kind != ControlKind::GroupBox && j > i) {
        EXPECT_FALSE(Overlap(r, o)) << "overlaps " << tmpl.controls[j].text;
      }
    }
  }
}

const CellRect& RectOf(const DialogTemplate& tmpl, const DialogCells& cells, const char* text,
                       int id = -1) {
  for (std::size_t i = 0; i < tmpl.controls.size(); ++i)
    if (std::string(tmpl.controls[i].text) == text && tmpl.controls[i].id == id)
      return cells.controls[i].rect;
  static const CellRect none;
  ADD_FAILURE() << "no control " << text;
  return none;
}

TEST(CellLayoutTest, VerifyDialogFitsEightyTwoByThirtyWithEveryTextWhole) {
  const DialogCells cells = LayOutDialog(kVerifyDialog);
  EXPECT_EQ(cells.width, 80);
  EXPECT_EQ(cells.height, 27);
  ExpectSound(kVerifyDialog, cells);

  // Places are x/4, y/8; one-row controls take the row of their middle.
  EXPECT_EQ(RectOf(kVerifyDialog, cells, "Verifier Input").col, 0);
  EXPECT_EQ(RectOf(kVerifyDialog, cells, "Verifier Output").col, 41);
  const CellRect& list = RectOf(kVerifyDialog, cells, "", 2024);
  EXPECT_EQ(list.col, 1);
  EXPECT_EQ(list.row, 4);
  EXPECT_EQ(list.height, 15);
  EXPECT_EQ(RectOf(kVerifyDialog, cells, "Start &Verify", 2036).col, 41);
  EXPECT_EQ(RectOf(kVerifyDialog, cells, "Start &Verify", 2036).row, 12);

  // A label longer than its place pushes its field, a blank apart; the
  // field stays inside the frame and narrows only where it must.
  const CellRect& label = RectOf(kVerifyDialog, cells, "Output File:");
  const CellRect& output = RectOf(kVerifyDialog, cells, "", 2027);
  EXPECT_EQ(label.col, 42);
  EXPECT_EQ(output.col, label.Right() + 2);
  EXPECT_EQ(output.Right(), 78);
  EXPECT_EQ(output.row, label.row);
  const CellRect& verifying = RectOf(kVerifyDialog, cells, "", 2026);
  EXPECT_EQ(verifying.col, RectOf(kVerifyDialog, cells, "Verifying Frame #").Right() + 2);
  EXPECT_EQ(verifying.width, 6) << "room for frame numbers up to 32,000";
  const CellRect& frameErrors = RectOf(kVerifyDialog, cells, "", 2042);
  EXPECT_EQ(frameErrors.width, 5);
  EXPECT_GT(RectOf(kVerifyDialog, cells, "Frame").col,
            RectOf(kVerifyDialog, cells, "Error Count:").Right() + 1);
}

TEST(CellLayoutTest, ConversionDialogCompactsItsTightRowsOfRadioButtons) {
  const DialogCells cells = LayOutDialog(kConvertDialog);
  EXPECT_EQ(cells.width, 62);
  EXPECT_EQ(cells.height, 25);
  ExpectSound(kConvertDialog, cells);

  // Four "( ) .MAC" buttons do not fit 30 units apart; all four get "( )".
  for (std::size_t i : {2u, 3u, 4u, 5u, 8u, 9u, 10u, 11u}) {
    EXPECT_TRUE(cells.controls[i].compactMark) << kConvert[i].text;
    if (i != 5 && i != 11) {
      EXPECT_GT(cells.controls[i + 1].rect.col, cells.controls[i].rect.Right() + 1)
          << "no blank after " << kConvert[i].text;
    }
  }
  // YES and NO have room: ordinary marks, and YES moved off the frame.
  EXPECT_FALSE(cells.controls[13].compactMark);
  EXPECT_EQ(cells.controls[13].rect.col, cells.controls[12].rect.col + 1);
  // The percentage edit keeps its three characters.
  EXPECT_EQ(RectOf(kConvertDialog, cells, "", 4172).width, 3);
  EXPECT_EQ(RectOf(kConvertDialog, cells, "&Select Input File", 4133).width,
            TextColumns("&Select Input File") + 2);
}

TEST(CellLayoutTest, CentredTextStaysCentredOnItsPlace) {
  static constexpr ControlTemplate kControls[] = {
      {-1, ControlKind::CenteredStatic, "Mid", 0, 0, 40, 8, 0},
      {-1, ControlKind::CenteredStatic, "Two\r\nlines", 0, 20, 40, 24, 0},
  };
  static constexpr DialogTemplate kTmpl{"T", "", 0, 0, 40, 48, 0, nullptr, 0, kControls};
  const DialogCells cells = LayOutDialog(kTmpl);
  EXPECT_EQ(cells.controls[0].rect.col, 3);
  EXPECT_EQ(cells.controls[0].rect.width, 3);
  EXPECT_EQ(cells.controls[1].rect.height, 2) << "a CR LF breaks the text";
  EXPECT_EQ(cells.controls[1].rect.width, 5);
}

TEST(CellLayoutTest, RowThatCannotFitIsCutInsideTheDialog) {
  static constexpr ControlTemplate kControls[] = {
      {1, ControlKind::PushButton, "A very long button text", 0, 0, 20, 12, 0},
      {2, ControlKind::PushButton, "Another long one", 20, 0, 20, 12, 0},
  };
  static constexpr DialogTemplate kTmpl{"T", "", 0, 0, 40, 16, 0, nullptr, 0, kControls};
  const DialogCells cells = LayOutDialog(kTmpl);
  for (const ControlCells& c : cells.controls) {
    EXPECT_GE(c.rect.col, 0);
    EXPECT_LT(c.rect.Right(), cells.width);
    EXPECT_GE(c.rect.width, 1);
  }
}

TEST(MnemonicTest, MarksAndDoubledAmpersands) {
  struct Case {
    const char* text;
    char key;
    const char* shown;
    std::size_t index;
  };
  const Case cases[] = {
      {"E&xit", 'X', "Exit", 1},
      {"&Help", 'H', "Help", 0},
      {".G&4", '4', ".G4", 2},
      {"Save && &Quit", 'Q', "Save & Quit", 7},
      {"PC&X Reduction (1% - 99%)", 'X', "PCX Reduction (1% - 99%)", 2},
      {"No mark", 0, "No mark", std::string::npos},
      {"Trailing&", 0, "Trailing", std::string::npos},
      {"&.dot", 0, ".dot", 0},
      {"", 0, "", std::string::npos},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(MnemonicKey(c.text), c.key);
    EXPECT_EQ(ShownText(c.text), c.shown);
    EXPECT_EQ(MnemonicIndex(c.text), c.index);
  }
  EXPECT_EQ(MnemonicKey(nullptr), 0);

  const ShownCaption two = CaptionLines("First line\r\nsecond &line\rthird\nfourth");
  EXPECT_EQ(two.lines,
            (std::vector<std::wstring>{L"First line", L"second line", L"third", L"fourth"}));
  EXPECT_EQ(two.mnemonicLine, 1u);
  EXPECT_EQ(two.mnemonicColumn, 7u);
  EXPECT_EQ(CaptionLines("plain").mnemonicColumn, std::wstring::npos);
}

}  // namespace
}  // namespace win::tui
