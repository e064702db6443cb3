// qv profile --write-structure run as a process, its file read back with
// gemmi as a molecular viewer reads it: every atom of the scored model in its
// order and place, each carrying its residue's energy from the profile table.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <gemmi/cif.hpp>
#include <gemmi/mmcif.hpp>
#include <gemmi/pdb.hpp>
#include <map>
#include <set>
#include <sstream>
#include <tuple>

#include "structure/mmcif_records.hpp"
#include "structure/structure_text.hpp"
#include "support/count_files.hpp"
#include "support/pdb_records.hpp"
#include "support/run_program.hpp"
#include "support/structure_files.hpp"
#include "support/table_folder.hpp"
#include "support/tsv_rows.hpp"

namespace {

namespace fs = std::filesystem;
using qv::testing::ProgramRun;
using qv::testing::readFile;
using qv::testing::TempDir;
using qv::testing::writeFile;

gemmi::Structure readStructure(const fs::path& path) {
  const std::string text = readFile(path);
  if (text.rfind("data_", 0) == 0)
    return gemmi::make_structure(gemmi::cif::read_memory(text.data(), text.size(), path.c_str()));
  return gemmi::read_pdb_string(text, path.string());
}

// A local metric of ModelCIF's quality tables, as a viewer reads it: the
// value of each residue by label_asym_id and label_seq_id. The metric is
// the one named `name`, or with no name the local one that is not local_z.
std::map<std::pair<std::string, int>, double> localMetric(const std::string& text,
                                                          const std::string& name = "") {
  gemmi::cif::Document document = gemmi::cif::read_memory(text.data(), text.size(), "written");
  gemmi::cif::Block& block = document.blocks.at(0);
  std::string id;
  for (const auto row : block.find("_ma_qa_metric.", {"id", "name", "mode"}))
    if (row.str(2) == "local" && (name.empty() ? row.str(1) != "local_z" : row.str(1) == name))
      id = row.str(0);
  std::map<std::pair<std::string, int>, double> values;
  if (id.empty()) return values;
  for (const auto row : block.find("_ma_qa_metric_local.", {"label_asym_id", "label_seq_id", "metric_id",
                                                            "metric_value", "model_id"}))
    if (row.str(2) == id) {
      EXPECT_EQ(row.str(4), "1");
      EXPECT_TRUE(
          values.emplace(std::pair{row.str(0), gemmi::cif::as_int(row[1])}, gemmi::cif::as_number(row[3]))
              .second)
          << "two rows of " << row.str(0) << " " << row.str(1);
    }
  return values;
}

using Key = std::tuple<std::string, int, std::string, std::string>;  // chain, number, icode, name

std::string trim(const std::string& text) {
  const std::size_t begin = text.find_first_not_of(' ');
  return begin == std::string::npos ? "" : text.substr(begin, text.find_last_not_of(' ') - begin + 1);
}

// The value each residue of a profile table should carry: its total, or the
// mean of the totals of the residues of its chain at most `window / 2` rows
// away.
std::map<Key, double> expectedValues(const qv::testing::TsvRows& rows, std::size_t window) {
  std::map<Key, double> values;
  const auto half = static_cast<std::ptrdiff_t>(window / 2);
  const auto n = static_cast<std::ptrdiff_t>(rows.size());
  for (std::ptrdiff_t i = 0; i < n; ++i) {
    const auto& row = rows[static_cast<std::size_t>(i)];
    double sum = 0;
    int count = 0;
    for (std::ptrdiff_t k = std::max<std::ptrdiff_t>(0, i - half); k <= std::min(n - 1, i + half); ++k)
      if (rows[static_cast<std::size_t>(k)].at("chain") == row.at("chain")) {
        sum += std::stod(rows[static_cast<std::size_t>(k)].at("total"));
        ++count;
      }
    values[{row.at("chain"), std::stoi(row.at("residue")), row.at("icode"), row.at("name")}] =
        window == 0 ? std::stod(row.at("total")) : sum / count;
  }
  return values;
}

// The B-factor a PDB record can show for `value`: two decimals, or one where
// two do not fit its six columns.
double pdbTolerance(double value) {
  return value <= -99.995 || value >= 999.995 ? 0.05 + 1e-9 : 0.005 + 1e-9;
}

struct Case {
  const char* input;   // file scored
  const char* output;  // file written, its format by the name
  std::vector<std::string> options;
  std::size_t window;  // of the values expected; 0: each residue's total
};

TEST(QvWriteStructure, AtomsKeptInOrderWithTheirResiduesEnergy) {
  TempDir dir;
  const std::string pdb = qv::testing::awkwardPdbText(false);
  writeFile(dir.path() / "pro.pdb", pdb);
  writeFile(dir.path() / "pro.cif", qv::testing::mmcifFromPdb(pdb, true));
  const std::string data = qv::testing::tableFolder().string();
  const Case cases[] = {
      {"pro.pdb", "out.pdb", {}, 9},
      {"pro.pdb", "out.cif", {"--b-factor", "total"}, 0},
      {"pro.pdb", "out.PDB", {"--window", "3", "--program", "calQV"}, 3},
      {"pro.cif", "out.mmcif", {"--window", "5"}, 5},
      {"pro.cif", "out.ent", {"--b-factor", "total", "--program", "calQV"}, 0},
  };
  const gemmi::Model original = gemmi::read_pdb_string(pdb, "pro.pdb").models.at(0);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.input) + " -> " + c.output);
    std::vector<std::string> args = {"profile",           "--data", data, c.input, "-o", "profile.tsv",
                                     "--write-structure", c.output};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const ProgramRun run = qv::testing::runProgram(QV_TOOL_PATH, args, dir.path());
    ASSERT_EQ(run.status, 0) << run.err;
    const std::map<Key, double> expected =
        expectedValues(qv::testing::parseTsv(readFile(dir.path() / "profile.tsv")), c.window);
    const gemmi::Structure written = readStructure(dir.path() / c.output);
    ASSERT_EQ(written.models.size(), 1u);
    const bool asPdb = std::string(c.output).find("cif") == std::string::npos;
    // mmCIF keeps the B-factors and gives the values in its quality tables.
    const std::map<std::pair<std::string, int>, double> local =
        asPdb ? std::map<std::pair<std::string, int>, double>{}
              : localMetric(readFile(dir.path() / c.output), c.window == 0 ? "energy" : "mean_energy");
    EXPECT_EQ(local.empty(), asPdb);

    std::vector<std::pair<const gemmi::Residue*, const gemmi::Atom*>> before, after;
    std::vector<std::string> chainsBefore, chainsAfter;
    for (const auto* model : {&original, &written.models[0]})
      for (const gemmi::Chain& chain : model->chains)
        for (const gemmi::Residue& residue : chain.residues)
          for (const gemmi::Atom& atom : residue.atoms) {
            (model == &original ? before : after).emplace_back(&residue, &atom);
            (model == &original ? chainsBefore : chainsAfter).push_back(chain.name);
          }
    ASSERT_EQ(after.size(), before.size());
    std::size_t withEnergy = 0, joined = 0;
    double runValue = 0;
    for (std::size_t i = 0; i < before.size(); ++i) {
      const auto& [residue, atom] = after[i];
      // A residue of the number of the one before it (VAL 52A after SER 52,
      // LYS B53 after PHE A53) is part of it, as the profile counts it.
      const gemmi::Residue* previous = i == 0 ? nullptr : after[i - 1].first;
      const bool sameResidue = previous == residue;
      const bool joinsPrevious =
          !sameResidue && previous != nullptr && runValue != 0 && residue->seqid.num == previous->seqid.num;
      EXPECT_EQ(chainsAfter[i], chainsBefore[i]) << "atom " << i;
      EXPECT_EQ(residue->name, before[i].first->name) << "atom " << i;
      EXPECT_EQ(residue->seqid, before[i].first->seqid) << "atom " << i;
      EXPECT_EQ(atom->name, before[i].second->name) << "atom " << i;
      EXPECT_EQ(atom->altloc, before[i].second->altloc) << "atom " << i;
      EXPECT_NEAR(atom->pos.dist(before[i].second->pos), 0, 1e-6) << "atom " << i;
      const std::string icode = residue->seqid.icode == ' ' ? "" : std::string(1, residue->seqid.icode);
      const auto found = expected.find({trim(chainsAfter[i]), *residue->seqid.num, icode, residue->name});
      if (!sameResidue && !joinsPrevious) runValue = found == expected.end() ? 0 : found->second;
      joined += joinsPrevious;
      const double value = runValue;
      withEnergy += value != 0;
      if (asPdb) {
        EXPECT_NEAR(atom->b_iso, value, pdbTolerance(value))
            << "atom " << i << " of " << residue->name << " " << residue->seqid.str();
        continue;
      }
      EXPECT_EQ(atom->b_iso, before[i].second->b_iso) << "atom " << i;
      const auto metric =
          residue->label_seq ? local.find({residue->subchain, *residue->label_seq}) : local.end();
      EXPECT_NEAR(metric == local.end() ? 0 : metric->second, value, 1e-6)  // the table's six decimals
          << "atom " << i << " of " << residue->name << " " << residue->seqid.str();
    }
    EXPECT_EQ(joined, 2u);
    // Waters and the ligand carry no energy; everything else does.
    EXPECT_GT(withEnergy, before.size() / 2);
    EXPECT_LT(withEnergy, before.size());
  }
}

