// The pickled state of a ProgramScore and of a Score: plain tuples of bytes,
// numbers and None (see pickled_state.hpp). Call with the interpreter lock held.
#pragma once

#include <pybind11/pybind11.h>

#include "qv/qv.hpp"

namespace qvpy {

// A field of qv::programFields() as Python holds it: int, float, or a float or None.
pybind11::object fieldObject(const qv::ProgramScore& score, const qv::ProgramField& field);

pybind11::tuple programScoreState(const qv::ProgramScore& score);
qv::ProgramScore programScoreFromState(const pybind11::tuple& state);

// The path and the messages as bytes: a path that is not UTF-8 comes back
// the same bytes, so it still opens the file scored.
pybind11::tuple scoreState(const qv::Score& score);
qv::Score scoreFromState(const pybind11::tuple& state);

}  // namespace qvpy
