#include "orientation/residue_blocks.hpp"

#include <algorithm>

#include "distance/atom_types.hpp"
#include "orientation/block_table.hpp"

namespace qv {

namespace {

// sTab4 indices of the main-chain atoms.
constexpr std::int32_t kC = 0, kCA = 1, kCB = 2, kN = 17, kO = 26;

// Found-flags: side-chain slots 0..2, then C, CA, O, CB, N.
enum Flag { kSide0, kSide1, kSide2, kFlagC, kFlagCA, kFlagO, kFlagCB, kFlagN, kFlags };

// SidechainBlockType of each residue of sTab3, looked up once.
struct SidechainBlockTypes {
  std::int32_t ofResidue[kResidueNames];
  SidechainBlockTypes() {
    for (int residue = 0; residue < kResidueNames; ++residue)
      ofResidue[residue] = SidechainBlockType(sTab3[residue]);
  }
};

}  // namespace

std::vector<ResidueBlock> AssembleBlocks(const AtomList& atoms) {
  static const SidechainBlockTypes sidechain;
  std::vector<ResidueBlock> blocks;
  const PDBAtom *c = nullptr, *ca = nullptr, *o = nullptr, *cb = nullptr, *n = nullptr;
  const PDBAtom* side[3] = {nullptr, nullptr, nullptr};
  bool found[kFlags] = {};

  // Flags are cleared only when a set completes, never at a residue
  // boundary: a residue missing an atom leaves its slots pending for the next.
  for (const PDBAtom& atom : atoms) {
    // SidechainBlockType(atom.resname) and AtomType(atom.atomname), by the
    // word lookups of the name fields.
    const int residue = fieldResidueIndex(atom.resname);
    const std::int32_t s = residue < 0 ? kNotFound : sidechain.ofResidue[residue];
    if (s > kMainChainBlockCCaO) continue;
    const int name = fieldAtomNameIndex(atom.atomname);
    const std::int32_t t = name < 0 ? kNotFound : name;
    for (int k = 0; k < 3; ++k)
      if (t == Tab6[s][k + 1]) {
        side[k] = &atom;
        found[k] = true;
      }
    if (t == kC) c = &atom, found[kFlagC] = true;
    if (t == kCA) ca = &atom, found[kFlagCA] = true;
    if (t == kO) o = &atom, found[kFlagO] = true;
    if (t == kCB) cb = &atom, found[kFlagCB] = true;
    if (t == kN) n = &atom, found[kFlagN] = true;
    if (std::all_of(std::begin(found), std::end(found), [](bool f) { return f; })) {
      std::fill(std::begin(found), std::end(found), false);
      blocks.push_back({{c, ca, o}, kMainChainBlockCCaO});
      blocks.push_back({{ca, cb, n}, kMainChainBlockCaCbN});
      blocks.push_back({{side[0], side[1], side[2]}, s});
    }
  }
  return blocks;
}

}  // namespace qv
