#include "report/report_data.hpp"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "cli/input_list.hpp"
#include "report/energy_structure.hpp"

namespace qv::tool {

namespace {

using nlohmann::json;

// Figures rounded for the page: it shows three decimals at most, and every
// digit more is bytes in each row of a page of a thousand models.
double rounded(double value, double unit) { return std::round(value / unit) * unit; }

// A program's fields of the page (ProgramField::onPage), energies to six
// decimals and z to four.
json programJson(const std::optional<ProgramScore>& score, Program program) {
  if (!score) return nullptr;
  json p = {{"ok", score->ok}};
  if (!score->ok) {
    p["error"] = score->error;
    return p;
  }
  for (const ProgramField& field : programFields()) {
    if (!field.onPage || (field.orientationOnly && !hasOrientation(program))) continue;
    const std::optional<double> value = fieldValue(*score, field);
    if (!value)
      p[field.name] = nullptr;
    else if (field.kind == ScoreField::Kind::count)
      p[field.name] = static_cast<long long>(*value);
    else
      p[field.name] = rounded(*value, field.kind == ScoreField::Kind::z ? 1e-4 : 1e-6);
  }
  return p;
}

json optionalZ(const std::optional<double>& z) { return z ? json(rounded(*z, 1e-3)) : json(nullptr); }

// Whether each residue is among the first or last kChainEndReach of its
// chain's run in the profile: such residues have few neighbours, and the
// page says so beside them.
std::vector<bool> nearChainEnds(const std::vector<ResidueScore>& residues) {
  std::vector<bool> near(residues.size());
  for (std::size_t begin = 0, end = 0; begin < residues.size(); begin = end) {
    end = begin + 1;
    while (end < residues.size() && residues[end].chain == residues[begin].chain) ++end;
    for (std::size_t i = begin; i < end; ++i)
      near[i] = i - begin < kChainEndReach || end - 1 - i < kChainEndReach;
  }
  return near;
}

json profileJson(const Profile& profile, Program program, std::size_t window) {
  const std::vector<double> means = residueMeans(profile.residues, window);
  const std::vector<bool> ends = nearChainEnds(profile.residues);
  json residues = json::array();
  for (std::size_t i = 0; i < profile.residues.size(); ++i) {
    const ResidueScore& r = profile.residues[i];
    residues.push_back({r.chain, r.residue, r.icode, r.name, rounded(r.total, 1e-3), rounded(means[i], 1e-3),
                        optionalZ(r.z), optionalZ(r.localZ), ends[i] ? 1 : 0});
  }
  return {{"program", programName(program)}, {"residues", std::move(residues)}};
}

// A program's natives: their energy per residue against size, and the
// expected value over the sizes they span.
json nativesJson(const Natives& natives) {
  json points = json::array();
  double lowest = 0, highest = 0;
  for (const NativeScore& e : natives.scores()) {
    if (e.Nres <= 0) continue;
    points.push_back({e.Nres, rounded(e.total / e.Nres, 1e-3)});
    lowest = lowest == 0 ? e.Nres : std::min<double>(lowest, e.Nres);
    highest = std::max<double>(highest, e.Nres);
  }
  json curve = json::array();
  for (int k = 0; k <= 80 && lowest > 0; ++k) {
    const double N = lowest * std::pow(highest / lowest, k / 80.0);
    curve.push_back({rounded(N, 1e-2), rounded(natives.expectedPerResidue(N), 1e-4)});
  }
  return {{"count", natives.fitted()},
          {"spread", natives.spread()},
          {"points", std::move(points)},
          {"curve", std::move(curve)}};
}

}  // namespace

std::string targetOf(const std::string& path) {
  const std::string name = std::filesystem::path(path).filename().string();
  return name.substr(0, std::min(name.find('_'), name.find('.')));
}

std::string reportJson(const std::vector<ReportModel>& models, const ReportSource& source) {
  json page;
  page["qv"] = version();
  page["created"] = source.created;
  page["tables"] = {{"folder", source.tables->folder()},
                    {"fingerprint", source.tables->fingerprint()},
                    {"nativesNote", source.tables->nativesNote()}};
  page["window"] = source.window;
  // Each program's strain threshold of local_z over this window: the
  // natives' 95th percentile, or null without residue norms of the tables.
  json strained = json::object();
  for (const Program program : {Program::calQV, Program::calQVSCB4}) {
    const std::optional<double> threshold = source.tables->strainedLocalZ(program, source.window);
    strained[programName(program)] = threshold ? json(rounded(*threshold, 1e-4)) : json(nullptr);
  }
  page["strained"] = std::move(strained);
  page["chainEndReach"] = kChainEndReach;
  if (source.viewerVersion)
    page["viewer"] = {{"name", "3Dmol.js"}, {"version", *source.viewerVersion}, {"licence", "BSD-3-Clause"}};
  else
    page["viewer"] = nullptr;
  page["viewerNote"] = source.viewerNote;

  // Natives only for a program whose z the page shows: natives of other
  // tables would put a model among the wrong reference.
  json natives = json::object();
  for (const Program program : {Program::calQV, Program::calQVSCB4}) {
    const bool withZ = std::any_of(models.begin(), models.end(), [&](const ReportModel& m) {
      const std::optional<ProgramScore>& p = programResult(m.score, program);
      return p && p->z.has_value();
    });
    if (!withZ) continue;
    if (const std::optional<Natives> reference = source.tables->natives(program))
      natives[programName(program)] = nativesJson(*reference);
  }
  page["natives"] = std::move(natives);

  std::vector<std::string> paths;
  for (const ReportModel& m : models) paths.push_back(m.score.path);
  const std::vector<std::string> labels = distinctLabels(paths);
  json rows = json::array();
  for (std::size_t i = 0; i < models.size(); ++i) {
    const ReportModel& m = models[i];
    json row = {{"path", m.score.path},
                {"label", labels[i]},
                {"target", targetOf(m.score.path)},
                {"ok", m.score.ok},
                {"error", m.score.error},
                {programName(Program::calQV), programJson(m.score.calQV, Program::calQV)},
                {programName(Program::calQVSCB4), programJson(m.score.calQVSCB4, Program::calQVSCB4)}};
    row["profile"] = m.profile ? profileJson(*m.profile, m.profileProgram, source.window) : json(nullptr);
    row["structure"] = m.structure.empty() ? json(nullptr) : json(m.structure);
    // Residues whose atoms come in several pieces, as [name, pieces].
    json split = json::array();
    for (const SplitResidue& r : m.split) split.push_back({r.name, r.pieces});
    row["split"] = std::move(split);
    rows.push_back(std::move(row));
  }
  page["models"] = std::move(rows);
  // Paths need not be UTF-8: their other bytes are shown as U+FFFD.
  return page.dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace qv::tool
