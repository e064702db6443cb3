// Scores a list of structure files on several threads and hands the rows back
// in list order, each file as soon as it and every file before it are done.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "scoring/cached_potentials.hpp"
#include "scoring/file_scores.hpp"
#include "scoring/table_set.hpp"

namespace qv {

struct StreamOptions {
  ScoreOptions score;
  std::size_t threads = 1;
  // Potentials kept per thread, one per residue count and program.
  std::size_t cachedPotentials = kPotentialsPerWorker;
};

// Calls `deliver(index, rows)` on the calling thread for each path, in order,
// as soon as the file and every file before it are done; a delivery that
// returns false (or throws) stops the run, and the workers with it. Up to
// `threads` workers score, never more than there are files, and with the
// threads that share a file's models no more than `threads` in all, nor
// more than an address-space limit holds (workersWithinAddressSpace). A file
// that cannot even be queued for lack of memory waits for the files in
// flight, or with none is one "Out of memory" row. The tables are shared
// read-only by every thread; each has its own scorer. Files run ahead of the
// one awaited by at most a few per worker, so memory stays bounded however
// long the list is.
void streamEach(const TableSet& tables, const std::vector<std::string>& paths, const StreamOptions& options,
                const std::function<bool(std::size_t index, std::vector<Score>& rows)>& deliver);

}  // namespace qv
