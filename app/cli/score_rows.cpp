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

std::string tsvHeader(Program programs, bool confidence) {
  std::string header;
  for (const ScoreField& field : scoreFields(Score{}, programs, confidence))
    header += (header.empty() ? "" : "\t") + field.column;
  return header + '\n';
}

std::string tsvRow(const Score& score, Program programs, bool confidence) {
  std::string line;
  bool first = true;
  for (const ScoreField& field : scoreFields(score, programs, confidence)) {
    if (!first) line += '\t';
    first = false;
    line += fieldText(field);
  }
  return line + '\n';
}

std::string jsonRow(const Score& score, Program programs, bool confidence) {
  using Json = nlohmann::ordered_json;
  Json object;
  for (const ScoreField& field : scoreFields(score, programs, confidence)) {
    if (field.field != nullptr) {
      // A program's fields in an object of its own; null when it did not run.
      Json& program = object[programName(field.program)];
      if (!programResult(score, field.program)) continue;
      // The value of the digits printed, as a number.
      program[field.field->name] = !field.number ? Json(nullptr)
                                   : field.kind == ScoreField::Kind::count
                                       ? Json(static_cast<long long>(*field.number))
                                       : Json(std::stod(fieldText(field)));
    } else if (field.column == "path") {
      // A path that is not UTF-8 cannot be a JSON string as it stands: the
      // string holds it with U+FFFD for the bytes that are not, and
      // path_bytes every byte, so that the file can still be found.
      object["path"] = validUtf8(field.text);
      if (!isValidUtf8(field.text)) object["path_bytes"] = hexBytes(field.text);
    } else if (field.kind == ScoreField::Kind::count) {
      object[field.column] = field.number ? Json(static_cast<long long>(*field.number)) : Json(nullptr);
    } else if (field.kind != ScoreField::Kind::text) {
      object[field.column] = field.number ? Json(std::stod(fieldText(field))) : Json(nullptr);
    } else {
      // A text the tool leaves empty (the error of an ok row) is null.
      object[field.column] = field.text.empty() ? Json(nullptr) : Json(validUtf8(field.text));
    }
  }
  return object.dump(-1, ' ', false, Json::error_handler_t::replace) + '\n';
}

}  // namespace qv::tool
