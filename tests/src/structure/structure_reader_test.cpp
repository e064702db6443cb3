/*
 * Checks that atom records read from a stream become the right list of atoms, residue numbers and
 * counts. Most tests render records with Rec::line, alter single columns with put, write the text
 * to a temporary stream and read it back through ReadPDB or doReadPDB. A call returns the atoms,
 * sets the count, and adds the residues it found to the number passed in, so that last argument is
 * input as well as output. The final tests call the atom name helpers directly.
 */
#include "structure/structure_reader.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qv {
namespace {

// One atom record, rendered in the fixed columns of the record layout.
struct Rec {
  // The defaults form a record that both filters accept: a positive residue number and full
  // occupancy. A test changes just the fields it is about.
  std::string record = "ATOM";
  int serial = 1;
  std::string name = " CA  ";  // columns 13-17: atom name and alternate location
  std::string resname = "ALA";
  std::string chain = "A";
  int resSeq = 1;
  std::string icode = " ";
  double x = 1, y = 2, z = 3;
  std::string occupancy = "  1.00";  // columns 55-60, as text so it can be blank or odd
  std::string bfactor = " 20.00";

  std::string line() const {
    char buffer[128];
    // Text fields have equal width and precision, so they are both padded and cut and cannot shift
    // their neighbours. The numbers have a minimum width alone: a residue number above 9999 would
    // push the later columns to the right. With values that fit, the line is 66 characters and a
    // newline.
    std::snprintf(buffer, sizeof buffer,
                  "%-6.6s%5d %-5.5s%-4.4s%-1.1s%4d%-1.1s   %8.3f%8.3f%8.3f%-6.6s%-6.6s\n", record.c_str(),
                  serial, name.c_str(), resname.c_str(), chain.c_str(), resSeq, icode.c_str(), x, y, z,
                  occupancy.c_str(), bfactor.c_str());
    return buffer;
  }
};

// `line` with its 1-based columns from `column` on replaced by `text`.
std::string put(std::string line, std::size_t column, std::string_view text) {
  // As many characters are replaced as `text` has, so the columns behind it keep their places.
  // put(line, 7, "ABCDE") overwrites index 6 to 10, the serial number.
  line.replace(column - 1, text.size(), text);
  return line;
}

// Closing a tmpfile stream also deletes its file, so the tests leave nothing behind.
struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// A stream open for reading, holding `text`, positioned at its start.
File openText(const std::string& text) {
  File file(std::tmpfile());
  EXPECT_NE(file, nullptr);
  if (!text.empty()) std::fwrite(text.data(), 1, text.size(), file.get());
  // Needed twice over: a stream must be repositioned between writing and reading, and the reader
  // starts at the current position.
  std::rewind(file.get());
  return file;
}

struct ReadResult {
  AtomList atoms;
  std::int32_t count = 12345;  // the reader must set it
  // The value before the call matters, since the reader adds to it; readText therefore takes a
  // starting value.
  std::int32_t nres = 0;
};

ReadResult readText(const std::string& text, RecordFilter filter, std::int32_t nres = 0) {
  File file = openText(text);
  ReadResult r;
  r.nres = nres;
  r.atoms = ReadPDB(file.get(), r.count, filter, r.nres);
  return r;
}

std::vector<std::int32_t> resids(const AtomList& atoms) {
  std::vector<std::int32_t> out;
  for (const PDBAtom& a : atoms) out.push_back(a.resid);
  return out;
}

// The 8 bytes of a text field: the text, then zeros.
void expectField(const char (&field)[8], std::string_view expected) {
  // Leaves at least one zero byte behind the text. This ASSERT returns from the helper alone, so
  // the calling test goes on after it.
  ASSERT_LT(expected.size(), 8u);
  char want[8] = {};
  std::memcpy(want, expected.data(), expected.size());
  // Comparing all 8 bytes also catches leftovers behind the terminator, which a string comparison
  // would miss.
  EXPECT_EQ(std::memcmp(field, want, 8), 0)
      << "field \"" << std::string(field, std::find(field, field + 8, '\0')) << "\", expected \"" << expected
      << "\"";
}

// ---------------------------------------------------------------------------

TEST(StructureReaderFields, StoresEveryFieldOfARecord) {
  Rec r;
  r.serial = 145;
  r.name = " CB  ";
  r.resname = "VAL";
  r.chain = "B";
  r.resSeq = 25;
  r.icode = "C";
  r.x = -1.234;
  r.y = -789.012;  // runs into x's neighbour without a blank
  r.z = 10.5;
  r.occupancy = "  0.00";
  r.bfactor = " 35.17";
  // This filter keeps the residue number of the file, 25. With AtomOnly the atom would get the
  // running index 1 instead.
  const ReadResult got = readText(r.line(), RecordFilter::AtomOrHetatm);
  ASSERT_EQ(got.count, 1);
  ASSERT_EQ(got.atoms.size(), 1u);
  const PDBAtom& a = got.atoms[0];
  EXPECT_DOUBLE_EQ(a.x, -1.234);
  EXPECT_DOUBLE_EQ(a.y, -789.012);
  EXPECT_DOUBLE_EQ(a.z, 10.5);
  EXPECT_EQ(a.occupancy, 0.0);
  EXPECT_DOUBLE_EQ(a.bfactor, 35.17);
  EXPECT_EQ(a.serial, 145);
  EXPECT_EQ(a.resid, 25);
  expectField(a.record, "ATOM  ");
  // The blank in front of the name is gone but those behind it stay, so " CB  " is stored with
  // four characters. The residue name keeps its full width.
  expectField(a.atomname, "CB  ");
  expectField(a.resname, "VAL ");
  expectField(a.chain, "B");
  expectField(a.icode, "C");
}

// ---------------------------------------------------------------------------
// Residue counting and the residue key.

struct Residue {
  const char* chain;
  int resSeq;
  const char* icode;
};

// `resid` lists the value expected in each atom in order, and `nres` the number of runs counted
// from a start of 0.
struct ResidueCase {
  const char* name;
  RecordFilter filter;
  std::vector<Residue> atoms;
  std::vector<std::int32_t> resid;
  std::int32_t nres;
};

TEST(StructureReaderResidues, CountsRunsOfResidueNumbers) {
  const auto only = RecordFilter::AtomOnly;
  const auto both = RecordFilter::AtomOrHetatm;
  // A new residue starts where the number differs from that of the atom before, whatever chain and
  // insertion code say. A9 followed by B9 is one residue, and so is 52 followed by 52A, while 1 2
  // 1 makes three. The comparison starts from 0, so a leading run numbered 0 is not counted. With
  // AtomOnly an atom gets the running index of its run; with AtomOrHetatm it keeps its number from
  // the file.
  const ResidueCase cases[] = {
      {"1 1 2 2 3",
       only,
       {{"A", 1, " "}, {"A", 1, " "}, {"A", 2, " "}, {"A", 2, " "}, {"A", 3, " "}},
       {1, 1, 2, 2, 3},
       3},
      {"5 5 7", only, {{"A", 5, " "}, {"A", 5, " "}, {"A", 7, " "}}, {1, 1, 2}, 2},
      {"1 2 1", only, {{"A", 1, " "}, {"A", 2, " "}, {"A", 1, " "}}, {1, 2, 3}, 3},
      {"1 2 1, numbers", both, {{"A", 1, " "}, {"A", 2, " "}, {"A", 1, " "}}, {1, 2, 1}, 3},
      {"chain B starts at chain A's last number",
       only,
       {{"A", 8, " "}, {"A", 9, " "}, {"B", 9, " "}, {"B", 10, " "}},
       {1, 2, 2, 3},
       3},
      {"chains share numbers", both, {{"A", 7, " "}, {"B", 7, " "}, {"B", 8, " "}}, {7, 7, 8}, 2},
      {"insertion code", only, {{"A", 52, " "}, {"A", 52, "A"}, {"A", 53, " "}}, {1, 1, 2}, 2},
      {"first run numbered 0", both, {{"A", 0, " "}, {"A", 0, " "}, {"A", 1, " "}}, {0, 0, 1}, 1},
      {"negative numbers", both, {{"A", -3, " "}, {"A", -3, " "}, {"A", 2, " "}}, {-3, -3, 2}, 2},
  };
  for (const ResidueCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text;
    for (const Residue& res : c.atoms) {
      Rec r;
      r.chain = res.chain;
      r.resSeq = res.resSeq;
      r.icode = res.icode;
      text += r.line();
    }
    const ReadResult got = readText(text, c.filter);
    EXPECT_EQ(got.count, static_cast<std::int32_t>(c.atoms.size()));
    EXPECT_EQ(resids(got.atoms), c.resid);
    EXPECT_EQ(got.nres, c.nres);
  }
}

TEST(StructureReaderResidues, NresIsRaisedNotSet) {
  Rec r;
  std::string text = r.line();
  r.resSeq = 2;
  text += r.line();
  // Two residues on top of a start of 10 give 12.
  const ReadResult got = readText(text, RecordFilter::AtomOnly, 10);
  EXPECT_EQ(got.nres, 12);
  // The running index starts at 1 for every call, whatever Nres held.
  EXPECT_EQ(resids(got.atoms), (std::vector<std::int32_t>{1, 2}));
}

// One hundred different numbers but 99 residues: the first atom has number 0, the same as the
// starting value of the comparison, and so opens no run. The atom itself is still taken, hence the
// count of 100.
TEST(StructureReaderResidues, ResiduesZeroToNinetyNineCountNinetyNine) {
  std::string text;
  for (int n = 0; n <= 99; ++n) {
    Rec r;
    r.resSeq = n;
    r.serial = n + 1;
    text += r.line();
  }
  const ReadResult got = readText(text, RecordFilter::AtomOrHetatm);
  EXPECT_EQ(got.count, 100);
  EXPECT_EQ(got.nres, 99);
  ASSERT_EQ(got.atoms.size(), 100u);
  EXPECT_EQ(got.atoms.front().resid, 0);
  EXPECT_EQ(got.atoms.back().resid, 99);
}

// ---------------------------------------------------------------------------
// Which records are taken.

TEST(StructureReaderRecords, HetatmAndNonPositiveResiduesFollowTheFilter) {
  Rec atom1;
  atom1.resSeq = 1;
  Rec water;
  water.record = "HETATM";
  water.name = " O   ";
  water.resname = "HOH";
  water.resSeq = 2;
  Rec atom3;
  atom3.resSeq = 3;
  Rec zero;
  zero.resSeq = 0;
  Rec negative;
  negative.resSeq = -1;
  Rec atom4;
  atom4.resSeq = 4;
  // The records that AtomOnly rejects lie between accepted ones, and other record types are mixed
  // in, so the reader has to pass over them and carry on.
  const std::string text = "HEADER    TEST\n" + atom1.line() + water.line() + "TER\n" + atom3.line() +
                           zero.line() + negative.line() + atom4.line() + "END\n";

  const ReadResult only = readText(text, RecordFilter::AtomOnly);
  EXPECT_EQ(only.count, 3);
  EXPECT_EQ(only.nres, 3);
  // The numbers in the file are 1, 3 and 4. The running index closes the gap left by the water,
  // giving 1, 2, 3.
  EXPECT_EQ(resids(only.atoms), (std::vector<std::int32_t>{1, 2, 3}));
  for (const PDBAtom& a : only.atoms) expectField(a.record, "ATOM  ");

  const ReadResult both = readText(text, RecordFilter::AtomOrHetatm);
  // The water and the atoms numbered 0 and -1 now count too. Number 0 opens a run here because the
  // one before it was 3.
  EXPECT_EQ(both.count, 6);
  EXPECT_EQ(both.nres, 6);  // 1, 2, 3, 0, -1, 4: six runs
  EXPECT_EQ(resids(both.atoms), (std::vector<std::int32_t>{1, 2, 3, 0, -1, 4}));
  ASSERT_EQ(both.atoms.size(), 6u);
  expectField(both.atoms[1].record, "HETATM");
  expectField(both.atoms[1].resname, "HOH ");
}

TEST(StructureReaderRecords, RecordNameNeedsItsTrailingBlanks) {
  // "ATOMX" and "ATOM1" in columns 1-6 are not "ATOM  ".
  Rec r;
  // `put` changes column 5 in one copy and column 6 in the other, giving the names "ATOMX " and
  // "ATOM 1".
  const std::string text = put(r.line(), 5, "X") + put(r.line(), 6, "1");
  const ReadResult got = readText(text, RecordFilter::AtomOrHetatm);
  EXPECT_EQ(got.count, 0);
  EXPECT_TRUE(got.atoms.empty());
}

TEST(StructureReaderRecords, OccupancyDecidesUnderSkipPartial) {
  struct Case {
    const char* occupancy;
    bool taken;
  };
  // An atom is dropped when its occupancy lies from 1e-06 to 0.999, both included. A blank field
  // reads as 0, below that range, so files without occupancies keep their atoms.
  const Case cases[] = {
      {"  1.00", true},  {"  0.00", true},  {"      ", true},  {" 1e-07", true},
      {"  0.50", false}, {" 0.999", false}, {" 1e-06", false},  // both limits are strict
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("occupancy \"") + c.occupancy + "\"");
    Rec r;
    r.occupancy = c.occupancy;
    // ReadPDB skips partly occupied atoms, which the direct call to doReadPDB below turns off with
    // `false`.
    const ReadResult got = readText(r.line(), RecordFilter::AtomOnly);
    EXPECT_EQ(got.count, c.taken ? 1 : 0);
    EXPECT_EQ(got.atoms.size(), c.taken ? 1u : 0u);
    EXPECT_EQ(got.nres, c.taken ? 1 : 0);  // a dropped atom starts no residue

    // Without skipPartial every atom is taken, its occupancy as read.
    File file = openText(r.line());
    std::int32_t count = 0, nres = 0;
    const AtomList all = doReadPDB(file.get(), count, RecordFilter::AtomOnly, false, 1, nres);
    ASSERT_EQ(count, 1);
    ASSERT_EQ(all.size(), 1u);
    // strtod gives 0 for the blank text, matching what the reader stores for a blank field.
    EXPECT_DOUBLE_EQ(all[0].occupancy, std::strtod(c.occupancy, nullptr));
  }
}

