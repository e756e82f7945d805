#include "verifier/support/side_by_side.h"

#include <sched.h>

#include <algorithm>
#include <system_error>
#include <thread>
#include <vector>

namespace app {

void SideBySide(unsigned pieces, const std::function<void(unsigned)>& piece) {
  std::vector<std::thread> workers;
  unsigned started = 1;
  if (pieces > 1) workers.reserve(pieces - 1);
  try {
    for (; started < pieces; ++started) workers.emplace_back(piece, started);
  } catch (const std::system_error&) {
    // No more threads: the pieces left run here.
  }
  if (pieces > 0) piece(0);
  for (unsigned i = started; i < pieces; ++i) piece(i);
  for (std::thread& worker : workers) worker.join();
}

// More threads than these cores only wait for each other.
unsigned UsableCores() {
  cpu_set_t cpus;
  CPU_ZERO(&cpus);
  if (sched_getaffinity(0, sizeof cpus, &cpus) == 0 && CPU_COUNT(&cpus) > 0)
    return static_cast<unsigned>(CPU_COUNT(&cpus));
  return std::max(1u, std::thread::hardware_concurrency());
}

unsigned PiecesFor(std::size_t units, unsigned least, unsigned most) {
  const unsigned cores = std::max(least, UsableCores());
  return static_cast<unsigned>(std::min<std::size_t>({cores, most, units}));
}

}  // namespace app
