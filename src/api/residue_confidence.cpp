#include "api/residue_confidence.hpp"

#include <algorithm>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "structure/b_factor_confidence.hpp"

namespace qv {

namespace {

std::string trimmed(const char* field) {
  const std::string text(field);
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

using ResidueKey = std::tuple<std::string, int, std::string>;  // chain, number, insertion code

}  // namespace

void addResidueConfidence(Profile& profile, const StructureFile& file, std::size_t model) {
  AtomList atoms;
  try {
    std::int32_t Nres = 0;
    atoms = file.readModel(model, RecordFilter::AtomOnly, Nres);
  } catch (const InputError& error) {
    profile.confidenceNote = std::string("no confidence: ") + error.what();
    return;
  }
  const ResidueConfidences read = confidenceFromBFactors(atoms);
  if (read.residues.empty()) {
    profile.confidenceNote = read.note;
    return;
  }
  // Every residue of one key in file order: the profile lists copies of a
  // chain under one ID, and the pieces of a split residue, in that order.
  std::map<ResidueKey, std::vector<double>> values;
  for (std::size_t i = 0; i < read.residues.size(); ++i) {
    const PDBAtom& first = atoms[read.starts[i]];
    values[{trimmed(first.chain), first.resSeq, trimmed(first.icode)}].push_back(read.residues[i]);
  }
  std::map<ResidueKey, std::size_t> used;
  for (ResidueScore& residue : profile.residues) {
    const ResidueKey key{residue.chain, residue.residue, residue.icode};
    const auto found = values.find(key);
    if (found == values.end()) continue;
    std::size_t& next = used[key];
    // A row past the last residue of its key (a piece the B-factor reading
    // took with its neighbour) keeps that residue's value.
    residue.confidence = found->second[std::min(next, found->second.size() - 1)];
    ++next;
  }
}

}  // namespace qv
