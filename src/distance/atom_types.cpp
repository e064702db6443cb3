/*
 * Maps a residue name and an atom name to an integer atom type: each name is looked up in its own
 * table, and the two positions pick a cell of Tab5. There are two routes to the same answer. The
 * overload on two pointers compares names with strncmp; the overload on a PDBAtom packs each
 * eight-byte name into one 64-bit word and compares words. Both read the same three tables, so a
 * change to a table reaches both.
 */
#include "distance/atom_types.hpp"

#include <array>
#include <bit>
#include <cstring>

namespace qv {
// An entry's position here is its row in Tab5, as a position in sTab4 is its column, so the tables
// must be reordered together. Entries are padded with blanks to four characters and with NULs to
// eight bytes, and the blanks count: "ALA" without its trailing blank is not found.
const char sTab3[kResidueNames][8] = {
    "ALA ", "CYS ", "ASP ", "GLU ", "PHE ", "GLY ", "HIS ", "ILE ", "LYS ", "LEU ",
    "MET ", "ASN ", "PRO ", "GLN ", "ARG ", "SER ", "THR ", "VAL ", "TRP ", "TYR ",
};

// Alphabetical, except that SG precedes SD at the end.
const char sTab4[kAtomNames][8] = {
    "C   ", "CA  ", "CB  ", "CD  ", "CD1 ", "CD2 ", "CE  ", "CE1 ", "CE2 ", "CE3 ", "CG  ", "CG1 ",
    "CG2 ", "CH2 ", "CZ  ", "CZ2 ", "CZ3 ", "N   ", "ND1 ", "ND2 ", "NE  ", "NE1 ", "NE2 ", "NH1 ",
    "NH2 ", "NZ  ", "O   ", "OD1 ", "OD2 ", "OE1 ", "OE2 ", "OG  ", "OG1 ", "OH  ", "SG  ", "SD  ",
};

// Tab5[residue][atom name]: the type, or 999 where the residue has no such atom.
const std::int32_t Tab5[kResidueNames][kAtomNames] = {
    // ALA
    {3,   2,   5,   999, 999, 999, 999, 999, 999, 999, 999, 999, 999, 999, 999, 999, 999, 1,
     999, 999, 999, 999, 999, 999, 999, 999, 4,   999, 999, 999, 999, 999, 999, 999, 999, 999},
    // CYS
    {8,   7,   10,  999, 999, 999, 999, 999, 999, 999, 999, 999, 999, 999, 999, 999, 999, 6,
     999, 999, 999, 999, 999, 999, 999, 999, 9,   999, 999, 999, 999, 999, 999, 999, 11,  999},
    // ASP
    {14,  13,  16,  999, 999, 999, 999, 999, 999, 999, 17, 999, 999, 999, 999, 999, 999, 12,
     999, 999, 999, 999, 999, 999, 999, 999, 15,  18,  18, 999, 999, 999, 999, 999, 999, 999},
    // GLU
    {21,  20,  23,  25,  999, 999, 999, 999, 999, 999, 24,  999, 999, 999, 999, 999, 999, 19,
     999, 999, 999, 999, 999, 999, 999, 999, 22,  999, 999, 26,  26,  999, 999, 999, 999, 999},
    // PHE
    {29,  28,  31,  999, 33,  33,  999, 34,  34, 999, 32,  999, 999, 999, 35,  999, 999, 27,
     999, 999, 999, 999, 999, 999, 999, 999, 30, 999, 999, 999, 999, 999, 999, 999, 999, 999},
    // GLY
    {38,  37,  999, 999, 999, 999, 999, 999, 999, 999, 999, 999, 999, 999, 999, 999, 999, 36,
     999, 999, 999, 999, 999, 999, 999, 999, 39,  999, 999, 999, 999, 999, 999, 999, 999, 999},
    // HIS
    {42, 41,  44,  999, 999, 47,  999, 48,  999, 999, 45,  999, 999, 999, 999, 999, 999, 40,
     46, 999, 999, 999, 49,  999, 999, 999, 43,  999, 999, 999, 999, 999, 999, 999, 999, 999},
    // ILE
    {52,  51,  54,  999, 57,  999, 999, 999, 999, 999, 999, 55,  56,  999, 999, 999, 999, 50,
     999, 999, 999, 999, 999, 999, 999, 999, 53,  999, 999, 999, 999, 999, 999, 999, 999, 999},
    // LYS
    {60,  59,  62,  64,  999, 999, 65,  999, 999, 999, 63,  999, 999, 999, 999, 999, 999, 58,
     999, 999, 999, 999, 999, 999, 999, 66,  61,  999, 999, 999, 999, 999, 999, 999, 999, 999},
    // LEU
    {69,  68,  71,  999, 73,  73,  999, 999, 999, 999, 72,  999, 999, 999, 999, 999, 999, 67,
     999, 999, 999, 999, 999, 999, 999, 999, 70,  999, 999, 999, 999, 999, 999, 999, 999, 999},
    // MET
    {76,  75,  78,  999, 999, 999, 81,  999, 999, 999, 79,  999, 999, 999, 999, 999, 999, 74,
     999, 999, 999, 999, 999, 999, 999, 999, 77,  999, 999, 999, 999, 999, 999, 999, 999, 80},
    // ASN
    {84,  83, 86,  999, 999, 999, 999, 999, 999, 999, 87,  999, 999, 999, 999, 999, 999, 82,
     999, 89, 999, 999, 999, 999, 999, 999, 85,  88,  999, 999, 999, 999, 999, 999, 999, 999},
    // PRO
    {92,  91,  94,  96,  999, 999, 999, 999, 999, 999, 95,  999, 999, 999, 999, 999, 999, 90,
     999, 999, 999, 999, 999, 999, 999, 999, 93,  999, 999, 999, 999, 999, 999, 999, 999, 999},
    // GLN
    {99,  98,  101, 103, 999, 999, 999, 999, 999, 999, 102, 999, 999, 999, 999, 999, 999, 97,
     999, 999, 999, 999, 105, 999, 999, 999, 100, 999, 999, 104, 999, 999, 999, 999, 999, 999},
    // ARG
    {108, 107, 110, 112, 999, 999, 999, 999, 999, 999, 111, 999, 999, 999, 114, 999, 999, 106,
     999, 999, 113, 999, 999, 115, 115, 999, 109, 999, 999, 999, 999, 999, 999, 999, 999, 999},
    // SER
    {118, 117, 120, 999, 999, 999, 999, 999, 999, 999, 999, 999, 999, 999, 999, 999, 999, 116,
     999, 999, 999, 999, 999, 999, 999, 999, 119, 999, 999, 999, 999, 121, 999, 999, 999, 999},
    // THR
    {124, 123, 126, 999, 999, 999, 999, 999, 999, 999, 999, 999, 128, 999, 999, 999, 999, 122,
     999, 999, 999, 999, 999, 999, 999, 999, 125, 999, 999, 999, 999, 999, 127, 999, 999, 999},
    // VAL
    {131, 130, 133, 999, 999, 999, 999, 999, 999, 999, 999, 134, 134, 999, 999, 999, 999, 129,
     999, 999, 999, 999, 999, 999, 999, 999, 132, 999, 999, 999, 999, 999, 999, 999, 999, 999},
    // TRP
    {137, 136, 139, 999, 141, 142, 999, 999, 144, 145, 140, 999, 999, 148, 999, 146, 147, 135,
     999, 999, 999, 143, 999, 999, 999, 999, 138, 999, 999, 999, 999, 999, 999, 999, 999, 999},
    // TYR
    {151, 150, 153, 999, 155, 155, 999, 156, 156, 999, 154, 999, 999, 999, 157, 999, 999, 149,
     999, 999, 999, 999, 999, 999, 999, 999, 152, 999, 999, 999, 999, 999, 999, 158, 999, 999},
};

// The comparison ends at the first NUL, so whatever follows it in name has no effect, and a name
// of eight characters needs no terminator.
bool nameMatches(const char* name, const char (&entry)[8]) { return std::strncmp(name, entry, 8) == 0; }

// Gives the row in Tab5, or -1 for a name not in the table, which callers must test before
// indexing.
int residueIndex(const char* resname) {
  for (int i = 0; i < kResidueNames; ++i)
    if (nameMatches(resname, sTab3[i])) return i;
  return -1;
}

// Gives the column in Tab5, or -1 in the same way.
int atomNameIndex(const char* atomname) {
  for (int j = 0; j < kAtomNames; ++j)
    if (nameMatches(atomname, sTab4[j])) return j;
  return -1;
}

// Residue and atom names are each distinct, so finding them one after the
// other gives the same cell as searching all pairs.
std::int32_t atomtype(const char* resname, const char* atomname) {
  int i = residueIndex(resname);
  if (i < 0) return kNoType;
  int j = atomNameIndex(atomname);
  if (j < 0) return kNoType;
  // Both names being known does not mean the pair exists: "ALA " with "CB  " is row 0, column 2,
  // type 5, but "GLY " with "CB  " reads 999.
  return Tab5[i][j];
}

namespace {

// nameWord takes the lowest bits of the word for the first character. With the opposite byte order
// it would find the last NUL instead of the first and keep the wrong bytes.
static_assert(std::endian::native == std::endian::little, "name words are read little-endian");

// The eight bytes of a name up to its first NUL, the rest zero: two names
// match (equal up to and including the terminator, at most eight characters
// compared) exactly when their words are equal.
std::uint64_t nameWord(const char* name) {
  // All eight bytes are loaded whatever the length of the name, so they must be readable even past
  // its NUL; memcpy makes no demand on alignment.
  std::uint64_t word;
  std::memcpy(&word, name, 8);
  // The lowest byte flagged here is the first NUL (flags above it may be false).
  const std::uint64_t zeros = (word - 0x0101010101010101ULL) & ~word & 0x8080808080808080ULL;
  // No NUL among the eight bytes: the whole word is the name.
  if (zeros == 0) return word;
  // Each flag is the top bit of its byte, so for "CA  " the first NUL, at byte 4, sets bit 39, and
  // 39 / 8 gives 4 bytes kept.
  const int kept = std::countr_zero(zeros) / 8;  // bytes before the NUL
  // Four bytes kept means a shift by 32 and a mask of the low 32 bits, which clears anything left
  // after the NUL. An empty name is handled apart because a shift by 64 is undefined.
  return kept == 0 ? 0 : word & (~std::uint64_t{0} >> (64 - 8 * kept));
}

// Table entries go through the same nameWord as the names looked up, so the two sides can be
// compared as plain integers, and word i stands for entry i.
template <std::size_t N>
std::array<std::uint64_t, N> tableWords(const char (&table)[N][8]) {
  std::array<std::uint64_t, N> words{};
  for (std::size_t i = 0; i < N; ++i) words[i] = nameWord(table[i]);
  return words;
}

// Returns the position in the table the words were built from, which is therefore also a Tab5
// index, or -1 when no word is equal.
template <std::size_t N>
int indexOfWord(const std::array<std::uint64_t, N>& words, std::uint64_t word) {
  for (std::size_t i = 0; i < N; ++i)
    if (words[i] == word) return static_cast<int>(i);
  return -1;
}

}  // namespace

// The words are built on the first call and reused afterwards; initialisation of a local static is
// safe between threads. The array reference guarantees the eight bytes that nameWord loads.
int fieldResidueIndex(const char (&resname)[8]) {
  static const auto words = tableWords(sTab3);
  return indexOfWord(words, nameWord(resname));
}

int fieldAtomNameIndex(const char (&atomname)[8]) {
  static const auto words = tableWords(sTab4);
  return indexOfWord(words, nameWord(atomname));
}

// Must agree with the overload on two pointers for every atom, since callers may use either:
// walkAtomPairs, for one, passes the two names.
std::int32_t atomtype(const PDBAtom& atom) {
  const int i = fieldResidueIndex(atom.resname);
  if (i < 0) return kNoType;
  const int j = fieldAtomNameIndex(atom.atomname);
  if (j < 0) return kNoType;
  return Tab5[i][j];
}

}  // namespace qv
