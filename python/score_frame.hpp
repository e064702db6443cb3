// Scores as a pandas DataFrame: a row of `qv score` each, its header's
// columns in order. pandas is imported when the frame is made, never with qv.
#pragma once

#include <pybind11/pybind11.h>

#include <optional>

#include "qv/qv.hpp"

namespace qvpy {

// A DataFrame of `scores` (any iterable of qv.Score), one row each as Score.to_dict(program) gives
// it; with no program, the columns of every program that gave a result to any of them. Each column
// has its kind's dtype whatever the rows: string, Int64 (counts) or float64 (NaN when empty).
// Raises ImportError naming the packages to install when pandas cannot be imported.
// Call with the interpreter lock held.
pybind11::object scoreFrame(const pybind11::iterable& scores, std::optional<qv::Program> program);

// A DataFrame of a profile (the dict Tables.profile gives), a row per residue, the columns of
// `qv profile`'s TSV in order: string for chain, icode and name, int64 for residue, float64 for
// the energies, z and local_z (NaN without residues.tsv). Call with the interpreter lock held.
pybind11::object profileFrame(const pybind11::dict& profile);

}  // namespace qvpy
