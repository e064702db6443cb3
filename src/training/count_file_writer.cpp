/*
 * Turns 64-bit training sums into 32-bit count tables and writes them as a table set or as
 * fixed-width text. Distance sums first gain pseudo-counts, then every table is divided by one
 * divisor of its own, just large enough for its limits, so that proportions within a table survive
 * up to rounding. The text functions take cells already fitted this way: their columns stay apart
 * only while counts have at most nine digits.
 */
#include "training/count_file_writer.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <string>

#include "distance/atom_types.hpp"
#include "qv/error.hpp"
#include "training/table_set_writer.hpp"
#include "training/training_counts.hpp"

namespace qv {

namespace {

// Types 1..158 are written; 0 and 159 are slots no atom has.
constexpr std::size_t kUsedTypes = static_cast<std::size_t>(kAtomTypes);

// Limits a pair's total over its orientation bins, where kMaxCount limits a single cell.
constexpr std::int64_t kMaxTotal = std::numeric_limits<std::int32_t>::max();
// A "%10d" scan skips a field's leading blanks and then takes up to ten
// characters, so a count of nine digits followed by one of ten would run into
// it. Counts of at most nine digits keep every field apart.
constexpr std::int64_t kMaxCount = 999'999'999;

// For a >= 0 and b > 0: ceilDiv(7, 3) is 9 / 3 = 3. Zero gives 0, so callers raise a divisor to at
// least 1.
std::int64_t ceilDiv(std::int64_t a, std::int64_t b) { return (a + b - 1) / b; }

// Rounds to nearest, halves up, for sums of zero or more: with divisor 3, 4 becomes 1 and 5
// becomes 2, but 1 becomes 0, so a rare count can vanish. Divisor 1 changes nothing.
std::vector<std::int32_t> divideRounded(const std::vector<std::int64_t>& sums, std::int64_t divisor) {
  std::vector<std::int32_t> cells(sums.size());
  for (std::size_t i = 0; i < sums.size(); ++i)
    cells[i] = static_cast<std::int32_t>((sums[i] + divisor / 2) / divisor);
  return cells;
}

// Signed overflow is undefined in C++, so the builtin detects it before the sum is used.
std::int64_t checkedAdd(std::int64_t a, std::int64_t b) {
  std::int64_t sum = 0;
  if (__builtin_add_overflow(a, b, &sum)) throw Error("Pseudo-counts: sums beyond 64 bits");
  return sum;
}

void appendField(std::string& line, std::int32_t value) {
  char field[16];
  const int n = std::snprintf(field, sizeof field, "%10d", value);
  line.append(field, static_cast<std::size_t>(n));
}

// The stream is tested once, after close(), so a failed open, write or final flush ends in the
// same error.
void writeText(const std::filesystem::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  out.close();
  if (!out) throw OutputError("Unable to write count file: " + path.string());
}

}  // namespace

// Each cell gains lambda * T * R_b / R: T is its pair's total, R_b its bin's total over all pairs,
// R the grand total. With lambda 0.5, T 10, R_b 200 and R 1000 it gains 1. A pair without counts
// gains nothing.
std::vector<std::int64_t> addPseudoCounts(const std::vector<std::int64_t>& sums, double lambda) {
  // Written as a negation so that NaN is refused too.
  if (!(lambda >= 0)) throw Error("Pseudo-counts: lambda must be zero or more");
  // lambda in millionths, so that the rest is integer arithmetic; up to 1e12
  // it stays below 2^60, as the 128-bit steps below need.
  constexpr std::int64_t kScale = 1'000'000;
  if (lambda > 1e12) throw Error("Pseudo-counts: sums beyond 64 bits");
  const std::int64_t units = std::llround(lambda * kScale);
  std::vector<std::int64_t> out = sums;
  if (units == 0) return out;
  std::array<std::int64_t, kDistanceBins> binTotals{};
  std::int64_t total = 0;
  for (std::size_t i = 0; i < sums.size(); ++i) {
    if (sums[i] < 0) throw Error("Pseudo-counts: negative sum");
    binTotals[i % kDistanceBins] = checkedAdd(binTotals[i % kDistanceBins], sums[i]);
    total = checkedAdd(total, sums[i]);
  }
  // Returning here also keeps R, a divisor below, from being zero.
  if (total == 0) return out;
  // units * T * R_b / (kScale * R), rounded to nearest, exactly in 128 bits:
  // T * R_b = Q * R + rest with Q <= T, and units * Q = whole * kScale + part,
  // so the quotient is whole plus (part * R + units * rest) / (kScale * R).
  using Wide = unsigned __int128;
  const Wide R = static_cast<Wide>(total), denominator = kScale * R;
  for (std::size_t pair = 0; pair < sums.size() / kDistanceBins; ++pair) {
    const std::int64_t* row = &sums[pair * kDistanceBins];
    std::int64_t T = 0;
    for (std::size_t b = 0; b < kDistanceBins; ++b) T = checkedAdd(T, row[b]);
    for (std::size_t b = 0; b < kDistanceBins; ++b) {
      const Wide product = static_cast<Wide>(T) * static_cast<Wide>(binTotals[b]);
      // Q <= T < 2^63 and units < 2^60 keep scaledQ below 2^123; units * rest has the same bound
      // because rest < R.
      const Wide Q = product / R, rest = product % R, scaledQ = static_cast<Wide>(units) * Q;
      const Wide pseudo =
          scaledQ / kScale + ((scaledQ % kScale) * R + units * rest + denominator / 2) / denominator;
      if (pseudo > static_cast<Wide>(std::numeric_limits<std::int64_t>::max()))
        throw Error("Pseudo-counts: sums beyond 64 bits");
      // Additions go to the copy, while T and the bin totals come from `sums`, so no pseudo-count
      // feeds another.
      std::int64_t& cell = out[pair * kDistanceBins + b];
      cell = checkedAdd(cell, static_cast<std::int64_t>(pseudo));
    }
  }
  return out;
}

FittedCounts fitDistanceCounts(const std::vector<std::int64_t>& sums) {
  FittedCounts fitted;
  const std::int64_t largest = sums.empty() ? 0 : *std::max_element(sums.begin(), sums.end());
  // A largest sum of 2,500,000,000 gives divisor 3 and a cell of 833,333,333.
  fitted.divisor = std::max<std::int64_t>(1, ceilDiv(largest, kMaxCount - 1));
  fitted.cells = divideRounded(sums, fitted.divisor);
  const std::size_t last = kDistanceBins - 1;
  for (std::size_t k = 0; k < kTypeSlots; ++k)
    for (std::size_t j = k; j < kTypeSlots; ++j) {
      std::int32_t* kj = &fitted.cells[distanceCell(k, j, 0)];
      std::int32_t* jk = &fitted.cells[distanceCell(j, k, 0)];
      const bool any = std::any_of(kj, kj + kDistanceBins, [](std::int32_t c) { return c != 0; }) ||
                       std::any_of(jk, jk + kDistanceBins, [](std::int32_t c) { return c != 0; });
      // Tested after the division, which may have rounded a last bin to zero. A pair empty in both
      // orders stays empty, and one non-zero last bin in either order is enough.
      if (!any || kj[last] != 0 || jk[last] != 0) continue;
      kj[last] = 1;
      jk[last] = 1;
      // Counts unordered pairs; when k equals j both pointers name the same row.
      ++fitted.lastBinFixes;
    }
  return fitted;
}

FittedCounts fitOrientationCounts(const std::vector<std::int64_t>& sums) {
  FittedCounts fitted;
  std::int64_t largestTotal = 0, largest = 0;
  for (std::size_t pair = 0; pair < kBlockTypeCount * kBlockTypeCount; ++pair) {
    std::int64_t total = 0;
    // The comma makes both updates one loop body: `total` is per pair, `largest` spans all pairs.
    for (std::size_t x = 0; x < kOrientationBinCount; ++x)
      total += sums[pair * kOrientationBinCount + x],
          largest = std::max(largest, sums[pair * kOrientationBinCount + x]);
    largestTotal = std::max(largestTotal, total);
  }
  // Rounding each of a pair's counts up by at most one half must keep its total within 32 bits.
  fitted.divisor = std::max(
      {std::int64_t{1}, ceilDiv(largestTotal, kMaxTotal - static_cast<std::int64_t>(kOrientationBinCount)),
       ceilDiv(largest, kMaxCount - 1)});
  fitted.cells = divideRounded(sums, fitted.divisor);
  return fitted;
}

// Orientation counts are fitted without pseudo-counts.
FittedTables fitCountTables(const TrainingCounts& counts, double pseudoCounts) {
  return {fitDistanceCounts(addPseudoCounts(counts.basic, pseudoCounts)),
          fitDistanceCounts(addPseudoCounts(counts.extended, pseudoCounts)),
          fitOrientationCounts(counts.orientation)};
}

FittedTables writeCountTables(const std::filesystem::path& folder, const TrainingCounts& counts,
                              double pseudoCounts) {
  const FittedTables tables = fitCountTables(counts, pseudoCounts);
  // The extended table goes before the basic one here, unlike in fitCountTables.
  writeTableSet(folder, {tables.extended.cells, tables.basic.cells, tables.orientation.cells});
  return tables;
}

std::string distanceCountText(const std::vector<std::int32_t>& cells) {
  std::string text;
  text.reserve(kDistanceBins * kTypeSlots * 1600);
  char header[96];
  for (std::size_t b = 0; b < kDistanceBins; ++b) {
    std::snprintf(header, sizeof header, "distance bin %zu: %.1f to %.1f A\n", b,
                  0.5 * static_cast<double>(b), 0.5 * static_cast<double>(b + 1));
    text += header;
    for (std::size_t j = 1; j <= kUsedTypes; ++j) {
      // A line holds the second type j fixed while the first, k, runs across the columns.
      for (std::size_t k = 1; k <= kUsedTypes; ++k) appendField(text, cells[distanceCell(k, j, b)]);
      text += '\n';
    }
    std::snprintf(header, sizeof header, "end of distance bin %zu\n", b);
    text += header;
  }
  return text;
}

void writeDistanceCountFile(const std::filesystem::path& path, const std::vector<std::int32_t>& cells) {
  writeText(path, distanceCountText(cells));
}

std::string orientationCountText(const std::vector<std::int32_t>& cells) {
  std::string text;
  text.reserve(kOrientationBinCount * (kBlockTypeCount + 2) * 210);
  char header[96];
  for (std::size_t x = 0; x < kOrientationBinCount; ++x) {
    // Undoes x = first * 104 + second * 4 + twist, where 104 is 26 * 4: bin 213 is directions 2
    // and 1, twist 1.
    std::snprintf(header, sizeof header, "orientation bin %zu: direction %zu, direction %zu, twist %zu\n", x,
                  x / 104, (x / 4) % 26, x % 4);
    text += header;
    for (std::size_t j = 0; j < kBlockTypeCount; ++j) {
      // Block types start at 0 here, so no slot is skipped as in the distance text.
      for (std::size_t k = 0; k < kBlockTypeCount; ++k) appendField(text, cells[orientationCell(k, j, x)]);
      text += '\n';
    }
    std::snprintf(header, sizeof header, "end of orientation bin %zu\n", x);
    text += header;
  }
  return text;
}

void writeOrientationCountFile(const std::filesystem::path& path, const std::vector<std::int32_t>& cells) {
  writeText(path, orientationCountText(cells));
}

}  // namespace qv
