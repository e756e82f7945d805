// Work split into pieces that run side by side, for passes over a large
// text that are bound by memory, which several cores read faster than one.
#pragma once
#include <cstddef>
#include <functional>

namespace app {

// Calls piece(i) for every i below pieces and returns once all are done:
// piece 0 on the calling thread, every other on a thread of its own. The
// pieces no thread can be had for run on the calling thread.
void SideBySide(unsigned pieces, const std::function<void(unsigned)>& piece);

// The cores this process may run on (taskset, a container's cpuset), not
// all the machine has; at least 1.
unsigned UsableCores();

// The pieces for a job of `units` parts: one a core, at least `least` and
// at most `most`, and never more than there are parts. The cores are
// those this process may run on.
unsigned PiecesFor(std::size_t units, unsigned least, unsigned most);

}  // namespace app
