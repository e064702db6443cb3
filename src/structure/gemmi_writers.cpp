// gemmi's PDB and mmCIF writers, compiled once for every program and test
// that links the structure library; with the C library's snprintf instead of the
// one gemmi would otherwise need compiled from a bundled source.
#define GEMMI_WRITE_IMPLEMENTATION
#define USE_STD_SNPRINTF
#include <gemmi/to_cif.hpp>
#include <gemmi/to_mmcif.hpp>
#include <gemmi/to_pdb.hpp>
