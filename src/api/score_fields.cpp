// A score as the fields of its qv score row.
#include <optional>
#include <string>

#include "structure/program_description.hpp"
#include "qv/qv.hpp"

namespace qv {

std::vector<ScoreField> scoreFields(const Score& score, Program programs) {
  using Kind = ScoreField::Kind;
  struct Column {
    const char* name;
    bool asked;
    const std::optional<ProgramScore>& result;
    bool orientation;
  };
  const auto column = [programs](Program program, const std::optional<ProgramScore>& result) {
    const ProgramDescription& p = describe(program);
    return Column{p.name, runsProgram(programs, program), result, p.hasOrientation()};
  };
  const Column columns[] = {column(Program::calQV, score.calQV), column(Program::calQVSCB4, score.calQVSCB4)};
  std::vector<ScoreField> fields;
  const auto add = [&fields](std::string column, Kind kind, std::optional<double> number,
                             std::string text = {}) {
    fields.push_back({std::move(column), kind, number, std::move(text)});
  };
  add("path", Kind::text, std::nullopt, score.path);
  add("model", Kind::count, score.model > 0 ? std::optional<double>(score.model) : std::nullopt);
  for (const Column& program : columns) {
    if (!program.asked) continue;
    const std::string p = std::string(program.name) + "_";
    const ProgramScore* r = program.result ? &*program.result : nullptr;
    // The energies of a program that failed are left empty; its counts are not.
    const auto energy = [r](double value) {
      return r && r->ok ? std::optional<double>(value) : std::nullopt;
    };
    add(p + "Nres", Kind::count, r ? std::optional<double>(r->Nres) : std::nullopt);
    add(p + "atoms", Kind::count, r ? std::optional<double>(static_cast<double>(r->atoms)) : std::nullopt);
    add(p + "distance", Kind::energy, energy(r ? r->distance : 0));
    if (program.orientation) add(p + "orientation", Kind::energy, energy(r ? r->orientation : 0));
    add(p + "total", Kind::energy, energy(r ? r->total : 0));
  }
  for (const Column& program : columns)
    if (program.asked)
      add(std::string(program.name) + "_z", Kind::z,
          program.result && program.result->ok ? program.result->z : std::nullopt);
  add("status", Kind::text, std::nullopt, score.ok ? "ok" : "failed");
  add("error", Kind::text, std::nullopt, score.error);
  return fields;
}

}  // namespace qv
