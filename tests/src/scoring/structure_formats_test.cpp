// One structure as PDB, mmCIF and gzip: the same atoms, the same rows.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "scoring/file_scores.hpp"
#include "structure/mmcif_records.hpp"
#include "structure/structure_file.hpp"
#include "structure/structure_text.hpp"
#include "support/count_files.hpp"
#include "support/structure_files.hpp"
#include "support/table_folder.hpp"

namespace {

namespace fs = std::filesystem;
using qv::testing::readFile;
using qv::testing::TempDir;
using qv::testing::writeFile;

using qv::testing::mmcifFromPdb;

// Gzip fixtures must be written, or the test cannot go on.
void writeGzip(const fs::path& path, const std::string& text) {
  // The full qualification is needed: inside this wrapper a bare writeGzip would find the wrapper
  // itself and recurse.
  ASSERT_NO_THROW(qv::testing::writeGzip(path, text));
}

// One structure to run a test on. The PDB text is the source from which the mmCIF and gzip forms
// are made; the name only labels failures.
struct Fixture {
  const char* name;
  std::string pdb;
};

std::vector<Fixture> fixtures() {
  std::vector<Fixture> list = {{"awkward", qv::testing::awkwardPdbText(false)},
                               {"awkward, second chain reusing numbers", qv::testing::awkwardPdbText(true)}};
  // The third structure joins only when its path is not empty, so the tests also run where that
  // file is not available and then cover the two awkward texts alone.
  if (!qv::testing::ubiquitinPath().empty()) list.push_back({"1ubq", readFile(qv::testing::ubiquitinPath())});
  return list;
}

// Compares two atom lists field by field and in order. Coordinates and occupancy must be exactly
// equal, with no tolerance, because both lists should come from the same decimal digits.
void expectSameAtoms(const qv::AtomList& expected, const qv::AtomList& actual) {
  // Stops here when the lengths differ, since the loop indexes both lists by the length of the
  // first.
  ASSERT_EQ(expected.size(), actual.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const qv::PDBAtom& a = expected[i];
    const qv::PDBAtom& b = actual[i];
    SCOPED_TRACE("atom " + std::to_string(i) + " " + a.atomname + " " + a.resname);
    EXPECT_EQ(a.x, b.x);
    EXPECT_EQ(a.y, b.y);
    EXPECT_EQ(a.z, b.z);
    EXPECT_EQ(a.occupancy, b.occupancy);
    EXPECT_EQ(a.resid, b.resid);
    EXPECT_EQ(a.resSeq, b.resSeq);
    EXPECT_STREQ(a.record, b.record);
    // Compares all eight bytes, including those after the terminator, which a string comparison
    // would ignore. Two names that print alike but are padded differently therefore fail.
    EXPECT_EQ(std::memcmp(a.atomname, b.atomname, 8), 0) << "'" << a.atomname << "' '" << b.atomname << "'";
    EXPECT_STREQ(a.resname, b.resname);
    EXPECT_STREQ(a.chain, b.chain);
    EXPECT_STREQ(a.icode, b.icode);
  }
}

// Compares the result of one program from two runs. Two absent results agree; one absent result is
// a failure.
void expectSameResult(const std::optional<qv::ProgramScore>& a, const std::optional<qv::ProgramScore>& b) {
  // Has to come before the dereferences below: once it passes, a value in `a` guarantees one in
  // `b`.
  ASSERT_EQ(a.has_value(), b.has_value());
  if (!a) return;
  EXPECT_EQ(a->ok, b->ok);
  EXPECT_EQ(a->error, b->error);
  EXPECT_EQ(a->Nres, b->Nres);
  EXPECT_EQ(a->atoms, b->atoms);
  // Bit for bit: the same additions in the same order.
  EXPECT_EQ(std::memcmp(&a->distance, &b->distance, sizeof(double)), 0) << a->distance << " " << b->distance;
  // Comparing bytes is stricter than ==, which takes 0.0 and -0.0 as equal, and it also lets two
  // NaNs with the same bits agree.
  EXPECT_EQ(std::memcmp(&a->orientation, &b->orientation, sizeof(double)), 0);
  EXPECT_EQ(std::memcmp(&a->total, &b->total, sizeof(double)), 0);
}

// Compares rows pairwise, so the order of the models counts as well as their number, error text
// and both program results.
void expectSameRows(const std::vector<qv::Score>& a, const std::vector<qv::Score>& b) {
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    SCOPED_TRACE("model row " + std::to_string(i));
    EXPECT_EQ(a[i].model, b[i].model);
    EXPECT_EQ(a[i].error, b[i].error);
    expectSameResult(a[i].calQV, b[i].calQV);
    expectSameResult(a[i].calQVSCB4, b[i].calQVSCB4);
  }
}

