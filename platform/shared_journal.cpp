// The journal of own changes in anonymous shared memory, made before the
// forks so that every worker maps the same pages.
#include "platform/shared_journal.h"

#include <errno.h>
#include <limits.h>
#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>

namespace win::journal {
namespace {

// A run that builds an index file and a report beside each of thousands
// of documents writes two entries for each; more than this and readers
// simply list their directories again.
constexpr std::size_t Capacity = 65536;

struct Entry {
  dev_t device;
  ino_t inode;
  timespec before;
  timespec after;
  bool known;
  bool added;
  unsigned char length;
  char name[NAME_MAX + 1];
};

struct Shared {
  pthread_mutex_t lock;
  std::size_t size;  // read without the lock through atomics
  int broken;
  // Odd while the lock is held: a reader that sees the same even number
  // before and after looking saw no change of the program's own half done.
  unsigned long sequence;
  Entry entries[Capacity];
};

Shared* shared = nullptr;
pid_t owner = 0;
unsigned long generation = 0;
int held = 0;  // this process's depth in the lock

}  // namespace

bool Start() {
  if (shared != nullptr) return true;
  void* memory = mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE,
                      MAP_SHARED | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (memory == MAP_FAILED) return false;
  auto* made = static_cast<Shared*>(memory);
  pthread_mutexattr_t attributes;
  pthread_mutexattr_init(&attributes);
  pthread_mutexattr_setpshared(&attributes, PTHREAD_PROCESS_SHARED);
  pthread_mutexattr_setrobust(&attributes, PTHREAD_MUTEX_ROBUST);
  const bool ok = pthread_mutex_init(&made->lock, &attributes) == 0;
  pthread_mutexattr_destroy(&attributes);
  if (!ok) {
    munmap(memory, sizeof(Shared));
    return false;
  }
  shared = made;
  owner = getpid();
  ++generation;
  held = 0;
  return true;
}

void End() {
  if (shared == nullptr || getpid() != owner) return;
  munmap(shared, sizeof(Shared));
  shared = nullptr;
  held = 0;
}

bool Active() { return shared != nullptr; }
unsigned long Generation() { return generation; }

bool Lock() {
  if (shared == nullptr) return false;
  if (held > 0) {
    ++held;
    return true;
  }
  timespec until{};
  clock_gettime(CLOCK_REALTIME, &until);
  until.tv_sec += 5;
  int result;
  do result = pthread_mutex_timedlock(&shared->lock, &until);
  while (result == EINTR);
  if (result == EOWNERDEAD) {
    // Its holder died inside a change it never wrote down.
    pthread_mutex_consistent(&shared->lock);
    __atomic_store_n(&shared->broken, 1, __ATOMIC_RELEASE);
    result = 0;
  }
  if (result != 0) return false;
  held = 1;
  __atomic_add_fetch(&shared->sequence, 1, __ATOMIC_SEQ_CST);
  return true;
}

void Unlock() {
  if (shared == nullptr || held == 0) return;
  if (--held > 0) return;
  __atomic_add_fetch(&shared->sequence, 1, __ATOMIC_SEQ_CST);
  pthread_mutex_unlock(&shared->lock);
}

unsigned long Sequence() {
  return shared == nullptr ? 1 : __atomic_load_n(&shared->sequence, __ATOMIC_SEQ_CST);
}

bool Holding() { return held > 0; }

std::size_t Size() {
  return shared == nullptr ? 0 : __atomic_load_n(&shared->size, __ATOMIC_ACQUIRE);
}

void Break() {
  if (shared != nullptr) __atomic_store_n(&shared->broken, 1, __ATOMIC_RELEASE);
}

bool Broken() {
  return shared == nullptr || __atomic_load_n(&shared->broken, __ATOMIC_ACQUIRE) != 0;
}

void Record(const Change& change) {
  if (shared == nullptr) return;
  const std::size_t at = shared->size;
  if (at >= Capacity || change.name.size() > NAME_MAX) {
    Break();
    return;
  }
  Entry& e = shared->entries[at];
  e.device = change.device;
  e.inode = change.inode;
  e.before = change.before;
  e.after = change.after;
  e.known = change.known;
  e.added = change.added;
  e.length = static_cast<unsigned char>(change.name.size());
  if (!change.name.empty()) std::memcpy(e.name, change.name.data(), change.name.size());
  __atomic_store_n(&shared->size, at + 1, __ATOMIC_RELEASE);
}

Change At(std::size_t index) {
  const Entry& e = shared->entries[index];
  return Change{e.device, e.inode, e.before, e.after, e.known, e.added,
                std::string_view(e.name, e.length)};
}

}  // namespace win::journal
