// The fixed-width field decoder: whole lines against the field reader, and
// what only the plain scan reads right declined at every vector width.
#include "base/digit_fields.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

// A line read whole (digit and blank masks, eight fields converted at once)
// must take a line exactly when the field reader takes each of its fields,
// with the same values, at both vector widths. Lines of mostly plain fields,
// nine- and ten-digit numbers, and spoilers at random places.
TEST(DigitFields, WholeLineAgreesWithTheFieldReader) {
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

TEST(DigitFields, FastFieldDeclinesWhatOnlyThePlainScanReadsRight) {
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

}  // namespace