// Runs each fixture four times, with and without group_PDB and with each record filter. Both texts
// go through the same PDB reader, so a difference points to the conversion to mmCIF or back, not
// to two separate parsers.
TEST(MmcifRecords, GiveTheAtomsOfThePdbFileTheyWereWrittenFrom) {
  for (const Fixture& fixture : fixtures())
    for (const bool groupPdb : {true, false})
      for (const qv::RecordFilter filter : {qv::RecordFilter::AtomOnly, qv::RecordFilter::AtomOrHetatm}) {
        SCOPED_TRACE(std::string(fixture.name) + (groupPdb ? ", group_PDB" : ", no group_PDB") +
                     (filter == qv::RecordFilter::AtomOnly ? ", ATOM" : ", ATOM and HETATM"));
        std::int32_t pdbNres = 0, cifNres = 0;
        const qv::AtomList fromPdb = qv::readAtomsFromText(fixture.pdb, filter, pdbNres);
        const std::string records =
            qv::mmcifAsPdbRecords(mmcifFromPdb(fixture.pdb, groupPdb), "fixture", false);
        const qv::AtomList fromCif = qv::readAtomsFromText(records, filter, cifNres);
        // The residue count is returned through a reference apart from the atoms, so equal atom
        // lists alone would not show that it agrees.
        EXPECT_EQ(pdbNres, cifNres);
        expectSameAtoms(fromPdb, fromCif);
      }
}

TEST(StructureFormats, PdbMmcifAndGzipGiveTheSameRow) {
  // One scorer serves every fixture and format, so a result that depended on an earlier file would
  // show up as a difference between rows.
  qv::StructureScorer scorer(qv::testing::loadedTables());
  for (const Fixture& fixture : fixtures()) {
    SCOPED_TRACE(fixture.name);
    TempDir dir;
    // The plain and the gzipped mmCIF hold this same text, so the four files differ only in format
    // and compression.
    const std::string cif = mmcifFromPdb(fixture.pdb, true);
    writeFile(dir.path() / "pro.pdb", fixture.pdb);
    writeFile(dir.path() / "pro.cif", cif);
    writeGzip(dir.path() / "pro.pdb.gz", fixture.pdb);
    writeGzip(dir.path() / "pro.cif.gz", cif);
    const auto reference = qv::scoreStructureFile((dir.path() / "pro.pdb").string(), scorer, {});
    ASSERT_EQ(reference.size(), 1u);
    // Without this check the comparison below could pass on rows that all failed in the same way.
    EXPECT_TRUE(reference[0].ok) << reference[0].error;
    for (const char* name : {"pro.cif", "pro.pdb.gz", "pro.cif.gz"}) {
      SCOPED_TRACE(name);
      expectSameRows(reference, qv::scoreStructureFile((dir.path() / name).string(), scorer, {}));
    }
  }
}

