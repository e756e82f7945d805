#include "verifier/frameindex/load_stamps.h"

#include <string>

#include "platform/dialog.h"

namespace frameindex {

namespace {

// A load opens two files it asks about: the IDE file and its index file.
struct Seen {
  std::string name;
  win::WORD date = 0, time = 0;
  unsigned long boxes = 0;  // win::BoxesShown() when seen
  bool known = false;
};
struct State {
  int loads = 0;  // loads under way (a load within a load keeps the outer's)
  Seen seen[2];
  int next = 0;
};
State state;

}  // namespace

LoadStamps::LoadStamps() {
  if (state.loads++ == 0) ForgetLoadStamps();
}

LoadStamps::~LoadStamps() {
  if (--state.loads == 0) ForgetLoadStamps();
}

void NoteLoadStamp(const char* name, win::WORD date, win::WORD time) {
  if (state.loads == 0 || name == nullptr) return;
  Seen* slot = nullptr;
  for (Seen& s : state.seen)
    if (s.known && s.name == name) slot = &s;
  if (slot == nullptr) {
    slot = &state.seen[state.next];
    state.next = (state.next + 1) % 2;
  }
  slot->name = name;
  slot->date = date;
  slot->time = time;
  slot->boxes = win::BoxesShown();
  slot->known = true;
}

bool LoadStampOf(const char* name, win::WORD* date, win::WORD* time) {
  if (state.loads == 0 || name == nullptr) return false;
  for (const Seen& s : state.seen) {
    if (s.known && s.boxes == win::BoxesShown() && s.name == name) {
      *date = s.date;
      *time = s.time;
      return true;
    }
  }
  return false;
}

void ForgetLoadStamp(const char* name) {
  for (Seen& s : state.seen)
    if (s.known && name != nullptr && s.name == name) s.known = false;
}

void ForgetLoadStamps() {
  for (Seen& s : state.seen) s.known = false;
  state.next = 0;
}

}  // namespace frameindex
