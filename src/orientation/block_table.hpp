// The twenty block types of the orientation potential: which three atoms of
// which residue form each block, and the name lookups that find them.
#pragma once

#include <cstdint>

namespace qv {

inline constexpr int kBlockTypes = 20;
inline constexpr std::int32_t kMainChainBlockCCaO = 18;   // C, CA, O
inline constexpr std::int32_t kMainChainBlockCaCbN = 19;  // CA, CB, N
inline constexpr std::int32_t kNotFound = 99;

// Tab6[type] = {residue index in sTab3, then the sTab4 indices of the block's
// atoms 0, 1, 2}; atom 0 is the block's reference atom. Rows 18 and 19 name no
// residue.
extern const std::int32_t Tab6[kBlockTypes][4];

// Index 0..35 of the atom name in sTab4, else 99.
std::int32_t AtomType(const char* name);
// Index 0..19 of the residue name in sTab3, else 99.
std::int32_t BlockType(const char* name);
// The side-chain block type 0..17 of the residue, else 99 (ALA, GLY and
// anything outside the twenty residues).
std::int32_t SidechainBlockType(const char* name);

}  // namespace qv
