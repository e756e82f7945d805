// Where a dialog template's controls sit on the terminal's character grid.
//
// A control goes to column x/4 and row y/8 of its place in dialog units.
// A terminal cell is wider than the text of the font the templates were
// drawn for, so texts take more room than their places give: a label
// pushes the field after it to the right (the field narrows only where
// the row has no room), buttons and check boxes grow to the right into
// free cells, controls of a row keep a blank between them, a row of radio
// buttons too tight for "( ) " marks gets "( )" marks, and whatever
// stands inside a group box stays inside its frame. Controls of
// one row (buttons, check boxes, edits, one-line texts) take the row of
// their middle; lists, group boxes and taller texts keep their extent.
#pragma once
#include <vector>

#include "platform/dialog.h"

namespace win::tui {

struct CellRect {
  int col = 0;  // from 0, in the dialog's client area
  int row = 0;
  int width = 0;
  int height = 0;
  int Right() const { return col + width - 1; }
  int Bottom() const { return row + height - 1; }
  bool Contains(int c, int r) const {
    return c >= col && c <= Right() && r >= row && r <= Bottom();
  }
};

struct ControlCells {
  CellRect rect;
  bool compactMark = false;  // check and radio buttons: no blank after the mark
};

struct DialogCells {
  int width = 0;  // the client area: cx / 4 by cy / 8
  int height = 0;
  std::vector<ControlCells> controls;  // one per template control, in order
};

// Columns of the mark before a check box's or radio button's text.
constexpr int kMarkColumns = 4;         // "[ ] "
constexpr int kCompactMarkColumns = 3;  // "[ ]"

DialogCells LayOutDialog(const DialogTemplate& tmpl);

// Columns of the widest line of a control text as shown (marks dropped).
int TextColumns(const char* text);

}  // namespace win::tui
