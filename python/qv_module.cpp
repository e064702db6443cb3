// The qv Python module: count tables loaded once, structures scored from a
// path, from text, or from a gemmi.Structure, alone or many on threads with
// the interpreter lock released.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>
#include <pybind11/stl/filesystem.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "qv/qv.hpp"

namespace py = pybind11;
using namespace pybind11::literals;

namespace {

qv::Program programNamed(const std::string& name) {
  if (name == "calQV") return qv::Program::calQV;
  if (name == "calQVSCB4") return qv::Program::calQVSCB4;
  if (name == "both") return qv::Program::both;
  throw py::value_error("program must be 'calQV', 'calQVSCB4' or 'both', not '" + name + "'");
}

qv::Options options(const std::string& program, bool allModels, std::uint64_t maxBytes) {
  qv::Options chosen;
  chosen.program = programNamed(program);
  chosen.allModels = allModels;
  chosen.maxBytes = maxBytes;
  return chosen;
}

// One Score for the first model, a list of them for every model.
py::object scores(std::vector<qv::Score> rows, bool allModels) {
  if (allModels) return py::cast(std::move(rows));
  return py::cast(std::move(rows.at(0)));
}

// A gemmi.Structure goes through the same record rules as an mmCIF file:
// its mmCIF text is read as a file of that text would be.
std::string textOfStructure(const py::object& structure) {
  return structure.attr("make_mmcif_document")().attr("as_string")().cast<std::string>();
}

bool isGemmiStructure(const py::handle& object) {
  const py::object type = py::type::of(object);
  return type.attr("__module__").cast<std::string>().rfind("gemmi", 0) == 0 &&
         type.attr("__name__").cast<std::string>() == "Structure";
}

py::dict profileColumns(const qv::Profile& profile) {
  const std::size_t n = profile.residues.size();
  py::list chain, icode, name;
  py::array_t<int> residue(static_cast<py::ssize_t>(n));
  py::array_t<double> distance(static_cast<py::ssize_t>(n)), orientation(static_cast<py::ssize_t>(n)),
      total(static_cast<py::ssize_t>(n));
  auto r = residue.mutable_unchecked<1>();
  auto d = distance.mutable_unchecked<1>(), o = orientation.mutable_unchecked<1>(),
       t = total.mutable_unchecked<1>();
  for (std::size_t i = 0; i < n; ++i) {
    const qv::ResidueScore& row = profile.residues[i];
    const auto k = static_cast<py::ssize_t>(i);
    chain.append(row.chain), icode.append(row.icode), name.append(row.name);
    r(k) = row.residue, d(k) = row.distance, o(k) = row.orientation, t(k) = row.total;
  }
  const py::module_ numpy = py::module_::import("numpy");
  py::dict columns;
  columns["chain"] = numpy.attr("array")(chain, "dtype"_a = "str");
  columns["residue"] = residue;
  columns["icode"] = numpy.attr("array")(icode, "dtype"_a = "str");
  columns["name"] = numpy.attr("array")(name, "dtype"_a = "str");
  columns["distance"] = distance;
  columns["orientation"] = orientation;
  columns["total"] = total;
  return columns;
}

}  // namespace

