// Structure-file records written by the tests, in the fixed columns the
// reader expects.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "structure/pdb_atom.hpp"

namespace qv::testing {

// One ATOM (or other) record line with full occupancy.
std::string atomRecord(const char* record, int serial, const char* atomname, const char* resname, char chain,
                       int resseq, double x, double y, double z, double occupancy = 1.0, char altloc = ' ');

// An atom record in memory: names, residue key and position.
qv::PDBAtom makeAtom(const char* resname, const char* atomname, std::int32_t resid, double x, double y = 0,
                     double z = 0);

// PDB text of a short helix-like chain of full LEU residues; `shift` widens
// the helix, so that files of other shifts score differently.
std::string leucineHelix(double shift, int residues);

// `text` with each ATOM record's B-factor (columns 61-66) set by
// bfactor(residue number less one, whether the atom is the CA).
std::string withBFactors(const std::string& text, const std::function<double(int, bool)>& bfactor);

}  // namespace qv::testing
