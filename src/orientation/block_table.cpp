#include "orientation/block_table.hpp"

#include "distance/atom_types.hpp"

namespace qv {

const std::int32_t Tab6[kBlockTypes][4] = {
    {17, 2, 11, 12},   // VAL: CB CG1 CG2
    {7, 11, 2, 4},     // ILE: CG1 CB CD1
    {9, 10, 4, 5},     // LEU: CG CD1 CD2
    {15, 2, 1, 31},    // SER: CB CA OG
    {16, 2, 12, 32},   // THR: CB CG2 OG1
    {2, 10, 27, 28},   // ASP: CG OD1 OD2
    {11, 10, 27, 19},  // ASN: CG OD1 ND2
    {3, 3, 29, 30},    // GLU: CD OE1 OE2
    {13, 3, 29, 22},   // GLN: CD OE1 NE2
    {8, 6, 3, 25},     // LYS: CE CD NZ
    {14, 14, 23, 24},  // ARG: CZ NH1 NH2
    {1, 2, 1, 34},     // CYS: CB CA SG
    {10, 35, 10, 6},   // MET: SD CG CE
    {4, 10, 4, 5},     // PHE: CG CD1 CD2
    {19, 10, 4, 5},    // TYR: CG CD1 CD2
    {18, 10, 4, 5},    // TRP: CG CD1 CD2
    {6, 10, 18, 5},    // HIS: CG ND1 CD2
    {12, 2, 1, 10},    // PRO: CB CA CG
    {99, 0, 1, 26},    // main chain: C CA O
    {99, 1, 2, 17},    // main chain: CA CB N
};

std::int32_t AtomType(const char* name) {
  const int index = atomNameIndex(name);
  return index < 0 ? kNotFound : index;
}

std::int32_t BlockType(const char* name) {
  const int index = residueIndex(name);
  return index < 0 ? kNotFound : index;
}

std::int32_t SidechainBlockType(const char* name) {
  const std::int32_t residue = BlockType(name);
  if (residue == kNotFound) return kNotFound;
  for (std::int32_t row = 0; row < kMainChainBlockCCaO; ++row)
    if (Tab6[row][0] == residue) return row;
  return kNotFound;
}

}  // namespace qv
