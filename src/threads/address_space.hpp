// Threads as many as an address-space limit (ulimit -v, RLIMIT_AS) leaves
// room for. Each thread costs its stack and, with glibc's malloc, an arena of
// its own whose address space stays reserved for as long as the process
// lives, even once the thread is gone: threads past what the limit holds
// would take that room from the last of them, which then runs out of memory
// where a run on fewer threads would not.
#pragma once

#include <cstddef>

namespace qv {

// The address space one worker is counted to need: its stack, the arena its
// allocations come from, and room to score a large structure in.
std::size_t bytesPerWorker();

// `asked` workers, or as many as the address space still free under the
// limit holds at bytesPerWorker() each, whichever is fewer; at least one.
// Without a limit (or when what is in use cannot be read), `asked`.
std::size_t workersWithinAddressSpace(std::size_t asked);

}  // namespace qv
