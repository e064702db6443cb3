// The count-file reader (a streamed buffer, whole lines parsed sixteen bytes
// a field, the plain scan wherever a field is not a plain right-aligned
// integer) against a straightforward reading of the whole file: lines cut as
// a 2000-byte fgets buffer cuts them, every field scanned on its own at its
// offset with the meaning of "%10d". On files spoilt at random with fields
// that need the plain scan, both must read the same values, or both refuse.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "base/count_lines.hpp"
#include "distance/distance_counts.hpp"
#include "distance/distance_state.hpp"
#include "support/count_files.hpp"
#include "support/plain_count_reading.hpp"

namespace {

// The distance count file read plainly into counts[(k * 160 + j) * 31 + b];
// nothing when it is refused.
std::optional<std::vector<std::int32_t>> readPlainly(const std::string& text) {
  std::vector<std::int32_t> counts(160 * 160 * 31, 0);
  const std::vector<std::string_view> lines = qv::testing::plainLines(text);
  std::size_t n = 0;
  for (int b = 0; b < 31; ++b) {
    ++n;  // first line, whatever it holds
    for (int j = 1; j <= 158; ++j, ++n) {
      if (n >= lines.size()) return std::nullopt;
      for (int k = 1; k <= 158; ++k) {
        const std::optional<std::int32_t> value = qv::testing::plainField(lines[n], 10 * (k - 1));
        if (!value) return std::nullopt;
        counts[(k * 160 + j) * 31 + b] = *value;
      }
    }
    ++n;  // last line
  }
  // A type pair with counts but none in the last bin is refused too.
  const auto at = [&counts](int k, int j, int b) { return std::int64_t{counts[(k * 160 + j) * 31 + b]}; };
  for (int i = 1; i <= 158; ++i)
    for (int j = i; j <= 158; ++j) {
      if (at(j, i, 30) + at(i, j, 30) != 0) continue;
      for (int b = 0; b < 30; ++b)
        if (at(j, i, b) != 0 || at(i, j, b) != 0) return std::nullopt;
    }
  return counts;
}

// Spellings of a field that the plain scan reads, most of them declined by
// the sixteen-byte path. Each replaces the ten characters at `at`, and
// perhaps some of the next field's.
void spoil(std::string& text, std::size_t at, int how, std::mt19937& random) {
  std::uniform_int_distribution<int> small(0, 99999);
  const std::string number = std::to_string(small(random) + 1);
  const auto put = [&](const std::string& field) {
    for (std::size_t i = 0; i < field.size(); ++i) text[at + i] = field[i];
  };
  const std::string blanks(10 - number.size(), ' '), zeros(10 - number.size(), '0');
  // clang-format off
  std::string field;
  switch (how) {
    case 0: field = blanks.substr(1) + "+" + number; break;  // sign
    case 1: field = blanks + number, field[0] = '\t'; break;  // tab
    case 2: field = number + blanks; break;  // left-aligned
    case 3: field = zeros + number; break;  // leading zeros
    case 4: field = " 123456789"; break;  // nine digits, one blank
    case 5: field = "2147483647"; break;  // ten digits, the largest count
    case 6: field = "        -0"; break;  // minus zero
    case 7: field = "          "; break;  // blank: the next number is taken
    case 8: field = "  123456789        5"; break;  // runs into the next field
    case 9: field = "      12x4"; break;  // stops at a letter
    // Refused by both:
    case 10: field = "       -17"; break;  // a negative count
    case 11: field = "9999999999"; break;  // beyond 32 bits
    case 12: field = "       abc"; break;  // no integer
    default: break;
  }
  put(field);
  // clang-format on
}

TEST(CountFileReader, ReadsWhatAPlainReadingOfTheWholeFileReads) {
  const std::string good =
      qv::testing::distanceCountText([](int k, int j, int b) { return (k * 31 + j * 7 + b * 3) % 1000 + 1; });
  qv::testing::TempDir dir;
  std::mt19937 random(31);
  int read = 0, refused = 0;
  // Where each line of the good text starts; spoiling keeps every length.
  std::vector<std::size_t> lineStarts = {0};
  for (std::size_t p = good.find('\n'); p != std::string::npos && p + 1 < good.size();
       p = good.find('\n', p + 1))
    lineStarts.push_back(p + 1);
  for (int trial = 0; trial < 14; ++trial) {
    std::string text = good;
    // Data lines are 1581 characters long. Spoil fields of data lines away
    // from each line's end, so that the spoilt text stays within the line;
    // the last field always holds a number.
    const bool mustRefuse = trial >= 10;
    std::uniform_int_distribution<int> how(0, 9), line(0, 157), field(0, 155), block(0, 30);
    std::vector<std::size_t> nuls;
    for (int n = 0; n < 40; ++n) {
      const std::size_t start = lineStarts[static_cast<std::size_t>(block(random) * 160 + 1 + line(random))];
      if (n % 10 == 9) {
        nuls.push_back(start + 1580);  // a NUL after the last field
        continue;
      }
      const int kind = mustRefuse && n == 38 ? 10 + trial % 3 : how(random);
      // A field that begins with a digit continues the number of a
      // right-aligned field before it (and makes it too large): those go
      // first on their line.
      const std::size_t at = kind == 3 || kind == 5 ? 0 : static_cast<std::size_t>(field(random));
      spoil(text, start + 10 * at, kind, random);
    }
    std::sort(nuls.rbegin(), nuls.rend());
    for (const std::size_t at : nuls) text.insert(at, 1, '\0');
    if (trial == 5) {  // CR-LF line ends
      std::string crlf;
      for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
      text = crlf;
    }
    if (trial == 6) text.insert(0, std::string(2500, '#'));  // an over-long first line counts as two
    if (trial == 7) text.resize(text.size() - 2000);         // ends early
    const std::optional<std::vector<std::int32_t>> plain = readPlainly(text);
    qv::testing::writeFile(dir.path() / "data.dat", text);
    qv::DistanceState state;
    qv::setupDistanceTables(state);
    bool fastRefused = false;
    try {
      qv::readDistanceCounts(state, (dir.path() / "data.dat").string());
    } catch (const qv::TableError&) {
      fastRefused = true;
    }
    ASSERT_EQ(fastRefused, !plain.has_value()) << "trial " << trial;
    if (!plain) {
      ++refused;
      continue;
    }
    ++read;
    for (int k = 1; k <= 158; ++k)
      for (int j = 1; j <= 158; ++j)
        for (int b = 0; b < 31; ++b)
          ASSERT_EQ(state.countptr(k, j, b), (*plain)[(k * 160 + j) * 31 + b])
              << "trial " << trial << ": field " << k << " of line " << j << " of block " << b;
  }
  EXPECT_GE(read, 6);
  EXPECT_GE(refused, 5);
}

}  // namespace
