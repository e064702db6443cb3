// How many distance potentials a scorer keeps, one per residue count and
// program: building one costs about as much as scoring a small structure,
// and consecutive structures often share a residue count (models of one
// sequence), so the recent ones are kept. Each holds a few hundred KiB.
#pragma once

#include <cstddef>

namespace qv {

// One structure scored once (a profile): nothing comes after it to reuse a
// potential.
inline constexpr std::size_t kPotentialsForOneStructure = 1;

// A thread beside a batch's worker that shares the models of one file
// with it: the models of a file share their sequence, so one residue count,
// both programs.
inline constexpr std::size_t kPotentialsPerModelThread = 2;

// A worker of qv report, which scores and profiles the first model of each
// file: both programs for the one residue count of the models of one
// target, which reach a worker in turn.
inline constexpr std::size_t kPotentialsPerReportWorker = 2;

// A caller's own scorer, on one thread (Scorer, the scoring tests): both
// programs for the last two residue counts, enough for models of one
// sequence or of a pair of sequences taken in turn.
inline constexpr std::size_t kPotentialsPerScorer = 4;

// A worker of a batch: files of a list reach a worker out of order, so a
// few sequences are interleaved on it; both programs for four residue
// counts.
inline constexpr std::size_t kPotentialsPerWorker = 8;

}  // namespace qv
