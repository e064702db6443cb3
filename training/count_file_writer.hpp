// Count tables fit for the scorers: 64-bit training sums brought within 32
// bits, and written in the fixed-width layout their readers expect.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace qv {

struct FittedCounts {
  std::vector<std::int32_t> cells;  // indexed as the training sums
  std::int64_t divisor = 1;         // every sum was divided by this, rounded to nearest
  std::size_t lastBinFixes = 0;     // distance type pairs given a count of 1 in the last bin
};

// Divides by the smallest divisor that keeps every count within nine digits
// (so that fixed-width fields never run together) and, for the orientation
// counts, every type pair's total within 32 bits. A distance type
// pair left with counts but none in the last bin would get a potential of
// minus infinity, so its last bin is raised to 1.
FittedCounts fitDistanceCounts(const std::vector<std::int64_t>& sums);
FittedCounts fitOrientationCounts(const std::vector<std::int64_t>& sums);

// "%10d" fields; each block's first and last lines name its bin. Throws
// std::runtime_error when the file cannot be written.
void writeDistanceCountFile(const std::filesystem::path& path, const std::vector<std::int32_t>& cells);
void writeOrientationCountFile(const std::filesystem::path& path, const std::vector<std::int32_t>& cells);

}  // namespace qv