TEST(StructureReaderRecords, AlternateLocationsWithHalfOccupancyAreBothDropped) {
  Rec a;
  a.name = " CA A";
  a.occupancy = "  0.50";
  // The copy takes over the occupancy 0.50 as well, so neither location is preferred: both fall in
  // the dropped range and the full atom N is left alone.
  Rec b = a;
  b.name = " CA B";
  Rec n;
  n.name = " N   ";
  const ReadResult got = readText(n.line() + a.line() + b.line(), RecordFilter::AtomOnly);
  ASSERT_EQ(got.count, 1);
  expectField(got.atoms[0].atomname, "N   ");
}

TEST(StructureReaderRecords, LineEndingAfterZIsTaken) {
  Rec full;  // bfactor 20 on the line before: a missing field reads 0, not the old value
  full.occupancy = "  1.00";
  Rec shortRec;
  shortRec.resSeq = 2;
  shortRec.x = 4;
  shortRec.y = -5;
  shortRec.z = 6.25;
  // Cutting after column 54 removes occupancy and bfactor. The occupancy then reads 0, which is
  // not in the dropped range, so the atom is kept.
  const std::string shortLine = shortRec.line().substr(0, 54) + "\n";
  const ReadResult got = readText(full.line() + shortLine, RecordFilter::AtomOnly);
  ASSERT_EQ(got.count, 2);
  const PDBAtom& a = got.atoms[1];
  EXPECT_EQ(a.x, 4.0);
  EXPECT_EQ(a.y, -5.0);
  EXPECT_EQ(a.z, 6.25);
  EXPECT_EQ(a.occupancy, 0.0);
  EXPECT_EQ(a.bfactor, 0.0);
  EXPECT_EQ(a.resid, 2);
}