// A gzip stream that ends early or fails its check is an unreadable file,
// never the structure as far as it could be read: from a path, from memory,
// and as the row of a batch.
TEST(StructureFormats, GzipCutShortOrFailingItsCheckFailsTheFile) {
  qv::StructureScorer scorer(qv::testing::loadedTables());
  TempDir dir;
  const std::string pdb = qv::testing::awkwardPdbText(false);
  writeGzip(dir.path() / "whole.gz", pdb);
  const std::string whole = readFile(dir.path() / "whole.gz");
  // The cases below subtract up to 8 from this unsigned size and keep a 10-byte header. On a very
  // short file the subtraction would wrap round to a huge number and the cases would no longer
  // mean what their names say.
  ASSERT_GT(whole.size(), 40u);
  // Returns a copy with the lowest bit of one byte inverted. The XOR always changes the byte,
  // whatever it held, and `whole` stays intact for the other cases.
  const auto flipped = [&](std::size_t at) {
    std::string bytes = whole;
    bytes[at] = static_cast<char>(bytes[at] ^ 0x01);
    return bytes;
  };
  // A gzip member has a header of at least 10 bytes and ends in 8 bytes: four of CRC, then four of
  // length. For a file of 1000 bytes the cuts leave 666, 992 and 999 bytes, and the flips hit byte
  // 992, the first of the CRC, and byte 996, the first of the length. In the last case the first
  // member is whole, yet the file must still fail.
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"cut to two thirds", whole.substr(0, whole.size() * 2 / 3)},
      {"without its trailer", whole.substr(0, whole.size() - 8)},
      {"one byte of its trailer missing", whole.substr(0, whole.size() - 1)},
      {"the header alone", whole.substr(0, 10)},
      {"wrong CRC", flipped(whole.size() - 8)},
      {"wrong length", flipped(whole.size() - 4)},
      {"a whole member, then one cut short", whole + whole.substr(0, whole.size() - 3)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = (dir.path() / "damaged.pdb.gz").string();
    writeFile(path, c.bytes);
    // Only the fixed start of the message is checked, up to the bracket that opens the reason, so
    // the wording of the reason may vary from case to case.
    const std::string prefix = "Unable to read input file: " + path + " (";
    try {
      const std::string text = qv::readStructureText(path);
      // Reached only when nothing was thrown. The two sizes tell a partial read from a full one.
      ADD_FAILURE() << "read " << text.size() << " of " << pdb.size() << " bytes";
    } catch (const qv::InputError& error) {
      // Searching backwards from position 0 can match only at the start, so this is a test for a
      // prefix.
      EXPECT_EQ(std::string(error.what()).rfind(prefix, 0), 0u) << error.what();
    }
    EXPECT_THROW(qv::structureTextFromMemory(c.bytes, path), qv::InputError);
    const auto rows = qv::scoreStructureFile(path, scorer, {});
    // A file that cannot be read still gives one row, numbered model 0 and without program
    // results, so a batch keeps a place for it.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].model, 0);
    EXPECT_FALSE(rows[0].calQV.has_value());
    EXPECT_EQ(rows[0].error.rfind(prefix, 0), 0u) << rows[0].error;
  }
  // Whole members, one or two, read as their text; bytes after the last
  // that start no member (a block's zero padding, a stray line) are left
  // unread, from a path and from memory alike.
  const struct {
    // Each case pairs the bytes with the full text expected from them. The last one adds 0x1f, the
    // first of the two bytes that open a gzip member; alone it must count as a stray byte and not
    // as a member cut short.
    const char* what;
    std::string bytes, text;
  } wholeCases[] = {
      {"two members", whole + whole, pdb + pdb},
      {"zero padding", whole + std::string(100, '\0'), pdb},
      {"a stray line", whole + "junk\n", pdb},
      {"one stray byte of a header", whole + "\x1f", pdb},
  };
  for (const auto& c : wholeCases) {
    SCOPED_TRACE(c.what);
    writeFile(dir.path() / "more.gz", c.bytes);
    EXPECT_EQ(qv::readStructureText((dir.path() / "more.gz").string()), c.text);
    EXPECT_EQ(qv::structureTextFromMemory(c.bytes, "more"), c.text);
  }
}

