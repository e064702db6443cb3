// How many threads to run: the CPUs this process may run on, which a CPU
// affinity mask (taskset, a batch scheduler) may cut below the cores of the
// machine.
#pragma once

#include <cstddef>

namespace qv {

// The threads a batch runs by default: every CPU the process may use.
std::size_t defaultThreadCount();

// The threads a scorer splits one structure's work over: two when the
// process may use more than one CPU, else one; QV_SCORER_THREADS=1 or 2
// forces either.
int scorerThreads();

}  // namespace qv