TEST(StructureReaderRecords, LineOfJustAtom) {
  // All fields but the record name are missing. AtomOrHetatm accepts the atom with residue number
  // 0, whereas AtomOnly below wants a positive number and rejects it.
  const ReadResult both = readText("ATOM\n", RecordFilter::AtomOrHetatm, 4);
  EXPECT_EQ(both.count, 1);
  ASSERT_EQ(both.atoms.size(), 1u);
  const PDBAtom& a = both.atoms[0];
  EXPECT_EQ(a.x, 0.0);
  EXPECT_EQ(a.y, 0.0);
  EXPECT_EQ(a.z, 0.0);
  EXPECT_EQ(a.resid, 0);
  EXPECT_EQ(a.serial, 0);
  expectField(a.record, "ATOM  ");
  // An all-blank atom name loses its blanks and ends up empty, while the residue name, chain and
  // insertion code keep theirs.
  expectField(a.atomname, "");
  expectField(a.resname, "    ");
  expectField(a.chain, " ");
  expectField(a.icode, " ");
  EXPECT_EQ(both.nres, 4);  // residue number 0 equals the starting value

  const ReadResult only = readText("ATOM\n", RecordFilter::AtomOnly, 4);
  EXPECT_EQ(only.count, 0);
  EXPECT_TRUE(only.atoms.empty());
  EXPECT_EQ(only.nres, 4);
}