// `text` with columns 31-38 (x) of the first line starting with `line` set to `x`.
std::string withX(std::string text, const std::string& line, const std::string& x) {
  // The leading newline ties the match to the start of a line, so the very first line of the text
  // cannot be found. `at` is the position of that newline: 1 steps over it and 30 more reach
  // column 31. `x` must be eight characters long, or the columns after it shift.
  const std::size_t at = text.find("\n" + line);
  // A function that returns a value cannot use the fatal ASSERT macros, so it records the failure
  // and hands the text back unchanged.
  if (at == std::string::npos) ADD_FAILURE() << "no line " << line;
  return at == std::string::npos ? text : text.replace(at + 1 + 30, 8, x);
}

// A coordinate that is no usable number would only drop the atom's pairs
// from the sums: each program that reads the atom fails and names it.
TEST(StructureFormats, CoordinateThatIsNoUsableNumberFailsTheProgramsReadingIt) {
  qv::StructureScorer scorer(qv::testing::loadedTables());
  const std::string pdb = qv::testing::awkwardPdbText(false);
  const std::string atom14 = "ATOM     14";
  // Pins the atom that the expected message names, so a change to the fixture fails here and not
  // in a confusing comparison later.
  ASSERT_NE(pdb.find("\n" + atom14 + "  CB  GLU A   1"), std::string::npos);
  // The first 11 characters of the second HETATM record: the record name and the serial number.
  // They locate the line for withX and later supply the number expected in the message.
  const std::string water = pdb.substr(pdb.find("HETATM", pdb.find("HETATM") + 1), 11);
  // The mmCIF of the fixture with one x made NaN, as a writer may print it.
  std::string cif = mmcifFromPdb(pdb, true);
  // The space after 14 keeps the search from stopping at a longer serial such as 140.
  const std::size_t row = cif.find("\nATOM 14 ");
  ASSERT_NE(row, std::string::npos);
  const std::string x = pdb.substr(pdb.find("\n" + atom14) + 1 + 30, 8);
  // The PDB field is padded with blanks on the left and the mmCIF value is not, so the blanks are
  // dropped: "   1.500" is looked for as " 1.500 ". The spaces on both sides keep it from matching
  // part of a longer number.
  const std::size_t value = cif.find(" " + x.substr(x.find_first_not_of(' ')) + " ", row);
  // The search could run on into a later row. The value must lie before the end of this row, and a
  // failed search, being the largest size, fails here too.
  ASSERT_LT(value, cif.find('\n', row + 1));
  cif.replace(value + 1, x.size() - x.find_first_not_of(' '), "nan");
  // A format string, filled in per case with the number as the message prints it. The "t" is the
  // name given to the in-memory structure below.
  const std::string cb = "x = %s of atom 14 (CB GLU A 1) in t; ";
  // Being finite is not enough: 1e8 is refused, and reported as 1e+08, while -9999999, which fills
  // all eight columns, still scores.
  const struct {
    const char* what;
    std::string text;
    std::string message;  // empty when the atom is fine
    bool calQVSCB4Reads;
  } cases[] = {
      {"nan", withX(pdb, atom14, "     nan"), "nan", true},
      {"inf", withX(pdb, atom14, "     inf"), "inf", true},
      {"-inf", withX(pdb, atom14, "    -inf"), "-inf", true},
      {"1e+300", withX(pdb, atom14, "  1e+300"), "1e+300", true},
      {"1e8", withX(pdb, atom14, "     1e8"), "1e+08", true},
      {"far but finite", withX(pdb, atom14, "-9999999"), "", true},
      {"an atom of partial occupancy, never read", withX(pdb, "ATOM     10  CA A", "     nan"), "", true},
      {"a water calQVSCB4 does not read", withX(pdb, water, "     nan"), "nan", false},
      {"mmCIF", cif, "nan", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto rows = qv::scoreStructureInMemory(c.text, "t", scorer, {});
    ASSERT_EQ(rows.size(), 1u);
    // Both results are present even when a program fails, so the failure is read from each result
    // and not from a missing one.
    ASSERT_TRUE(rows[0].calQV && rows[0].calQVSCB4);
    if (c.message.empty()) {
      EXPECT_TRUE(rows[0].ok) << rows[0].error;
      continue;
    }
    EXPECT_FALSE(rows[0].ok);
    char expected[128];
    std::snprintf(expected, sizeof expected, cb.c_str(), c.message.c_str());
    // The serial follows the six letters of HETATM, and stoi skips its leading blanks, so "HETATM
    // 57" would give 57. The expected text stops after the chain and leaves the residue number
    // open.
    const std::string named =
        c.calQVSCB4Reads ? expected
                         : "x = nan of atom " + std::to_string(std::stoi(water.substr(6))) + " (O HOH B";
    EXPECT_FALSE(rows[0].calQV->ok);
    EXPECT_NE(rows[0].calQV->error.find(named), std::string::npos) << rows[0].calQV->error;
    // With the bad water only calQV fails and calQVSCB4 still scores, yet the row as a whole is
    // not ok.
    EXPECT_EQ(rows[0].calQVSCB4->ok, !c.calQVSCB4Reads) << rows[0].calQVSCB4->error;
    if (c.calQVSCB4Reads) {
      EXPECT_NE(rows[0].calQVSCB4->error.find(named), std::string::npos) << rows[0].calQVSCB4->error;
    }
  }
}

// The fixture again, moved, as a second model.
std::string twoModels(const std::string& pdb) {
  std::string second;
  std::istringstream lines(pdb);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("ATOM", 0) == 0 || line.rfind("HETATM", 0) == 0) {
      char x[16];
      // Scaling changes the distances between atoms, for example 10.000 to 10.500, where adding a
      // constant to x would leave them as they were and the models could score alike. The format
      // writes the field back in eight columns with three decimals.
      std::snprintf(x, sizeof x, "%8.3f", std::stod(line.substr(30, 8)) * 1.05);
      line.replace(30, 8, x);
    }
    // The END line is left out because the closing lines are added once, after both models.
    if (line != "END") second += line + '\n';
  }
  // Cuts at the last END, so the first model keeps every line before it, headers included.
  std::string first = pdb.substr(0, pdb.rfind("END"));
  return "MODEL        1\n" + first + "ENDMDL\nMODEL        2\n" + second + "ENDMDL\nEND\n";
}

