// A SIGBUS handler that puts zero pages where a truncated file's mapped
// text was. The ranges are kept in a fixed table of atomics: the handler
// may run at any moment and can neither lock nor allocate.
#include "verifier/frameindex/mapped_text_guard.h"

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>

namespace frameindex {

namespace {

// More than the documents a run keeps loaded at once.
constexpr int Slots = 32;

struct Range {
  std::atomic<std::uintptr_t> start{0};
  std::atomic<std::size_t> length{0};
};
Range ranges[Slots];
struct sigaction previous;
std::atomic<bool> installed{false};

void OnBusError(int signal, siginfo_t* info, void* context) {
  const auto at = reinterpret_cast<std::uintptr_t>(info->si_addr);
  const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  for (Range& range : ranges) {
    const std::uintptr_t start = range.start.load();
    const std::size_t length = range.length.load();
    if (start == 0 || at < start || at - start >= length) continue;
    // The rest of the range at once: the file lost all of it, and one
    // signal then serves every later page.
    const std::uintptr_t from = at & ~(page - 1);
    if (::mmap(reinterpret_cast<void*>(from), start + length - from, PROT_READ | PROT_WRITE,
               MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) != MAP_FAILED)
      return;  // the faulting read is made again, on the zero page
    break;
  }
  // Not a text of ours: whatever was to happen before happens.
  ::sigaction(SIGBUS, &previous, nullptr);
  // A fault comes again when the handler returns, now to the previous
  // action; a signal that was sent is sent again.
  if (info->si_code <= 0) ::raise(signal);
  (void)context;
}

bool Install() {
  if (installed.load()) return true;
  struct sigaction action {};
  action.sa_sigaction = &OnBusError;
  action.sa_flags = SA_SIGINFO;
  sigemptyset(&action.sa_mask);
  if (::sigaction(SIGBUS, &action, &previous) != 0) return false;
  installed = true;
  return true;
}

}  // namespace

bool GuardMappedText(char* start, std::size_t length) {
  if (start == nullptr || length == 0 || !Install()) return false;
  for (Range& range : ranges) {
    std::uintptr_t empty = 0;
    if (range.start.load() != 0) continue;
    range.length = length;  // before start, which makes the slot live
    if (range.start.compare_exchange_strong(empty, reinterpret_cast<std::uintptr_t>(start)))
      return true;
  }
  return false;
}

void UnguardMappedText(char* start) {
  for (Range& range : ranges)
    if (range.start.load() == reinterpret_cast<std::uintptr_t>(start)) {
      range.start = 0;
      return;
    }
}

}  // namespace frameindex
