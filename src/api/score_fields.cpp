// The fields of a program's result, and a score as the fields of its qv
// score row: the one table every output of a score is laid out from.
#include <optional>
#include <string>
#include <type_traits>
#include <variant>

#include "qv/qv.hpp"
#include "structure/program_description.hpp"

namespace qv {

// The table is static, so the pointers to its entries that scoreFields hands out stay valid after
// the call.
const std::vector<ProgramField>& programFields() {
  using Kind = ScoreField::Kind;
  // Entry order is column order within each pass of scoreFields. The two flags before the
  // description are orientationOnly and afterPrograms; the trailing true on zconf is
  // withConfidence. For zconf, a z of -1 with mean confidence 90 gives -1 - (90 - 70) / 20 = -2.
  static const std::vector<ProgramField> fields = {
      {"Nres", Kind::count, &ProgramScore::Nres, false, false, "Residues as the program counts them"},
      {"atoms", Kind::count, &ProgramScore::atoms, false, false, "Atoms the program read"},
      {"distance", Kind::energy, &ProgramScore::distance, false, false, "The distance energy (kcal/mol)"},
      {"orientation", Kind::energy, &ProgramScore::orientation, true, false,
       "The orientation energy (calQVSCB4; 0 for calQV), before its factor 0.1"},
      {"total", Kind::energy, &ProgramScore::total, false, false, "The number the program prints (kcal/mol)"},
      {"z", Kind::z, &ProgramScore::z, false, true,
       "z against the natives of the tables at this size (None without natives of these tables)"},
      {"zconf", Kind::z, &ProgramScore::zconf, false, true,
       "z - (mean confidence - 70) / 20, z without confidence; None unless confidence was asked for", true},
  };
  return fields;
}

std::optional<double> fieldValue(const ProgramScore& score, const ProgramField& field) {
  // The member pointer's type picks the branch at compile time: an optional member passes through,
  // empty or not, and a plain number is converted to double. The split is needed because an
  // optional does not cast to double.
  return std::visit(
      [&score](auto member) -> std::optional<double> {
        const auto& value = score.*member;
        if constexpr (std::is_same_v<std::decay_t<decltype(value)>, std::optional<double>>)
          return value;
        else
          return static_cast<double>(value);
      },
      field.member);
}

const std::optional<ProgramScore>& programResult(const Score& score, Program program) {
  // Program::both names no single result, so it throws instead of picking one. The reference
  // returned points into the score and lives no longer than it does.
  if (program == Program::both) throw Error("a program's result is of one program: calQV or calQVSCB4");
  return program == Program::calQVSCB4 ? score.calQVSCB4 : score.calQV;
}

std::vector<ScoreField> scoreFields(const Score& score, Program programs, bool confidence) {
  using Kind = ScoreField::Kind;
  std::vector<ScoreField> fields;
  fields.push_back({"path", Kind::text, std::nullopt, score.path});
  // A model number of 0 or below is given as no value.
  fields.push_back(
      {"model", Kind::count, score.model > 0 ? std::optional<double>(score.model) : std::nullopt, {}});
  // Run once per value of afterPrograms, so that z and zconf of both programs come after the
  // energies of both, not between them.
  const auto addPrograms = [&](bool afterPrograms) {
    for (const Program program : {Program::calQV, Program::calQVSCB4}) {
      if (!runsProgram(programs, program)) continue;
      const ProgramDescription& description = describe(program);
      const std::optional<ProgramScore>& result = programResult(score, program);
      for (const ProgramField& field : programFields()) {
        if (field.afterPrograms != afterPrograms ||
            (field.orientationOnly && !description.hasOrientation()) || (field.withConfidence && !confidence))
          continue;
        // The energies and z of a program that failed are left empty; its counts are not.
        std::optional<double> number;
        // A program that was asked for but has no result still gets its fields, without numbers,
        // so the columns stay the same.
        if (result && (field.kind == Kind::count || result->ok)) number = fieldValue(*result, field);
        fields.push_back(
            {std::string(description.name()) + "_" + field.name, field.kind, number, {}, program, &field});
      }
    }
  };
  addPrograms(false);
  addPrograms(true);
  // These columns depend on the request, not on whether a confidence was found. The same holds for
  // the rest, so rows made with the same programs and confidence setting line up column by column.
  if (confidence) {
    fields.push_back({"confidence", Kind::z, score.confidence, {}});
    fields.push_back({"confidence_note", Kind::text, std::nullopt, score.confidenceNote});
  }
  fields.push_back({"status", Kind::text, std::nullopt, score.ok ? "ok" : "failed"});
  fields.push_back({"error", Kind::text, std::nullopt, score.error});
  return fields;
}

}  // namespace qv