TEST(StructureFormats, AllModelsScoresEachModelAlikeInPdbAndMmcif) {
  qv::StructureScorer scorer(qv::testing::loadedTables());
  TempDir dir;
  const std::string pdb = twoModels(qv::testing::awkwardPdbText(false));
  writeFile(dir.path() / "models.pdb", pdb);
  writeFile(dir.path() / "models.cif", mmcifFromPdb(pdb, true));
  // The second model alone, as the scorers would read it from its own file.
  writeFile(dir.path() / "second.pdb", pdb.substr(pdb.find("MODEL        2")));

  qv::ScoreOptions all;
  all.allModels = true;
  const auto rows = qv::scoreStructureFile((dir.path() / "models.pdb").string(), scorer, all);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].model, 1);
  EXPECT_EQ(rows[1].model, 2);
  // If both models scored the same, a reader that returned the first model twice would go
  // unnoticed.
  EXPECT_NE(rows[0].calQVSCB4->total, rows[1].calQVSCB4->total);
  expectSameRows(rows, qv::scoreStructureFile((dir.path() / "models.cif").string(), scorer, all));

  auto second = qv::scoreStructureFile((dir.path() / "second.pdb").string(), scorer, {});
  // expectSameRows compares model numbers too, so this row takes the number its model has in the
  // two-model file. Everything else must agree unaided.
  second[0].model = 2;
  expectSameRows({rows[1]}, second);
  // By default only the first model, as the scorers read.
  for (const char* name : {"models.pdb", "models.cif"})
    expectSameRows({rows[0]}, qv::scoreStructureFile((dir.path() / name).string(), scorer, {}));
}

