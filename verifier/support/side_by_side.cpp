#include "verifier/support/side_by_side.h"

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

unsigned PiecesFor(std::size_t units, unsigned least, unsigned most) {
  const unsigned cores = std::max(least, std::thread::hardware_concurrency());
  return static_cast<unsigned>(std::min<std::size_t>({cores, most, units}));
}

}  // namespace app