TEST(StructureReaderRecords, NoQualifyingRecordGivesEmptyList) {
  for (const char* text : {"", "\n\n", "HEADER    NOTHING HERE\nREMARK   1\nEND\n"}) {
    SCOPED_TRACE(testing::Message() << '"' << text << '"');
    for (RecordFilter filter : {RecordFilter::AtomOnly, RecordFilter::AtomOrHetatm}) {
      const ReadResult got = readText(text, filter, 3);
      // The count was preset to 12345, so 0 shows that it is written even when nothing is found.
      // The residue number stays at the 3 passed in.
      EXPECT_EQ(got.count, 0);
      EXPECT_TRUE(got.atoms.empty());
      EXPECT_EQ(got.nres, 3);
    }
  }
}

// ---------------------------------------------------------------------------
// Lines as the reader sees them.

TEST(StructureReaderLines, WorkingValuesPersistAcrossLines) {
  // A number field holding text keeps what the last scanned line put there,
  // and lines of any record name are scanned: here a REMARK line supplies the
  // residue number and x of the atom after it.
  Rec first;
  first.serial = 5;
  first.resSeq = 1;
  first.x = 1;
  Rec remark;
  remark.record = "REMARK";
  remark.serial = 6;
  remark.resSeq = 2;
  remark.x = 9;
  Rec third;
  third.y = 7;
  std::string thirdLine = third.line();
  thirdLine = put(thirdLine, 7, "ABCDE");      // serial
  thirdLine = put(thirdLine, 23, "abcd");      // residue number
  thirdLine = put(thirdLine, 31, "  x.yz  ");  // x
  Rec fourth = first;
  fourth.serial = 8;
  std::string fourthLine = put(fourth.line(), 7, "  ABC");  // serial text again, after a number

  const ReadResult got =
      readText(first.line() + remark.line() + thirdLine + fourthLine, RecordFilter::AtomOnly);
  // The REMARK line supplies values but is not an atom itself: three atoms come from four lines.
  ASSERT_EQ(got.count, 3);
  EXPECT_EQ(got.atoms[1].serial, 6);
  EXPECT_EQ(got.atoms[1].x, 9.0);
  // y was a proper number on the third line, so it is read afresh; just the fields holding text
  // keep their old value.
  EXPECT_EQ(got.atoms[1].y, 7.0);
  EXPECT_EQ(got.atoms[1].resid, 2);  // residue number 2 from the REMARK line
  // The kept value passes through two lines in a row: 6 was set by REMARK, survived "ABCDE" and
  // now survives "  ABC". It is neither the 5 of the first line nor the 8 that was overwritten.
  EXPECT_EQ(got.atoms[2].serial, 6);
  EXPECT_EQ(got.atoms[2].resid, 3);  // 1, 2, 1: three residues
  EXPECT_EQ(got.nres, 3);
}

