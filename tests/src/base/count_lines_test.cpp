// The word-at-a-time field reader against the plain "%10d" scan.
#include "base/count_lines.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "distance/distance_counts.hpp"
#include "distance/distance_state.hpp"
#include "support/count_files.hpp"

namespace {

// Whenever the fast reader takes a field, the plain scan of the same line must
// give the same value; a field the fast reader declines is no fault.
TEST(CountLines, FastFieldAgreesWithThePlainScanWheneverItReads) {
  // Mostly digits, so that many fields are well formed, with every kind of
  // spoiler now and then.
  const char alphabet[] = {'0', '1', '2', '5', '7', '9',  '0',  '3',  '4', '8', '6',
                           '1', '9', ' ', '-', '+', '\t', '\n', '\r', 'a', '\0'};
  std::mt19937 random(7);
  std::uniform_int_distribution<std::size_t> pick(0, sizeof alphabet - 1);
  std::uniform_int_distribution<std::size_t> blanks(0, 10);
  qv::testing::TempDir dir;
  int taken = 0;
  for (int trial = 0; trial < 20000; ++trial) {
    std::string text(21, ' ');
    for (std::size_t i = blanks(random); i < text.size(); ++i) text[i] = alphabet[pick(random)];
    std::int32_t fast = -1;
    const bool read = qv::readDigitsField(text.data(), fast);
#ifdef __SSE2__
    std::int32_t wide = -1;
    EXPECT_EQ(qv::readDigitsField16(text.data(), wide), read) << '"' << text << '"';
    EXPECT_EQ(wide, fast) << '"' << text << '"';
#endif
    if (!read) continue;
    ++taken;
    qv::testing::writeFile(dir.path() / "line.dat", text + "\n");
    qv::CountLineReader reader((dir.path() / "line.dat").string());
    reader.next();
    EXPECT_EQ(reader.countPlain(0, 1), fast) << '"' << text << '"';
  }
  EXPECT_GT(taken, 100);
}

// A line read whole (digit and blank masks, eight fields converted at once)
// must take a line exactly when the field reader takes each of its fields,
// with the same values, at both vector widths. Lines of mostly plain fields,
// nine- and ten-digit numbers, and spoilers at random places.
TEST(CountLines, WholeLineAgreesWithTheFieldReader) {
  const char spoilers[] = {'-', '+', '\t', '\n', '\0', 'x', '9', ' ', '0'};
  std::mt19937 random(11);
  std::uniform_int_distribution<std::uint32_t> value(0, 2147483647u);
  std::uniform_int_distribution<int> digits(1, 10), kind(0, 15);
  std::uniform_int_distribution<std::size_t> spoiler(0, sizeof spoilers - 1);
  int taken = 0, declined = 0;
  for (int trial = 0; trial < 3000; ++trial) {
    const std::size_t fields = trial % 3 == 0 ? 158 : trial % 3 == 1 ? 20 : 1 + trial % 37;
    std::string line;
    for (std::size_t k = 0; k < fields; ++k) {
      std::string number = std::to_string(value(random) % 1000000000u);
      number.resize(std::min<std::size_t>(number.size(), static_cast<std::size_t>(digits(random))));
      if (kind(random) == 0) number = std::to_string(value(random));  // nine or ten digits
      line += std::string(10 - std::min<std::size_t>(number.size(), 10), ' ') + number;
    }
    line += '\n';
    // Most lines stay plain; the others get a spoiler or two anywhere.
    for (int n = kind(random) < 10 ? 0 : 1 + kind(random) % 2; n > 0; --n)
      line[std::uniform_int_distribution<std::size_t>(0, line.size() - 1)(random)] =
          spoilers[spoiler(random)];
    std::vector<std::int32_t> expected(fields);
    bool plain = true;
    for (std::size_t k = 0; k < fields && plain; ++k)
      plain = qv::readDigitsField(line.data() + 10 * k, expected[k]);
    (plain ? taken : declined) += 1;
    line.resize(10 * fields + qv::kLineSlack, '7');  // what lies past the line must not matter
    for (const qv::VectorWidth width : {qv::VectorWidth::Widest, qv::VectorWidth::Baseline}) {
      std::vector<std::int32_t> values(fields, -1);
      ASSERT_EQ(qv::readDigitsLine(line.data(), fields, values.data(), width), plain) << '"' << line << '"';
      if (plain) {
        EXPECT_EQ(values, expected) << '"' << line << '"';
      }
    }
  }
  EXPECT_GT(taken, 500);
  EXPECT_GT(declined, 500);
}

TEST(CountLines, FastFieldDeclinesWhatOnlyThePlainScanReadsRight) {
  const std::string declined[] = {
      "        -5 ",                    // sign
      "          7",                    // blank field: the number is the next field's
      "  1234567890",                   // runs into the next field
      "   1\n     5",                   // line ends inside the field
      std::string("   1\0     5", 11),  // so does the text, at a NUL
      "4294967296 ",                    // beyond 32 bits
  };
  for (std::string text : declined) {
    text.resize(16, ' ');
    std::int32_t value = 0;
    EXPECT_FALSE(qv::readDigitsField(text.data(), value)) << '"' << text << '"';
#ifdef __SSE2__
    EXPECT_FALSE(qv::readDigitsField16(text.data(), value)) << '"' << text << '"';
#endif
  }
}

// A count file spoilt at random bytes is either read or refused with a
// message; nothing else may happen (the sanitizer build runs this too).
TEST(CountLines, SpoiltFilesAreReadOrRefused) {
  const std::string good =
      qv::testing::distanceCountText([](int k, int j, int b) { return (k * j + b) % 997 + 1; });
  const char spoilers[] = {'\0', '\n', '\r', ' ', '-', '+', 'x', '9', '\t'};
  std::mt19937 random(17);
  std::uniform_int_distribution<std::size_t> where(0, good.size() - 1), what(0, sizeof spoilers - 1);
  std::uniform_int_distribution<int> howMany(1, 4);
  qv::testing::TempDir dir;
  int refused = 0;
  for (int trial = 0; trial < 20; ++trial) {
    std::string text = good;
    for (int n = howMany(random); n > 0; --n) text[where(random)] = spoilers[what(random)];
    if (trial % 5 == 0) text.resize(where(random));
    qv::testing::writeFile(dir.path() / "data.dat", text);
    qv::DistanceState state;
    qv::setupDistanceTables(state);
    try {
      qv::readDistanceCounts(state, (dir.path() / "data.dat").string());
    } catch (const qv::TableError& error) {
      ++refused;
      EXPECT_EQ(std::string(error.what()).find('\n'), std::string::npos);
    }
  }
  EXPECT_GT(refused, 0);
}

}  // namespace
