// The creates and deletes of the program's own, written where the
// processes it forks can read them: memory shared from before the forks,
// guarded by one lock that the processes share. A process whose cached
// listing of a directory has gone out of date through its siblings' files
// catches it up from here instead of reading the directory again.
//
// A change is written with the directory's times just before and just
// after it, taken under the lock, so the changes of one directory form a
// chain of times from one to the next. A time that does not join the
// chain is someone else's change, which no reader may patch over.
#pragma once
#include <sys/types.h>
#include <time.h>

#include <cstddef>
#include <string_view>

namespace win::journal {

// Makes the journal; the processes forked afterwards share it. false (and
// none) when the system gives no shared memory. A journal already made is
// kept.
bool Start();
// Gives the journal up, in the process that made it; elsewhere nothing.
void End();
// Whether a journal is in use, and which: each Start gives a new number,
// so that a position in an earlier journal is never read in a later one.
bool Active();
unsigned long Generation();

// Takes the lock, waiting at most a few seconds; held already by this
// process, only counts. false when it could not be had.
bool Lock();
void Unlock();

// Odd while some process holds the lock. A reader that finds the same
// even number before and after it looks at a directory and the journal
// saw them with no change of the program's own under way, without taking
// the lock that the changes wait for.
unsigned long Sequence();
// Whether this process holds the lock.
bool Holding();

// Entries written so far. Read without the lock, it is a position below
// which every change is complete.
std::size_t Size();

struct Change {
  dev_t device;
  ino_t inode;
  timespec before;
  timespec after;
  bool known;  // the name and whether it was added; else anything changed
  bool added;
  std::string_view name;
};

// Writes a change; the lock must be held. A journal that is full, or a
// change it cannot hold, makes the journal unusable for everyone: one own
// change missing from it would be patched over as if it were in.
void Record(const Change& change);
// Makes every reader read its directories again from now on.
void Break();
bool Broken();

// The entry at index (below Size()); its name lives as long as the
// journal. The lock must be held.
Change At(std::size_t index);

}  // namespace win::journal
