/*
 * Checks a scanner that cuts a line into fixed-width fields, driven by a scanf-like format, and
 * stores them through typed targets. Targets are preset to marker values before most scans, so a
 * field that was set can be told from one that was left alone. The first tests run a complete
 * atom-record format over full, short, empty and null lines; a value table then covers number
 * fields one at a time. The rest pin down how a format is parsed, how many columns a piece takes,
 * what counts towards the return value, and that text never overruns its target.
 */
#include "structure/field_scanner.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

namespace qv {
namespace {

// Fourteen pieces covering 66 columns. The pieces before x take 6+5+1+5+4+1+4+1+3 = 30 columns, so
// the coordinates lie in columns 31-54, with occupancy and bfactor in 55-60 and 61-66. The two x
// pieces skip columns and have no target, which leaves twelve values.
constexpr const char* kRecordFormat = "%6s%5d%1x%5s%4s%1s%4d%1s%3x%8lf%8lf%8lf%6lf%6lf";

// Targets of the atom-record format, preset to values no scan produces so a
// test can tell "set" from "left alone".
struct RecordTargets {
  // Text arrays are one byte longer than the width of their piece, to hold the terminator: %6s
  // needs 7 bytes. A smaller array would cut the text.
  char record[7] = "######";
  int serial = -77;
  char atom[6] = "#####";
  char resname[5] = "####";
  char chain[2] = "#";
  int resSeq = -77;
  char icode[2] = "#";
  double x = -77, y = -77, z = -77, occupancy = -77, bfactor = -77;

