/*
 * Turns one model's scores into a TSV or JSON line. Header and rows walk the same list from
 * programs(), which fixes the order of the programs and says which has an orientation term, so
 * that columns and fields stay aligned. The z-score is worked out on demand from the program's
 * size model and its result. A program that was not asked for leaves no trace in the output, while
 * one asked for without a result keeps its place with empty fields or null.
 */
#include "tool/score_rows.hpp"

#include <cstdio>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "tool/text_escapes.hpp"

namespace qv::tool {

namespace {

// Holds references, not copies, so the row and the size models given to programs() must outlive
// the list.
struct Program {
  const char* name;
  bool asked;
  const std::optional<ProgramResult>& result;
  bool orientation;  // calQVSCB4 has an orientation term
  const std::optional<SizeModel>& natives;

  // The z-score, when there is one.
  std::optional<double> z() const {
    if (!natives || !result || !result->scored) return std::nullopt;
    return natives->z(result->Nres, result->total);
  }
};

std::vector<Program> programs(const ModelScores& row, const ScoreOptions& options,
                              const NativeSizeModels& natives) {
  return {{"calQV", options.calQV, row.calQV, false, natives.calQV},
          {"calQVSCB4", options.calQVSCB4, row.calQVSCB4, true, natives.calQVSCB4}};
}

}  // namespace

std::string energyText(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.6f", value);
  return text;
}

std::string zText(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.3f", value);
  return text;
}

std::string tsvHeader(const ScoreOptions& options) {
  std::string header = "path\tmodel";
  // Named locals, since the list refers to them throughout both loops; the header needs only names
  // and flags.
  const ModelScores none;
  const NativeSizeModels noNatives;
  for (const Program& program : programs(none, options, noNatives)) {
    if (!program.asked) continue;
    const std::string p = std::string("\t") + program.name + "_";
    header += p + "Nres" + p + "atoms" + p + "distance";
    if (program.orientation) header += p + "orientation";
    header += p + "total";
  }
  // A second pass puts the z columns after both programs' energies. For calQV alone the header is
  // path, model, calQV_Nres, calQV_atoms, calQV_distance, calQV_total, calQV_z, status, error.
  for (const Program& program : programs(none, options, noNatives))
    if (program.asked) header += std::string("\t") + program.name + "_z";
  return header + "\tstatus\terror\n";
}

std::string tsvRow(const std::string& path, const ModelScores& row, const ScoreOptions& options,
                   const NativeSizeModels& natives) {
  std::string line = tsvField(path) + '\t' + (row.model > 0 ? std::to_string(row.model) : "");
  const std::vector<Program> asked = programs(row, options, natives);
  for (const Program& program : asked) {
    if (!program.asked) continue;
    const int fields = program.orientation ? 5 : 4;
    if (!program.result) {
      // One tab per column of the header's first pass: Nres, atoms, distance, orientation if any,
      // total. The z field is added by the later loop.
      line.append(static_cast<std::size_t>(fields), '\t');
      continue;
    }
    const ProgramResult& r = *program.result;
    line += '\t' + std::to_string(r.Nres) + '\t' + std::to_string(r.atoms);
    // A result that was not scored still shows its residue and atom counts; just the energies stay
    // empty.
    line += '\t' + (r.scored ? energyText(r.distance) : "");
    if (program.orientation) line += '\t' + (r.scored ? energyText(r.orientation) : "");
    line += '\t' + (r.scored ? energyText(r.total) : "");
  }
  for (const Program& program : asked)
    if (program.asked) line += '\t' + (program.z() ? zText(*program.z()) : "");
  return line + '\t' + (row.ok() ? "ok" : "failed") + '\t' + tsvField(row.error()) + '\n';
}

std::string jsonRow(const std::string& path, const ModelScores& row, const ScoreOptions& options,
                    const NativeSizeModels& natives) {
  using Json = nlohmann::ordered_json;
  Json object;
  // A path that is not UTF-8 cannot be a JSON string as it stands: the
  // string holds it with U+FFFD for the bytes that are not, and path_bytes
  // every byte, so that the file can still be found.
  object["path"] = validUtf8(path);
  if (!isValidUtf8(path)) object["path_bytes"] = hexBytes(path);
  object["model"] = row.model > 0 ? Json(row.model) : Json(nullptr);
  for (const Program& program : programs(row, options, natives)) {
    if (!program.asked) continue;
    if (!program.result) {
      object[program.name] = nullptr;
      continue;
    }
    const ProgramResult& r = *program.result;
    // The value of the six decimals printed, as a number.
    const auto value = [&r](double v) { return r.scored ? Json(std::stod(energyText(v))) : Json(nullptr); };
    Json result;
    result["Nres"] = r.Nres;
    result["atoms"] = r.atoms;
    result["distance"] = value(r.distance);
    if (program.orientation) result["orientation"] = value(r.orientation);
    result["total"] = value(r.total);
    const std::optional<double> z = program.z();
    result["z"] = z ? Json(std::stod(zText(*z))) : Json(nullptr);
    object[program.name] = std::move(result);
  }
  object["status"] = row.ok() ? "ok" : "failed";
  object["error"] = row.ok() ? Json(nullptr) : Json(validUtf8(row.error()));
  // An indent of -1 keeps the object on one line, as JSON Lines needs; bytes that are not UTF-8
  // are replaced instead of making dump() throw.
  return object.dump(-1, ' ', false, Json::error_handler_t::replace) + '\n';
}

}  // namespace qv::tool
