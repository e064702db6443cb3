// The one place the module lets go of the interpreter lock: around the
// library's own work, whose arguments are plain C++ copies made before and
// whose result is converted to Python objects only once the lock is back.
#pragma once

#include <pybind11/pybind11.h>

namespace qvpy {

// The library's work, with the lock released; its result is plain C++.
template <class Work>
auto withoutLock(Work&& work) {
  pybind11::gil_scoped_release release;
  return work();
}

}  // namespace qvpy