// A water of another chain between two pieces of residue 3: calQVSCB4 skips
// it and reads the pieces as one residue, calQV reads three residues. Each
// piece carries the value of the row the program made of it; the second
// piece once got 0.
TEST(QvWriteStructure, PiecesOfAResidueAroundAWaterCarryTheirRowsValue) {
  TempDir dir;
  const std::string helix = qv::testing::leucineHelix(0, 6);
  // Residue 3 is the 17th to 24th records; the water goes after its 20th.
  std::size_t at = 0;
  for (int line = 0; line < 20; ++line) at = helix.find('\n', at) + 1;
  const std::string water = qv::testing::atomRecord("HETATM", 99, " O", "HOH", 'B', 500, 9, 9, 9);
  writeFile(dir.path() / "pro.pdb", helix.substr(0, at) + water + helix.substr(at));
  struct ProgramCase {
    const char* program;
    std::vector<int> rowOfResidue;  // per residue gemmi reads: 1, 2, 3, HOH, 3, 4, 5, 6; -1 none
  };
  const ProgramCase cases[] = {{"calQVSCB4", {0, 1, 2, -1, 2, 3, 4, 5}}, {"calQV", {0, 1, 2, 3, 4, 5, 6, 7}}};
  for (const ProgramCase& c : cases) {
    SCOPED_TRACE(c.program);
    const ProgramRun run = qv::testing::runProgram(
        QV_TOOL_PATH,
        {"profile", "--data", qv::testing::tableFolder().string(), "pro.pdb", "--program", c.program, "-o",
         "profile.tsv", "--b-factor", "total", "--write-structure", "out.pdb"},
        dir.path());
    ASSERT_EQ(run.status, 0) << run.err;
    const qv::testing::TsvRows rows = qv::testing::parseTsv(readFile(dir.path() / "profile.tsv"));
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(c.rowOfResidue.back() + 1));
    const gemmi::Structure written = readStructure(dir.path() / "out.pdb");
    std::vector<const gemmi::Residue*> residues;
    for (const gemmi::Chain& chain : written.models.at(0).chains)
      for (const gemmi::Residue& residue : chain.residues) residues.push_back(&residue);
    ASSERT_EQ(residues.size(), c.rowOfResidue.size());
    for (std::size_t r = 0; r < residues.size(); ++r) {
      const int row = c.rowOfResidue[r];
      const double value = row < 0 ? 0 : std::stod(rows[static_cast<std::size_t>(row)].at("total"));
      if (row >= 0) {
        EXPECT_EQ(rows[static_cast<std::size_t>(row)].at("residue"), std::to_string(*residues[r]->seqid.num));
      }
      for (const gemmi::Atom& atom : residues[r]->atoms) {
        EXPECT_NEAR(atom.b_iso, value, pdbTolerance(value))
            << residues[r]->name << " " << residues[r]->seqid.str();
      }
    }
  }
}

