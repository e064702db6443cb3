// Hostile inputs through the real programs: whatever the structure file or
// count table, a run ends with one finite result line and status 0, or with
// one message, nothing on standard output and status 1; never a signal, a
// hang, or a number that is not one. The tool's score rows hold the same:
// finite energies, or a failed row with its reason.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "support/count_files.hpp"
#include "support/pdb_records.hpp"
#include "support/run_program.hpp"

namespace {

namespace fs = std::filesystem;
using qv::testing::atomRecord;
using qv::testing::ProgramRun;
using qv::testing::TempDir;
using qv::testing::writeFile;

// The status a case must end with, where the documented behaviour fixes it.
constexpr int kEither = -1;

// Large structures under the sanitizers take a while; a hang takes forever.
constexpr std::chrono::seconds kTimeout(600);

// "QV potential = " and a number printed "%15.6f": blanks, a sign, digits,
// a point and six digits, then " kcal/mol" and the newline.
bool isResultLine(const std::string& out) {
  const std::string head = "QV potential = ", tail = " kcal/mol\n";
  if (out.size() < head.size() + 15 + tail.size() || out.compare(0, head.size(), head) != 0 ||
      out.compare(out.size() - tail.size(), tail.size(), tail) != 0)
    return false;
  const std::string number = out.substr(head.size(), out.size() - head.size() - tail.size());
  std::size_t i = number.find_first_not_of(' ');
  if (i != std::string::npos && number[i] == '-') ++i;
  const std::size_t point = number.find('.', i);
  const auto digits = [&](std::size_t from, std::size_t to) {
    return to > from && number.find_first_not_of("0123456789", from) >= to;
  };
  return point != std::string::npos && digits(i, point) && number.size() - point == 7 &&
         digits(point + 1, number.size());
}

void expectHonest(const ProgramRun& run, int expected, const std::string& label) {
  SCOPED_TRACE(label);
  ASSERT_FALSE(run.timedOut) << "no result within " << kTimeout.count() << " s";
  ASSERT_TRUE(run.status == 0 || run.status == 1) << "status " << run.status << "\n" << run.err;
  if (expected != kEither) {
    EXPECT_EQ(run.status, expected) << run.out << run.err;
  }
  std::string lower = run.out;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  EXPECT_EQ(lower.find("nan"), std::string::npos) << run.out;
  EXPECT_EQ(lower.find("inf"), std::string::npos) << run.out;
  if (run.status == 0) {
    EXPECT_TRUE(isResultLine(run.out)) << run.out;
    EXPECT_EQ(run.err, "");
  } else {
    EXPECT_EQ(run.out, "");
    EXPECT_FALSE(run.err.empty());
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_EQ(run.err.back(), '\n') << run.err;
  }
}

// Residues whose seven atoms (N, CA, C, O, CB, CG1, CG2) make both main-chain
// blocks and a side-chain block, numbered from `first`, three residues per
// 3.8 A along x and then up in y, so that atoms and blocks of neighbouring
// residues lie within reach of each other.
std::string valines(int residues, int first = 1) {
  static const struct {
    const char* name;
    double x, y, z;
  } kAtoms[] = {{"N", 0.0, 0.0, 0.0},   {"CA", 1.46, 0.0, 0.0},  {"C", 2.0, 1.42, 0.0},  {"O", 1.3, 2.4, 0.1},
                {"CB", 2.0, -0.8, 1.2}, {"CG1", 3.5, -0.7, 1.3}, {"CG2", 1.5, -2.2, 1.1}};
  std::string text;
  int serial = 1;
  for (int r = 0; r < residues; ++r) {
    const double ox = 3.8 * (r % 3), oy = 4.1 * (r / 3);
    for (const auto& atom : kAtoms)
      text += atomRecord("ATOM", serial++ % 100000, atom.name, "VAL", 'A', first + r, ox + atom.x,
                         oy + atom.y, atom.z);
  }
  return text;
}

// `atoms` atoms of VAL, `perResidue` to a residue, on a cubic lattice of
// 2.6 A (about the density of heavy atoms in a protein), visited row by row
// in alternating directions so that the list runs through space as a chain
// does. Residue numbers run past 9999 and wrap, as in large files.
std::string lattice(int atoms, int perResidue) {
  static const char* const kNames[] = {"N", "CA", "C", "O", "CB", "CG1", "CG2"};
  int side = 1;
  while (side * side * side < atoms) ++side;
  std::string text;
  text.reserve(static_cast<std::size_t>(atoms) * 81);
  for (int i = 0; i < atoms; ++i) {
    const int layer = i / (side * side), row = (i / side) % side;
    int column = i % side;
    if ((row + layer) % 2 == 1) column = side - 1 - column;
    const int residue = i / perResidue;
    text += atomRecord("ATOM", i % 100000, kNames[i % perResidue % 7], "VAL", 'A', residue % 9999 + 1,
                       2.6 * column, 2.6 * row, 2.6 * layer);
  }
  return text;
}

std::string withLineEnds(std::string text, const std::string& end) {
  std::string out;
  for (char c : text) {
    if (c == '\n')
      out += end;
    else
      out += c;
  }
  return out;
}

// A record with its coordinate columns 31-54 replaced by `coordinates`.
std::string withCoordinates(const std::string& coordinates) {
  std::string line = atomRecord("ATOM", 99, "CB", "VAL", 'A', 3, 0, 0, 0);
  line.replace(30, 24, coordinates);
  return line;
}

std::string junk(std::size_t bytes, std::uint32_t seed) {
  std::string text(bytes, '\0');
  for (char& c : text) {
    seed = seed * 1664525u + 1013904223u;
    c = static_cast<char>(seed >> 24);
  }
  return text;
}

// Offset of line n (from 0) of `text`.
std::size_t lineStart(const std::string& text, std::size_t n) {
  std::size_t at = 0;
  for (std::size_t i = 0; i < n; ++i) at = text.find('\n', at) + 1;
  return at;
}

std::string replaceField(std::string text, std::size_t line, std::size_t field, const std::string& value) {
  text.replace(lineStart(text, line) + 10 * field, 10, value);
  return text;
}

// Every count is positive, with counts in the last bin for every pair, so
// that any structure scores to a finite number.
std::int64_t fullCounts(int k, int j, int b) { return 1 + (k * 3 + j * 5 + b) % 11; }

class HostileInputs : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    distance_ = new std::string(qv::testing::distanceCountText(fullCounts));
    orientation_ = new std::string(qv::testing::orientationCountText(fullCounts));
    tables_ = new TempDir;
    writeTables(tables_->path());
  }
  static void TearDownTestSuite() {
    delete tables_;
    delete orientation_;
    delete distance_;
  }

  static void writeTables(const fs::path& dir) {
    writeFile(dir / "data.dat", *distance_);
    writeFile(dir / "qv.dat", *distance_);
    writeFile(dir / "scb.dat", *orientation_);
  }

  static ProgramRun run(const char* program, const fs::path& structure, const fs::path& cwd) {
    return qv::testing::runProgram(program, {structure.string()}, cwd, "", kTimeout);
  }

  // Both scorers on `structure` with well-formed tables.
  static void expectBoth(const fs::path& structure, int basic, int extended, const std::string& label) {
    expectHonest(run(QV_CALQV_PATH, structure, tables_->path()), basic, "calQV: " + label);
    expectHonest(run(QV_CALQVSCB4_PATH, structure, tables_->path()), extended, "calQVSCB4: " + label);
  }

  // The tool counting the same structure: a table written, or a message.
  static void expectToolHonest(const fs::path& structure, const fs::path& work, const std::string& label) {
    SCOPED_TRACE("qv train: " + label);
    const ProgramRun run = qv::testing::runProgram(
        QV_TOOL_PATH, {"train", structure.string(), "-o", (work / "tables").string(), "-j", "1"}, work, "",
        kTimeout);
    ASSERT_FALSE(run.timedOut);
    ASSERT_TRUE(run.status == 0 || run.status == 1) << "status " << run.status << "\n" << run.err;
    if (run.status == 0)
      EXPECT_TRUE(fs::exists(work / "tables" / "scb.dat"));
    else
      EXPECT_FALSE(run.err.empty());
  }

  // The tool scoring the same structure: a row whose energies are finite
  // numbers, status 0; or a failed row with its reason, status 1.
  static void expectScoreHonest(const fs::path& structure, const std::string& label, int expected = kEither) {
    SCOPED_TRACE("qv score: " + label);
    const ProgramRun run = qv::testing::runProgram(
        QV_TOOL_PATH, {"score", "--data", tables_->path().string(), "-j", "1", structure.string()},
        tables_->path(), "", kTimeout);
    ASSERT_FALSE(run.timedOut);
    ASSERT_TRUE(run.status == 0 || run.status == 1) << "status " << run.status << "\n" << run.err;
    if (expected != kEither) {
      EXPECT_EQ(run.status, expected) << run.out;
    }
    ASSERT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 2) << run.out;
    // Fields by the header's names; the z columns are empty, as these
    // tables have no natives.
    const auto split = [](const std::string& line) {
      std::vector<std::string> fields;
      for (std::size_t at = 0; at < line.size();) {
        const std::size_t end = std::min(line.find('\t', at), line.size() - 1);
        fields.push_back(line.substr(at, end - at));
        at = end + 1;
      }
      return fields;
    };
    const std::size_t headerEnd = run.out.find('\n') + 1;
    const std::vector<std::string> header = split(run.out.substr(0, headerEnd));
    const std::string row = run.out.substr(headerEnd);
    const std::vector<std::string> fields = split(row);
    ASSERT_EQ(fields.size(), header.size()) << row;
    ASSERT_EQ(header.size(), 15u);
    std::map<std::string, std::string> field;
    for (std::size_t k = 0; k < header.size(); ++k) field[header[k]] = fields[k];
    EXPECT_EQ(field.at("calQV_z"), "");
    EXPECT_EQ(field.at("calQVSCB4_z"), "");
    if (run.status == 0) {
      EXPECT_EQ(field.at("status"), "ok");
      for (std::size_t k = 1; k <= 10; ++k) {
        char* end = nullptr;
        const double value = std::strtod(fields[k].c_str(), &end);
        EXPECT_TRUE(!fields[k].empty() && *end == '\0' && std::isfinite(value)) << header[k] << " in " << row;
      }
    } else {
      EXPECT_EQ(field.at("status"), "failed") << row;
      EXPECT_FALSE(field.at("error").empty()) << row;
    }
  }

  static std::string* distance_;
  static std::string* orientation_;
  static TempDir* tables_;
  TempDir work_;
};