TEST(StructureFormats, ValueBeyondTheRecordColumnsFailsTheFileWithItsReason) {
  qv::StructureScorer scorer(qv::testing::loadedTables());
  TempDir dir;
  // A PDB record has four columns for the residue number, and 12345 needs five. The file must fail
  // with that number in its message, not be scored with a shortened one.
  writeFile(dir.path() / "wide.cif", mmcifFromPdb(qv::testing::awkwardPdbText(false), true, 12345));
  const auto rows = qv::scoreStructureFile((dir.path() / "wide.cif").string(), scorer, {});
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_FALSE(rows[0].ok);
  EXPECT_NE(rows[0].error.find("residue number 12345"), std::string::npos) << rows[0].error;
}

TEST(StructureFormats, UnreadableFilesFailWithTheScorersMessage) {
  qv::StructureScorer scorer(qv::testing::loadedTables());
  TempDir dir;
  // The quote opened in the only row is not closed, so the text starts as mmCIF but cannot be
  // parsed.
  writeFile(dir.path() / "broken.cif", "data_broken\nloop_\n_atom_site.id\n'unterminated\n");
  const struct {
    std::string path;
    const char* message;
  } cases[] = {{(dir.path() / "absent.pdb").string(), "Unable to open input file: "},
               {(dir.path() / "broken.cif").string(), "Unable to read mmCIF file: "}};
  for (const auto& c : cases) {
    const auto rows = qv::scoreStructureFile(c.path, scorer, {});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].model, 0);
    EXPECT_FALSE(rows[0].calQV.has_value());
    // The path must follow the message directly, so each failed row names its own file.
    EXPECT_EQ(rows[0].error.rfind(c.message + c.path, 0), 0u) << rows[0].error;
  }
}

// A one-atom mmCIF file; `row` gives the values in the order of the tags.
std::string oneAtomMmcif(const std::string& row) {
  // Fifteen tags, so a row needs fifteen values. In "ATOM 1 C CA . ALA A 1 ? 1 2 3 1 5 1" the
  // coordinates are 1 2 3, the occupancy 1, the B factor 5 and the last 1 is auth_seq_id; "." and
  // "?" are the mmCIF marks for no value.
  return "data_x\nloop_\n_atom_site.group_PDB\n_atom_site.id\n_atom_site.type_symbol\n"
         "_atom_site.label_atom_id\n_atom_site.label_alt_id\n_atom_site.label_comp_id\n"
         "_atom_site.label_asym_id\n_atom_site.label_seq_id\n_atom_site.pdbx_PDB_ins_code\n"
         "_atom_site.Cartn_x\n_atom_site.Cartn_y\n_atom_site.Cartn_z\n_atom_site.occupancy\n"
         "_atom_site.B_iso_or_equiv\n_atom_site.auth_seq_id\n" +
         row + "\n";
}

