// What a qv::Tables holds, shared by the API's files, and the check of a
// request against the tables loaded (public_results.hpp translates).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "natives/residue_norms.hpp"
#include "natives/size_model.hpp"
#include "qv/qv.hpp"
#include "scoring/file_scores.hpp"
#include "scoring/table_set.hpp"
#include "structure/mmcif_records.hpp"

namespace qv {

struct Natives::State {
  std::vector<NativeScore> scores;
  SizeModel model;
};

struct Tables::State {
  std::string folder;
  std::string foundAs;
  Program programs = Program::both;
  TableSet tables;
  // Only those of natives scored with these very tables.
  std::optional<Natives> calQVNatives, calQVSCB4Natives;
  // Residue norms of these very tables, for a program that also has natives.
  std::optional<ResidueNorms> calQVResidues, calQVSCB4Residues;
  std::string nativesNote;   // why a program has no z; empty when every one has
  std::string residuesNote;  // why a program with z has no residue z; empty when every one has
  std::string fingerprint;
};

// A profile with the one model of the structure it was made of.
struct ProfiledModel::State {
  Profile profile;
  std::string name;                      // the structure's, for messages
  std::string records;                   // the model's PDB records, as the profile read them
  Program program = Program::calQVSCB4;  // the profile's
  int model = 1;                         // the model's place in its file, 1 for the first
  std::vector<std::string> chainNames;   // of an mmCIF file: the whole chain ID of each atom record
  MmcifQuality quality;                  // of an mmCIF file: the quality tables it had of its own
};

// "the tables were loaded for calQV, not for both programs"
Error notLoadedFor(Program loaded, Program asked);

// The natives of `program` the tables hold, if any.
const std::optional<Natives>& nativesFor(const Tables::State& state, Program program);

// The scoring options of a request, which the loaded tables must allow;
// throws Error when they do not.
ScoreOptions internalOptions(const Tables::State& state, const Options& options);

}  // namespace qv