std::string* HostileInputs::distance_ = nullptr;
std::string* HostileInputs::orientation_ = nullptr;
TempDir* HostileInputs::tables_ = nullptr;

TEST_F(HostileInputs, StructureFiles) {
  const std::string good = valines(4);
  const std::string longJunk = std::string(10000, '7') + "\n";
  std::string longLines;
  for (std::size_t at = 0; at < good.size(); at = good.find('\n', at) + 1) {
    const std::size_t end = good.find('\n', at);
    longLines += good.substr(at, end - at) + std::string(10000 - (end - at), ' ') + "\n" + longJunk;
  }
  std::string tabbed = good;
  tabbed.replace(30, 1, "\t");  // white space inside a coordinate field
  std::string nulInside = good;
  nulInside.replace(70, 1, std::string(1, '\0'));  // past column 66
  const struct {
    const char* name;
    std::string text;
    int basic, extended;
  } cases[] = {
      {"binary junk", junk(1 << 16, 7), 1, 1},
      {"empty file", "", 1, 1},
      {"lines of 10,000 characters", longLines, 0, 0},
      {"nothing but lines of 10,000 characters", longJunk + longJunk, 1, 1},
      {"CR-LF line ends", withLineEnds(good, "\r\n"), 0, 0},
      {"CR line ends only: one long line", withLineEnds(good, "\r"), kEither, kEither},
      {"tabs in a coordinate field", tabbed, 0, 0},
      {"records cut by tabs",
       "ATOM\t1\tCA\tVAL\tA\t1\t1.0\t2.0\t3.0\nATOM\t2\tCA\tVAL\tA\t2\t5.0\t2.0\t3.0\n", 1, 1},
      {"NUL bytes inside a line", nulInside, 0, 0},
      {"NUL bytes only", std::string(300, '\0') + "\n" + std::string(40, '\0'), 1, 1},
      {"NUL byte in the record name", std::string("ATO\0M ", 6) + good.substr(6), 0, 0},
      {"a coordinate that is NaN", good + withCoordinates("     nan   1.000   2.000"), 0, 0},
      {"coordinates that are infinite", good + withCoordinates("     inf    -inf   1.000"), 0, 0},
      {"a coordinate of 1e300", good + withCoordinates("   1e300   1.000   2.000"), 0, 0},
      {"coordinates of -1e308", good + withCoordinates("  -1e308  -1e308  -1e308"), 0, 0},
      {"coordinates that are text", good + withCoordinates("abcdefghijklmnopqrstuvwx"), 0, 0},
      {"every coordinate NaN",
       withCoordinates("     nan     nan     nan") + withCoordinates("-nan    nan     NAN     "), 0, 0},
      {"atoms of three residues at one point",
       atomRecord("ATOM", 1, "CA", "VAL", 'A', 1, 5, 5, 5) +
           atomRecord("ATOM", 2, "CB", "VAL", 'A', 2, 5, 5, 5) +
           atomRecord("ATOM", 3, "N", "LEU", 'A', 3, 5, 5, 5),
       0, 0},
      {"one atom", valines(1).substr(0, 81), 0, 0},
      {"residues 0 and 5, of which one counts", valines(1, 0) + valines(1, 5), 1, 0},
      {"residue numbers that are not numbers",
       withCoordinates("   1.000   2.000   3.000").replace(22, 4, "ABCD"), 0, kEither},
      {"atoms only after the first ENDMDL", "MODEL        1\nENDMDL\n" + good, 1, 1},
      {"100,000 atoms in one residue", lattice(100000, 100000), 0, 0},
      {"200,000 atoms", lattice(200000, 7), 0, 0},
  };
  for (const auto& c : cases) {
    const fs::path path = work_.path() / "structure.pdb";
    writeFile(path, c.text);
    expectBoth(path, c.basic, c.extended, c.name);
    expectToolHonest(path, work_.path(), c.name);
    expectScoreHonest(path, c.name);
  }
}

