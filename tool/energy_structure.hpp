// A scored structure written back with each residue's energy in the B-factor
// column, for molecular viewers to colour by (PyMOL's spectrum b, ChimeraX's
// color bfactor).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "qv/error.hpp"

namespace qv::tool {

// One residue as a profile names it (chain, icode and name blank-trimmed)
// with the value its atoms get.
struct ResidueValue {
  std::string chain, icode, name;
  int number = 0;
  double value = 0;
};

enum class StructureFormat { pdb, mmcif };

// The B-factor of the atoms of a residue that has no energy (water, a
// ligand the program left out): zero, no strain either way.
inline constexpr double kNoEnergyValue = 0;

// Values the six B-factor columns of a PDB record can hold, written with two
// decimals, or one or none where two do not fit (-240.8); mmCIF takes any.
inline constexpr double kLowestPdbValue = -99999, kHighestPdbValue = 999999;

// mmCIF for a path ending in .cif or .mmcif (any case), PDB otherwise,
// looking before a last .gz.
StructureFormat structureFormatFor(const std::string& path);

// A structure written to a path ending in .gz (any case) is written gzip.
bool gzipNamed(const std::string& path);

// The running mean of `totals` over `window` residues (made odd), kept
// within each chain, as the profile plot draws it.
std::vector<double> windowedTotals(const std::vector<std::string>& chains, const std::vector<double>& totals,
                                   std::size_t window);

// The values of a profile's residues: each total (window 0), or their
// running mean over `window` residues. `number` gives a residue's number.
template <class Residue, class Number>
std::vector<ResidueValue> residueValues(const std::vector<Residue>& residues, std::size_t window,
                                        Number number) {
  std::vector<std::string> chains;
  std::vector<double> totals;
  for (const Residue& r : residues) chains.push_back(r.chain), totals.push_back(r.total);
  const std::vector<double> shown = window == 0 ? totals : windowedTotals(chains, totals, window);
  std::vector<ResidueValue> values;
  for (std::size_t i = 0; i < residues.size(); ++i)
    values.push_back({residues[i].chain, residues[i].icode, residues[i].name, number(residues[i]), shown[i]});
  return values;
}

// A residue whose atoms come in several pieces in the file, other
// residues' records between them (a record out of order, such as its N
// after the next residue's): the scorers take each piece as a residue.
struct SplitResidue {
  std::string name;  // "GLN A:1", "GLU 52A"
  std::size_t pieces = 0;
};

// The residues of one model's PDB records (as StructureFile::model gives
// them) that come in several pieces, in the order they start. Runs of records
// of one chain, number, insertion code and name are pieces of one residue
// when no atom name repeats among them; a run that repeats one is another
// copy of the residue (two copies of a chain), not a piece.
std::vector<SplitResidue> splitResidues(std::string_view records);

// One model of the PDB records `records` (as StructureFile::model gives it),
// every atom in its order and place, each atom's B-factor set to the value of
// the row of `values` the scorer made of its residue, kNoEnergyValue for a
// residue with none. Two copies of a chain, or the pieces of a residue split
// by another, each get their own row's value. `chainNames`, when given, holds
// the whole chain ID of each atom record (StructureFile::chainNames), which
// mmCIF is written with. `name` names the structure in messages. Throws
// InputError for records gemmi cannot read, OutputError for those it cannot write.
std::string energyStructureText(std::string_view records, const std::vector<ResidueValue>& values,
                                StructureFormat format, const std::string& name,
                                const std::vector<std::string>* chainNames = nullptr);

}  // namespace qv::tool
