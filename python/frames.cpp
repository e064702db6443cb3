// qv.to_dataframe: scores or a profile as a pandas DataFrame (score_frame.cpp makes them).
#include <pybind11/pybind11.h>

#include <optional>
#include <string>

#include "areas.hpp"
#include "call_arguments.hpp"
#include "score_frame.hpp"

namespace py = pybind11;
using namespace pybind11::literals;

namespace qvpy {

void addFrames(py::module_& m) {
  m.def(
      "to_dataframe",
      [](const py::iterable& scores, const py::object& program) {
        if (py::isinstance<py::dict>(scores)) {
          if (!program.is_none())
            throw py::value_error("a profile is of one program already: give no program");
          return qvpy::profileFrame(scores.cast<py::dict>());
        }
        return qvpy::scoreFrame(scores, program.is_none()
                                            ? std::nullopt
                                            : std::optional(programArgument(program.cast<std::string>())));
      },
      "scores"_a, "program"_a = py::none(),
      "A pandas DataFrame of `scores` (any iterable of Score), a row each as Score.to_dict(program) "
      "gives it: the columns of `qv score`'s header in order, each of one dtype whatever the rows: string "
      "for text (<NA> for an ok row's empty error), Int64 for model and counts (<NA> when empty), float64 "
      "for energies and z (NaN when "
      "empty). With program None, the columns of every program that gave a result to any of them (both "
      "when none did). A profile (the dict of Tables.profile) gives a row per residue, the columns of "
      "`qv profile`'s TSV (string, int64 for residue, float64). Needs pandas (Debian's python3-pandas), "
      "which importing qv does not import.");
}

}  // namespace qvpy
