// Reads the atom records of the first model of a PDB file into an atom list
// and counts its residues.
#pragma once

#include <cstdint>
#include <cstdio>

#include "structure/pdb_atom.hpp"

namespace qv {

// Each read of a line takes at most this many characters; the rest of a
// longer line comes back as a line of its own.
inline constexpr int kReaderLineChars = 158;

enum class RecordFilter {
  AtomOnly,      // "ATOM  " with residue number > 0; resid is a running index from 1
  AtomOrHetatm,  // "ATOM  " and "HETATM"; resid is the residue number as read
};

// Reads `file` from its position; `model` 0 reads all lines, a positive value
// only that model. `count` receives the number of atoms, or -1 when memory ran
// out (the list is then empty). `Nres` is raised once per residue started.
AtomList doReadPDB(std::FILE* file, std::int32_t& count, RecordFilter filter, bool skipPartial,
                   std::int32_t model, std::int32_t& Nres);

// The first model, atoms of partial occupancy dropped.
AtomList ReadPDB(std::FILE* file, std::int32_t& count, RecordFilter filter, std::int32_t& Nres);

// Normalises a blank-padded atom-name field in place (the buffer needs room for
// one character past its terminator) and returns where the name now begins.
char* FixAtomName(char* name);

// Index of the first `c` in `text`, or -1.
int chindex(const char* text, char c);

}  // namespace qv
