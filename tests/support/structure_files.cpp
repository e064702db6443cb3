#include "support/structure_files.hpp"

// The writers are compiled once, in the structure library (structure/gemmi_writers.cpp).
#define USE_STD_SNPRINTF
#include <gemmi/mmread.hpp>
#include <gemmi/pdb.hpp>
#include <gemmi/polyheur.hpp>
#include <gemmi/to_cif.hpp>
#include <gemmi/to_mmcif.hpp>
#include <zlib.h>

#include <sstream>
#include <stdexcept>

namespace qv::testing {

std::string mmcifFromPdb(const std::string& pdb, bool groupPdb, int renumberFirstResidue) {
  gemmi::Structure structure = gemmi::read_pdb_string(pdb, "fixture");
  gemmi::setup_entities(structure);
  // Zero means no renumbering, so a residue cannot be renumbered to 0 this way. The at() calls
  // throw if the text gave no model, chain or residue.
  if (renumberFirstResidue != 0)
    structure.models.at(0).chains.at(0).residues.at(0).seqid.num = renumberFirstResidue;
  gemmi::MmcifOutputGroups groups(true);
  groups.group_pdb = groupPdb;
  std::ostringstream out;
  gemmi::cif::write_cif_to_stream(out, gemmi::make_mmcif_document(structure, groups));
  return out.str();
}

void writeGzip(const std::filesystem::path& path, const std::string& text) {
  gzFile file = gzopen(path.c_str(), "wb");
  if (file == nullptr) throw std::runtime_error("cannot create " + path.string());
  const int written = gzwrite(file, text.data(), static_cast<unsigned>(text.size()));
  // gzclose comes first in the condition so that the file is closed even after a short write; it
  // also flushes, so some write errors show up only here.
  if (gzclose(file) != Z_OK || written != static_cast<int>(text.size()))
    throw std::runtime_error("cannot write " + path.string());
}

}  // namespace qv::testing
