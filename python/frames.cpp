// qv.to_dataframe: scores or a profile as a pandas DataFrame, a column at a
// time, each of one dtype. pandas is imported when a frame is made (an
// ImportError naming the packages to install when it cannot be), never with qv.
#include <pybind11/pybind11.h>

#include <optional>
#include <string>
#include <vector>

#include "areas.hpp"
#include "call_arguments.hpp"
#include "score_row.hpp"

namespace py = pybind11;
using namespace pybind11::literals;

namespace qvpy {

namespace {

py::module_ pandas() {
  try {
    return py::module_::import("pandas");
  } catch (py::error_already_set& missing) {
    if (!missing.matches(PyExc_ImportError)) throw;
    py::raise_from(
        missing, PyExc_ImportError,
        "qv.to_dataframe needs pandas: install Debian's python3-pandas (apt install python3-pandas) "
        "or pandas from PyPI (pip install pandas)");
    throw py::error_already_set();
  }
}

// Text as pandas' string dtype, counts as the nullable Int64, energies and z
// as float64 with NaN when empty: what read_csv gives with the README's dtypes.
const char* columnDtype(qv::ScoreField::Kind kind) {
  if (kind == qv::ScoreField::Kind::text) return "string";
  return kind == qv::ScoreField::Kind::count ? "Int64" : "float64";
}

// The columns of `qv profile`'s TSV in order, as Tables.profile names its
// arrays, with their dtypes: no field of a residue is missing but its z.
struct ProfileColumn {
  const char* name;
  const char* dtype;
};
constexpr ProfileColumn profileColumns[] = {
    {"chain", "string"},  {"residue", "int64"},    {"icode", "string"},
    {"name", "string"},   {"distance", "float64"}, {"orientation", "float64"},
    {"total", "float64"}, {"z", "float64"},        {"local_z", "float64"},
};

// A DataFrame of a profile (the dict Tables.profile gives), a row per residue, the columns of
// `qv profile`'s TSV in order: string for chain, icode and name, int64 for residue, float64 for
// the energies, z and local_z (NaN without residues.tsv).
py::object profileFrame(const py::dict& profile) {
  const py::module_ module = pandas();
  const py::object series = module.attr("Series");
  py::dict columns;
  // Of many profiles (Tables.profile_many), each row's structure first.
  if (profile.contains("path")) {
    columns["path"] = series(profile["path"], py::arg("dtype") = "string");
    columns["model"] = series(profile["model"], py::arg("dtype") = "int64");
  }
  for (const ProfileColumn& column : profileColumns) {
    if (!profile.contains(column.name))
      throw py::value_error(std::string("a profile as Tables.profile gives it has '") + column.name +
                            "'; this dict has none");
    columns[column.name] = series(profile[column.name], py::arg("dtype") = column.dtype);
  }
  // Asked for with confidence='b-factor', last as in the TSV.
  if (profile.contains("confidence"))
    columns["confidence"] = series(profile["confidence"], py::arg("dtype") = "float64");
  return module.attr("DataFrame")(columns);
}

// A DataFrame of `scores` (any iterable of qv.Score), one row each as Score.to_dict(program) gives
// it; with no program, the columns of every program that gave a result to any of them. Each column
// has its kind's dtype whatever the rows: string, Int64 (counts) or float64 (NaN when empty).
py::object scoreFrame(const py::iterable& scores, std::optional<qv::Program> program) {
  const py::module_ module = pandas();
  // Held as Python objects: the Scores stay owned by them while the rows are made.
  std::vector<py::object> held;
  bool calQV = false, calQVSCB4 = false, confidence = false;
  for (const py::handle item : scores) {
    if (!py::isinstance<qv::Score>(item))
      throw py::type_error("scores must be qv.Score objects, not " +
                           py::type::of(item).attr("__name__").cast<std::string>());
    const auto& score = item.cast<const qv::Score&>();
    calQV = calQV || score.calQV, calQVSCB4 = calQVSCB4 || score.calQVSCB4;
    confidence = confidence || score.confidence || !score.confidenceNote.empty();
    held.push_back(py::reinterpret_borrow<py::object>(item));
  }
  const qv::Program asked = program ? *program : programsOfRow(calQV, calQVSCB4);
  // A column at a time, each of its kind's dtype whatever its rows hold: the
  // same for no rows, failed rows and any mix, so that frames concatenate.
  const std::vector<qv::ScoreField> header = qv::scoreFields(qv::Score{}, asked, confidence);
  std::vector<py::list> values(header.size());
  for (const py::object& item : held) {
    const py::dict row = scoreRow(item.cast<const qv::Score&>(), asked, false, confidence);
    for (std::size_t k = 0; k < header.size(); ++k) values[k].append(row[py::str(header[k].column)]);
  }
  const py::object series = module.attr("Series");
  py::dict columns;
  for (std::size_t k = 0; k < header.size(); ++k)
    columns[py::str(header[k].column)] = series(values[k], py::arg("dtype") = columnDtype(header[k].kind));
  return module.attr("DataFrame")(columns);
}

}  // namespace

void addFrames(py::module_& m) {
  m.def(
      "to_dataframe",
      [](const py::iterable& scores, const py::object& program) {
        if (py::isinstance<py::dict>(scores)) {
          if (!program.is_none())
            throw py::value_error("a profile is of one program already: give no program");
          return profileFrame(scores.cast<py::dict>());
        }
        return scoreFrame(scores, program.is_none()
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
      "`qv profile`'s TSV (string, int64 for residue, float64); one of Tables.profile_many the same "
      "after path (string) and model (int64). Needs pandas (Debian's python3-pandas), "
      "which importing qv does not import.");
}

}  // namespace qvpy
