// Reading the distance count file into countptr, and refusing files that
// cannot be read as laid out.
#include "distance/distance_counts.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "base/count_lines.hpp"
#include "distance/distance_state.hpp"
#include "support/count_files.hpp"

namespace {

using ::testing::ContainsRegex;
using ::testing::HasSubstr;

// Every cell of the file holds a value that tells its field, line and block apart.
std::int64_t cellValue(int k, int j, int b) { return k + 1000 * j + 1000000 * b; }

// Index (from 0) of data line j of block b among the file's lines; its line
// number, counted from 1, is one more.
std::size_t dataIndex(int j, int b) {
  return 160 * static_cast<std::size_t>(b) + static_cast<std::size_t>(j);
}
long dataLineNumber(int j, int b) { return static_cast<long>(dataIndex(j, b)) + 1; }

std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string joinLines(const std::vector<std::string>& lines, const std::string& end = "\n") {
  std::string text;
  for (const std::string& line : lines) text += line + end;
  return text;
}

// Overwrites the ten characters of field k of data line j of block b.
void setField(std::vector<std::string>& lines, int k, int j, int b, const std::string& field) {
  ASSERT_EQ(field.size(), 10u);
  lines[dataIndex(j, b)].replace(10 * static_cast<std::size_t>(k - 1), 10, field);
}

class DistanceCounts : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    lines_ = new std::vector<std::string>(splitLines(qv::testing::distanceCountText(cellValue)));
  }
  static void TearDownTestSuite() {
    delete lines_;
    lines_ = nullptr;
  }

  void SetUp() override { qv::setupDistanceTables(state_); }

  std::string write(const std::string& text) {
    const std::string path = (dir_.path() / "counts.dat").string();
    qv::testing::writeFile(path, text);
    return path;
  }

  // Reads `text` and compares every cell of countptr with cellValue; the
  // type indices 0 and 159 are not in the file and stay 0.
  void expectFileLayout(const std::string& text) {
    qv::readDistanceCounts(state_, write(text));
    long wrong = 0;
    std::string first;
    for (int k = 0; k < 160; ++k)
      for (int j = 0; j < 160; ++j)
        for (int b = 0; b < 31; ++b) {
          const bool inFile = k >= 1 && k <= 158 && j >= 1 && j <= 158;
          const std::int64_t expected = inFile ? cellValue(k, j, b) : 0;
          const std::int32_t got = state_.countptr(k, j, b);
          if (got != expected && wrong++ == 0)
            first = "countptr(" + std::to_string(k) + ", " + std::to_string(j) + ", " + std::to_string(b) +
                    ") = " + std::to_string(got) + ", expected " + std::to_string(expected);
        }
    EXPECT_EQ(wrong, 0) << "first wrong cell: " << first;
  }

  static std::vector<std::string>* lines_;  // the file of cellValue, one entry per line
  qv::testing::TempDir dir_;
  qv::DistanceState state_;
};

std::vector<std::string>* DistanceCounts::lines_ = nullptr;

TEST_F(DistanceCounts, FieldKOfDataLineJOfBlockBGoesToCountptrKJB) { expectFileLayout(joinLines(*lines_)); }

TEST_F(DistanceCounts, FirstAndLastLinesOfABlockMayHoldAnything) {
  std::vector<std::string> lines = *lines_;
  for (int b = 0; b < 31; ++b) {
    lines[160 * b] = b % 2 ? "" : "        -1       abc 99999999999";
    if (b == 3) lines[160 * b] = std::string(1998, 'x');  // with its newline, the longest line read whole
    lines[160 * b + 159] = b % 2 ? std::string(1580, '7') : "";
  }
  expectFileLayout(joinLines(lines));
}

TEST_F(DistanceCounts, ReadsCrLfLineEnds) { expectFileLayout(joinLines(*lines_, "\r\n")); }