TEST(StructureText, MmcifValuesTheRecordsCannotHoldFailTheFile) {
  // A value between lines that start with a semicolon may span lines, which is how a newline gets
  // into the atom and residue names; written out, it would break the record in two. Of the
  // integers, 2147483648 is one above the largest 32-bit int and -2147483649 one below the
  // smallest. The last case has leading zeros, and the message must quote them as written.
  const struct {
    const char* row;
    const char* message;
  } cases[] = {
      {"ATOM 1 C\n;C\nA\n;\n. ALA A 1 ? 1 2 3 1 5 1", "atom name of x.cif atom 1 holds a control character"},
      {"ATOM 1 C CA . \n;A\nLA\n;\nA 1 ? 1 2 3 1 5 1", "residue name of x.cif atom 1 holds"},
      {"ATOM 1 C CA . ALA '\tA' 1 ? 1 2 3 1 5 1", "chain of x.cif atom 1 holds"},
      {"ATOM 1 C CA '\x01' ALA A 1 ? 1 2 3 1 5 1", "alternate location of x.cif atom 1 holds"},
      {"ATOM 1 C CA . ALA A 1 '\x7f' 1 2 3 1 5 1", "insertion code of x.cif atom 1 holds"},
      // Integers beyond int, which the mmCIF library would overflow on.
      {"ATOM 1 C CA . ALA A 1 ? 1 2 3 1 5 2147483648",
       "Unable to read mmCIF file: x.cif (the number 2147483648 of _atom_site.auth_seq_id is out of range)"},
      {"ATOM -2147483649 C CA . ALA A 1 ? 1 2 3 1 5 1",
       "Unable to read mmCIF file: x.cif (the number -2147483649 of _atom_site.id"},
      {"ATOM 1 C CA . ALA A '0012345678901' ? 1 2 3 1 5 1",
       "Unable to read mmCIF file: x.cif (the number 0012345678901 of _atom_site.label_seq_id"},
  };
  for (const auto& c : cases) {
    try {
      const std::string records = qv::mmcifAsPdbRecords(oneAtomMmcif(c.row), "x.cif", false);
      // Reached only when the value was accepted; it shows the records that came out of it.
      ADD_FAILURE() << c.row << " gave\n" << records;
    } catch (const qv::InputError& error) {
      EXPECT_EQ(std::string(error.what()).rfind(c.message, 0), 0u) << error.what();
    }
  }
}

TEST(StructureText, MmcifAtomBecomesOneRecordOfFixedColumns) {
  // The serial -12345 needs six characters and the field has five; the expected 87655 is -12345 +
  // 100000. The whole text is compared, so each blank counts, and so does the closing ENDMDL line.
  const std::string record = "ATOM  87655  CA  ALA A   7       1.000  -2.000   3.000  1.00  5.00\nENDMDL\n";
  // A negative serial number must not take a column of its own.
  const std::string atom = oneAtomMmcif("ATOM -12345 C CA . ALA A 7 ? 1 -2 3 1 5 7");
  EXPECT_EQ(qv::mmcifAsPdbRecords(atom, "x.cif", false), record);
  // Categories the records do not need are not read: an assembly of two
  // billion operators, or a sequence number beyond int, change nothing.
  const std::string other =
      "_pdbx_struct_assembly.id 1\n_pdbx_struct_assembly.details author_defined_assembly\n"
      "_pdbx_struct_assembly.method_details ?\n_pdbx_struct_assembly.oligomeric_details ?\n"
      "_pdbx_struct_assembly.oligomeric_count 1\n"
      "_pdbx_struct_assembly_gen.assembly_id 1\n_pdbx_struct_assembly_gen.oper_expression (1-2000000000)\n"
      "_pdbx_struct_assembly_gen.asym_id_list A\n"
      "_entity.id 1\n_entity.type polymer\n"
      "_entity_poly_seq.entity_id 1\n_entity_poly_seq.num 99999999999\n_entity_poly_seq.mon_id ALA\n";
  EXPECT_EQ(qv::mmcifAsPdbRecords(atom + other, "x.cif", false), record);
}

TEST(StructureText, RecognisesMmcifByItsFirstWord) {
  // Comment lines and blank lines before the first word are skipped and the case of "data_" does
  // not matter. The same letters later in a line do not count, and a text without any word is not
  // mmCIF.
  const struct {
    const char* text;
    bool mmcif;
  } cases[] = {{"data_1ubq\n", true},
               {"# written by hand\n\n  DATA_x\n", true},
               {"HEADER    data_1ubq\nATOM      1  N   MET A   1\n", false},
               {"# only a comment", false},
               {"", false}};
  for (const auto& c : cases) EXPECT_EQ(qv::isMmcifText(c.text), c.mmcif) << c.text;
}

