#include "verifier/app/load_locks.h"

#include <pthread.h>
#include <sys/mman.h>

#include <cerrno>
#include <functional>

namespace app {

namespace {
// Documents that share a slot only wait for each other more often.
constexpr int kSlots = 251;
}  // namespace

struct LoadLocks::Shared {
  pthread_mutex_t slots[kSlots];
};

LoadLocks::~LoadLocks() {
  Unlock();
  if (shared_ != nullptr) munmap(shared_, sizeof(Shared));
}

bool LoadLocks::Create() {
  void* memory = mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS,
                      -1, 0);
  if (memory == MAP_FAILED) return false;
  auto* shared = static_cast<Shared*>(memory);
  pthread_mutexattr_t attributes;
  pthread_mutexattr_init(&attributes);
  pthread_mutexattr_setpshared(&attributes, PTHREAD_PROCESS_SHARED);
  pthread_mutexattr_setrobust(&attributes, PTHREAD_MUTEX_ROBUST);
  bool made = true;
  for (int i = 0; i < kSlots && made; ++i)
    made = pthread_mutex_init(&shared->slots[i], &attributes) == 0;
  pthread_mutexattr_destroy(&attributes);
  if (!made) {
    munmap(memory, sizeof(Shared));
    return false;
  }
  shared_ = shared;
  return true;
}

void LoadLocks::Lock(const std::string& key) {
  if (shared_ == nullptr) return;
  Unlock();
  const int slot = static_cast<int>(std::hash<std::string>{}(key) % kSlots);
  int result;
  do result = pthread_mutex_lock(&shared_->slots[slot]);
  while (result == EINTR);
  // Its holder died: what it guarded is a file written by rename, whole
  // or not at all, so the lock is simply taken over.
  if (result == EOWNERDEAD) pthread_mutex_consistent(&shared_->slots[slot]);
  held_ = result == 0 || result == EOWNERDEAD ? slot : -1;
}

void LoadLocks::Unlock() {
  if (shared_ == nullptr || held_ < 0) return;
  pthread_mutex_unlock(&shared_->slots[held_]);
  held_ = -1;
}

}  // namespace app
