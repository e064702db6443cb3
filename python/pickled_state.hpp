// What every pickled state of this module shares: a plain tuple led by its
// version, so that its layout can grow while older pickles still load.
// Call with the interpreter lock held.
#pragma once

#include <pybind11/pybind11.h>

#include <cstddef>
#include <string>

namespace qvpy {

// Of a Score and a ProgramScore; each type's layout grows its own version.
constexpr int pickledStateVersion = 1;

// A ValueError unless `state` is of `version` with `fields` after the
// version: a pickle of a newer module, or no pickle of ours at all.
void checkPickledState(const pybind11::tuple& state, std::size_t fields, const char* type,
                       int version = pickledStateVersion);

// A field pickled as bytes (a path or a message, exactly as the library holds it).
std::string bytesField(const pybind11::handle& field);

}  // namespace qvpy
