// A table set made from training sums without touching the disk: the count
// files' text, held in memory, read back by the scorers' own readers, so
// that its numbers are those of the same sums written by qv train and read.
#pragma once

#include "scoring/table_set.hpp"
#include "training/training_counts.hpp"

namespace qv {

// fitCountTables(counts, pseudoCounts), read as loadTableSet reads a folder.
// Throws std::runtime_error when memory for the files cannot be had.
TableSet tableSetInMemory(const TrainingCounts& counts, double pseudoCounts);

}  // namespace qv
