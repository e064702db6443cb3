// A table set made from training sums without a file of any name: the count
// files' text, held in memory (or, without memfd_create, in unlinked files),
// read back by the scorers' own readers, so that its numbers are those of
// the same sums written by qv train and read.
#pragma once

#include "scoring/table_set.hpp"
#include "training/count_file_writer.hpp"
#include "training/training_counts.hpp"

namespace qv {

// fitCountTables(counts, pseudoCounts), read as loadTableSet reads a folder.
// Throws OutputError when memory for the files cannot be had.
TableSet tableSetInMemory(const TrainingCounts& counts, double pseudoCounts);
// The tables of `fitted`, the same way.
TableSet tableSetInMemory(const FittedTables& fitted);

}  // namespace qv
