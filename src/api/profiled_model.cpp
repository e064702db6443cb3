// A profile's model written back with a value per residue as B-factors.
#include "api/tables_state.hpp"
#include "structure/program_description.hpp"
#include "structure/split_residues.hpp"
#include "structure/structure_text.hpp"
#include "structure/valued_structure.hpp"

namespace qv {

ProfiledModel::ProfiledModel(std::shared_ptr<State> state) : state_(std::move(state)) {}

const Profile& ProfiledModel::profile() const { return state_->profile; }

Profile& ProfiledModel::profile() { return state_->profile; }

// Of the atoms the profile was made of: the records its program skips split
// no residue.
std::vector<SplitResidue> ProfiledModel::splitResidues() const {
  // A failed profile returns an empty list before its records are parsed again.
  if (!state_->profile.program.ok) return {};
  std::int32_t Nres = 0;
  // The atoms are parsed afresh from the stored records, with the record filter of the profile's
  // own program. The qv:: is needed: inside this member the bare name would find the member
  // itself, not the free function. Nres only receives the reader's count and is not used.
  return qv::splitResidues(readModelPart(state_->records, static_cast<std::size_t>(state_->model),
                                         describe(state_->program).records, Nres));
}

std::string ProfiledModel::structureText(const std::vector<double>& values, StructureFormat format,
                                         const StructureValues& what) const {
  const std::vector<ResidueScore>& rows = state_->profile.residues;
  if (!state_->profile.program.ok) throw Error("a failed profile has no structure to write");
  // Values are paired with residues by position, so a shorter or longer list is refused: 99 values
  // for 100 rows throws, with both numbers in the message.
  if (values.size() != rows.size())
    throw Error("one value per residue of the profile: " + std::to_string(rows.size()) + ", not " +
                std::to_string(values.size()));
  // An empty chainNames goes down as a null pointer rather than as an empty list.
  return energyStructureText(state_->records, rows, values, format, state_->name,
                             state_->chainNames.empty() ? nullptr : &state_->chainNames,
                             {what.name, what.description, state_->profile.program.z, &state_->quality});
}

}  // namespace qv