// An atom as a viewer reads it from a record or a row of atom_site.
struct RowAtom {
  std::string chain, name;
  int number = 0;
  double x = 0, y = 0, z = 0, b = 0;
};

// The atoms of the first model of a PDB or mmCIF text, in the order of its
// records or rows.
std::vector<RowAtom> atomsInOrder(const std::string& text) {
  std::vector<RowAtom> atoms;
  if (text.rfind("data_", 0) == 0) {
    // The value of a residue is in the quality tables, when they have one.
    gemmi::cif::Document document = gemmi::cif::read_memory(text.data(), text.size(), "written");
    const std::map<std::pair<std::string, int>, double> local = localMetric(text);
    for (const auto& row : document.blocks.at(0).find(
             "_atom_site.", {"auth_asym_id", "auth_seq_id", "label_atom_id", "Cartn_x", "Cartn_y", "Cartn_z",
                             "B_iso_or_equiv", "pdbx_PDB_model_num", "label_asym_id", "label_seq_id"})) {
      if (row[7] != "1") continue;
      const auto value = row.has2(9) ? local.find({row.str(8), gemmi::cif::as_int(row[9])}) : local.end();
      atoms.push_back({gemmi::cif::as_string(row[0]), gemmi::cif::as_string(row[2]),
                       gemmi::cif::as_int(row[1]), gemmi::cif::as_number(row[3]),
                       gemmi::cif::as_number(row[4]), gemmi::cif::as_number(row[5]),
                       local.empty()          ? gemmi::cif::as_number(row[6])
                       : value == local.end() ? 0
                                              : value->second});
    }
    return atoms;
  }
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line) && !line.starts_with("ENDMDL");)
    if (line.starts_with("ATOM  ") || line.starts_with("HETATM"))
      atoms.push_back({trim(line.substr(20, 2)), trim(line.substr(12, 4)), std::stoi(line.substr(22, 4)),
                       std::stod(line.substr(30, 8)), std::stod(line.substr(38, 8)),
                       std::stod(line.substr(46, 8)), std::stod(line.substr(60, 6))});
  return atoms;
}

// Every atom of `input` in its order and place in `written`, each with the
// total of the row of its residue: rows follow residues in the order of the
// atoms, a new one wherever the number changes. mmCIF's quality tables hold
// one value per residue, so there the pieces of a split residue (a piece of
// a chain and number whose atoms the residue so far lacks) carry the row of
// its first piece.
void expectAtomsWithTheirRows(const std::vector<RowAtom>& input, const std::vector<RowAtom>& written,
                              const qv::testing::TsvRows& rows, bool asPdb) {
  ASSERT_EQ(written.size(), input.size());
  std::vector<std::size_t> rowOf(input.size(), 0);
  for (std::size_t i = 1; i < input.size(); ++i)
    rowOf[i] = rowOf[i - 1] + (input[i].number != input[i - 1].number);
  std::vector<std::size_t> valueRow = rowOf;
  if (!asPdb) {
    struct Residue {
      std::set<std::string> names;
      std::size_t row;
    };
    std::map<std::pair<std::string, int>, Residue> latest;
    for (std::size_t begin = 0, end = 0; begin < input.size(); begin = end) {
      std::set<std::string> names;
      for (end = begin; end < input.size() && rowOf[end] == rowOf[begin]; ++end)
        names.insert(input[end].name);
      const auto key = std::pair{input[begin].chain, input[begin].number};
      const auto found = latest.find(key);
      if (found != latest.end() && std::none_of(names.begin(), names.end(), [&](const std::string& name) {
            return found->second.names.count(name) != 0;
          })) {
        found->second.names.insert(names.begin(), names.end());
        for (std::size_t i = begin; i < end; ++i) valueRow[i] = found->second.row;
      } else {
        latest[key] = {names, rowOf[begin]};
      }
    }
  }
  for (std::size_t i = 0; i < input.size(); ++i) {
    ASSERT_LT(rowOf[i], rows.size());
    EXPECT_EQ(written[i].chain, input[i].chain) << "atom " << i;
    EXPECT_EQ(written[i].number, input[i].number) << "atom " << i;
    EXPECT_EQ(written[i].name, input[i].name) << "atom " << i;
    EXPECT_NEAR(written[i].x, input[i].x, 1e-3) << "atom " << i;
    EXPECT_NEAR(written[i].y, input[i].y, 1e-3) << "atom " << i;
    EXPECT_NEAR(written[i].z, input[i].z, 1e-3) << "atom " << i;
    const double total = std::stod(rows[valueRow[i]].at("total"));
    EXPECT_NEAR(written[i].b, total, asPdb ? pdbTolerance(total) : 1e-3)
        << "atom " << i << " row " << rowOf[i];
  }
  EXPECT_EQ(rowOf.back() + 1, rows.size());
}

