// Count tables fit for the scorers: 64-bit training sums brought within 32
// bits, and written in the fixed-width layout their readers expect.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "training/training_counts.hpp"

namespace qv {

struct FittedCounts {
  std::vector<std::int32_t> cells;  // indexed as the training sums
  std::int64_t divisor = 1;         // every sum was divided by this, rounded to nearest
  std::size_t lastBinFixes = 0;     // distance type pairs given a count of 1 in the last bin
};

// Distance sums shrunk toward the all-pairs bin shape: bin b of each type
// pair gains lambda * T * R_b / R, rounded to nearest, where T is the pair's
// own total and R_b / R bin b's share of all pairs' counts. The pair's shape
// moves lambda / (1 + lambda) of the way toward the all-pairs shape, so a bin
// that a rare pair left empty or nearly so is scored from how common that
// distance is overall rather than from a few chance counts. Integer
// arithmetic, lambda taken to six decimals. Throws Error when lambda is
// negative or the sums would leave 64 bits (division keeps the counts small
// afterwards).
std::vector<std::int64_t> addPseudoCounts(const std::vector<std::int64_t>& sums, double lambda);

// Divides by the smallest divisor that keeps every count within nine digits
// (so that fixed-width fields never run together) and, for the orientation
// counts, every type pair's total within 32 bits. A distance type
// pair left with counts but none in the last bin would get a potential of
// minus infinity, so its last bin is raised to 1.
FittedCounts fitDistanceCounts(const std::vector<std::int64_t>& sums);
FittedCounts fitOrientationCounts(const std::vector<std::int64_t>& sums);

struct FittedTables {
  FittedCounts basic, extended, orientation;
};

// The tables `qv train` makes from its sums: pseudo-counts (lambda 0: none)
// on both distance tables, then the division to nine digits.
FittedTables fitCountTables(const TrainingCounts& counts, double pseudoCounts);

// fitCountTables, then data.dat, qv.dat and scb.dat written into `folder` as
// one set (see writeTableSet).
FittedTables writeCountTables(const std::filesystem::path& folder, const TrainingCounts& counts,
                              double pseudoCounts);

// The text of a count file, as the two writers below write it.
std::string distanceCountText(const std::vector<std::int32_t>& cells);
std::string orientationCountText(const std::vector<std::int32_t>& cells);

// "%10d" fields; each block's first and last lines name its bin. Throws
// OutputError when the file cannot be written.
void writeDistanceCountFile(const std::filesystem::path& path, const std::vector<std::int32_t>& cells);
void writeOrientationCountFile(const std::filesystem::path& path, const std::vector<std::int32_t>& cells);

}  // namespace qv
