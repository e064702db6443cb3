// What the programs make of a structure: a score per program and model, a
// profile of residues, and a native of a table set as scored.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qv {

// What one program makes of a structure.
struct ProgramScore {
  bool ok = false;    // false: the program fails on it, saying `error`
  std::string error;  // the program's own message
  std::int32_t Nres = 0;
  std::size_t atoms = 0;
  double distance = 0;     // the distance term
  double orientation = 0;  // the orientation term (calQVSCB4 only)
  double total = 0;        // the number the program prints
  // (total / Nres - expected) / spread against the natives of the table set
  // at this size (natives.tsv beside the tables); none without natives.
  std::optional<double> z;
  // z less one unit for every kConfidencePerZ points of the model's mean
  // confidence above kConfidenceAt; z itself when the model has none. Only
  // when confidence was asked for (Options::confidence).
  std::optional<double> zconf;
};

// The combined column: at the predictors' own "confident" line it equals z,
// and every 20 points of mean pLDDT above it count as one unit of z better
// (docs/confidence.md: the weight as measured, not fitted per target).
inline constexpr double kConfidenceAt = 70;
inline constexpr double kConfidencePerZ = 20;

// One model of one structure, as a row of `qv score`.
struct Score {
  std::string path;  // as given; empty for a structure from memory
  int model = 0;     // 1 for the first model; 0 when the structure could not be read
  std::optional<ProgramScore> calQV, calQVSCB4;  // the programs asked for, once the structure is read
  bool ok = false;                               // every program asked for gave an energy
  std::string error;  // what failed: the structure, or each program's message after its name
  // With Options::confidence: the mean over residues of the confidence
  // (0-100), or none and `confidenceNote` saying why (B-factors that are no
  // confidence). Both empty when confidence was not asked for.
  std::optional<double> confidence;
  std::string confidenceNote;
};

struct ResidueScore {
  std::string chain, icode, name;  // as read, blanks trimmed
  int residue = 0;                 // residue sequence number
  // The run of a chain the residue lies in, from 0 in file order: a TER
  // record or a new chain ID starts the next, so that two copies of a chain
  // under one chain ID are two runs. A gap in the chain does not.
  int chainRun = 0;
  double distance = 0;     // half of each atom pair's energy, for each of its two residues
  double orientation = 0;  // each block pair's energy, for the residue of its first block
  double total = 0;        // distance + 0.1 x orientation (calQVSCB4), distance (calQV)
  // (total - e(N) - mean) / spread: e(N) the natives' energy per residue at
  // the structure's size, mean and spread those of natives' residues of this
  // name about it (residues.tsv beside the tables); 0 is a native's typical
  // residue, positive is worse. None without residues.tsv of these tables.
  std::optional<double> z;
  std::optional<double> localZ;  // the mean z over the profile's window of residues, within its chain run
  // With ProfileOptions::confidence: the CA's B-factor of the residue's ATOM
  // records on the scale Score::confidence reads (0-100), else the mean of
  // its atoms; none for a residue with no ATOM record (HETATM) or a model
  // whose B-factors are no confidence (Profile::confidenceNote says why).
  std::optional<double> confidence;
};

// A structure's energy shared out over its residues; they add up to
// `program.total` up to rounding. No residues when the program fails.
struct Profile {
  ProgramScore program;
  std::vector<ResidueScore> residues;
  // With ProfileOptions::confidence: why the residues have none; empty
  // when they have.
  std::string confidenceNote;
};

// One native structure of a table set and what one program made of it.
struct NativeScore {
  std::string name;  // its file name
  std::int32_t Nres = 0;
  double total = 0;
};

}  // namespace qv