std::string withoutEnd(std::string text) { return text.substr(0, text.rfind("END\n")); }

// The records of `pdb` with the chain ID (columns 21-22) and x moved by `dx`.
std::string moved(const std::string& pdb, const char* chain, double dx) {
  std::istringstream lines(pdb);
  std::string out;
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("ATOM  ")) {
      char x[16];
      std::snprintf(x, sizeof x, "%8.3f", std::stod(line.substr(30, 8)) + dx);
      line.replace(20, 2, chain).replace(30, 8, x);
    }
    out += line + '\n';
  }
  return out;
}

// The lines of `text` in the order of `ranges`, each [from, to) of line
// indices.
std::string reordered(const std::string& text, std::initializer_list<std::pair<int, int>> ranges) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line + '\n');
  std::string out;
  for (const auto& [from, to] : ranges)
    for (int r = from; r < to; ++r) out += lines.at(static_cast<std::size_t>(r));
  return out;
}

// Models 1 to 3 of one file, each of another shape; --model K writes model K
// alone, in the format and compression its name gives.
TEST(QvWriteStructure, TheModelAskedForInTheFormatOfTheName) {
  TempDir dir;
  std::string models;
  std::vector<std::vector<RowAtom>> atoms;
  for (int k = 1; k <= 3; ++k) {
    const std::string model = withoutEnd(moved(qv::testing::leucineHelix(0.2 * k, 6), " A", 3.0 * k));
    models += "MODEL        " + std::to_string(k) + "\n" + model + "ENDMDL\n";
    atoms.push_back(atomsInOrder(model));
  }
  writeFile(dir.path() / "three.pdb", models + "END\n");
  struct Output {
    const char* name;
    bool gzip, mmcif;
  };
  const Output outputs[] = {{"out.pdb", false, false},
                            {"out.cif", false, true},
                            {"out.pdb.gz", true, false},
                            {"out.mmCIF.GZ", true, true}};
  for (const int k : {1, 2, 3})
    for (const Output& output : outputs) {
      SCOPED_TRACE("model " + std::to_string(k) + " -> " + output.name);
      const ProgramRun run = qv::testing::runProgram(
          QV_TOOL_PATH,
          {"profile", "--data", qv::testing::tableFolder().string(), "three.pdb", "--model",
           std::to_string(k), "-o", "profile.tsv", "--b-factor", "total", "--write-structure", output.name},
          dir.path());
      ASSERT_EQ(run.status, 0) << run.err;
      const std::string bytes = readFile(dir.path() / output.name);
      EXPECT_EQ(bytes.rfind("\x1f\x8b", 0) == 0, output.gzip);
      const std::string text = qv::readStructureText((dir.path() / output.name).string());
      EXPECT_EQ(text.rfind("data_", 0) == 0, output.mmcif);
      expectAtomsWithTheirRows(atoms[static_cast<std::size_t>(k - 1)], atomsInOrder(text),
                               qv::testing::parseTsv(readFile(dir.path() / "profile.tsv")), !output.mmcif);
    }
}

// Names that repeat: each atom stays where it was and carries its own
// residue's energy, never that of another residue of its chain and number.
TEST(QvWriteStructure, RepeatedChainsAndSplitResiduesKeepTheirAtomsAndValues) {
  TempDir dir;
  const std::string first = withoutEnd(qv::testing::leucineHelix(0, 6));
  const std::string second = withoutEnd(moved(qv::testing::leucineHelix(0.4, 6), " A", 12));
  // Residue 4 between the two halves of residue 3 (records 17-20 and 21-24).
  const std::string split = reordered(first, {{0, 20}, {24, 32}, {20, 24}, {32, 48}});
  struct Case {
    const char* name;
    std::string text;
    bool mmcif;
  };
  const Case cases[] = {
      {"blank chain IDs split by TER", moved(first, "  ", 0) + "TER\n" + moved(second, "  ", 0), false},
      {"one chain ID twice, split by TER", first + "TER\n" + second, false},
      {"one chain ID twice, no TER", first + second, false},
      {"mmCIF chains A and AA", qv::testing::mmcifFromPdb(first + moved(second, "AA", 0), true), true},
      {"a residue split by another", split, false},
  };
  for (const Case& c : cases) {
    const std::string input = c.mmcif ? "in.cif" : "in.pdb";
    writeFile(dir.path() / input, c.text);
    const std::vector<RowAtom> atoms = atomsInOrder(c.text);
    for (const char* output : {"out.pdb", "out.cif"}) {
      SCOPED_TRACE(std::string(c.name) + " -> " + output);
      const ProgramRun run =
          qv::testing::runProgram(QV_TOOL_PATH,
                                  {"profile", "--data", qv::testing::tableFolder().string(), input, "-o",
                                   "profile.tsv", "--b-factor", "total", "--write-structure", output},
                                  dir.path());
      ASSERT_EQ(run.status, 0) << run.err;
      const bool asPdb = std::string(output) == "out.pdb";
      // A PDB record holds one character of chain ID.
      std::vector<RowAtom> expected = atoms;
      if (asPdb)
        for (RowAtom& atom : expected) atom.chain = atom.chain.substr(0, 1);
      expectAtomsWithTheirRows(expected, atomsInOrder(readFile(dir.path() / output)),
                               qv::testing::parseTsv(readFile(dir.path() / "profile.tsv")), asPdb);
    }
  }
}

