// qv.Tables: a count-table set loaded once, by folder or by the table
// search; pickled as what it was loaded from and loaded again once per
// process however many pickles of it arrive.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cstddef>
#include <string>

#include "areas.hpp"
#include "call_arguments.hpp"
#include "pickled_state.hpp"
#include "python_strings.hpp"
#include "without_lock.hpp"

namespace py = pybind11;
using namespace pybind11::literals;

namespace qvpy {

// Must run before addScoring and addProfiles, which put their methods on the class it returns. A
// py::class_ is a handle on the Python type, so what they add through the returned one lands on
// this same Tables.
py::class_<qv::Tables> addTables(py::module_& m) {
  m.attr("_tables_cache") = unpickledTables();
  m.def(
      "_tables_loads", [] { return unpickledTablesLoads(); },
      "How many times unpickling has loaded tables in this process: once for each folder, program and "
      "fingerprint.");

  py::class_<qv::Tables> tablesClass(m, "Tables",
                                     "A count-table set, loaded once; safe to share between threads.");
  tablesClass
      .def(py::init([](const py::object& folder, const std::string& program) {
             // Read before the folder is looked at, so a program name that is refused costs no
             // loading.
             const qv::Program chosen = programArgument(program);
             // The search reads the environment, which Python code may be changing.
             qv::Tables tables = [&] {
               // This branch holds the lock for the whole search, so other Python threads wait for
               // it; loading a named folder, below, lets them run.
               if (folder.is_none()) return qv::Tables::search(chosen);
               const std::string name = pathArgument(folder);
               // Only None asks for the search. An empty str, such as a blank setting may give,
               // raises ValueError here instead of reaching the library as a folder name.
               if (name.empty())
                 throw py::value_error("the folder of the tables is empty: name one, or give None to search");
               // The folder is a plain string by now, so loading touches no Python object. If it
               // throws, the lock is taken back as the stack unwinds, before pybind11 turns the
               // exception into a Python one.
               return withoutLock([&] { return qv::Tables(name, chosen); });
             }();
             warnOfNatives(tables);
             return tables;
           }),
           "folder"_a = py::none(), "program"_a = "both",
           "Loads the tables of `folder`, or those qv finds (QV_DATA, the installed tables, the working "
           "directory) when it is None.")
      .def_property_readonly(
          "folder", [](const qv::Tables& tables) { return pathObject(tables.folder()); },
          "The folder the tables were read from, as os.fsdecode gives it back")
      .def_property_readonly(
          "programs", [](const qv::Tables& tables) { return qv::programName(tables.programs()); },
          "The programs the tables were loaded for: 'calQV', 'calQVSCB4' or 'both'; the default of every "
          "call")
      .def("__repr__",
           [](const qv::Tables& tables) {
             const qv::Program programs = tables.programs();
             // Put together as bytes, since the folder need not be UTF-8, and converted once.
             // Tables for both programs with nothing in their natives note read like "<Tables
             // /data both programs, fingerprint 0123456789ab, z from natives>", with the first 12
             // characters of the fingerprint.
             return messageObject(
                 "<Tables " + tables.folder() + " " +
                 (programs == qv::Program::both ? std::string("both programs") : qv::programName(programs)) +
                 ", fingerprint " + tables.fingerprint().substr(0, 12) +
                 (tables.nativesNote().empty() ? ", z from natives>" : ", z incomplete: see natives_note>"));
           })
      // Pickled as what it was loaded from (the folder found by a search too)
      // and the fingerprint of what was loaded; loaded again once per process,
      // however many pickles of it arrive, and refused when the folder holds
      // other tables there.
      .def(py::pickle([](const qv::Tables& tables) { return tablesState(tables); },
                      [](const py::tuple& state) { return tablesFromState(state); }))
      .def_property_readonly(
          "fingerprint", &qv::Tables::fingerprint,
          "SHA-256 of the tables' sha256sum listing: what `sha256sum data.dat qv.dat scb.dat "
          "| sha256sum` prints in the folder (the tables loaded, in that order)")
      .def_property_readonly(
          "natives_note", [](const qv::Tables& tables) { return messageObject(tables.nativesNote()); },
          "Why a program gives no z (no natives.tsv, or natives of other tables); empty when every one does")
      .def_property_readonly(
          "residue_norms_note",
          [](const qv::Tables& tables) { return messageObject(tables.residueNormsNote()); },
          "Why a program with z gives no z of residues (no residues.tsv, or norms made with other tables); "
          "empty when every one does")
      .def(
          "strained_local_z",
          [](const qv::Tables& tables, const py::object& program, std::size_t window) {
            // A negative window does not get this far: pybind11 refuses it for std::size_t with a
            // TypeError. Zero fits the type, so it is refused by hand.
            if (window == 0) throw py::value_error("window must be at least one residue");
            // The window is passed on as given: an even one such as 10 counts as 11 in the
            // library, and one above 21 gives None, not an error. The limit belongs to a single
            // program, so profiledProgram first settles which one.
            return tables.strainedLocalZ(profiledProgram(tables, program), window);
          },
          "program"_a = py::none(), "window"_a = qv::kDefaultWindow,
          "The natives' 95th percentile of local_z over `window` residues (an even window taken as one "
          "more) for one program (None: "
          "calQVSCB4 when its tables were loaded, else calQV): a residue above it is strained. None "
          "without residues.tsv of the tables, or for a window of more than 21 residues.");
  reduceUnderEveryProtocol(tablesClass);
  return tablesClass;
}

}  // namespace qvpy
