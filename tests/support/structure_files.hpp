// Structure files in the other forms the tools read, written by the tests
// from PDB text: mmCIF as gemmi writes it, and gzip.
#pragma once

#include <filesystem>
#include <string>

namespace qv::testing {

// The mmCIF gemmi writes for a PDB text; without group_PDB the reader must
// tell ATOM from HETATM by the residues themselves.
std::string mmcifFromPdb(const std::string& pdb, bool groupPdb, int renumberFirstResidue = 0);

// Writes `text` gzip-compressed; throws std::runtime_error on failure.
void writeGzip(const std::filesystem::path& path, const std::string& text);

}  // namespace qv::testing