TEST(QvWriteStructure, TheStructureIsReadBeforeTheTableReplacesIt) {
  TempDir dir;
  const std::string pdb = qv::testing::awkwardPdbText(false);
  writeFile(dir.path() / "pro.pdb", pdb);
  const ProgramRun run = qv::testing::runProgram(QV_TOOL_PATH,
                                                 {"profile", "--data", qv::testing::tableFolder().string(),
                                                  "pro.pdb", "-o", "pro.pdb", "--write-structure", "out.pdb"},
                                                 dir.path());
  ASSERT_EQ(run.status, 0) << run.err;
  const auto atoms = [](const gemmi::Structure& structure) {
    std::size_t count = 0;
    for (const gemmi::Chain& chain : structure.models.at(0).chains)
      for (const gemmi::Residue& residue : chain.residues) count += residue.atoms.size();
    return count;
  };
  EXPECT_EQ(atoms(readStructure(dir.path() / "out.pdb")), atoms(gemmi::read_pdb_string(pdb, "pro.pdb")));
}

TEST(QvWriteStructure, AStructureWithNoEnergyWritesNothing) {
  TempDir dir;
  writeFile(dir.path() / "water.pdb", "HETATM    1  O   HOH A   1       0.000   0.000   0.000  1.00  0.00\n");
  const ProgramRun run = qv::testing::runProgram(
      QV_TOOL_PATH,
      {"profile", "--data", qv::testing::tableFolder().string(), "water.pdb", "--write-structure", "out.pdb"},
      dir.path());
  EXPECT_EQ(run.status, 1);
  EXPECT_FALSE(fs::exists(dir.path() / "out.pdb"));
}

namespace written_back {

// A record of `pdb` (without its line end) with the element and formal
// charge in columns 77-80, as a file gives them ("N1+").
std::string charged(std::string record, const char* element, const char* charge) {
  if (record.ends_with('\n')) record.pop_back();
  record.resize(76, ' ');
  char field[8];
  std::snprintf(field, sizeof field, "%2s%-2s", element, charge);
  return record + field + '\n';
}

struct Position {
  double x = 0, y = 0, z = 0;
};

// The position of atom `atom` of residue `number` in `pdb`.
Position positionOf(const std::string& pdb, int number, const std::string& atom) {
  std::istringstream lines(pdb);
  for (std::string line; std::getline(lines, line);)
    if (line.size() >= 54 && std::stoi(line.substr(22, 4)) == number && trim(line.substr(12, 4)) == atom)
      return {std::stod(line.substr(30, 8)), std::stod(line.substr(38, 8)), std::stod(line.substr(46, 8))};
  ADD_FAILURE() << "no atom " << atom << " in residue " << number;
  return {};
}

// `pdb` with residue `number` renamed, as a HETATM record with `hetatm`.
std::string renamed(const std::string& pdb, int number, const char* name, bool hetatm) {
  std::istringstream lines(pdb);
  std::string out;
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("ATOM  ") && std::stoi(line.substr(22, 4)) == number) {
      line.replace(17, 3, name);
      if (hetatm) line.replace(0, 6, "HETATM");
    }
    out += line + '\n';
  }
  return out;
}

using qv::testing::atomRecord;

// What a PDB reader makes of every atom, in the order of the records.
struct ReadAtom {
  std::string chain, residue, atom;
  int number = 0;
  char icode = ' ', record = 'A';
  int charge = 0;
  gemmi::Position pos;
};

std::vector<ReadAtom> readAtoms(const gemmi::Structure& structure) {
  std::vector<ReadAtom> atoms;
  for (const gemmi::Chain& chain : structure.models.at(0).chains)
    for (const gemmi::Residue& residue : chain.residues)
      for (const gemmi::Atom& atom : residue.atoms)
        atoms.push_back({chain.name, residue.name, atom.name, *residue.seqid.num, residue.seqid.icode,
                         residue.het_flag, atom.charge, atom.pos});
  return atoms;
}

// qv score's row of a file, but its path.
std::map<std::string, std::string> scoreRow(const fs::path& dir, const std::string& file) {
  const ProgramRun run = qv::testing::runProgram(
      QV_TOOL_PATH, {"score", "-q", "--data", qv::testing::tableFolder().string(), file}, dir);
  EXPECT_EQ(run.status, 0) << file << ": " << run.err;
  const qv::testing::TsvRows rows = qv::testing::parseTsv(run.out);
  if (rows.size() != 1) {
    ADD_FAILURE() << file << ": " << rows.size() << " rows";
    return {};
  }
  std::map<std::string, std::string> row = rows[0];
  row.erase("path");
  return row;
}

}  // namespace written_back

