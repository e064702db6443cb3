// qv.ProgramScore and qv.Score: what the library scored, read-only, with
// reprs a person reads, equality and hashing by value, and pickling.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cstdio>
#include <string>

#include "areas.hpp"
#include "call_arguments.hpp"
#include "pickled_state.hpp"
#include "python_strings.hpp"
#include "score_row.hpp"

namespace py = pybind11;
using namespace pybind11::literals;

namespace qvpy {

namespace {

// "-5427.65": a number as a person reads it in a repr.
std::string shortNumber(double value, int decimals) {
  // Room for 63 characters and the NUL. A huge double can need over 300 digits in %f; snprintf
  // then cuts the text short instead of writing past the buffer. The last decimal is rounded:
  // 0.046 with 2 decimals gives "0.05".
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

// "calQVSCB4 -5427.65 z 0.05", or "calQVSCB4 failed".
std::string programSummary(const char* name, const qv::ProgramScore& score) {
  if (!score.ok) return std::string(name) + " failed";
  return std::string(name) + " " + shortNumber(score.total, 2) +
         (score.z ? " z " + shortNumber(*score.z, 2) : std::string());
}

// Results compare and hash by value, every field as pickled: they cannot be
// changed, so equal ones may serve as one key (the same file scored twice).
// Their numbers hold no NaN (an absent z is None), so equality is reflexive.
template <class Result, py::tuple (*state)(const Result&)>
py::object valueEquals(const Result& self, const py::object& other) {
  // NotImplemented, not False: Python then tries the other operand's __eq__ and at last compares
  // identity, so score == 'x' is False without raising. The borrow takes a new reference to the
  // constant for the caller to own.
  if (!py::isinstance<Result>(other)) return py::reinterpret_borrow<py::object>(Py_NotImplemented);
  // Both sides become their state tuples and Python compares those item by item. The cast is a
  // reference into `other`, which stays alive for the length of the call.
  return py::bool_(state(self).equal(state(other.cast<const Result&>())));
}

// Hashes the same tuple that valueEquals compares, so equal results have equal hashes, as dict and
// set require. Instantiate both with the same `state`, and keep every item of it hashable, or
// hash() raises TypeError.
template <class Result, py::tuple (*state)(const Result&)>
py::ssize_t valueHash(const Result& self) {
  return py::hash(state(self));
}

}  // namespace

void addResults(py::module_& m) {
  // No constructor is defined, so calling the class from Python raises TypeError: a ProgramScore
  // comes from scoring or from unpickling. It is registered before Score, whose calQV and
  // calQVSCB4 getters hand one out.
  py::class_<qv::ProgramScore> programScore(m, "ProgramScore", "What one program makes of a structure.");
  programScore.def_readonly("ok", &qv::ProgramScore::ok, "True when the program gave an energy")
      .def_property_readonly(
          "error", [](const qv::ProgramScore& s) { return messageObject(s.error); },
          "The program's own message when it failed, '' otherwise");
  // Its numbers, from the table every output of a score is laid out from.
  for (const qv::ProgramField& field : qv::programFields())
    programScore.def_property_readonly(
        field.name, [&field](const qv::ProgramScore& s) { return qvpy::fieldObject(s, field); }, field.what);
  // The getters made in the loop above keep a reference to their field, not a copy, so the table
  // behind qv::programFields() must live as long as they do.
  programScore
      .def("__repr__",
           [](const qv::ProgramScore& s) {
             // The total is Python's own float repr, with the digits needed to read the same
             // double back, while z is rounded to three decimals. The text is converted once, at
             // the end, so an error message that is not UTF-8 cannot make repr() raise.
             return messageObject(
                 s.ok ? "<ProgramScore total=" + py::repr(py::float_(s.total)).cast<std::string>() +
                            " Nres=" + std::to_string(s.Nres) +
                            " z=" + (s.z ? shortNumber(*s.z, 3) : std::string("None")) + ">"
                      : "<ProgramScore failed: " + s.error + ">");
           })
      .def("__eq__", valueEquals<qv::ProgramScore, qvpy::programScoreState>, "other"_a)
      .def("__hash__", valueHash<qv::ProgramScore, qvpy::programScoreState>)
      .def(py::pickle([](const qv::ProgramScore& s) { return qvpy::programScoreState(s); },
                      [](const py::tuple& state) { return qvpy::programScoreFromState(state); }));
  qvpy::reduceUnderEveryProtocol(programScore);

  py::class_<qv::Score> score(m, "Score", "One model of one structure: a row of `qv score`.");
  score
      .def_property_readonly(
          "path", [](const qv::Score& s) { return pathObject(s.path); },
          "The path as os.fsdecode gives it back: it opens the file scored; '' for a structure from memory")
      .def_readonly("model", &qv::Score::model,
                    "1 for the first model, 2 for the next; 0 when the structure could not be read")
      .def_readonly("calQV", &qv::Score::calQV,
                    "calQV's ProgramScore; None when it was not asked for or the "
                    "structure could not be read")
      .def_readonly("calQVSCB4", &qv::Score::calQVSCB4, "calQVSCB4's ProgramScore, as calQV's")
      .def_readonly("ok", &qv::Score::ok, "True when every program asked for gave an energy")
      .def_property_readonly(
          "error", [](const qv::Score& s) { return messageObject(s.error); },
          "What failed: the structure, or each program's message after its name; '' when ok")
      .def_readonly("confidence", &qv::Score::confidence,
                    "With confidence='b-factor': the model's mean pLDDT (0-100) over its residues; None "
                    "when not asked for or when its B-factors are no confidence (confidence_note says why)")
      .def_property_readonly(
          "confidence_note", [](const qv::Score& s) { return messageObject(s.confidenceNote); },
          "Why a model asked for its confidence has none; '' otherwise")
      .def("__repr__",
           [](const qv::Score& s) {
             // An empty path stands for a structure from memory. A file that could not be read may
             // show as "<Score a.pdb model 0 failed: Out of memory>".
             std::string text = "<Score " + (s.path.empty() ? std::string("(text)") : s.path) + " model " +
                                std::to_string(s.model) + (s.ok ? " ok" : " failed: " + s.error);
             if (s.ok) {
               if (s.calQV) text += " " + programSummary("calQV", *s.calQV);
               if (s.calQVSCB4) text += " " + programSummary("calQVSCB4", *s.calQVSCB4);
             }
             return messageObject(text + ">");
           })
      .def(
          "to_dict",
          [](const qv::Score& s, const py::object& program, bool asBytes) {
            // With no program named, the results present choose the columns: calQV alone gives
            // calQV's. When neither is there, as for an unreadable file, programsOfRow(false,
            // false) gives both, so the row still has a full set of columns.
            const qv::Program asked = !program.is_none()
                                          ? programArgument(program.cast<std::string>())
                                          : qvpy::programsOfRow(s.calQV.has_value(), s.calQVSCB4.has_value());
            // Whether confidence was asked for is inferred from the score: it has a value, or a
            // note saying why there is none. A row with only the note still gets the confidence
            // columns, with None for the number.
            return qvpy::scoreRow(s, asked, asBytes, s.confidence || !s.confidenceNote.empty());
          },
          "program"_a = py::none(), "as_bytes"_a = false,
          "The row `qv score --program PROGRAM` writes for this score, as a dict of its columns in order, "
          "None for a field it leaves empty, numbers unrounded. PROGRAM: the programs that gave a result "
          "when None. With as_bytes, its text fields (path, status, error) are the bytes qv score writes "
          "before its escapes, a path or message that is not UTF-8 too. The confidence columns are there "
          "when "
          "the score was asked for its confidence.")
      .def("__eq__", valueEquals<qv::Score, qvpy::scoreState>, "other"_a)
      .def("__hash__", valueHash<qv::Score, qvpy::scoreState>)
      .def(py::pickle([](const qv::Score& s) { return qvpy::scoreState(s); },
                      [](const py::tuple& state) { return qvpy::scoreFromState(state); }));
  qvpy::reduceUnderEveryProtocol(score);
}

}  // namespace qvpy
