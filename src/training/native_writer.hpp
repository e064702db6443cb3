// Writing the natives of a table set: scoring the structures the tables were
// counted from, in sample or out of sample, and the files beside the tables
// as one set: natives.tsv, natives_fit.tsv and residues.tsv (the natives'
// residues scored alike, whole entries), each in the common form their
// readers share (natives/companion_tsv.hpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "natives/native_set.hpp"
#include "training/companion_writers.hpp"
#include "training/native_residues.hpp"
#include "training/native_scoring.hpp"

namespace qv {

// How qv train scores the natives. In sample: with the tables written, so
// that each native's own pairs are in the counts. Out of sample: the counted
// structures fall in `folds` folds (`foldOf`, per path; see assignFolds), and
// each is scored with the tables of the other folds' counts, as a structure
// the tables have never seen.
struct NativeScoring {
  NativeUnits units = NativeUnits::Entries;
  std::size_t folds = 0;  // 0: in sample
  std::vector<std::size_t> foldOf;
  std::function<TableSet(std::size_t fold)> foldTables;
  // Called with the tables each group of natives (`chosen`, indices into
  // the paths) is scored with, to score them in other ways too.
  std::function<void(const TableSet& tables, const std::vector<std::size_t>& chosen)> alsoScore;
};

// The comment line of natives.tsv that says how its energies were made,
// without "# ": "natives scored out of sample, 5 folds" (", chains" or
// ", entries and chains" added when not whole entries alone).
std::string nativeScoringLine(const NativeScoring& scoring);

// Scores the structure files with both programs as `scoring` says, as qv
// score does (first model), in order; a native is named by its file name
// (by its path as given where two paths share a file name), a chain
// "NAME:CHAIN". Files (or chains) that fail are left out and named, with
// the reason, in `failures`. `written` are the tables of an in-sample
// scoring.
std::vector<NativeEntry> scoreNatives(const TableSet& written, const std::vector<std::string>& paths,
                                      const NativeScoring& scoring, std::size_t threads,
                                      std::uint64_t maxBytes, std::vector<std::string>& failures,
                                      const std::function<void(std::size_t)>& progress = {});

// natives.tsv, natives_fit.tsv and residues.tsv of `natives` and their
// `residues` (scored alongside them through NativeScoring::alsoScore),
// scored as `scoring` says, naming the tables of `digests`: each file's name
// and text, to be written beside those tables as one set (see writeTableSet).
std::vector<std::pair<std::string, std::string>> nativeFiles(const std::vector<NativeEntry>& natives,
                                                             const std::vector<NativeResidueScores>& residues,
                                                             const std::vector<TableDigest>& digests,
                                                             const NativeScoring& scoring);

// The fewest counted structures a fold's complement may hold for the natives
// to be scored out of sample. Tables of one or two structures have never seen
// most atom type pairs: natives scored with them come out positive, worse
// than a random structure (the natives of 2 or 3 training entries, each
// scored without its own), where with 3 they score negative as natives do.
inline constexpr std::size_t kMinComplementStructures = 3;

// The number of natives (`foldOf`, one per counted structure) outside the
// fold that holds the most of them: the smallest complement a fold's natives
// are scored with. 0 when one fold holds them all.
std::size_t smallestComplement(const NativeScoring& scoring);

}  // namespace qv
