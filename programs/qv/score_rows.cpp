/*
 * Formats the scores of one model as a tab-separated row or a line of JSON. Both formats, and the
 * header, walk the list made by programs and skip what was not asked for, so columns and rows
 * agree as long as they get the same options. A program that ran without a score still shows its
 * residue and atom counts; its energies become empty cells or null.
 */
#include "programs/qv/score_rows.hpp"

#include <cstdio>
#include <optional>
#include <vector>

namespace qv::tool {

namespace {

std::string energy(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.6f", value);
  return text;
}

// Tabs and line ends would break the table; they never matter in a message.
std::string tsvText(std::string text) {
  for (char& c : text)
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
  return text;
}

std::string jsonString(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
      out += escape;
    } else {
      out += c;
    }
  }
  return out + '"';
}

// One program's view of a row. The result is a reference into the ModelScores it was made from, so
// a Program must not outlive that row.
struct Program {
  const char* name;
  bool asked;
  const std::optional<ProgramResult>& result;
  bool orientation;  // calQVSCB4 has an orientation term
};

std::vector<Program> programs(const ModelScores& row, const ScoreOptions& options) {
  return {{"calQV", options.basic, row.basic, false}, {"calQVSCB4", options.extended, row.extended, true}};
}

}  // namespace

std::string tsvHeader(const ScoreOptions& options) {
  std::string header = "path\tmodel";
  // The header needs no scores; this empty row only gives the references something to refer to.
  const ModelScores none;
  for (const Program& program : programs(none, options)) {
    if (!program.asked) continue;
    const std::string p = std::string("\t") + program.name + "_";
    header += p + "Nres" + p + "atoms" + p + "distance";
    if (program.orientation) header += p + "orientation";
    header += p + "total";
  }
  return header + "\tstatus\terror\n";
}

std::string tsvRow(const std::string& path, const ModelScores& row, const ScoreOptions& options) {
  std::string line = tsvText(path) + '\t' + (row.model > 0 ? std::to_string(row.model) : "");
  for (const Program& program : programs(row, options)) {
    if (!program.asked) continue;
    // Nres, atoms, distance and total make four columns, and orientation a fifth. It has to match
    // the columns of tsvHeader.
    const int fields = program.orientation ? 5 : 4;
    if (!program.result) {
      // Each cell is written as a tab followed by its value, so tabs alone make that many empty
      // cells and later columns stay in place.
      line.append(static_cast<std::size_t>(fields), '\t');
      continue;
    }
    const ProgramResult& r = *program.result;
    line += '\t' + std::to_string(r.Nres) + '\t' + std::to_string(r.atoms);
    line += '\t' + (r.scored ? energy(r.distance) : "");
    if (program.orientation) line += '\t' + (r.scored ? energy(r.orientation) : "");
    line += '\t' + (r.scored ? energy(r.total) : "");
  }
  // The error text is cleaned because it shares the line with the other cells; a tab in it would
  // add a column.
  return line + '\t' + (row.ok() ? "ok" : "failed") + '\t' + tsvText(row.error()) + '\n';
}

std::string jsonRow(const std::string& path, const ModelScores& row, const ScoreOptions& options) {
  std::string line =
      "{\"path\":" + jsonString(path) + ",\"model\":" + (row.model > 0 ? std::to_string(row.model) : "null");
  for (const Program& program : programs(row, options)) {
    if (!program.asked) continue;
    line += ",\"" + std::string(program.name) + "\":";
    if (!program.result) {
      line += "null";
      continue;
    }
    const ProgramResult& r = *program.result;
    // Energies are bare JSON numbers, and null when the program gave no score.
    const auto value = [&r](double v) { return r.scored ? energy(v) : std::string("null"); };
    line += "{\"Nres\":" + std::to_string(r.Nres) + ",\"atoms\":" + std::to_string(r.atoms) +
            ",\"distance\":" + value(r.distance);
    if (program.orientation) line += ",\"orientation\":" + value(r.orientation);
    line += ",\"total\":" + value(r.total) + "}";
  }
  line += ",\"status\":" + std::string(row.ok() ? "\"ok\"" : "\"failed\"");
  line += ",\"error\":" + (row.ok() ? std::string("null") : jsonString(row.error()));
  return line + "}\n";
}

}  // namespace qv::tool