// Chains as files hold them beyond plain ATOM records: caps and residues
// that are no standard amino acid, ligands and waters after a chain with no
// TER between, charges, blank chain IDs. Written back in either format,
// qv score reads the same atoms and totals as from the file scored, gemmi
// the same atoms, records and charges; in mmCIF the chain's residues are
// one polymer (a cap or CYX once made the whole chain a non-polymer, which
// qv could not score again), ligands and waters entities of their own.
TEST(QvWriteStructure, WrittenBackTheModelScoresAsTheFileScored) {
  using namespace written_back;
  TempDir dir;
  const std::string helix = withoutEnd(qv::testing::leucineHelix(0, 6));
  const Position n1 = positionOf(helix, 1, "N"), c6 = positionOf(helix, 6, "C");
  // An acetyl C and an amide N at a peptide bond's length from the chain's ends.
  const std::string ace = atomRecord("HETATM", 100, " C", "ACE", 'A', 0, n1.x - 1.33, n1.y, n1.z) +
                          atomRecord("HETATM", 101, " O", "ACE", 'A', 0, n1.x - 1.9, n1.y + 1.0, n1.z) +
                          atomRecord("HETATM", 102, " CH3", "ACE", 'A', 0, n1.x - 2.1, n1.y - 1.2, n1.z);
  const std::string nh2 = atomRecord("HETATM", 103, " N", "NH2", 'A', 7, c6.x + 1.33, c6.y, c6.z);
  const std::string ligands =
      atomRecord("HETATM", 200, " S", "SO4", 'A', 101, c6.x + 8, c6.y, c6.z) +
      atomRecord("HETATM", 201, " O1", "SO4", 'A', 101, c6.x + 9.4, c6.y, c6.z) +
      atomRecord("HETATM", 202, " O", "HOH", 'A', 102, c6.x + 12, c6.y + 3, c6.z) +
      atomRecord("HETATM", 203, " O", "HOH", 'A', 103, c6.x - 12, c6.y + 3, c6.z) +
      charged(atomRecord("HETATM", 204, "NA", "NA", 'A', 104, c6.x + 15, c6.y - 3, c6.z), "NA", "1+");
  // Residue 2's first record, its N, charged.
  const std::size_t n2 = helix.find('\n', helix.find(" N   LEU A   2")) + 1,
                    n2Start = helix.rfind('\n', n2 - 2) + 1;
  const std::string chargedN =
      helix.substr(0, n2Start) + charged(helix.substr(n2Start, n2 - n2Start), "N", "1+") + helix.substr(n2);
  const std::string blank = moved(helix, "  ", 0);
  const std::map<std::string, std::string> entityOf = {
      {"LEU", "polymer"}, {"ACE", "polymer"},     {"NH2", "polymer"}, {"CYX", "polymer"},
      {"MSE", "polymer"}, {"SO4", "non-polymer"}, {"HOH", "water"},   {"NA", "non-polymer"}};
  struct Case {
    const char* name;
    std::string pdb;
    std::size_t polymers;  // label_asym_id of polymer atoms
  };
  const Case cases[] = {
      {"an ACE cap before the chain, NH2 after, as HETATM", ace + helix + nh2, 1},
      {"CYX, and MSE as HETATM, inside the chain", renamed(renamed(helix, 3, "CYX", false), 4, "MSE", true),
       1},
      {"a ligand, waters and an ion after the chain, no TER", helix + ligands, 1},
      {"a ligand's records among the chain's", helix.substr(0, n2Start) + ligands + helix.substr(n2Start), 1},
      {"a charged N", chargedN, 1},
      {"a blank chain ID, then chain B after TER", blank + "TER\n" + moved(helix, " B", 12), 2},
  };
  for (const Case& c : cases) {
    writeFile(dir.path() / "in.pdb", c.pdb + "END\n");
    const std::map<std::string, std::string> scored = scoreRow(dir.path(), "in.pdb");
    const std::vector<ReadAtom> atoms = readAtoms(gemmi::read_pdb_string(c.pdb, "in.pdb"));
    for (const char* output : {"out.cif", "out.pdb"}) {
      SCOPED_TRACE(std::string(c.name) + " -> " + output);
      const ProgramRun run =
          qv::testing::runProgram(QV_TOOL_PATH,
                                  {"profile", "--data", qv::testing::tableFolder().string(), "in.pdb", "-o",
                                   "profile.tsv", "--write-structure", output},
                                  dir.path());
      ASSERT_EQ(run.status, 0) << run.err;
      EXPECT_EQ(scoreRow(dir.path(), output), scored);
      const gemmi::Structure written = readStructure(dir.path() / output);
      const std::vector<ReadAtom> back = readAtoms(written);
      ASSERT_EQ(back.size(), atoms.size());
      for (std::size_t i = 0; i < atoms.size(); ++i) {
        EXPECT_EQ(back[i].chain, atoms[i].chain) << "atom " << i;
        EXPECT_EQ(back[i].residue, atoms[i].residue) << "atom " << i;
        EXPECT_EQ(back[i].atom, atoms[i].atom) << "atom " << i;
        EXPECT_EQ(back[i].number, atoms[i].number) << "atom " << i;
        EXPECT_EQ(back[i].record, atoms[i].record) << "atom " << i << " of " << atoms[i].residue;
        EXPECT_EQ(back[i].charge, atoms[i].charge) << "atom " << i;
        EXPECT_NEAR(back[i].pos.dist(atoms[i].pos), 0, 1e-6) << "atom " << i;
      }
      if (std::string(output) != "out.cif") continue;
      EXPECT_FALSE(written.cell.is_crystal());
      const std::string text = readFile(dir.path() / output);
      gemmi::cif::Document document = gemmi::cif::read_memory(text.data(), text.size(), output);
      gemmi::cif::Block& block = document.blocks.at(0);
      EXPECT_FALSE(block.find_mmcif_category("_cell.").ok());
      std::map<std::string, std::string> entityType;
      for (const auto& row : block.find("_entity.", {"id", "type"})) entityType[row.str(0)] = row.str(1);
      std::set<std::string> polymerAsyms, asyms;
      for (const auto& row :
           block.find("_atom_site.", {"label_comp_id", "label_asym_id", "label_entity_id"})) {
        EXPECT_EQ(entityType[row.str(2)], entityOf.at(row.str(0))) << row.str(0);
        asyms.insert(row.str(1));
        if (entityOf.at(row.str(0)) == "polymer") polymerAsyms.insert(row.str(1));
      }
      EXPECT_EQ(polymerAsyms.size(), c.polymers);
      // Plain names, one character for a handful of subchains.
      for (const std::string& asym : asyms) EXPECT_TRUE(asym.size() == 1 && std::isupper(asym[0])) << asym;
    }
  }
}

}  // namespace

