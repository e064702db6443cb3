// A profile's residues in windows along their chains, and a profile with
// the model it was made of, to write back with a value per residue.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "qv/error.hpp"
#include "qv/results.hpp"

namespace qv {

// The residues a window of `window` spans: an even window one more, so that
// it centres on a residue, and at least one.
QV_API std::size_t oddWindow(std::size_t window);
// Means of `values` over oddWindow(window) residues centred on each, cut
// short at the ends of chain runs: a run is consecutive values of one key
// (one per value), and residues of different runs are never mixed. localZ
// is this mean of z over ResidueScore::chainRun; the profile plots it of
// energies. With chain IDs as keys, copies of a chain under one ID are one.
QV_API std::vector<double> windowMeans(const std::vector<int>& chainRuns, const std::vector<double>& values,
                                       std::size_t window);
QV_API std::vector<double> windowMeans(const std::vector<std::string>& chains,
                                       const std::vector<double>& values, std::size_t window);
// Each residue's chainRun, the keys windowMeans takes.
QV_API std::vector<int> chainRuns(const std::vector<ResidueScore>& residues);

// A residue whose atoms come in several pieces in the file, other
// residues' records between them (a record out of order, such as its N
// after the next residue's): the scorers take each piece as a residue, and
// the profile lists each as a row of its own.
struct SplitResidue {
  std::string name;  // "GLN A:1", "GLU 52A"
  std::size_t pieces = 0;
};

enum class StructureFormat { pdb, mmcif };

// What the values written on a structure are, as mmCIF's quality tables
// name them: a short name ("energy", "local_z") and a sentence.
struct StructureValues {
  std::string name = "energy";
  std::string description = "energy of the residue (kcal/mol)";
};

// A profile with the model it was made of, read once for both, so that the
// model can be written back with a value per residue in every atom's
// B-factor, which molecular viewers colour by (PyMOL's spectrum b,
// ChimeraX's color bfactor). Copies share the model.
class QV_API ProfiledModel {
 public:
  const Profile& profile() const;
  Profile& profile();
  // The model's residues that the profile lists in several rows, in the
  // order they start: records of another residue that its program reads lie
  // between their pieces (records it skips, such as HETATM for calQVSCB4,
  // split nothing).
  std::vector<SplitResidue> splitResidues() const;
  // The model, every atom in its order and place, with the value of its
  // residue's row of the profile (`values[i]` for row i). PDB: as each
  // atom's B-factor (0 for a residue with no row: water, a ligand the
  // program left out), with as many decimals as fit the columns. mmCIF: the
  // B-factors as read (a predictor's confidence), the whole chain IDs of an
  // mmCIF file, and ModelCIF quality tables with the model's z, each
  // residue's value (named by `what`) and its local_z. Throws Error unless
  // there is one value per row and the profile is ok, InputError for records
  // that cannot be read back, OutputError for those that cannot be written.
  std::string structureText(const std::vector<double>& values, StructureFormat format,
                            const StructureValues& what = {}) const;

  // Made by Tables::profileModel and Tables::profileEach.
  struct State;
  explicit ProfiledModel(std::shared_ptr<State> state);

 private:
  std::shared_ptr<State> state_;
};

}  // namespace qv
