#include "platform/dialog/tui/cell_layout.h"

#include <algorithm>
#include <string>

#include "platform/dialog/tui/mnemonic.h"
#include "platform/dialog/tui/shown_text.h"

namespace win::tui {
namespace {

// How a control takes part in the layout of its row.
enum class Shape {
  Flow,   // one row high: placed left to right with the others of its row
  Fixed,  // keeps its place; the flow goes round it
  Group,  // a frame: its inside is a container of its own
};

struct Item {
  const ControlTemplate* t = nullptr;
  Shape shape = Shape::Flow;
  CellRect rect;
  int nominalRight = 0;  // edits keep this edge when pushed
  int want = 1;          // flow: the width it asks for
  int least = 1;         // flow: the narrowest it may become
  bool toggle = false;
  bool field = false;  // an edit or a list
  bool compact = false;
  int container = -1;  // index of the group it lies in; -1: the dialog
};

bool IsToggle(ControlKind k) {
  return k == ControlKind::CheckBox || k == ControlKind::AutoCheckBox ||
         k == ControlKind::RadioButton || k == ControlKind::AutoRadioButton;
}

bool IsButton(ControlKind k) {
  return k == ControlKind::PushButton || k == ControlKind::DefPushButton;
}

bool IsStatic(ControlKind k) {
  return k == ControlKind::Static || k == ControlKind::CenteredStatic;
}

int Columns(const std::vector<std::wstring>& lines) {
  std::size_t w = 0;
  for (const std::wstring& l : lines) w = std::max(w, Cells(l));
  return static_cast<int>(w);
}

int Clamp(int v, int lo, int hi) { return std::max(lo, std::min(v, hi)); }

// The cells a template place covers, by the kind of control.
Item Nominal(const ControlTemplate& t, int width, int height) {
  Item it;
  it.t = &t;
  const int col = t.x / 4;
  const int span = std::max(1, (t.x + t.cx) / 4 - col);
  const int middleRow = (t.y + t.cy / 2) / 8;
  it.rect = {col, middleRow, span, 1};
  it.nominalRight = col + span - 1;
  it.want = it.least = span;

  if (t.kind == ControlKind::GroupBox) {
    it.shape = Shape::Group;
    const int right = std::min((t.x + t.cx) / 4, width - 1);
    const int bottom = std::min((t.y + t.cy - 1) / 8, height - 1);
    it.rect = {col, t.y / 8, std::max(2, right - col + 1), std::max(2, bottom - t.y / 8 + 1)};
  } else if (t.kind == ControlKind::ListBox) {
    it.shape = Shape::Fixed;
    it.field = true;
    it.rect = {col, t.y / 8, std::max(3, span), std::max(3, (t.y + t.cy) / 8 - t.y / 8)};
  } else if (IsStatic(t.kind)) {
    const std::vector<std::wstring> lines = CaptionLines(t.text).lines;
    const int text = std::max(1, Columns(lines));
    int left = col;
    if (t.kind == ControlKind::CenteredStatic) left = col + (span - text) / 2;
    if (lines.size() == 1 && t.cy <= 16) {
      it.rect = {left, middleRow, text, 1};
    } else {
      it.shape = Shape::Fixed;
      it.rect = {left, t.y / 8, text, static_cast<int>(lines.size())};
    }
    it.want = it.least = text;
  } else if (IsButton(t.kind)) {
    const int text = TextColumns(t.text) + 2;
    it.want = std::max(span, text);
    it.least = text;
  } else if (IsToggle(t.kind)) {
    it.toggle = true;
    it.want = kMarkColumns + TextColumns(t.text);
    it.least = kCompactMarkColumns + TextColumns(t.text);
  } else {  // edit
    it.field = true;
    it.least = std::min(span, std::max(2, (span + 1) / 2));
  }
  it.rect.row = Clamp(it.rect.row, 0, height - 1);
  it.rect.col = Clamp(it.rect.col, 0, width - 1);
  return it;
}

CellRect Inside(const Item& group) {
  return {group.rect.col + 1, group.rect.row + 1, std::max(0, group.rect.width - 2),
          std::max(0, group.rect.height - 2)};
}

// The innermost group whose frame holds the cell; -1 for none.
int InnermostGroup(const std::vector<Item>& items, int col, int row, int except) {
  int best = -1;
  for (std::size_t g = 0; g < items.size(); ++g) {
    if (items[g].shape != Shape::Group || static_cast<int>(g) == except) continue;
    const CellRect& r = items[g].rect;
    if (!r.Contains(col, row)) continue;
    if (best < 0 || r.width * r.height < items[best].rect.width * items[best].rect.height)
      best = static_cast<int>(g);
  }
  return best;
}

// Moves a control into its container's inside, keeping as much of it as fits.
void KeepInside(Item& it, const CellRect& in) {
  if (in.width <= 0 || in.height <= 0) return;
  CellRect& r = it.rect;
  r.col = Clamp(r.col, in.col, in.Right());
  r.row = Clamp(r.row, in.row, in.Bottom());
  if (it.shape != Shape::Flow) {
    r.width = std::max(1, std::min(r.width, in.Right() - r.col + 1));
    r.height = std::max(1, std::min(r.height, in.Bottom() - r.row + 1));
  }
  it.nominalRight = std::min(it.nominalRight, in.Right());
}

// Controls of one row keep a blank between them, so that a label and its
// field read apart even where colours do not show.
int Gap(const Item& /*left*/, const Item& right) { return right.shape == Shape::Flow ? 1 : 0; }

// Places the flow items of one row between the obstacles; returns whether
// everything fits inside [first, last] without touching an obstacle.
bool Flow(std::vector<Item*>& row, int first, int last, bool compact, bool clip) {
  bool fits = true;
  int x = first;
  for (std::size_t k = 0; k < row.size(); ++k) {
    Item& it = *row[k];
    if (it.shape != Shape::Flow) {
      if (x > it.rect.col) fits = false;
      x = std::max(x, it.rect.Right() + 1);
      continue;
    }
    int left = std::max(it.rect.col, x);
    int w = it.toggle && compact ? it.least : it.want;
    int limit = last;
    for (std::size_t j = k + 1; j < row.size(); ++j)
      if (row[j]->shape != Shape::Flow) {
        limit = std::min(limit, row[j]->rect.col - 1);
        break;
      }
    // A field pushed by its label keeps its width where the row has room,
    // and gives up some of it where it has not.
    if (it.field) w = std::max(it.least, std::min(w, limit - left + 1));
    if (left + w - 1 > limit) {
      fits = false;
      if (clip) {
        left = std::min(left, limit);
        w = std::max(1, limit - left + 1);
      }
    }
    it.rect.col = left;
    it.rect.width = w;
    it.compact = it.toggle && compact;
    x = left + w + (k + 1 < row.size() ? Gap(it, *row[k + 1]) : 0);
  }
  return fits;
}

// Inside a group box, texts keep a blank from its frame where the row has
// room for it (`margin`), and touch the frame only where it has not.
void LayOutRow(std::vector<Item*> row, int first, int last, bool margin) {
  std::stable_sort(row.begin(), row.end(),
                   [](const Item* a, const Item* b) { return a->rect.col < b->rect.col; });
  std::vector<CellRect> start;
  for (const Item* it : row) start.push_back(it->rect);
  auto restore = [&] {
    for (std::size_t k = 0; k < row.size(); ++k) row[k]->rect = start[k];
  };
  if (margin && last - first >= 2) {
    if (Flow(row, first + 1, last - 1, false, false)) return;
    restore();
    if (Flow(row, first + 1, last - 1, true, false)) return;
    restore();
  }
  if (Flow(row, first, last, false, false)) return;
  restore();
  if (Flow(row, first, last, true, false)) return;
  restore();
  Flow(row, first, last, true, true);
}

// Two group boxes side by side that the template sets apart (the one
// ends before the other begins) keep a blank between their frames: in
// cells the rounding may bring them together.
void KeepGroupsApart(std::vector<Item>& items) {
  for (Item& a : items) {
    if (a.shape != Shape::Group) continue;
    for (const Item& b : items) {
      if (b.shape != Shape::Group || &a == &b || a.t->x + a.t->cx > b.t->x) continue;
      const bool sameRows = a.rect.row <= b.rect.Bottom() && b.rect.row <= a.rect.Bottom();
      if (sameRows && a.rect.Right() >= b.rect.col - 1 && b.rect.col - 2 > a.rect.col + 1)
        a.rect.width = b.rect.col - 1 - a.rect.col;
    }
  }
}

// The digits of the largest 32-bit count.
constexpr int kCountColumns = 10;

// A field that the user never tabs to and that stands in a group box is
// one the program fills: the counts of a run. Its template width was
// drawn for a narrow font and smaller numbers; it grows to the right into
// the free cells of its row, a blank short of the next control, up to the
// group's frame (which it may touch: it is no text), so that a count is
// shown whole. Fields at the dialog's
// own level keep their width: the cells beside them are the front end's.
void GrowCountField(std::vector<Item>& items, std::size_t k) {
  Item& it = items[k];
  if (it.t->kind != ControlKind::Edit || it.container < 0 || it.rect.height != 1) return;
  if ((it.t->style & (WS_TABSTOP | ES_AUTOHSCROLL)) != 0) return;
  int right = Inside(items[it.container]).Right();
  for (std::size_t j = 0; j < items.size(); ++j) {
    const CellRect& o = items[j].rect;
    if (j == k || j == static_cast<std::size_t>(it.container)) continue;
    if (o.row > it.rect.row || o.Bottom() < it.rect.row || o.col <= it.rect.Right()) continue;
    right = std::min(right, o.col - 2);
  }
  right = std::min(right, it.rect.col + kCountColumns - 1);
  if (right > it.rect.Right()) it.rect.width = right - it.rect.col + 1;
}

}  // namespace

int TextColumns(const char* text) { return Columns(CaptionLines(text).lines); }

DialogCells LayOutDialog(const DialogTemplate& tmpl) {
  DialogCells cells;
  cells.width = std::max(1, tmpl.cx / 4);
  cells.height = std::max(1, tmpl.cy / 8);

  std::vector<Item> items;
  items.reserve(tmpl.controls.size());
  for (const ControlTemplate& t : tmpl.controls)
    items.push_back(Nominal(t, cells.width, cells.height));

  KeepGroupsApart(items);

  const CellRect whole{0, 0, cells.width, cells.height};
  for (std::size_t k = 0; k < items.size(); ++k) {
    Item& it = items[k];
    it.container = InnermostGroup(items, it.rect.col, it.rect.row, static_cast<int>(k));
    // A group lies in another only when the other holds all of it.
    if (it.shape == Shape::Group && it.container >= 0 &&
        !items[it.container].rect.Contains(it.rect.Right(), it.rect.Bottom()))
      it.container = -1;
    KeepInside(it, it.container >= 0 ? Inside(items[it.container]) : whole);
  }

  // Row by row inside each container: its flow items, with its fixed
  // controls and inner groups as obstacles.
  for (int c = -1; c < static_cast<int>(items.size()); ++c) {
    if (c >= 0 && items[c].shape != Shape::Group) continue;
    const CellRect in = c >= 0 ? Inside(items[c]) : whole;
    if (in.width <= 0) continue;
    for (int r = in.row; r <= in.Bottom(); ++r) {
      std::vector<Item*> row;
      bool anyFlow = false;
      for (Item& it : items) {
        if (it.container != c || it.rect.row > r || it.rect.Bottom() < r) continue;
        if (it.shape == Shape::Flow && it.rect.row != r) continue;
        anyFlow = anyFlow || it.shape == Shape::Flow;
        row.push_back(&it);
      }
      if (anyFlow) LayOutRow(row, in.col, in.Right(), c >= 0);
    }
  }

  for (std::size_t k = 0; k < items.size(); ++k) GrowCountField(items, k);

  cells.controls.reserve(items.size());
  for (const Item& it : items) cells.controls.push_back({it.rect, it.compact});
  return cells;
}

}  // namespace win::tui