TEST(StructureReaderLines, OnlyTheFirstModelIsRead) {
  Rec m1;
  m1.x = 1;
  Rec m2;
  m2.x = 2;
  const std::string text = "MODEL        1\n" + m1.line() + "ENDMDL\n" + "MODEL        2\n" + m2.line() +
                           m2.line() + "ENDMDL\n" + "END\n";

  File file = openText(text);
  std::int32_t count = 0, nres = 0;
  // Reading stops at ENDMDL, so the two atoms of the second model are not in this list.
  AtomList first = ReadPDB(file.get(), count, RecordFilter::AtomOrHetatm, nres);
  EXPECT_EQ(count, 1);
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0].x, 1.0);
  EXPECT_EQ(nres, 1);
  // The stream stays open just after the ENDMDL line: reading on gives model 2.
  AtomList next = ReadPDB(file.get(), count, RecordFilter::AtomOrHetatm, nres);
  // The count is that of the latest call, not a running total: two atoms, although one had been
  // read before.
  EXPECT_EQ(count, 2);
  ASSERT_EQ(next.size(), 2u);
  EXPECT_EQ(next[0].x, 2.0);
}

TEST(StructureReaderLines, ModelSelection) {
  Rec m1;
  m1.x = 1;
  Rec m2;
  m2.x = 2;
  Rec m3;
  m3.x = 3;
  const std::string text = "MODEL        1\n" + m1.line() + "ENDMDL\n" + "MODEL        2\n" + m2.line() +
                           "ENDMDL\n" + "MODEL        3\n" + m3.line() + "ENDMDL\n";
  struct Case {
    std::int32_t model;
    std::vector<double> xs;
  };
  // The first number is the model asked for, the second the x values expected. Model 0 takes the
  // atoms of all models; 4 does not occur in the file and -1 matches none, so both give an empty
  // list and no error.
  const Case cases[] = {{0, {1, 2, 3}}, {1, {1}}, {2, {2}}, {3, {3}}, {4, {}}, {-1, {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model);
    File file = openText(text);
    std::int32_t count = 0, nres = 0;
    const AtomList atoms = doReadPDB(file.get(), count, RecordFilter::AtomOnly, true, c.model, nres);
    // x is different in each model, so the list of x values shows which models the atoms came from
    // and in what order.
    std::vector<double> xs;
    for (const PDBAtom& a : atoms) xs.push_back(a.x);
    EXPECT_EQ(xs, c.xs);
    EXPECT_EQ(count, static_cast<std::int32_t>(c.xs.size()));
  }
}

TEST(StructureReaderLines, LongLineIsReadAsTwoLines) {
  Rec first;
  first.x = 1;
  Rec second;
  second.x = 2;
  second.resSeq = 2;
  std::string head = first.line();
  // The newline has to go first, or the blanks would be added behind it and the line would still
  // end early.
  head.pop_back();  // drop the newline
  // 158 is the most characters one read takes. The padded head fills the first read exactly, so
  // the second starts in column 1 of the second record.
  head.resize(158, ' ');

  // 158 characters and then an atom record on the same line: two atoms.
  const ReadResult split = readText(head + second.line(), RecordFilter::AtomOnly);
  ASSERT_EQ(split.count, 2);
  EXPECT_EQ(split.atoms[0].x, 1.0);
  EXPECT_EQ(split.atoms[1].x, 2.0);
  EXPECT_EQ(split.nres, 2);

  // One blank more: the second read starts with that blank, so the record
  // name reads " ATOM " and only the first atom is taken.
  const ReadResult shifted = readText(head + " " + second.line(), RecordFilter::AtomOnly);
  EXPECT_EQ(shifted.count, 1);
}

// ---------------------------------------------------------------------------
// Atom names.

struct NameCase {
  const char* field;     // columns 13-17
  const char* fixed;     // what FixAtomName leaves
  // The reader keeps four characters, so this differs from `fixed` where that is longer: "HB2A1"
  // becomes "HB2A" and loses its moved digit.
  const char* atomname;  // after the cut to four characters
};

// Leading blanks are dropped. A leading digit moves to the first blank, so "1HB2 " becomes "HB21"
// and "1H   " becomes "H1  "; with no blank to take it, it goes to the end, so "1HB2A" becomes
// "HB2A1". Digits further in stay put, as in "HG21 ".
const NameCase kNames[] = {
    {" CA  ", "CA  ", "CA  "},  {" CA A", "CA A", "CA A"}, {"FE   ", "FE   ", "FE  "},
    {"HG21 ", "HG21 ", "HG21"}, {"1HB2 ", "HB21", "HB21"}, {"1H   ", "H1  ", "H1  "},
    {"1HB2A", "HB2A1", "HB2A"}, {"  CA ", "CA ", "CA "},   {"     ", "", ""},
    {" \tCA ", "CA ", "CA "},  // tabs after the leading blank are skipped too
};

TEST(FixAtomName, NormalisesInPlace) {
  for (const NameCase& c : kNames) {
    SCOPED_TRACE(c.field);
    // Eight zeroed bytes leave room behind the five characters of the field, so the changed name
    // stays terminated.
    char buffer[8] = {};
    std::strcpy(buffer, c.field);
    const char* fixed = FixAtomName(buffer);
    // The result points into the buffer, past any dropped characters, and is valid just as long as
    // the buffer is. For a blank field it points at the terminator, index 5, which is still
    // inside.
    ASSERT_GE(fixed, buffer);
    ASSERT_LT(fixed, buffer + sizeof buffer);
    EXPECT_STREQ(fixed, c.fixed);
  }
}

TEST(StructureReaderNames, AtomNameIsNormalisedAndCut) {
  for (const NameCase& c : kNames) {
    SCOPED_TRACE(c.field);
    Rec r;
    r.name = c.field;
    // The same table now goes through the whole reader, adding the cut to four characters.
    // expectField also demands zeros behind the name.
    const ReadResult got = readText(r.line(), RecordFilter::AtomOnly);
    ASSERT_EQ(got.count, 1);
    expectField(got.atoms[0].atomname, c.atomname);
  }
}

TEST(Chindex, FindsFirstOccurrence) {
  // Indexes count from 0 and the first match wins: B is also at index 3, but 1 is returned. -1
  // means not found, so a caller must not use the result as an index unchecked.
  EXPECT_EQ(chindex("ABCB", 'B'), 1);
  EXPECT_EQ(chindex("ABC", 'A'), 0);
  EXPECT_EQ(chindex("1HB2 ", ' '), 4);
  EXPECT_EQ(chindex("ABC", 'Z'), -1);
  EXPECT_EQ(chindex("", 'A'), -1);
  EXPECT_EQ(chindex("ABC", '\0'), -1);  // the terminator is never found
}

}  // namespace
}  // namespace qv
