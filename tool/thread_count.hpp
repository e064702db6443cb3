// How many threads a subcommand runs by default: the CPUs this process may
// run on, which a CPU affinity mask (taskset, a batch scheduler) may cut below
// the cores of the machine.
#pragma once

#include <cstddef>

namespace qv::tool {

std::size_t defaultThreadCount();

}  // namespace qv::tool
