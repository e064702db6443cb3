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

// Python's own reduction under protocols 0 and 1 (and a bare __reduce__())
// copies an object through its nearest base that Python can make, here
// pybind11's, whose making throws past the interpreter and aborts it. A
// class that pickles is reduced under every protocol as protocol 2 reduces
// it (made by __new__, filled by __setstate__), so protocols 2 and up keep
// their bytes; one that does not refuses every protocol with Python's
// TypeError.
void reduceUnderEveryProtocol(const pybind11::object& cls);
void refuseEveryProtocol(const pybind11::object& cls);

// A field pickled as bytes (a path or a message, exactly as the library holds it).
std::string bytesField(const pybind11::handle& field);

}  // namespace qvpy