TEST(StructureText, CountsTheModelsTheReaderCanBeAskedFor) {
  const std::string atom = "ATOM      1  CA  GLY A   1       0.000   0.000   0.000  1.00  0.00\n";
  // The count is at least 1, even for an empty text. Atoms after the last ENDMDL form a model of
  // their own, so the fourth text has two, while CONECT and END lines after it do not add one.
  const struct {
    std::string text;
    std::int32_t models;
  } cases[] = {{"", 1},
               {atom, 1},
               {atom + "ENDMDL\n" + atom + "ENDMDL\nEND\n", 2},
               {atom + "ENDMDL\n" + atom, 2},
               {atom + "ENDMDL\nCONECT    1    2\nEND\n", 1}};
  for (const auto& c : cases) EXPECT_EQ(qv::pdbModelCount(c.text), c.models) << c.text;
}

// Each model's part of the text reads exactly as that model of the whole
// text: lines cut at 158 characters and numbers on ENDMDL lines included.
TEST(StructureText, ModelPartsReadAsTheirModelOfTheWholeText) {
  // Builds one 66-character record with the residue number in columns 23-26 and x in columns
  // 31-38. x is passed as text and should have at most eight characters, or the later columns
  // move.
  const auto atom = [](int serial, int residue, const char* x) {
    char line[96];
    std::snprintf(line, sizeof line, "ATOM  %5d  CA  GLY A%4d    %8s   0.000   0.000  1.00  0.00\n", serial,
                  residue, x);
    return std::string(line);
  };
  // ENDMDL and 152 blanks make exactly 158 characters, so the atom record begins where the line is
  // cut and a reader that cuts there meets it as a line of its own.
  const std::string longEnd = "ENDMDL" + std::string(152, ' ') + atom(9, 9, "9.000");
  // A number in the residue columns of an ENDMDL line carries over into the
  // empty residue field of the next atom.
  std::string blankResidue = atom(7, 1, "7.000");
  blankResidue.replace(22, 4, "    ");
  // Six letters and 16 blanks fill 22 columns, which puts "  42" into columns 23-26, the field
  // left blank in the atom record that follows.
  const std::string numberedEnd = "ENDMDL" + std::string(16, ' ') + "  42\n" + blankResidue;
  // Between them the texts cover atoms after the last ENDMDL, models without atoms, a last line
  // without a newline, and a carried number both inside the text and at its end.
  const std::string texts[] = {
      atom(1, 1, "1.000") + atom(2, 2, "2.000") + "ENDMDL\n" + atom(3, 5, "3.000") + "ENDMDL\nEND\n",
      "MODEL 1\n" + atom(1, 1, "1.000") + longEnd + atom(4, 4, "4.000") + "ENDMDL\n" + atom(5, 5, "5.000"),
      "ENDMDL\nENDMDL\n" + atom(1, 3, "1.000") + "ENDMDL",
      atom(1, 1, "1.000") + numberedEnd + "ENDMDL\n" + numberedEnd,
  };
  for (const std::string& text : texts) {
    // The parts are views that own no characters, so `text` must outlive them.
    const std::vector<std::string_view> models = qv::pdbModels(text);
    for (const qv::RecordFilter filter : {qv::RecordFilter::AtomOnly, qv::RecordFilter::AtomOrHetatm})
      for (std::size_t k = 0; k < models.size(); ++k) {
        std::int32_t wholeNres = 0, partNres = 0;
        const qv::AtomList whole =
            qv::readAtomsFromText(text, filter, wholeNres, static_cast<std::int32_t>(k + 1));
        // Models are counted from 1 and the vector from 0, hence k + 1 here and in the read of the
        // whole text.
        const qv::AtomList part = qv::readModelPart(models[k], k + 1, filter, partNres);
        ASSERT_EQ(whole.size(), part.size()) << text << " model " << k + 1;
        EXPECT_EQ(wholeNres, partNres);
        for (std::size_t i = 0; i < whole.size(); ++i) {
          // Each atom of a text is given its own x where order matters most, so x shows which atom
          // was read, and resid shows whether the residues were numbered alike.
          EXPECT_EQ(whole[i].x, part[i].x);
          EXPECT_EQ(whole[i].resid, part[i].resid);
        }
      }
  }
}

}  // namespace
