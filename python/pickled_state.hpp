// How the module's objects pickle: a ProgramScore and a Score as their data,
// a Tables as what it was loaded from; each state a plain tuple of bytes,
// numbers and None led by its version, so that its layout can grow while
// older pickles still load. Call with the interpreter lock held.
#pragma once

#include <pybind11/pybind11.h>

#include <cstddef>
#include <optional>
#include <string>

#include "qv/qv.hpp"

namespace qvpy {

// Python's own reduction under protocols 0 and 1 (and a bare __reduce__())
// copies an object through its nearest base that Python can make, here
// pybind11's, whose making throws past the interpreter and aborts it. A
// class that pickles is reduced under every protocol as protocol 2 reduces
// it (made by __new__, filled by __setstate__), so protocols 2 and up keep
// their bytes; one that does not refuses every protocol with Python's
// TypeError.
void reduceUnderEveryProtocol(const pybind11::object& cls);
void refuseEveryProtocol(const pybind11::object& cls);

// A field of qv::programFields() as Python holds it, as a property and in a
// pickle: int, float, or a float or None.
pybind11::object fieldObject(const qv::ProgramScore& score, const qv::ProgramField& field);

pybind11::tuple programScoreState(const qv::ProgramScore& score);
qv::ProgramScore programScoreFromState(const pybind11::tuple& state);

// The path and the messages as bytes: a path that is not UTF-8 comes back
// the same bytes, so it still opens the file scored.
pybind11::tuple scoreState(const qv::Score& score);
qv::Score scoreFromState(const pybind11::tuple& state);

// The folder and program the tables were loaded from and the fingerprint of
// what was loaded.
pybind11::tuple tablesState(const qv::Tables& tables);

// The tables a pickled state names, loaded once per process for each folder,
// program and fingerprint however many pickles of them arrive (a pool sends
// one with every task), and refused, naming both fingerprints, when the folder
// holds other tables here. A pickle of an older module holds no fingerprint:
// its folder is taken as it is, unchecked, as that module did.
qv::Tables tablesFromState(const pybind11::tuple& state);

// The tables unpickled in this process, by folder, program and fingerprint
// (the module shows it as _tables_cache), and how many times unpickling has
// loaded tables.
pybind11::handle unpickledTables();
std::size_t unpickledTablesLoads();

}  // namespace qvpy
