// The threads a batch of the tool runs when the user leaves it to the tool.
#pragma once

#include <cstddef>

namespace qv {

// Every CPU the process may use, which a CPU affinity mask (taskset, a
// batch scheduler) may cut below the cores of the machine: what a thread
// count of 0 means.
std::size_t defaultThreads();

}  // namespace qv
