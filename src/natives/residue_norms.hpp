// What a native's residue of each type scores, kept as residues.tsv beside
// natives.tsv: the reference that turns a residue's energy into a z that
// means the same for every residue type and every size of structure.
//
// A residue's excess is its energy less what natives of the structure's size
// score per residue (the size model); its z is
//   z = (excess - mean[type]) / spread[type]
// with the robust centre and scale of the natives' residues of that type
// (out of sample, as natives.tsv). local_z is the mean z over a running
// window of residues within a chain; a residue is strained when its local_z
// is above the natives' 95th percentile of local_z over the same window.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <istream>
#include <optional>
#include <string>
#include <vector>

#include "natives/size_model.hpp"
#include "scoring/table_set.hpp"

namespace qv {

inline constexpr const char* kResiduesFile = "residues.tsv";
inline constexpr const char* kResiduesHeader = "program\tresidue\tcount\tmean\tspread";
// The row of the residues of every type together, for a type without its own.
inline constexpr const char* kAnyResidue = "*";
// Fewer natives' residues than this give a type no row of its own.
inline constexpr std::size_t kMinResiduesPerType = 50;
// The smallest spread a type may have, kcal/mol: qv train never writes a
// smaller one, and with it no residue's z can overflow.
inline constexpr double kMinResidueSpread = 0.01;
// The largest mean a type's excess may have, kcal/mol. A residue's energy
// is a sum of its atoms' pair terms, a few kcal/mol each over a few thousand
// pairs at most: no count tables give a residue anything near this.
inline constexpr double kLargestResidueMean = 1e6;
// The windows (made odd, as local_z makes them) whose natives' 95th
// percentile of local_z is kept: 1, 3, ..., 21.
inline constexpr std::size_t kLargestStrainWindow = 21;

struct ResidueNorm {
  std::string name;  // residue name as read ("ALA"), or kAnyResidue
  std::size_t count = 0;
  double mean = 0, spread = 1;
};

// The natives' 95th percentile of local_z over `window` residues.
struct StrainThreshold {
  std::size_t window = 0;
  double localZ = 0;
};

// One program's norms; the row of kAnyResidue is always there.
struct ResidueNorms {
  std::vector<ResidueNorm> types;
  std::vector<StrainThreshold> strained;  // by window; none in files of older versions

  // The threshold of `window` residues (made odd); nullopt when not kept.
  std::optional<double> strainedAbove(std::size_t window) const;

  const ResidueNorm& of(const std::string& name) const;
  // z of a residue of `name` with energy `energy` in a structure whose size
  // model expects `expectedPerResidue`.
  double z(const std::string& name, double energy, double expectedPerResidue) const;
};

struct ResidueNormsFile {
  std::vector<TableDigest> tables;  // the count tables its natives were scored with
  std::optional<ResidueNorms> calQV, calQVSCB4;
};

// A native's residues as one program scored them.
struct NativeResidues {
  std::int32_t Nres = 0;
  std::vector<std::int32_t> chainRuns;  // of each residue (PDBAtom::chainRun)
  std::vector<std::string> names;
  std::vector<double> energies;
};

// Fits the norms to natives' residues, each native's excess taken against
// `model`, and the strain thresholds of every kept window to their local_z
// under those norms; nullopt without residues.
std::optional<ResidueNorms> fitResidueNorms(const std::vector<NativeResidues>& natives,
                                            const SizeModel& model);

// residues.tsv (written by training/native_writer), in the companion files'
// common form (companion_tsv.hpp). Throws TableError naming `shownAs` and
// the line of anything malformed, repeated (a table, a strain threshold, a
// row of a program and residue) or that no norms can mean: a spread below
// kMinResidueSpread, a mean beyond kLargestResidueMean, a strain threshold
// beyond any z those allow.
ResidueNormsFile readResidueNorms(std::istream& in, const std::string& shownAs);

// `folder`/residues.tsv; nullopt when there is none. Throws TableError when
// it cannot be read.
std::optional<ResidueNormsFile> loadResidueNorms(const std::filesystem::path& folder);

// The norms of `program` (calQV or calQVSCB4) when they were made with the
// very tables of `tables` that program uses; nullopt otherwise, with `why`
// (when given) saying of the file why not ("is not there", "was made with
// other count tables (qv.dat differs)"); empty when they are usable.
std::optional<ResidueNorms> usableResidueNorms(const std::optional<ResidueNormsFile>& file,
                                               const TableSet& tables, Program program,
                                               std::string* why = nullptr);

// The residues a window spans: made odd, at least one.
std::size_t centredWindow(std::size_t window);

// Means of `values` over `window` residues (made odd) centred on each, cut
// short at the ends of chain runs (consecutive values of one key in
// `chainRuns`); residues of different runs are never mixed.
std::vector<double> chainWindowMeans(const std::vector<std::int32_t>& chainRuns,
                                     const std::vector<double>& values, std::size_t window);

}  // namespace qv
