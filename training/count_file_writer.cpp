/*
 * Scales 64-bit sums down to 32-bit counts and writes them as fixed-width text. Each fit function
 * finds one divisor for its whole table from the largest values, so ratios between counts survive
 * apart from rounding. The write functions build the file's text in memory, one block per bin, and
 * hand it to writeText(). Cells are stored with the bin varying fastest, but the files put the bin
 * outermost, so each block gathers cells that lie far apart.
 */
#include "training/count_file_writer.hpp"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <limits>
#include <stdexcept>
#include <string>

#include "training/training_counts.hpp"

namespace qv {

namespace {

constexpr std::int64_t kMaxTotal = std::numeric_limits<std::int32_t>::max();
// A "%10d" scan skips a field's leading blanks and then takes up to ten
// characters, so a count of nine digits followed by one of ten would run into
// it. Counts of at most nine digits keep every field apart.
constexpr std::int64_t kMaxCount = 999'999'999;

std::int64_t ceilDiv(std::int64_t a, std::int64_t b) { return (a + b - 1) / b; }

// Adding half the divisor rounds to nearest for sums that are not negative: with divisor 3, 4
// gives 1 and 5 gives 2. Divisor 1 changes nothing.
std::vector<std::int32_t> divideRounded(const std::vector<std::int64_t>& sums, std::int64_t divisor) {
  std::vector<std::int32_t> cells(sums.size());
  for (std::size_t i = 0; i < sums.size(); ++i)
    cells[i] = static_cast<std::int32_t>((sums[i] + divisor / 2) / divisor);
  return cells;
}

void appendField(std::string& line, std::int32_t value) {
  char field[16];
  const int n = std::snprintf(field, sizeof field, "%10d", value);
  line.append(field, static_cast<std::size_t>(n));
}

void writeText(const std::filesystem::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  out.close();
  // Checked after close(), so that one test covers a failed open, a failed write and a failed
  // final flush.
  if (!out) throw std::runtime_error("Unable to write count file: " + path.string());
}

}  // namespace

FittedCounts fitDistanceCounts(const std::vector<std::int64_t>& sums) {
  FittedCounts fitted;
  const std::int64_t largest = sums.empty() ? 0 : *std::max_element(sums.begin(), sums.end());
  // A largest sum of 2,500,000,000 gives divisor 3 and a cell of 833,333,333, which has nine
  // digits.
  fitted.divisor = std::max<std::int64_t>(1, ceilDiv(largest, kMaxCount - 1));
  fitted.cells = divideRounded(sums, fitted.divisor);
  const std::size_t last = kDistanceBins - 1;
  for (std::size_t k = 0; k < 160; ++k)
    for (std::size_t j = k; j < 160; ++j) {
      std::int32_t* kj = &fitted.cells[(k * 160 + j) * kDistanceBins];
      std::int32_t* jk = &fitted.cells[(j * 160 + k) * kDistanceBins];
      const bool any = std::any_of(kj, kj + kDistanceBins, [](std::int32_t c) { return c != 0; }) ||
                       std::any_of(jk, jk + kDistanceBins, [](std::int32_t c) { return c != 0; });
      // Both orders of the pair are looked at and raised together. This must follow the division,
      // which can itself empty the last bin: with divisor 3 a sum of 1 rounds to 0.
      if (!any || kj[last] != 0 || jk[last] != 0) continue;
      kj[last] = 1;
      jk[last] = 1;
      ++fitted.lastBinFixes;
    }
  return fitted;
}

FittedCounts fitOrientationCounts(const std::vector<std::int64_t>& sums) {
  FittedCounts fitted;
  std::int64_t largestTotal = 0, largest = 0;
  // Two limits apply at once: the largest pair total and the largest single count. The stricter
  // one sets the divisor.
  for (std::size_t pair = 0; pair < 400; ++pair) {
    std::int64_t total = 0;
    for (std::size_t x = 0; x < 2704; ++x)
      total += sums[pair * 2704 + x], largest = std::max(largest, sums[pair * 2704 + x]);
    largestTotal = std::max(largestTotal, total);
  }
  // Rounding each of a pair's 2704 counts up by at most one half must keep its total within 32 bits.
  fitted.divisor =
      std::max({std::int64_t{1}, ceilDiv(largestTotal, kMaxTotal - 2704), ceilDiv(largest, kMaxCount - 1)});
  fitted.cells = divideRounded(sums, fitted.divisor);
  return fitted;
}

void writeDistanceCountFile(const std::filesystem::path& path, const std::vector<std::int32_t>& cells) {
  std::string text;
  // A row is 158 fields of ten characters and a line end, 1581 in all, so 160 rows of 1600 leave
  // room for the two label lines.
  text.reserve(kDistanceBins * 160 * 1600);
  char header[96];
  for (std::size_t b = 0; b < kDistanceBins; ++b) {
    std::snprintf(header, sizeof header, "distance bin %zu: %.1f to %.1f A\n", b,
                  0.5 * static_cast<double>(b), 0.5 * static_cast<double>(b + 1));
    text += header;
    for (std::size_t j = 1; j <= 158; ++j) {
      // Types 0 and 159 are not written. The first type index runs along the row and the second
      // down the rows.
      for (std::size_t k = 1; k <= 158; ++k) appendField(text, cells[(k * 160 + j) * kDistanceBins + b]);
      text += '\n';
    }
    std::snprintf(header, sizeof header, "end of distance bin %zu\n", b);
    text += header;
  }
  writeText(path, text);
}

void writeOrientationCountFile(const std::filesystem::path& path, const std::vector<std::int32_t>& cells) {
  std::string text;
  text.reserve(2704 * 22 * 210);
  char header[96];
  // The bin number packs 26 x 26 directions and 4 twists: 1234 is 11 * 104 + 22 * 4 + 2, so
  // directions 11 and 22, twist 2.
  for (std::size_t x = 0; x < 2704; ++x) {
    std::snprintf(header, sizeof header, "orientation bin %zu: direction %zu, direction %zu, twist %zu\n", x,
                  x / 104, (x / 4) % 26, x % 4);
    text += header;
    for (std::size_t j = 0; j < 20; ++j) {
      for (std::size_t k = 0; k < 20; ++k) appendField(text, cells[(k * 20 + j) * 2704 + x]);
      text += '\n';
    }
    std::snprintf(header, sizeof header, "end of orientation bin %zu\n", x);
    text += header;
  }
  writeText(path, text);
}

}  // namespace qv
