// A score as the fields of its row, laid out from the one table of a
// program's numbers that every output of a score is made from.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "qv/error.hpp"
#include "qv/program.hpp"
#include "qv/results.hpp"

namespace qv {

struct ProgramField;

// One field of a score's row, as `qv score` writes it: the columns are path,
// model, then for each program asked for its Nres, atoms, distance,
// orientation (calQVSCB4 only) and total, then each program's z, then
// status and error (the order of programFields()). With confidence asked
// for, each program's zconf follows its z, and the model's confidence and
// confidence_note follow them all.
struct ScoreField {
  enum class Kind { text, count, energy, z };
  std::string column;                   // the column's name in qv score's header
  Kind kind = Kind::text;               // energies have six decimals, z three
  std::optional<double> number;         // count, energy or z; none when the field is empty
  std::string text;                     // path, status and error
  Program program = Program::both;      // whose field: calQV or calQVSCB4; both for the row's own
  const ProgramField* field = nullptr;  // the program's field; null for the row's own
};

// One number of what a program makes of a structure, in the one table that
// every output of a score lays its programs' fields out from: qv score's
// columns (<program>_<name>) and JSON Lines (<name> in the program's
// object), the report page's data and the Python module's ProgramScore.
struct ProgramField {
  const char* name;       // "Nres", "total", "z"
  ScoreField::Kind kind;  // count, energy or z
  std::variant<std::int32_t ProgramScore::*, std::size_t ProgramScore::*, double ProgramScore::*,
               std::optional<double> ProgramScore::*>
      member;
  bool orientationOnly = false;  // a field only of a program with an orientation term (calQVSCB4)
  bool afterPrograms = false;    // its columns follow every program's others (z), not its own
  const char* what = "";         // what it holds, as a sentence
  bool withConfidence = false;   // a column only when confidence was asked for (zconf)
};
// Every field of a ProgramScore but ok and error, in the order of the columns.
QV_API const std::vector<ProgramField>& programFields();
// The field's value in `score`: none for an empty optional (z without natives).
QV_API std::optional<double> fieldValue(const ProgramScore& score, const ProgramField& field);

// The result of `program` in a score; throws Error for Program::both.
QV_API const std::optional<ProgramScore>& programResult(const Score& score, Program program);

// The fields of a score, for the programs of `programs`, with the
// confidence columns when `confidence` (they were asked for). A program's
// energies and z are empty when it failed, all its fields when it did not run.
QV_API std::vector<ScoreField> scoreFields(const Score& score, Program programs, bool confidence = false);

}  // namespace qv
