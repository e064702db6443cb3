// A Score as a row of `qv score`: a flat dict whose keys are the columns of
// its tab-separated header, in their order. Call with the interpreter lock held.
#pragma once

#include <pybind11/pybind11.h>

#include "qv/qv.hpp"

namespace qvpy {

// The columns of `programs`; a field the tool leaves empty is None. Numbers
// are the scores' own, unrounded. Text fields are str (the path as
// os.fsdecode gives it, a message readable whatever its bytes) or, `asBytes`,
// the bytes the tool writes before its escapes. With `confidence`, the
// confidence columns too.
pybind11::dict scoreRow(const qv::Score& score, qv::Program programs, bool asBytes = false,
                        bool confidence = false);

// The programs whose columns a row has when none are named: those that gave a
// result; a structure that could not be read gave none, and qv score asks for both.
qv::Program programsOfRow(bool calQV, bool calQVSCB4);

}  // namespace qvpy
