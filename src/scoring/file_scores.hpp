// What the two programs make of every model of one structure file: the row
// of a batch run.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "qv/options.hpp"
#include "qv/program.hpp"
#include "qv/results.hpp"
#include "scoring/structure_scorer.hpp"
#include "structure/structure_text.hpp"
#include "threads/worker_pool.hpp"

namespace qv {

struct StructureFile;

// What a caller asks (the programs, the models, the size limit: the public
// Options, so that a new option is one line there), and how the work is
// shared among threads.
struct ScoreOptions : Options {
  // Threads that share the models of one file with many (the caller's among
  // them), each with a scorer of its own.
  std::size_t modelThreads = 1;
  // How threads beside the caller are started. A thread that cannot start
  // leaves its work to the others: the caller alone still scores everything.
  ThreadStarter threadStarter = startThread;
};

// A row of a file that failed as a whole (unread, out of memory): no
// program, and `why`.
Score failedScore(std::string why);

// A model's ok and error from its programs' results: every program asked
// for gave an energy, else the messages of those that did not, each after
// its name.
void setOutcome(Score& row);

// Model k's (from 1) mean confidence into `row`: from its ModelCIF pLDDT
// table, the predictor's own statement, else from its B-factors; or the
// note of why it has none.
void readConfidence(const StructureFile& file, std::size_t k, Score& row);

// One entry per model, in model order; a file that cannot be read gives one
// entry with its message. Never throws for a bad file, nor when memory runs
// out (the entry says so).
std::vector<Score> scoreStructureFile(const std::string& path, StructureScorer& scorer,
                                      const ScoreOptions& options);

// The same for the contents of a structure file held in memory, named
// `name` in messages.
std::vector<Score> scoreStructureInMemory(std::string_view contents, const std::string& name,
                                          StructureScorer& scorer, const ScoreOptions& options);

}  // namespace qv
