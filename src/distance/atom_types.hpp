// The 158 residue-specific heavy-atom types of the distance potential and the
// residue and atom name tables they are built on.
#pragma once

#include <cstdint>

#include "structure/pdb_atom.hpp"

namespace qv {

inline constexpr int kResidueNames = 20;
inline constexpr int kAtomNames = 36;
inline constexpr std::int32_t kNoType = 999;
inline constexpr int kAtomTypes = 158;

// Names are four characters, blank-padded, NUL-filled to eight bytes.
extern const char sTab3[kResidueNames][8];
extern const char sTab4[kAtomNames][8];
extern const std::int32_t Tab5[kResidueNames][kAtomNames];

// True when `name` equals the table entry up to and including its terminator,
// at most eight characters compared.
bool nameMatches(const char* name, const char (&entry)[8]);

// Type 1..158 of the atom, or 999 when the residue, the atom name or the
// combination is not in the tables.
std::int32_t atomtype(const char* resname, const char* atomname);

// Position of `resname` in sTab3 / `atomname` in sTab4, or -1.
int residueIndex(const char* resname);
int atomNameIndex(const char* atomname);

// The same lookups for the eight-byte name fields of an atom record, which
// the pair sums and the block assembly make for every atom: the field is
// read as one word, cut at its first NUL, and compared with the table
// entries a word at a time. The results are those of the lookups above.
int fieldResidueIndex(const char (&resname)[8]);
int fieldAtomNameIndex(const char (&atomname)[8]);
std::int32_t atomtype(const PDBAtom& atom);

}  // namespace qv