TEST_F(DistanceCounts, AcceptsAFileMissingOnlyItsLastIgnoredLine) {
  std::vector<std::string> lines = *lines_;
  lines.pop_back();
  std::string text = joinLines(lines);
  expectFileLayout(text);
  text.pop_back();  // nor the newline of the last data line
  expectFileLayout(text);
}

TEST_F(DistanceCounts, BlankFieldTakesTheNextNumberOnItsLine) {
  std::vector<std::string> lines = *lines_;
  setField(lines, 20, 40, 7, "          ");
  setField(lines, 21, 40, 7, "         5");
  qv::readDistanceCounts(state_, write(joinLines(lines)));
  EXPECT_EQ(state_.countptr(19, 40, 7), cellValue(19, 40, 7));
  EXPECT_EQ(state_.countptr(20, 40, 7), 5);
  EXPECT_EQ(state_.countptr(21, 40, 7), 5);
  EXPECT_EQ(state_.countptr(22, 40, 7), cellValue(22, 40, 7));
}

// Each case stands in an odd field between fields that begin and end with a
// blank, so that no number runs on into its neighbour.
TEST_F(DistanceCounts, FieldsReadAsAnIntegerOfAtMostTenCharacters) {
  struct Case {
    const char* field;
    std::int32_t value;
  };
  const Case cases[] = {
      {"        17", 17},         {"17        ", 17},
      {"0000000017", 17},         {"+000000017", 17},
      {"         0", 0},          {"2147483647", std::numeric_limits<std::int32_t>::max()},
      {"\t\t\t\t\t\t\t\t\t9", 9},
  };
  std::vector<std::string> lines = *lines_;
  int k = 1;
  for (const Case& c : cases) {
    setField(lines, k, 158, 30, c.field);
    setField(lines, k + 1, 158, 30, "    1     ");
    k += 2;
  }
  // The scan does not stop at the end of a field: ten characters from the
  // first digit.
  setField(lines, 100, 158, 30, "    123456");
  setField(lines, 101, 158, 30, "7890123   ");
  qv::readDistanceCounts(state_, write(joinLines(lines)));
  k = 1;
  for (const Case& c : cases) {
    EXPECT_EQ(state_.countptr(k, 158, 30), c.value) << '"' << c.field << '"';
    EXPECT_EQ(state_.countptr(k + 1, 158, 30), 1);
    k += 2;
  }
  EXPECT_EQ(state_.countptr(100, 158, 30), 1234567890);
  EXPECT_EQ(state_.countptr(101, 158, 30), 7890123);
}

TEST_F(DistanceCounts, NulAfterTheLastFieldIsIgnored) {
  std::vector<std::string> lines = *lines_;
  lines[dataIndex(7, 2)] += std::string("\0  99", 5);
  expectFileLayout(joinLines(lines));
}

TEST_F(DistanceCounts, MissingFileIsNamed) {
  const std::string path = (dir_.path() / "absent.dat").string();
  try {
    qv::readDistanceCounts(state_, path);
    FAIL() << "no error for a missing file";
  } catch (const qv::TableError& error) {
    EXPECT_EQ(std::string(error.what()), "Unable to open input file: " + path);
  }
}

// A malformed file: how to spoil the well-formed one, and the line to blame.
struct Malformed {
  const char* name;
  std::function<void(std::vector<std::string>&)> spoil;
  long line;
};

void PrintTo(const Malformed& malformed, std::ostream* os) { *os << malformed.name; }

class DistanceCountRefusal : public DistanceCounts, public ::testing::WithParamInterface<Malformed> {};

TEST_P(DistanceCountRefusal, NamesTheFileAndTheLine) {
  std::vector<std::string> lines = *lines_;
  GetParam().spoil(lines);
  const std::string path = write(joinLines(lines));
  try {
    qv::readDistanceCounts(state_, path);
    FAIL() << "file accepted";
  } catch (const qv::TableError& error) {
    const std::string message = error.what();
    EXPECT_THAT(message, HasSubstr(path));
    EXPECT_THAT(message, ContainsRegex("line " + std::to_string(GetParam().line) + "([^0-9]|$)"));
    EXPECT_EQ(message.find('\n'), std::string::npos) << "one line";
  }
}

