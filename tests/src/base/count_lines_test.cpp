// The count-line reader: its fast fields against its plain "%10d" scan, and
// spoilt files read or refused.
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