// mmCIF files, which only the tool reads: each scores, or fails with its
// reason, and the scorers, which take them for PDB files, find no atoms.
TEST_F(HostileInputs, MmcifFiles) {
  const std::string head =
      "data_x\nloop_\n_atom_site.group_PDB\n_atom_site.id\n_atom_site.type_symbol\n"
      "_atom_site.label_atom_id\n_atom_site.label_alt_id\n_atom_site.label_comp_id\n"
      "_atom_site.label_asym_id\n_atom_site.label_seq_id\n_atom_site.Cartn_x\n_atom_site.Cartn_y\n"
      "_atom_site.Cartn_z\n_atom_site.occupancy\n_atom_site.B_iso_or_equiv\n_atom_site.auth_seq_id\n";
  std::string good;
  for (int r = 1; r <= 4; ++r)
    for (const char* atom : {"N", "CA", "C", "O", "CB"})
      good += std::string("ATOM ") + std::to_string(5 * r) + " C " + atom + " . VAL A " + std::to_string(r) +
              " " + std::to_string(3.8 * r) + " " + std::to_string(r % 2) + " " +
              std::to_string(atom[0] - 'A') + " 1 10 " + std::to_string(r) + "\n";
  const struct {
    const char* name;
    std::string text;
    int status;
  } cases[] = {
      {"well formed", head + good, 0},
      {"cut inside a quoted value", head + good + "ATOM 99 C 'CA", 1},
      {"no atom site table", "data_x\n_cell.length_a 10\n", 1},
      {"a line break inside an atom name", head + good + "ATOM 99 C\n;C\nA\n;\n. VAL A 1 1 2 3 1 10 1\n", 1},
      {"a residue number beyond int", head + good + "ATOM 99 C CA . VAL A 1 1 2 3 1 10 99999999999\n", 1},
      {"coordinates that are NaN and infinite", head + good + "ATOM 99 C CA . VAL A 1 nan inf -inf 1 10 1\n",
       kEither},
      {"a coordinate beyond the record columns", head + good + "ATOM 99 C CA . VAL A 1 1e12 0 0 1 10 1\n", 1},
      {"an assembly of two billion operators",
       head + good +
           "_pdbx_struct_assembly.id 1\n_pdbx_struct_assembly.details author_defined_assembly\n"
           "_pdbx_struct_assembly.method_details ?\n_pdbx_struct_assembly.oligomeric_details ?\n"
           "_pdbx_struct_assembly.oligomeric_count 1\n_pdbx_struct_assembly_gen.assembly_id 1\n"
           "_pdbx_struct_assembly_gen.oper_expression (1-2000000000)\n_pdbx_struct_assembly_gen.asym_id_list "
           "A\n",
       0},
  };
  for (const auto& c : cases) {
    const fs::path path = work_.path() / "structure.cif";
    writeFile(path, c.text);
    expectBoth(path, 1, 1, c.name);
    expectScoreHonest(path, c.name, c.status);
  }
}

