// The qv Python module: count tables loaded once, structures scored from a
// path, from text, or from a gemmi.Structure, alone or many on threads with
// the interpreter lock released. Every Python object is made with the lock
// held: the library's results are converted only once it is taken back.
// Each area of the module is added by its own file (areas.hpp), as Python
// idioms over the library's calls, never a second copy of its logic.
#include <pybind11/pybind11.h>

#include "areas.hpp"
#include "qv/qv.hpp"
#include "text_signatures.hpp"

PYBIND11_MODULE(qv, m) {
  m.doc() = "The QV statistical potentials of protein structures: calQV and calQVSCB4, in process.";
  m.attr("__version__") = qv::version();
  // The defaults of max_size and window, the library's own.
  m.attr("DEFAULT_MAX_SIZE") = qv::kDefaultMaxBytes;
  m.attr("DEFAULT_WINDOW") = qv::kDefaultWindow;
  qvpy::addErrors(m);
  qvpy::addResults(m);
  qvpy::addFrames(m);
  qvpy::addIterators(m);
  pybind11::class_<qv::Tables> tables = qvpy::addTables(m);
  qvpy::addScoring(tables);
  qvpy::addProfiles(tables);
  qvpy::addTextSignatures(m);
}