PYBIND11_MODULE(qv, m) {
  m.doc() = "The QV statistical potentials of protein structures: calQV and calQVSCB4, in process.";
  m.attr("__version__") = qv::version();
  static py::exception<qv::Error> error(m, "Error", PyExc_RuntimeError);
  py::register_exception_translator([](std::exception_ptr pointer) {
    try {
      if (pointer) std::rethrow_exception(pointer);
    } catch (const qv::Error& caught) {
      error(caught.what());
    }
  });

  py::class_<qv::ProgramScore>(m, "ProgramScore", "What one program makes of a structure.")
      .def_readonly("ok", &qv::ProgramScore::ok)
      .def_readonly("error", &qv::ProgramScore::error)
      .def_readonly("Nres", &qv::ProgramScore::Nres)
      .def_readonly("atoms", &qv::ProgramScore::atoms)
      .def_readonly("distance", &qv::ProgramScore::distance)
      .def_readonly("orientation", &qv::ProgramScore::orientation)
      .def_readonly("total", &qv::ProgramScore::total, "The number the program prints")
      .def_readonly("z", &qv::ProgramScore::z,
                    "z against the natives of the tables at this size (None without natives.tsv)")
      .def("__repr__", [](const qv::ProgramScore& s) {
        return s.ok ? "<ProgramScore total=" + py::repr(py::float_(s.total)).cast<std::string>() + ">"
                    : "<ProgramScore failed: " + s.error + ">";
      });

  py::class_<qv::Score>(m, "Score", "One model of one structure: a row of `qv score`.")
      .def_readonly("path", &qv::Score::path)
      .def_readonly("model", &qv::Score::model)
      .def_readonly("calQV", &qv::Score::calQV)
      .def_readonly("calQVSCB4", &qv::Score::calQVSCB4)
      .def_readonly("ok", &qv::Score::ok)
      .def_readonly("error", &qv::Score::error)
      .def("__repr__", [](const qv::Score& s) {
        return "<Score " + (s.path.empty() ? std::string("(text)") : s.path) + " model " +
               std::to_string(s.model) + (s.ok ? " ok>" : " failed: " + s.error + ">");
      });

  py::class_<qv::Tables>(m, "Tables", "A count-table set, loaded once; safe to share between threads.")
      .def(py::init([](std::optional<std::filesystem::path> folder, const std::string& program) {
             return folder ? qv::Tables(folder->string(), programNamed(program))
                           : qv::Tables::search(programNamed(program));
           }),
           "folder"_a = py::none(), "program"_a = "both",
           "Loads the tables of `folder`, or those qv finds (QV_DATA, the installed tables, the working "
           "directory) when it is None.")
      .def_property_readonly("folder", &qv::Tables::folder)
      .def(
          "score",
          [](const qv::Tables& tables, const py::object& structure, const std::string& program,
             bool allModels, std::uint64_t maxBytes) {
            const qv::Options chosen = options(program, allModels, maxBytes);
            if (isGemmiStructure(structure)) {
              const std::string text = textOfStructure(structure);
              py::gil_scoped_release release;
              return scores(tables.scoreText(text, chosen), allModels);
            }
            const std::string path = py::str(py::module_::import("os").attr("fspath")(structure));
            std::vector<qv::Score> rows;
            {
              py::gil_scoped_release release;
              rows = tables.scoreFile(path, chosen);
            }
            return scores(std::move(rows), allModels);
          },
          "structure"_a, "program"_a = "both", "all_models"_a = false, "max_size"_a = std::uint64_t{1} << 30,
          "Scores a structure file (path) or a gemmi.Structure: a Score, or a list of them with all_models.")
      .def(
          "score_text",
          [](const qv::Tables& tables, const py::object& text, const std::string& program, bool allModels,
             std::uint64_t maxBytes) {
            // Text or bytes: the contents of a structure file (PDB or mmCIF, gzip too).
            const std::string contents = py::isinstance<py::bytes>(text) ? text.cast<std::string>()
                                                                         : py::str(text).cast<std::string>();
            std::vector<qv::Score> rows;
            {
              py::gil_scoped_release release;
              rows = tables.scoreText(contents, options(program, allModels, maxBytes));
            }
            return scores(std::move(rows), allModels);
          },
          "text"_a, "program"_a = "both", "all_models"_a = false, "max_size"_a = std::uint64_t{1} << 30,
          "Scores the contents of a structure file given as str or bytes.")
      .def(
          "score_many",
          [](const qv::Tables& tables, const std::vector<std::filesystem::path>& paths, std::size_t threads,
             const std::string& program, bool allModels, std::uint64_t maxBytes) {
            std::vector<std::string> names;
            for (const auto& path : paths) names.push_back(path.string());
            const qv::Options chosen = options(program, allModels, maxBytes);
            py::gil_scoped_release release;
            return tables.scoreMany(names, threads, chosen);
          },
          "paths"_a, "threads"_a = 0, "program"_a = "both", "all_models"_a = false,
          "max_size"_a = std::uint64_t{1} << 30,
          "Scores every file on `threads` threads (0: every CPU this process may use); a list of Score in "
          "input order, a failed file as a Score with ok False.")
      .def(
          "profile",
          [](const qv::Tables& tables, const py::object& structure, const std::string& program, int model) {
            qv::Profile profile;
            if (isGemmiStructure(structure)) {
              const std::string text = textOfStructure(structure);
              py::gil_scoped_release release;
              profile = tables.profileText(text, programNamed(program), model);
            } else {
              const std::string path = py::str(py::module_::import("os").attr("fspath")(structure));
              py::gil_scoped_release release;
              profile = tables.profile(path, programNamed(program), model);
            }
            py::dict columns = profileColumns(profile);
            columns["program"] = py::cast(profile.program);
            return columns;
          },
          "structure"_a, "program"_a = "calQVSCB4", "model"_a = 1,
          "Energy per residue: a dict of numpy arrays (chain, residue, icode, name, distance, orientation, "
          "total) and the program's ProgramScore under 'program'.");
}