TEST_F(HostileInputs, StructurePathsThatCannotBeRead) {
  fs::create_directory(work_.path() / "folder.pdb");
  expectBoth(work_.path() / "folder.pdb", 1, 1, "a directory as the path");
  expectBoth(work_.path() / "missing" / "pro.pdb", 1, 1, "a path that does not exist");
  // Reading this file fails whoever reads it.
  expectBoth("/proc/self/mem", 1, 1, "a file whose reads fail");
  if (geteuid() != 0) {
    writeFile(work_.path() / "locked.pdb", valines(2));
    fs::permissions(work_.path() / "locked.pdb", fs::perms::none);
    expectBoth(work_.path() / "locked.pdb", 1, 1, "a file without read permission");
  }
}

// Count tables cut short or spoilt in every way a line and field can be: a
// table that lacks any count, or holds one that is not a count, is refused.
TEST_F(HostileInputs, CountTables) {
  const std::string& distance = *distance_;
  const std::string& orientation = *orientation_;
  // Lines of a distance block and of an orientation section.
  constexpr std::size_t kBlock = 160, kSection = 22;
  const std::size_t distanceLines = 31 * kBlock, orientationLines = 2704 * kSection;
  const auto cut = [](const std::string& text, std::size_t at) { return text.substr(0, at); };
  const auto at = lineStart;
  std::string withNul = distance;
  withNul[at(distance, 5) + 700] = '\0';
  std::string longLine = distance;
  longLine.insert(at(distance, 3) - 1, std::string(10000, ' '));
  std::string lastBinEmpty = distance;
  for (std::size_t j = 1; j <= 158; ++j) {
    lastBinEmpty = replaceField(lastBinEmpty, 30 * kBlock + j, 4, "         0");
    lastBinEmpty = replaceField(lastBinEmpty, 30 * kBlock + 5, j - 1, "         0");
  }
  std::string pairBeyond32Bits = orientation;
  for (std::size_t x = 0; x < 3; ++x)
    pairBeyond32Bits = replaceField(pairBeyond32Bits, x * kSection + 2, 1, "1000000000");
  // A type with itself reads one cell in both orders, so the two counts sum
  // beyond 32 bits. (Only a first field can hold ten digits: elsewhere they
  // run into the field before.)
  const std::string bothOrdersAtMost = replaceField(distance, 30 * kBlock + 1, 0, "2147483647");
  const struct {
    const char* name;
    bool isDistance;  // else the orientation table
    std::string text;
    int expected;
  } cases[] = {
      {"empty", true, "", 1},
      {"inside the first line", true, cut(distance, 2), 1},
      {"after the first line", true, cut(distance, at(distance, 1)), 1},
      {"inside a field", true, cut(distance, at(distance, 1) + 15), 1},
      {"between two fields", true, cut(distance, at(distance, 1) + 20), 1},
      {"a data line without its newline", true, cut(distance, at(distance, 2) - 1), 1},
      {"after a data line", true, cut(distance, at(distance, 3)), 1},
      {"before a block's last line", true, cut(distance, at(distance, kBlock - 1)), 1},
      {"after a whole block", true, cut(distance, at(distance, kBlock)), 1},
      {"inside the last block", true, cut(distance, at(distance, distanceLines - 50)), 1},
      {"without the last data line", true, cut(distance, at(distance, distanceLines - 2)), 1},
      {"without the last, ignored line", true, cut(distance, at(distance, distanceLines - 1)), 0},
      {"without the final newline", true, cut(distance, distance.size() - 1), 0},
      {"a negative count", true, replaceField(distance, 3, 7, "        -5"), 1},
      {"a count beyond 32 bits", true, replaceField(distance, 3, 7, "2147483648"), 1},
      {"a count of eleven digits", true, replaceField(distance, 3, 7, "99999999999"), 1},
      {"a field of text", true, replaceField(distance, 3, 7, "      abcd"), 1},
      {"a NUL byte in a data line", true, withNul, 1},
      {"a data line of 10,000 characters", true, longLine, 1},
      {"CR-LF line ends", true, withLineEnds(distance, "\r\n"), 0},
      {"tabs before the digits", true, replaceField(distance, 3, 7, "\t\t\t\t\t\t\t\t\t7"), 0},
      {"binary junk", true, junk(1 << 20, 3), 1},
      {"counts but none in the last bin", true, lastBinEmpty, 1},
      {"the largest counts in both orders", true, bothOrdersAtMost, 0},
      {"empty", false, "", 1},
      {"inside the first line", false, cut(orientation, 5), 1},
      {"after the first line", false, cut(orientation, at(orientation, 1)), 1},
      {"inside a field", false, cut(orientation, at(orientation, 2) + 33), 1},
      {"before a section's last line", false, cut(orientation, at(orientation, kSection - 1)), 1},
      {"after a whole section", false, cut(orientation, at(orientation, kSection)), 1},
      {"without the last count line", false, cut(orientation, at(orientation, orientationLines - 2)), 1},
      {"without the last, ignored line", false, cut(orientation, at(orientation, orientationLines - 1)), 0},
      {"a negative count", false, replaceField(orientation, 1, 3, "-000000001"), 1},
      {"a count beyond 32 bits", false, replaceField(orientation, 1, 3, "4294967297"), 1},
      {"a type pair summing beyond 32 bits", false, pairBeyond32Bits, 1},
      {"binary junk", false, junk(1 << 20, 5), 1},
  };
  const fs::path structure = work_.path() / "pro.pdb";
  writeFile(structure, valines(6));
  for (const auto& c : cases) {
    TempDir dir;
    writeTables(dir.path());
    if (c.isDistance) {
      writeFile(dir.path() / "data.dat", c.text);
      writeFile(dir.path() / "qv.dat", c.text);
      expectHonest(run(QV_CALQV_PATH, structure, dir.path()), c.expected, std::string("data.dat ") + c.name);
    } else {
      writeFile(dir.path() / "scb.dat", c.text);
    }
    const std::string table = c.isDistance ? "qv.dat " : "scb.dat ";
    expectHonest(run(QV_CALQVSCB4_PATH, structure, dir.path()), c.expected, table + c.name);
  }
  // A folder where a table should be is no table.
  TempDir dir;
  writeTables(dir.path());
  fs::remove(dir.path() / "scb.dat");
  fs::create_directory(dir.path() / "scb.dat");
  expectHonest(run(QV_CALQVSCB4_PATH, structure, dir.path()), 1, "scb.dat a folder");
}

}  // namespace
