// The pickled state of a Tables: the folder and program it was loaded from
// and the fingerprint of what was loaded, so that a process unpickling it
// loads that folder again and refuses it when it holds other tables there.
// Call with the interpreter lock held.
#pragma once

#include <pybind11/pybind11.h>

#include <optional>
#include <string>

#include "qv/qv.hpp"

namespace qvpy {

pybind11::tuple tablesState(const qv::Tables& tables);

// What a pickled Tables names. A pickle of an older module holds no
// fingerprint: its folder is taken as it is, unchecked, as that module did.
struct PickledTables {
  std::string folder;
  qv::Program program;
  std::optional<std::string> fingerprint;

  // Tables unpickled in one process are shared under this key: the same
  // folder and program with the same fingerprint are the same tables.
  pybind11::tuple cacheKey() const;
  // Throws qv::TableError, naming both fingerprints, unless `loaded` are the tables pickled.
  void check(const qv::Tables& loaded) const;
};

// Raises ValueError or TypeError for a state that is not of a Tables of this
// module or of an older one.
PickledTables pickledTables(const pybind11::tuple& state);

}  // namespace qvpy