namespace read_back {

// The ATOM and HETATM lines of records, through column 54 (names, chain,
// number, insertion code, coordinates), and where a chain's run ends: a TER
// line, as the records draw the runs.
std::vector<std::string> recordLines(const std::string& records) {
  std::vector<std::string> lines;
  std::istringstream in(records);
  for (std::string line; std::getline(in, line) && !line.starts_with("ENDMDL") && !line.starts_with("END ");)
    if (line.starts_with("ATOM  ") || line.starts_with("HETATM"))
      lines.push_back(line.substr(0, 6) + line.substr(12, 42));
    else if (line.starts_with("TER") && !lines.empty() && lines.back() != "TER")
      lines.push_back("TER");
  return lines;
}

// The B-factor of each record: the running mean of the energy, taken within
// a run of a chain.
std::vector<double> bFactors(const std::string& pdb) {
  std::vector<double> values;
  std::istringstream in(pdb);
  for (std::string line; std::getline(in, line);)
    if (line.starts_with("ATOM  ") || line.starts_with("HETATM"))
      values.push_back(std::stod(line.substr(60, 6)));
  return values;
}

}  // namespace read_back

// A model written as mmCIF and read back is the model scored: the same atoms
// in the same order, the same runs of its chains (a TER where the chain
// changes, so the running mean of the energy stops there), the same rows and
// totals. gemmi's own reader once gathered the pieces of a split residue and
// copies of a chain under one ID, and one character of chain ID ran AA into AB.
TEST(QvWriteStructure, WrittenAsMmcifAndReadBackTheModelIsTheOneScored) {
  using namespace read_back;
  TempDir dir;
  const std::string first = withoutEnd(qv::testing::leucineHelix(0, 6));
  const std::string second = withoutEnd(moved(qv::testing::leucineHelix(0.4, 6), " A", 12));
  // Residue 3's N after residue 4, as a predictor may write it.
  const std::string split = reordered(first, {{0, 16}, {17, 32}, {16, 17}, {32, 48}});
  struct Case {
    const char* name;
    std::string text;
    bool mmcif;
    std::string runs;  // a PDB text of the same runs, where the input is none
  };
  const Case cases[] = {
      {"a residue split by the next", split, false, {}},
      {"one chain ID twice, split by TER", first + "TER\n" + second, false, {}},
      {"one chain ID twice, no TER", first + second, false, {}},
      {"blank chain IDs split by TER", moved(first, "  ", 0) + "TER\n" + moved(second, "  ", 0), false, {}},
      {"mmCIF chains AA and AB",
       qv::testing::mmcifFromPdb(moved(first, "AA", 0) + moved(second, "AB", 0), true), true,
       moved(first, " A", 0) + "TER\n" + moved(second, " B", 0)},
  };
  const std::string data = qv::testing::tableFolder().string();
  const auto profile = [&](const std::string& input, const std::string& tsv, const std::string& written) {
    const ProgramRun run = qv::testing::runProgram(
        QV_TOOL_PATH, {"profile", "--data", data, input, "-o", tsv, "--write-structure", written},
        dir.path());
    EXPECT_EQ(run.status, 0) << input << ": " << run.err;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string input = c.mmcif ? "in.cif" : "in.pdb";
    writeFile(dir.path() / input, c.text);
    profile(input, "in.tsv", "out.cif");
    writeFile(dir.path() / "runs.pdb", c.mmcif ? c.runs : c.text);
    profile("runs.pdb", "runs.tsv", "runs-values.pdb");
    profile("out.cif", "back.tsv", "back-values.pdb");

    const auto recordsOf = [&](const std::string& file) {
      const std::string text = readFile(dir.path() / file);
      return recordLines(qv::isMmcifText(text) ? qv::mmcifAsPdbRecords(text, file, false) : text);
    };
    EXPECT_EQ(recordsOf("out.cif"), recordsOf(input));
    EXPECT_EQ(qv::testing::parseTsv(readFile(dir.path() / "back.tsv")),
              qv::testing::parseTsv(readFile(dir.path() / "in.tsv")));
    EXPECT_EQ(bFactors(readFile(dir.path() / "back-values.pdb")),
              bFactors(readFile(dir.path() / "runs-values.pdb")));
    EXPECT_EQ(written_back::scoreRow(dir.path(), "out.cif"), written_back::scoreRow(dir.path(), input));
  }
}

