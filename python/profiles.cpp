// Tables.profile and profile_many: one program's energy per residue as numpy
// arrays, of one structure or of many in one long table.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "areas.hpp"
#include "call_arguments.hpp"
#include "python_strings.hpp"
#include "without_lock.hpp"

namespace py = pybind11;
using namespace pybind11::literals;

namespace qvpy {

namespace {

// With `confidence` (asked for), each residue's confidence too (NaN where none).
py::dict profileColumns(const qv::Profile& profile, bool confidence) {
  // Text columns gather in Python lists and numeric ones are written straight into arrays of n
  // rows. Every column has the same length and order, so row i describes residue i in all of them;
  // an empty profile gives columns of length zero, with the same keys.
  const std::size_t n = profile.residues.size();
  py::list chain, icode, name;
  // Allocated at full length but not zeroed: what the arrays hold is undefined until the loop
  // below has written every index.
  py::array_t<int> residue(static_cast<py::ssize_t>(n));
  py::array_t<double> distance(static_cast<py::ssize_t>(n)), orientation(static_cast<py::ssize_t>(n)),
      total(static_cast<py::ssize_t>(n)), z(static_cast<py::ssize_t>(n)), localZ(static_cast<py::ssize_t>(n));
  // Unchecked views skip the bounds test on each access, so an index must stay below n. They point
  // into the arrays' own memory, which the arrays above keep alive.
  auto r = residue.mutable_unchecked<1>();
  auto d = distance.mutable_unchecked<1>(), o = orientation.mutable_unchecked<1>(),
       t = total.mutable_unchecked<1>(), zs = z.mutable_unchecked<1>(), lz = localZ.mutable_unchecked<1>();
  // A float column has no None, so an absent optional value becomes NaN and still takes up its
  // row.
  const double none = std::numeric_limits<double>::quiet_NaN();
  for (std::size_t i = 0; i < n; ++i) {
    const qv::ResidueScore& row = profile.residues[i];
    const auto k = static_cast<py::ssize_t>(i);
    // These make Python objects, so the loop needs the interpreter lock and cannot move into a
    // withoutLock call.
    chain.append(messageObject(row.chain)), icode.append(messageObject(row.icode)),
        name.append(messageObject(row.name));
    r(k) = row.residue, d(k) = row.distance, o(k) = row.orientation, t(k) = row.total;
    zs(k) = row.z.value_or(none), lz(k) = row.localZ.value_or(none);
  }
  const py::module_ numpy = py::module_::import("numpy");
  py::dict columns;
  // The dtype is named because numpy would make an empty list a float array; with it the column is
  // text even without rows. numpy sets the item width from the longest string, which is why the
  // strings are collected first.
  columns["chain"] = numpy.attr("array")(chain, "dtype"_a = "str");
  columns["residue"] = residue;
  columns["icode"] = numpy.attr("array")(icode, "dtype"_a = "str");
  columns["name"] = numpy.attr("array")(name, "dtype"_a = "str");
  columns["distance"] = distance;
  columns["orientation"] = orientation;
  columns["total"] = total;
  columns["z"] = z;
  columns["local_z"] = localZ;
  // The key is present only when confidence was asked for, even if every value is NaN, so callers
  // can tell "not asked" from "none found".
  if (confidence) {
    py::array_t<double> values(static_cast<py::ssize_t>(n));
    auto c = values.mutable_unchecked<1>();
    for (std::size_t i = 0; i < n; ++i)
      c(static_cast<py::ssize_t>(i)) = profile.residues[i].confidence.value_or(none);
    columns["confidence"] = values;
  }
  return columns;
}

// The paths named (one path, or an iterable of them), read with the lock held.
std::vector<std::string> namedPaths(const py::object& paths) {
  std::vector<std::string> named;
  // Tested before iterating, since a str would otherwise be taken apart into characters and bytes
  // into integers.
  if (py::isinstance<py::str>(paths) || py::isinstance<py::bytes>(paths) || py::hasattr(paths, "__fspath__"))
    named.push_back(pathArgument(paths));
  else
    for (const py::handle item : py::iter(paths)) named.push_back(pathArgument(item));
  return named;
}

// The long table of many profiles: each profile's columns one after another,
// after the path and model of each row, and one ProgramScore per structure.
py::dict longColumns(const std::vector<std::string>& paths, const std::vector<qv::Profile>& profiles,
                     int model, bool confidence) {
  // All rows are gathered into one Profile so that profileColumns builds the long table just as it
  // builds a single one. Only its residues are filled; its program and note stay at their defaults
  // and are not read.
  qv::Profile all;
  py::list path, programs, notes;
  for (std::size_t i = 0; i < profiles.size(); ++i) {
    // One Python string per file, shared by all its rows in the list.
    const py::str named = pathObject(paths[i]);
    // The row and its path are appended together, which keeps the path column as long as the
    // others. Files of 2, 0 and 3 residues give 5 rows, the first two with the first path and the
    // last three with the third.
    for (const qv::ResidueScore& row : profiles[i].residues) all.residues.push_back(row), path.append(named);
    // Added once per file even when it has no rows, so in that example programs has 3 entries, and
    // entry i belongs to paths[i].
    programs.append(py::cast(profiles[i].program));
    notes.append(messageObject(profiles[i].confidenceNote));
  }
  const py::dict own = profileColumns(all, confidence);
  py::array_t<int> models(static_cast<py::ssize_t>(all.residues.size()));
  // One model number was asked of every file, so the column is constant; without rows the range is
  // empty and nothing is written.
  std::fill(models.mutable_data(), models.mutable_data() + models.size(), model);
  py::dict columns;
  columns["path"] = py::module_::import("numpy").attr("array")(path, "dtype"_a = "str");
  columns["model"] = models;
  // A dict keeps insertion order, so path and model come first and the residue columns follow in
  // profileColumns' order. None of its keys repeats one set here.
  for (const auto [name, column] : own) columns[name] = column;
  columns["programs"] = programs;
  columns["paths"] = py::cast(paths);
  if (confidence) columns["confidence_notes"] = notes;
  return columns;
}

qv::ProfileOptions profileOptions(std::size_t window, const py::object& confidence) {
  qv::ProfileOptions options;
  options.window = window;
  options.confidence = confidenceArgument(confidence);
  return options;
}

}  // namespace

void addProfiles(py::class_<qv::Tables>& tablesClass) {
  // numpy's one-time setup takes the lock: done lazily by the first profile,
  // a thread holding the lock would wait on another thread's setup for ever.
  py::module_::import("numpy");
  // Importing numpy does not by itself make pybind11 look up numpy's C functions; creating an
  // array does, so an empty one is made here while the module loads.
  py::array_t<double>(0);
  tablesClass.def(
      "profile",
      [](const qv::Tables& tables, const py::object& structure, const py::object& program, int model,
         std::size_t window, const py::object& confidence) {
        if (window == 0) throw py::value_error("window must be at least one residue");
        const qv::Program chosen = profiledProgram(tables, program);
        const qv::ProfileOptions options = profileOptions(window, confidence);
        qv::Profile profile;
        // A structure object is turned into text while the lock is held, because reading it
        // touches Python; the scoring then needs only C++ data and can run without the lock.
        if (isGemmiStructure(structure)) {
          const std::string text = textOfStructure(structure);
          profile = withoutLock([&] { return tables.profileText(text, chosen, model, options); });
        } else {
          const std::string path = pathArgument(structure);
          profile = withoutLock([&] { return tables.profile(path, chosen, model, options); });
        }
        const bool asked = options.confidence != qv::Confidence::none;
        // Back under the lock here, as building lists, arrays and dicts requires.
        py::dict columns = profileColumns(profile, asked);
        columns["program"] = py::cast(profile.program);
        if (asked) columns["confidence_note"] = messageObject(profile.confidenceNote);
        return columns;
      },
      "structure"_a, "program"_a = py::none(), "model"_a = 1, "window"_a = qv::kDefaultWindow,
      "confidence"_a = py::none(),
      "Energy per residue of one program (None: calQVSCB4 when its tables were loaded, else calQV): a "
      "dict of numpy arrays (chain, residue, icode, name, distance, orientation, total, z, local_z: z "
      "against the natives' residues of its name, local_z its mean over `window` residues centred on it, an "
      "even window taken as one more; NaN without "
      "residues.tsv of the tables) and the "
      "program's ProgramScore under 'program'. With confidence='b-factor', also each residue's "
      "confidence (its CA's B-factor on the 0-100 scale qv score reads; NaN where none) and "
      "'confidence_note', why the B-factors are no confidence (empty when they are). A structure that cannot "
      "be read or scored gives empty "
      "arrays and a ProgramScore with ok False that says why; a request the tables cannot answer (both "
      "programs, a program not loaded, a model that is not there) raises qv.Error.");
  tablesClass.def(
      "profile_many",
      [](const qv::Tables& tables, const py::object& paths, const py::object& program, int model,
         std::size_t window, std::size_t threads, const py::object& confidence) {
        if (window == 0) throw py::value_error("window must be at least one residue");
        const qv::Program chosen = profiledProgram(tables, program);
        const qv::ProfileOptions options = profileOptions(window, confidence);
        // Iterating may run the caller's Python code, so the whole iterable is read into C++
        // strings before the lock is released.
        const std::vector<std::string> named = namedPaths(paths);
        // Declared outside the lambda because longColumns needs the file names afterwards, to pair
        // each with the profile at the same index.
        std::vector<std::string> expanded;
        std::vector<qv::Profile> profiles = withoutLock([&] {
          for (const std::string& path : named)
            for (std::string& file : qv::structureFiles(path)) expanded.push_back(std::move(file));
          // One request per expanded file, in the same order: a folder of 3 files followed by a
          // single file gives requests 0 to 3, the single file being 3.
          std::vector<qv::ProfileRequest> requests;
          for (const std::string& path : expanded) requests.push_back({path, chosen, model});
          // Sized before the workers start and never resized, so each can write its own element
          // without a mutex, and results land in input order whichever file finishes first.
          std::vector<qv::Profile> made(requests.size());
          // Each request's entry is its worker's alone.
          tables.profileEach(
              requests, [&](std::size_t index, qv::ProfiledModel& kept) { made[index] = kept.profile(); },
              threads, options);
          return made;
        });
        return longColumns(expanded, profiles, model, options.confidence != qv::Confidence::none);
      },
      "paths"_a, "program"_a = py::none(), "model"_a = 1, "window"_a = qv::kDefaultWindow, "threads"_a = 0,
      "confidence"_a = py::none(),
      "Tables.profile of every file of `paths` (one path, or any iterable of paths; a folder gives its "
      "structure files, as qv score finds them) on `threads` workers (0: every CPU this process may use), "
      "as one long table: a dict of numpy arrays, path and model first, then Tables.profile's columns, "
      "each structure's rows in input order as its own profile gives them (qv profile of many files); "
      "'paths' lists the files profiled and 'programs' their ProgramScores, in the same order, a "
      "structure that cannot be read or scored having no rows and a ProgramScore with ok False. With "
      "confidence='b-factor', Tables.profile's confidence column and 'confidence_notes', one a file. "
      "to_dataframe takes it.");
}

}  // namespace qvpy
