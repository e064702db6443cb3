// qv.Error, which every error of the library (qv::Error) becomes, and
// qv.NativesWarning, said as tables whose natives give no z are loaded.
#include <pybind11/pybind11.h>

#include <exception>
#include <string>

#include "areas.hpp"
#include "python_strings.hpp"

namespace py = pybind11;

namespace qvpy {

namespace {

// qv.NativesWarning, made once by addErrors and kept for the process's life.
py::handle nativesWarning;

}  // namespace

void addErrors(py::module_& m) {
  static py::exception<qv::Error> error(m, "Error", PyExc_RuntimeError);
  // Tables whose natives give no z: warned once as they are loaded.
  nativesWarning = PyErr_NewExceptionWithDoc(
      "qv.NativesWarning", "The loaded tables give no z for a program: see Tables.natives_note.",
      PyExc_UserWarning, nullptr);
  if (!nativesWarning) throw py::error_already_set();
  m.attr("NativesWarning") = nativesWarning;
  py::register_exception_translator([](std::exception_ptr pointer) {
    try {
      if (pointer) std::rethrow_exception(pointer);
    } catch (const qv::Error& caught) {
      // As bytes: a folder or path in it need not be UTF-8.
      PyErr_SetObject(error.ptr(), messageObject(caught.what()).ptr());
    }
  });
}

// The z a program of the tables cannot give is said once, as they are
// loaded, as qv says it.
void warnOfNatives(const qv::Tables& tables) {
  if (!tables.nativesNote().empty() &&
      PyErr_WarnEx(nativesWarning.ptr(),
                   messageObject("z left empty: " + tables.nativesNote()).cast<std::string>().c_str(),
                   1) != 0)
    throw py::error_already_set();
}

}  // namespace qvpy