// An mmCIF model with quality tables of its own (a predictor's pLDDT per
// residue and pTM for the model), written again: its tables stay beside
// ours, each value on its own residue, however the residues are named in
// the file written.
TEST(QvWriteStructure, MmcifKeepsTheQualityTablesTheFileHad) {
  TempDir dir;
  // The model as qv writes it, with label_seq_id, less the tables it adds.
  writeFile(dir.path() / "helix.pdb", qv::testing::leucineHelix(0, 6));
  const std::string data = qv::testing::tableFolder().string();
  const ProgramRun base = qv::testing::runProgram(
      QV_TOOL_PATH, {"profile", "--data", data, "helix.pdb", "-o", "p.tsv", "--write-structure", "base.cif"},
      dir.path());
  ASSERT_EQ(base.status, 0) << base.err;
  std::string cif = readFile(dir.path() / "base.cif");
  cif = cif.substr(0, cif.find("loop_\n_ma_qa_metric."));
  // pLDDT 50 + 7 * label_seq_id of each residue, by the labels the file has.
  std::set<std::pair<std::string, std::string>> labels;
  {
    gemmi::cif::Document document = gemmi::cif::read_memory(cif.data(), cif.size(), "in.cif");
    for (const auto row : document.blocks.at(0).find("_atom_site.", {"label_asym_id", "label_seq_id"}))
      labels.insert({row.str(0), row.str(1)});
  }
  ASSERT_EQ(labels.size(), 6u);
  cif +=
      "loop_\n_ma_qa_metric.id\n_ma_qa_metric.name\n_ma_qa_metric.type\n_ma_qa_metric.mode\n"
      "_ma_qa_metric.software_group_id\n7 pLDDT pLDDT local 1\n8 pTM pTM global 1\n"
      "_ma_qa_metric_global.ordinal_id 1\n_ma_qa_metric_global.model_id 1\n"
      "_ma_qa_metric_global.metric_id 8\n_ma_qa_metric_global.metric_value 0.81\n"
      "loop_\n_ma_qa_metric_local.ordinal_id\n_ma_qa_metric_local.model_id\n"
      "_ma_qa_metric_local.label_asym_id\n_ma_qa_metric_local.label_seq_id\n"
      "_ma_qa_metric_local.label_comp_id\n_ma_qa_metric_local.metric_id\n_ma_qa_metric_local.metric_value\n";
  int ordinal = 0;
  for (const auto& [asym, seq] : labels)
    cif += std::to_string(++ordinal) + " 1 " + asym + " " + seq + " LEU 7 " +
           std::to_string(50 + 7 * std::stoi(seq)) + "\n";
  writeFile(dir.path() / "in.cif", cif);
  const ProgramRun run =
      qv::testing::runProgram(QV_TOOL_PATH,
                              {"profile", "--data", qv::testing::tableFolder().string(), "in.cif", "-o",
                               "p.tsv", "--b-factor", "total", "--write-structure", "out.cif"},
                              dir.path());
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string text = readFile(dir.path() / "out.cif");
  gemmi::cif::Document document = gemmi::cif::read_memory(text.data(), text.size(), "out.cif");
  gemmi::cif::Block& block = document.blocks.at(0);
  std::map<std::string, std::pair<std::string, std::string>> metrics;  // id: name, mode
  for (const auto row : block.find("_ma_qa_metric.", {"id", "name", "mode"}))
    metrics[row.str(0)] = {row.str(1), row.str(2)};
  std::set<std::pair<std::string, std::string>> names;
  for (const auto& [id, metric] : metrics) names.insert(metric);
  EXPECT_EQ(names, (std::set<std::pair<std::string, std::string>>{
                       {"pLDDT", "local"}, {"pTM", "global"}, {"energy", "local"}}));
  std::map<std::string, std::string> globals;
  for (const auto row : block.find("_ma_qa_metric_global.", {"metric_id", "metric_value"}))
    globals[metrics[row.str(0)].first] = row.str(1);
  EXPECT_EQ(globals, (std::map<std::string, std::string>{{"pTM", "0.81"}}));
  // Each residue's pLDDT by the author number its atoms give its labels.
  std::map<std::pair<std::string, std::string>, int> numberOf;
  for (const auto row : block.find("_atom_site.", {"label_asym_id", "label_seq_id", "auth_seq_id"}))
    numberOf[{row.str(0), row.str(1)}] = gemmi::cif::as_int(row[2]);
  std::map<int, double> pLDDT;
  for (const auto row :
       block.find("_ma_qa_metric_local.", {"label_asym_id", "label_seq_id", "metric_id", "metric_value"}))
    if (metrics[row.str(2)].first == "pLDDT")
      pLDDT[numberOf.at({row.str(0), row.str(1)})] = gemmi::cif::as_number(row[3]);
  ASSERT_EQ(pLDDT.size(), 6u);
  for (const auto& [number, value] : pLDDT) EXPECT_EQ(value, 50 + 7 * number) << "residue " << number;
}