INSTANTIATE_TEST_SUITE_P(
    DistanceCountCases, DistanceCountRefusal,
    ::testing::Values(
        Malformed{"NegativeCount", [](auto& l) { setField(l, 100, 50, 2, "        -3"); },
                  dataLineNumber(50, 2)},
        Malformed{"TextField", [](auto& l) { setField(l, 1, 1, 0, "       abc"); }, dataLineNumber(1, 0)},
        Malformed{"SignWithoutDigits",
                  [](auto& l) {
                    setField(l, 7, 9, 1, "         -");
                    setField(l, 8, 9, 1, "        12");
                  },
                  dataLineNumber(9, 1)},
        Malformed{"Beyond32Bits", [](auto& l) { setField(l, 158, 158, 30, "2147483648"); },
                  dataLineNumber(158, 30)},
        Malformed{"ShortDataLine", [](auto& l) { l[dataIndex(10, 5)].resize(990); }, dataLineNumber(10, 5)},
        Malformed{"LastFieldBlank", [](auto& l) { setField(l, 158, 11, 5, "          "); },
                  dataLineNumber(11, 5)},
        Malformed{"EndsEarly", [](auto& l) { l.resize(dataIndex(3, 4)); }, dataLineNumber(3, 4)},
        // 1999 characters and a newline are read as two lines: the newline
        // alone stands where data line 1 should be.
        Malformed{"OverlongFirstLine", [](auto& l) { l[0] = std::string(1999, 'x'); }, dataLineNumber(1, 0)},
        Malformed{"Empty", [](auto& l) { l.clear(); }, 2},
        // A NUL byte ends the line's text: the fields after it are missing,
        // however clean the bytes behind it look.
        Malformed{"NulInsideAField", [](auto& l) { setField(l, 20, 12, 3, std::string("    12\0   ", 10)); },
                  dataLineNumber(12, 3)},
        Malformed{"NulAtAFieldStart", [](auto& l) { setField(l, 21, 12, 3, std::string("\0        7", 10)); },
                  dataLineNumber(12, 3)}),
    [](const auto& info) { return std::string(info.param.name); });

// A type pair with counts in some bin must have counts in the last bin, in
// one order or the other.
TEST_F(DistanceCounts, RefusesCountsWithoutCountsInTheLastBin) {
  struct Case {
    std::int64_t k, j;          // the cell with counts in bin 3
    std::int64_t lastK, lastJ;  // the cell with counts in bin 30, or 0, 0
    bool refused;
  };
  const Case cases[] = {
      {57, 134, 0, 0, true},      // ILE CD1 with VAL CG1, nothing in the last bin
      {134, 57, 0, 0, true},      // the other order
      {57, 134, 134, 57, false},  // last-bin counts in the other order suffice
      {57, 134, 57, 57, true},    // counts of another pair do not
  };
  for (const Case& c : cases) {
    const std::string path = write(qv::testing::distanceCountText([&](int k, int j, int b) -> std::int64_t {
      if (b == 3 && k == c.k && j == c.j) return 4;
      if (b == 30 && k == c.lastK && j == c.lastJ) return 1;
      return 0;
    }));
    SCOPED_TRACE("counts at (" + std::to_string(c.k) + ", " + std::to_string(c.j) + ")");
    if (!c.refused) {
      EXPECT_NO_THROW(qv::readDistanceCounts(state_, path));
      continue;
    }
    try {
      qv::readDistanceCounts(state_, path);
      ADD_FAILURE() << "file accepted";
    } catch (const qv::TableError& error) {
      const std::string message = error.what();
      EXPECT_THAT(message, HasSubstr(path));
      EXPECT_THAT(message, ContainsRegex("(^|[^0-9])57([^0-9]|$)"));
      EXPECT_THAT(message, ContainsRegex("(^|[^0-9])134([^0-9]|$)"));
    }
  }
}

}  // namespace
