// The cell layout of the two dialogs the programs show, as they ship them,
// and of small templates that show one rule each.
#include "platform/dialog/tui/cell_layout.h"

#include <gtest/gtest.h>

#include <string>

#include "pixforge/resources.h"
#include "platform/dialog/tui/mnemonic.h"
#include "verifier/app/resources.h"

namespace win::tui {
namespace {

// The templates the two programs ship.
const DialogTemplate& kVerifyDialog = app::VerifyDialogTemplate;
const DialogTemplate& kConvertDialog = pixforge::GraphicsCnvBox();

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
  // Texts keep a blank from the frame of their group, and the two groups
  // side by side a blank between them.
  const CellRect& label = RectOf(kVerifyDialog, cells, "Output File:");
  const CellRect& output = RectOf(kVerifyDialog, cells, "", 2027);
  EXPECT_EQ(label.col, 43);
  EXPECT_EQ(output.col, label.Right() + 2);
  EXPECT_EQ(output.Right(), 77);
  EXPECT_EQ(RectOf(kVerifyDialog, cells, "Verifier Input").Right(),
            RectOf(kVerifyDialog, cells, "Verifier Output").col - 2);
  EXPECT_EQ(RectOf(kVerifyDialog, cells, "Files To Verify:").col, 2);
  EXPECT_EQ(output.row, label.row);
  const CellRect& verifying = RectOf(kVerifyDialog, cells, "", 2026);
  EXPECT_EQ(verifying.col, RectOf(kVerifyDialog, cells, "Verifying Frame #").Right() + 2);
  EXPECT_EQ(verifying.width, 6) << "room for frame numbers up to 32,000";
  // The counts of a run grow into the free cells beside them, a blank
  // short of the next text and of their box's frame.
  const CellRect& frameErrors = RectOf(kVerifyDialog, cells, "", 2042);
  const CellRect& fileErrors = RectOf(kVerifyDialog, cells, "", 2043);
  CellRect countBox;
  for (std::size_t i = 0; i < kVerifyDialog.controls.size(); ++i)
    if (kVerifyDialog.controls[i].kind == ControlKind::GroupBox &&
        cells.controls[i].rect.Contains(fileErrors.col, fileErrors.row))
      countBox = cells.controls[i].rect;
  EXPECT_EQ(frameErrors.Right(), RectOf(kVerifyDialog, cells, "File").col - 2);
  EXPECT_EQ(fileErrors.Right(), countBox.Right() - 1);
  EXPECT_GE(frameErrors.width, 5);
  EXPECT_GE(fileErrors.width, 6) << "room for a file's counts up to 999,999";
  EXPECT_EQ(verifying.width, 6) << "a field at the dialog's level keeps its width";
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
    EXPECT_TRUE(cells.controls[i].compactMark) << kConvertDialog.controls[i].text;
    if (i != 5 && i != 11) {
      EXPECT_GT(cells.controls[i + 1].rect.col, cells.controls[i].rect.Right() + 1)
          << "no blank after " << kConvertDialog.controls[i].text;
    }
  }
  // YES and NO have room: ordinary marks, and YES a blank off the frame.
  EXPECT_FALSE(cells.controls[13].compactMark);
  EXPECT_EQ(cells.controls[13].rect.col, cells.controls[12].rect.col + 2);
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
