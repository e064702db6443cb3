/*
 * Supplies count tables and structure text to tests. Simple formulas are rendered into files in
 * one of two static folders, chosen by whether the two distance tables are equal, and the parsed
 * tables are kept beside their folder after the first request. References handed out therefore
 * stay valid until static objects are destroyed. The structure text shares none of this state and
 * is built anew on each call.
 */
#include "support/table_folder.hpp"

#include <array>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <memory>

#include "support/count_files.hpp"

namespace qv::testing {

namespace {

// Every type pair has counts in every bin, the last one included, so every
// potential entry is finite; the counts vary with the bin, so they matter.
std::int64_t distanceCounts(int k, int j, int b) { return 1 + (k * 7 + j * 13 + b * 3) % 23; }
// Differs from distanceCounts in range and pattern: for k = 1, j = 1, b = 0 this gives 2 + 8 = 10,
// the other 1 + 20 = 21.
std::int64_t otherDistanceCounts(int k, int j, int b) { return 2 + (k * 5 + j * 3 + b * 11) % 19; }
// Some bins are empty (potential 2.0), most are not.
std::int64_t orientationCounts(int k, int j, int x) { return (k * 5 + j * 11 + x * 7) % 19; }

// Members are destroyed in reverse order, so the tables are released before their folder is
// removed.
struct Folder {
  TempDir dir;
  std::unique_ptr<TableSet> tables;
};

Folder& folder(bool same) {
  static Folder folders[2];
  Folder& f = folders[same ? 1 : 0];
  // scb.dat is written last, so its presence marks a full set. If an earlier write throws, the
  // next call finds it absent and writes all three again.
  if (!std::filesystem::exists(f.dir.path() / "scb.dat")) {
    const std::string qv = distanceCountText(distanceCounts);
    writeFile(f.dir.path() / "qv.dat", qv);
    writeFile(f.dir.path() / "data.dat", same ? qv : distanceCountText(otherDistanceCounts));
    writeFile(f.dir.path() / "scb.dat", orientationCountText(orientationCounts));
  }
  return f;
}

// Unlike atomRecord, this fills the insertion code and element columns and right-aligns the
// residue name, so "FE" becomes " FE". The element ends up in columns 77 and 78.
std::string atomLine(const char* record, int serial, const char* name, char altloc, const char* resname,
                     char chain, int resSeq, char icode, double x, double y, double z, double occupancy,
                     const char* element) {
  char line[96];
  std::snprintf(line, sizeof line, "%-6s%5d %-4s%c%3s %c%4d%c   %8.3f%8.3f%8.3f%6.2f%6.2f          %2s\n",
                record, serial, name, altloc, resname, chain, resSeq, icode, x, y, z, occupancy, 15.0,
                element);
  return line;
}

}  // namespace

const std::filesystem::path& tableFolder(bool sameDistanceCounts) {
  return folder(sameDistanceCounts).dir.path();
}

const TableSet& loadedTables(bool sameDistanceCounts) {
  Folder& f = folder(sameDistanceCounts);
  if (!f.tables) f.tables = std::make_unique<TableSet>(loadTableSet(f.dir.path(), qv::Program::both));
  return *f.tables;
}

std::filesystem::path ubiquitinPath() {
  const std::filesystem::path path = "/usr/share/freesasa/test-data/1ubq.pdb";
  return std::filesystem::exists(path) ? path : std::filesystem::path();
}

std::string awkwardPdbText(bool chainBReusesNumbers) {
  struct Residue {
    const char* name;
    char chain;
    int number;
    char icode;
  };
  // Atoms wound round a short barrel, so that every residue, the second
  // chain's included, meets the others within the cut-offs of both potentials.
  const Residue residues[] = {{"MET", 'A', 0, ' '},
                              {"GLU", 'A', 1, ' '},
                              {"LEU", 'A', 2, ' '},
                              {"SER", 'A', 52, ' '},
                              {"VAL", 'A', 52, 'A'},
                              {"PHE", 'A', 53, ' '},
                              {"LYS", 'B', 53, ' '},
                              {"ASP", 'B', chainBReusesNumbers ? 1 : 54, ' '},
                              {"THR", 'B', chainBReusesNumbers ? 2 : 55, ' '}};
  // Row i belongs to residues[i], so the two arrays must keep the same order and length; a nullptr
  // ends each row.
  const char* sideChains[][6] = {{"CB", "CG", "SD", "CE", nullptr},
                                 {"CB", "CG", "CD", "OE1", "OE2", nullptr},
                                 {"CB", "CG", "CD1", "CD2", nullptr},
                                 {"CB", "OG", nullptr},
                                 {"CB", "CG1", "CG2", nullptr},
                                 {"CB", "CG", "CD1", "CD2", nullptr},
                                 {"CB", "CG", "CD", "CE", "NZ", nullptr},
                                 {"CB", "CG", "OD1", "OD2", nullptr},
                                 {"CB", "OG1", "CG2", nullptr}};
  std::string text = "HEADER    TEST FRAGMENT\n";
  int serial = 0;
  double t = 0;
  // Each call advances the shared angle by 0.9 radians, so adding or reordering atoms moves all
  // later ones. The first atom, with r = 2.3, lands at about (1.430, 1.802, 1.028). The sine keeps
  // the height within 5 of dz, so the chain folds back on itself instead of running away.
  const auto at = [&t](double r, double dz) {
    t += 0.9;
    return std::array<double, 3>{r * std::cos(t), r * std::sin(t), 5.0 * std::sin(0.23 * t) + dz};
  };
  for (std::size_t i = 0; i < std::size(residues); ++i) {
    const Residue& r = residues[i];
    const auto add = [&](const char* name, char altloc, double occupancy, const char* element,
                         double radius) {
      const auto p = at(radius, 0);
      text += atomLine("ATOM", ++serial, name, altloc, r.name, r.chain, r.number, r.icode, p[0], p[1], p[2],
                       occupancy, element);
    };
    add(" N", ' ', 1.0, "N", 2.3);
    // Residue 1: CA in two alternate locations at half occupancy (both
    // dropped); residue 2: a single alternate location at full occupancy.
    if (i == 1) {
      add(" CA", 'A', 0.5, "C", 2.3);
      add(" CA", 'B', 0.5, "C", 2.3);
    } else {
      add(" CA", i == 2 ? 'A' : ' ', 1.0, "C", 2.3);
    }
    add(" C", ' ', 1.0, "C", 2.3);
    add(" O", ' ', 1.0, "O", 3.0);
    for (const char* const* side = sideChains[i]; *side != nullptr; ++side) {
      // The leading space puts a one-letter element in the second name column, and the first
      // letter of the name gives the element: "CG1" is written as " CG1" with element "C".
      const std::string name = std::string(" ") + *side;
      add(name.c_str(), ' ', 1.0, std::string(*side, 1).c_str(), 4.5);
    }
    // These tests use the array index, not the residue number: 3 is SER 52, and 5 is PHE 53, the
    // last residue of chain A, hence the TER.
    if (i == 3) add("1HB ", ' ', 1.0, "H", 4.0);
    if (i == 3) add("2HB ", ' ', 1.0, "H", 4.0);
    if (i == 5) text += "TER\n";
  }
  const auto p = at(6.0, 0);
  text += atomLine("HETATM", ++serial, "FE", ' ', "FE", 'B', 101, ' ', p[0], p[1], p[2], 1.0, "FE");
  const auto w = at(7.0, 0);
  text += atomLine("HETATM", ++serial, " O", ' ', "HOH", 'B', 201, ' ', w[0], w[1], w[2], 1.0, "O");
  return text + "END\n";
}

}  // namespace qv::testing