  // The order must follow the pieces of kRecordFormat that store a value, with nothing for %1x and
  // %3x. The targets point into this object, so it has to outlive the scan and must not be copied
  // in between.
  std::array<ScanTarget, 12> targets() {
    return {TextTarget{record, sizeof record},
            &serial,
            TextTarget{atom, sizeof atom},
            TextTarget{resname, sizeof resname},
            TextTarget{chain, sizeof chain},
            &resSeq,
            TextTarget{icode, sizeof icode},
            &x,
            &y,
            &z,
            &occupancy,
            &bfactor};
  }
};

// An 80-column atom line built column group by column group.
std::string fullAtomLine() {
  // The parts up to the three blanks make 30 columns, the coordinates bring that to 54, the two
  // 6-column numbers to 66, and the blanks and last two pairs to 80. Changing the length of any
  // part shifts all the fields after it.
  std::string line = std::string("ATOM  ") + "  145" + " " + " CA A" + "VAL " + "B" + "  25" + "C" + "   " +
                     "  -1.234" + "-789.012" + "-100.250" + "  0.50" + " 35.17" + std::string(10, ' ') +
                     " C" + "  ";
  return line + "\n";
}

TEST(FieldScannerRecord, FullAtomLineFillsEveryFieldAndCountsTwelve) {
  const std::string line = fullAtomLine();
  // Guards the literal above: a miscounted column would otherwise show up as puzzling field
  // failures.
  ASSERT_EQ(line.size(), 81u);  // 80 columns and the newline
  RecordTargets t;
  auto targets = t.targets();
  EXPECT_EQ(fsscanf(line.c_str(), kRecordFormat, targets), 12);
  EXPECT_STREQ(t.record, "ATOM  ");
  EXPECT_EQ(t.serial, 145);
  EXPECT_STREQ(t.atom, " CA A");
  EXPECT_STREQ(t.resname, "VAL ");
  EXPECT_STREQ(t.chain, "B");
  EXPECT_EQ(t.resSeq, 25);
  EXPECT_STREQ(t.icode, "C");
  // y and z run into their neighbours without a blank; each keeps its sign.
  EXPECT_DOUBLE_EQ(t.x, -1.234);
  EXPECT_DOUBLE_EQ(t.y, -789.012);
  EXPECT_DOUBLE_EQ(t.z, -100.250);
  EXPECT_DOUBLE_EQ(t.occupancy, 0.5);
  EXPECT_DOUBLE_EQ(t.bfactor, 35.17);
}

// The format may be given as text or parsed beforehand into a ScanFormat for reuse. Both routes
// must give the same count and values, each writing to its own set of targets.
TEST(FieldScannerRecord, PreparsedFormatGivesSameResultAsText) {
  const std::string line = fullAtomLine();
  RecordTargets a, b;
  auto ta = a.targets();
  auto tb = b.targets();
  const ScanFormat format(kRecordFormat);
  // Skipping pieces are kept in the list, so it holds 14 although the scan returns 12.
  EXPECT_EQ(format.pieces().size(), 14u);
  EXPECT_EQ(fsscanf(line.c_str(), format, ta), fsscanf(line.c_str(), kRecordFormat, tb));
  EXPECT_EQ(a.serial, b.serial);
  EXPECT_STREQ(a.atom, b.atom);
  EXPECT_DOUBLE_EQ(a.z, b.z);
}

TEST(FieldScannerRecord, LineEndingAfterColumn54ReadsZeroOccupancyAndBfactor) {
  // 54 characters end exactly after z, so the two remaining number fields start at the newline.
  std::string line = fullAtomLine().substr(0, 54) + "\n";
  RecordTargets t;
  auto targets = t.targets();
  // Fields past the end of the line still count, so the return value cannot be used to detect a
  // short line.
  EXPECT_EQ(fsscanf(line.c_str(), kRecordFormat, targets), 12);
  EXPECT_DOUBLE_EQ(t.z, -100.250);
  // The preset was -77, so zero proves that the missing field was written and not skipped.
  EXPECT_EQ(t.occupancy, 0.0);
  EXPECT_EQ(t.bfactor, 0.0);
}

// Every field after the record name holds its empty value.
void expectEmptyAfterRecordName(const RecordTargets& t) {
  // Numbers become 0, while text is filled with blanks to the width of its piece: five for the
  // atom name, four for the residue name.
  EXPECT_EQ(t.serial, 0);
  EXPECT_STREQ(t.atom, "     ");
  EXPECT_STREQ(t.resname, "    ");
  EXPECT_STREQ(t.chain, " ");
  EXPECT_EQ(t.resSeq, 0);
  EXPECT_STREQ(t.icode, " ");
  EXPECT_EQ(t.x, 0.0);
  EXPECT_EQ(t.y, 0.0);
  EXPECT_EQ(t.z, 0.0);
  EXPECT_EQ(t.occupancy, 0.0);
  EXPECT_EQ(t.bfactor, 0.0);
}

TEST(FieldScannerRecord, ShortLineLeavesLaterFieldsEmpty) {
  // "ATOM" and a newline: the newline is not taken into any field, and every
  // field after the line's end is blank or zero.
  RecordTargets t;
  auto targets = t.targets();
  EXPECT_EQ(fsscanf("ATOM\n", kRecordFormat, targets), 12);
  EXPECT_STREQ(t.record, "ATOM  ");
  expectEmptyAfterRecordName(t);
}

// An empty line differs from a short one just in its return value: -1 instead of 12. The targets
// are still overwritten, so a caller that ignores the -1 sees blanks and zeros, not values of an
// earlier line.
TEST(FieldScannerEmpty, EmptyLinesSetEmptyValuesAndReturnMinusOne) {
  for (const char* line : {"\n", ""}) {
    SCOPED_TRACE(testing::Message() << "line of " << std::strlen(line) << " characters");
    RecordTargets t;
    auto targets = t.targets();
    EXPECT_EQ(fsscanf(line, kRecordFormat, targets), -1);
    EXPECT_STREQ(t.record, "      ");
    expectEmptyAfterRecordName(t);

    // The same rule for the two target types the record format lacks: a single character becomes a
    // blank and a float becomes zero.
    char c = '#';
    float f = -7;
    const std::array<ScanTarget, 2> more = {&c, &f};
    EXPECT_EQ(fsscanf(line, "%c%4f", more), -1);
    EXPECT_EQ(c, ' ');
    EXPECT_EQ(f, 0.0f);
  }
}

// Unlike an empty line, a null line leaves the targets untouched, although both return -1.
TEST(FieldScannerEmpty, NullLineReturnsMinusOneAndStoresNothing) {
  RecordTargets t;
  auto targets = t.targets();
  EXPECT_EQ(fsscanf(nullptr, kRecordFormat, targets), -1);
  EXPECT_STREQ(t.record, "######");
  EXPECT_EQ(t.serial, -77);
  EXPECT_EQ(t.x, -77.0);
}

// One number piece applied to one field text.
struct NumberCase {
  const char* format;
  const char* line;
  double expected;  // the value the target holds afterwards
};

// GoogleTest finds this overload by argument-dependent lookup and uses it to describe a case. The
// text is cut at the newline to keep the description on one line.
void PrintTo(const NumberCase& c, std::ostream* os) {
  *os << c.format << " on \"" << std::string(c.line, std::strcspn(c.line, "\n")) << "\"";
}

// A small whole number, exact in all six target types, so the comparison after conversion to
// double holds. No case may expect 77 as a scanned value, or it would look the same as an
// untouched target.
constexpr double kPreset = 77;

class FieldScannerNumberTable : public ::testing::TestWithParam<NumberCase> {};

// Scans `line` with the one-piece `format` into a target of the piece's type,
// preset to kPreset, and returns what the target holds afterwards.
double scanOne(const char* format, const char* line) {
  // The parsed piece tells which kind of variable to use, so the table need not name a type. Its
  // letter is upper case whatever the format says, which is why the tests below compare with
  // capitals.
  const ScanFormat parsed(format);
  EXPECT_EQ(parsed.pieces().size(), 1u);
  const ScanPiece piece = parsed.pieces()[0];
  int i = static_cast<int>(kPreset);
  long l = static_cast<long>(kPreset);
  unsigned u = static_cast<unsigned>(kPreset);
  unsigned long ul = static_cast<unsigned long>(kPreset);
  float f = static_cast<float>(kPreset);
  double d = kPreset;
  ScanTarget target = &d;
  // The pointer type has to match letter and long flag: %5d stores an int, %6ld a long, %6f a
  // float and %8lf a double. All six variables live until the return, so the chosen pointer stays
  // valid.
  if (piece.letter == 'D') target = piece.isLong ? ScanTarget(&l) : ScanTarget(&i);
  if (piece.letter == 'U') target = piece.isLong ? ScanTarget(&ul) : ScanTarget(&u);
  if (piece.letter == 'F') target = piece.isLong ? ScanTarget(&d) : ScanTarget(&f);
  // The count is 1 even for text that is no number, such as "ABC", where the target keeps its
  // preset. The return value therefore does not say whether a number was stored.
  EXPECT_EQ(fsscanf(line, parsed, std::span<const ScanTarget>(&target, 1)), 1);
  if (piece.letter == 'D') return piece.isLong ? double(l) : double(i);
  if (piece.letter == 'U') return piece.isLong ? double(ul) : double(u);
  return piece.isLong ? d : double(f);
}

TEST_P(FieldScannerNumberTable, StoresZeroNumberOrLeavesTarget) {
  EXPECT_DOUBLE_EQ(scanOne(GetParam().format, GetParam().line), GetParam().expected);
}

// Three outcomes are covered: a blank field stores 0, a field starting with a number stores that
// number and ignores the rest, and a field starting with other text leaves the target alone. So "
// 12A" gives 12, while "x1  " keeps 77.
INSTANTIATE_TEST_SUITE_P(
    FieldScanner, FieldScannerNumberTable,
    ::testing::Values(NumberCase{"%5d", "     \n", 0}, NumberCase{"%5d", "  12A\n", 12},
                      NumberCase{"%5d", "ABC  \n", kPreset}, NumberCase{"%5d", "  -42\n", -42},
                      NumberCase{"%5d", "4\n", 4},        // field cut short by the newline
                      NumberCase{"%3d", "12345\n", 123},  // the width limits the digits
                      NumberCase{"%5D", "  12A\n", 12},   // upper case letter
                      NumberCase{"%5D", "ABC  \n", kPreset}, NumberCase{"%6ld", " -1234\n", -1234},
                      NumberCase{"%4u", "  42\n", 42}, NumberCase{"%4u", "    \n", 0},
                      NumberCase{"%4u", "x1  \n", kPreset}, NumberCase{"%6lu", "123456\n", 123456},
                      NumberCase{"%8lf", "  12.5xy\n", 12.5}, NumberCase{"%8lf", "        \n", 0},
                      NumberCase{"%8lf", "  abc   \n", kPreset}, NumberCase{"%8LF", "-123.456\n", -123.456},
                      NumberCase{"%8LF", "  abc   \n", kPreset}, NumberCase{"%6f", "  1.25\n", 1.25},
                      NumberCase{"%8.3lf", "  2.5000\n", 2.5},  // precision ignored, width 8
                      NumberCase{"%6lf", "1e-06 \n", 1e-06}));

// Fields are split by width and not by blanks: each number here is exactly 8 characters long, so
// the minus sign of the next one is where the next field begins.
TEST(FieldScannerNumber, RunTogetherNegativeCoordinatesKeepTheirSigns) {
  double a = 0, b = 0, c = 0;
  const std::array<ScanTarget, 3> targets = {&a, &b, &c};
  EXPECT_EQ(fsscanf("-123.456-789.012-100.001\n", "%8lf%8lf%8lf", targets), 3);
  EXPECT_DOUBLE_EQ(a, -123.456);
  EXPECT_DOUBLE_EQ(b, -789.012);
  EXPECT_DOUBLE_EQ(c, -100.001);
}

TEST(FieldScannerNumber, UpperCaseLettersMatchLowerCase) {
  const std::string line = fullAtomLine();
  int d1 = 0, d2 = 0;
  double f1 = 0, f2 = 0;
  const std::array<ScanTarget, 2> lower = {&d1, &f1};
  const std::array<ScanTarget, 2> upper = {&d2, &f2};
  // Scanning starts at offset 6, behind the record name. %5d and %43x take 48 columns, which leads
  // to offset 54, where the occupancy "  0.50" begins.
  EXPECT_EQ(fsscanf(line.c_str() + 6, "%5d%43x%6lf", lower), 2);
  EXPECT_EQ(fsscanf(line.c_str() + 6, "%5D%43X%6LF", upper), 2);
  EXPECT_EQ(d1, 145);
  EXPECT_EQ(d2, 145);
  EXPECT_DOUBLE_EQ(f1, 0.5);
  EXPECT_DOUBLE_EQ(f2, 0.5);
}

TEST(FieldScannerFormat, PiecesTakeLetterLongFlagAndWidth) {
  struct Case {
    const char* format;
    char letter;
    bool isLong;
    std::size_t width;
  };
  // The letter is stored in upper case. A missing width gives 0, and so does one after a minus
  // sign, as in "%-5d"; c has width 1 whatever number is written, so "%3c" does not take three
  // columns.
  const Case cases[] = {
      {"%6s", 'S', false, 6},    {"%5d", 'D', false, 5},   {"%5D", 'D', false, 5}, {"%8lf", 'F', true, 8},
      {"%8LF", 'F', true, 8},    {"%3c", 'C', false, 1},   {"%c", 'C', false, 1},  {"%s", 'S', false, 0},
      {"%-5d", 'D', false, 0},   {"%8.3lf", 'F', true, 8}, {"%1x", 'X', false, 1}, {"%4e", 'E', false, 4},
      {"%5d \t", 'D', false, 5},  // trailing blanks and tabs are not the letter
      {"ab%2s", 'S', false, 2},   // text before the first '%' is ignored
      {"%4dz", 'Z', false, 4},    // text after the letter belongs to the piece
      {"%60s", 'S', false, 60},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    const ScanFormat format(c.format);
    ASSERT_EQ(format.pieces().size(), 1u);
    EXPECT_EQ(format.pieces()[0].letter, c.letter);
    EXPECT_EQ(format.pieces()[0].isLong, c.isLong);
    EXPECT_EQ(format.pieces()[0].width, c.width);
  }
  // Without a '%' there is no piece at all, and the list is empty.
  EXPECT_TRUE(ScanFormat("no pieces").pieces().empty());
}

TEST(FieldScannerColumns, EachPieceTakesItsColumnsAndCountsUnlessX) {
  // Every case is one piece under test followed by %2s, which shows where the
  // first piece left the position.
  const char* line = "ABCDEFGH\n";
  {
    // %3c takes a single column, so the next piece starts at B and not at D.
    char c = '#';
    char rest[3];
    const std::array<ScanTarget, 2> targets = {&c, TextTarget{rest, sizeof rest}};
    EXPECT_EQ(fsscanf(line, "%3c%2s", targets), 2);
    EXPECT_EQ(c, 'A');
    EXPECT_STREQ(rest, "BC");
  }
  {
    // %s without a width takes no columns: its target becomes the empty string, the piece still
    // counts, and the next one starts at A.
    char text[8] = "#######";
    char rest[3];
    const std::array<ScanTarget, 2> targets = {TextTarget{text, sizeof text}, TextTarget{rest, sizeof rest}};
    EXPECT_EQ(fsscanf(line, "%s%2s", targets), 2);
    EXPECT_STREQ(text, "");
    EXPECT_STREQ(rest, "AB");
  }
  {
    // A skipping piece moves the position by one but uses no target and is not counted, hence one
    // target and a result of 1.
    char rest[3];
    const std::array<ScanTarget, 1> targets = {TextTarget{rest, sizeof rest}};
    EXPECT_EQ(fsscanf(line, "%1x%2s", targets), 1);
    EXPECT_STREQ(rest, "BC");
  }
  {
    // %4e takes four columns and is counted, yet uses no target: the single target goes to %2s. So
    // the return value can be larger than the number of targets.
    char rest[3];
    const std::array<ScanTarget, 1> targets = {TextTarget{rest, sizeof rest}};
    EXPECT_EQ(fsscanf(line, "%4e%2s", targets), 2);
    EXPECT_STREQ(rest, "EF");
  }
  {
    int n = 77;
    char rest[3];
    const std::array<ScanTarget, 2> targets = {&n, TextTarget{rest, sizeof rest}};
    EXPECT_EQ(fsscanf(line, "%-5d%2s", targets), 2);
    EXPECT_EQ(n, 0);  // width 0: an empty field
    EXPECT_STREQ(rest, "AB");
  }
}

TEST(FieldScannerText, TextIsPaddedToWidth) {
  char text[7] = "######";
  const std::array<ScanTarget, 1> targets = {TextTarget{text, sizeof text}};
  EXPECT_EQ(fsscanf("ATOM\n", "%6s", targets), 1);
  EXPECT_STREQ(text, "ATOM  ");
  EXPECT_EQ(fsscanf(" A B  C\n", "%6s", targets), 1);
  EXPECT_STREQ(text, " A B  ");  // blanks inside the field are kept
}

// The expected text comes from the line itself: columns 1-60 go to the first target and columns
// 61-65 to the second.
TEST(FieldScannerText, WidthBeyondFortyWorks) {
  std::string line;
  for (int i = 0; i < 70; ++i) line += static_cast<char>('a' + i % 26);
  line += "\n";
  char wide[61];
  char rest[6];
  const std::array<ScanTarget, 2> targets = {TextTarget{wide, sizeof wide}, TextTarget{rest, sizeof rest}};
  EXPECT_EQ(fsscanf(line.c_str(), "%60s%5s", targets), 2);
  EXPECT_EQ(std::string(wide), line.substr(0, 60));
  EXPECT_EQ(std::string(rest), line.substr(60, 5));

  // The same targets are used again, so any letter left from the long line would show up among the
  // 55 blanks.
  EXPECT_EQ(fsscanf("short\n", "%60s%5s", targets), 2);
  EXPECT_EQ(std::string(wide), "short" + std::string(55, ' '));
  EXPECT_STREQ(rest, "     ");
}

TEST(FieldScannerText, TargetCapacityIsNeverExceeded) {
  // A 4-byte target inside a guarded buffer, given %10s.
  for (const char* line : {"ABCDEFGHIJ\n", "A\n", "\n"}) {
    SCOPED_TRACE(line);
    // The target is bytes 4 to 7. Bytes 0-3 and 8-11 hold '@' and must still do so after the scan.
    char buffer[12];
    std::memset(buffer, '@', sizeof buffer);
    const std::array<ScanTarget, 1> targets = {TextTarget{buffer + 4, 4}};
    fsscanf(line, "%10s", targets);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(buffer[i], '@') << i;
    for (int i = 8; i < 12; ++i) EXPECT_EQ(buffer[i], '@') << i;
    // The terminator takes the last of the four bytes, leaving room for three characters: "ABC"
    // from the long line, "A" and two blanks from the short one, three blanks from the empty one.
    EXPECT_EQ(buffer[7], '\0');
    EXPECT_EQ(std::strlen(buffer + 4), 3u);
  }
}

TEST(FieldScannerPadterm, PadsOrCutsToLength) {
  struct Case {
    const char* text;
    std::size_t n;
    const char* expected;
  };
  const Case cases[] = {
      {"AB", 5, "AB   "}, {"", 3, "   "}, {"ABCDEFG", 3, "ABC"}, {"ABC", 3, "ABC"}, {"AB", 0, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // With '@' behind the text, padding is visible only if padterm writes a new terminator itself.
    // For "AB" and 5 it must replace the old terminator and two '@' by blanks and end the string
    // at index 5.
    char buffer[16];
    std::memset(buffer, '@', sizeof buffer);
    std::strcpy(buffer, c.text);
    padterm(buffer, c.n);
    EXPECT_STREQ(buffer, c.expected);
  }
}

}  // namespace
}  // namespace qv
