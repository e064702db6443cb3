/*
 * Forwards the default thread count from the threads module unchanged.
 */
#include "host/batch_threads.hpp"

#include "threads/thread_count.hpp"

namespace qv {

std::size_t defaultThreads() { return defaultThreadCount(); }

}  // namespace qv
