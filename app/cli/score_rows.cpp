#include "cli/score_rows.hpp"

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "writing/number_text.hpp"
#include "writing/text_escapes.hpp"

namespace qv::tool {

namespace {

std::string fieldText(const ScoreField& field) {
  switch (field.kind) {
    case ScoreField::Kind::text:
      return tsvField(field.text);
    case ScoreField::Kind::count:
      return field.number ? std::to_string(static_cast<long long>(*field.number)) : std::string();
    case ScoreField::Kind::energy:
      return field.number ? energyText(*field.number) : std::string();
    case ScoreField::Kind::z:
      return field.number ? zText(*field.number) : std::string();
  }
  return {};
}

}  // namespace

std::string tsvHeader(Program programs) {
  std::string header;
  for (const ScoreField& field : scoreFields(Score{}, programs))
    header += (header.empty() ? "" : "\t") + field.column;
  return header + '\n';
}

std::string tsvRow(const Score& score, Program programs) {
  std::string line;
  bool first = true;
  for (const ScoreField& field : scoreFields(score, programs)) {
    if (!first) line += '\t';
    first = false;
    line += fieldText(field);
  }
  return line + '\n';
}

std::string jsonRow(const Score& score, Program programs) {
  using Json = nlohmann::ordered_json;
  Json object;
  // A path that is not UTF-8 cannot be a JSON string as it stands: the
  // string holds it with U+FFFD for the bytes that are not, and path_bytes
  // every byte, so that the file can still be found.
  object["path"] = validUtf8(score.path);
  if (!isValidUtf8(score.path)) object["path_bytes"] = hexBytes(score.path);
  object["model"] = score.model > 0 ? Json(score.model) : Json(nullptr);
  const auto add = [&](Program program, const std::optional<ProgramScore>& result) {
    if (!runsProgram(programs, program)) return;
    const char* name = programName(program);
    if (!result) {
      object[name] = nullptr;
      return;
    }
    const ProgramScore& r = *result;
    // The value of the six decimals printed, as a number.
    const auto value = [&r](double v) { return r.ok ? Json(std::stod(energyText(v))) : Json(nullptr); };
    Json fields;
    fields["Nres"] = r.Nres;
    fields["atoms"] = r.atoms;
    fields["distance"] = value(r.distance);
    if (hasOrientation(program)) fields["orientation"] = value(r.orientation);
    fields["total"] = value(r.total);
    fields["z"] = r.ok && r.z ? Json(std::stod(zText(*r.z))) : Json(nullptr);
    object[name] = std::move(fields);
  };
  add(Program::calQV, score.calQV);
  add(Program::calQVSCB4, score.calQVSCB4);
  object["status"] = score.ok ? "ok" : "failed";
  object["error"] = score.ok ? Json(nullptr) : Json(validUtf8(score.error));
  return object.dump(-1, ' ', false, Json::error_handler_t::replace) + '\n';
}

}  // namespace qv::tool
