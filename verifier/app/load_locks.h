// Locks shared by the worker processes of a parallel `xrefscan verify`,
// one taken around each load of a document, keyed by the document. They
// make the first build of a document's index file and the telling of it
// one step: a worker that finds the index current was preceded by the one
// that built it, and that one had told the parent so before letting go.
// A worker that dies holding a lock does not block the others.
#pragma once
#include <string>

namespace app {

class LoadLocks {
 public:
  LoadLocks() = default;
  ~LoadLocks();
  LoadLocks(const LoadLocks&) = delete;
  LoadLocks& operator=(const LoadLocks&) = delete;

  // Makes the locks, in memory that processes forked afterwards share.
  // Returns false (and no locks) when the system gives none.
  bool Create();
  // Waits for the lock of key; a process holds at most one at a time (a
  // lock still held is let go first).
  void Lock(const std::string& key);
  // Lets go of the lock held, if any.
  void Unlock();

 private:
  struct Shared;
  Shared* shared_ = nullptr;
  int held_ = -1;
};

}  // namespace app
