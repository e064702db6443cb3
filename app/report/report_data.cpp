#include "report/report_data.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>

#include "cli/input_list.hpp"
#include "plots/natives_panel.hpp"
#include "plots/profile_plot.hpp"
#include "report/packed_text.hpp"
#include "report/page_fields.hpp"
#include "report/residue_means.hpp"
#include "writing/text_escapes.hpp"

namespace qv::tool {

namespace {

using nlohmann::json;

// Figures rounded for the page: it shows three decimals at most, and every
// digit more is bytes in each row of a page of a thousand models.
double rounded(double value, double unit) { return std::round(value / unit) * unit; }

// A program's fields of the page (onPage), energies to six decimals and z
// to four.
json programJson(const std::optional<ProgramScore>& score, Program program, bool confidence) {
  if (!score) return nullptr;
  json p = {{"ok", score->ok}};
  if (!score->ok) {
    p["error"] = score->error;
    return p;
  }
  for (const ProgramField& field : programFields()) {
    if (!onPage(field, confidence) || (field.orientationOnly && !hasOrientation(program))) continue;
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

// A user's value as the page sorts it: a number when the whole field is
// one, else the text; nothing for an empty field.
json userValue(const std::string& text) {
  if (text.empty()) return nullptr;
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  if (end == text.c_str() + text.size() && std::isfinite(value) &&
      !std::isspace(static_cast<unsigned char>(text[0])))
    return value;
  return text;
}

json optionalZ(const std::optional<double>& z) { return z ? json(rounded(*z, 1e-3)) : json(nullptr); }

// Whether each residue is among the first or last kChainEndReach of its
// chain run (ResidueScore::chainRun, as local_z is cut): such residues have
// few neighbours, and the page says so beside them.
std::vector<bool> nearChainEnds(const std::vector<ResidueScore>& residues) {
  std::vector<bool> near(residues.size());
  for (std::size_t begin = 0, end = 0; begin < residues.size(); begin = end) {
    end = begin + 1;
    while (end < residues.size() && residues[end].chainRun == residues[begin].chainRun) ++end;
    for (std::size_t i = begin; i < end; ++i)
      near[i] = i - begin < kChainEndReach || end - 1 - i < kChainEndReach;
  }
  return near;
}

// The residues as named columns, each a list with a value per profile row:
// named so that the page reads them by name, and by column so that a page
// of many models carries each name once per model.
json profileJson(const Profile& profile, Program program, std::size_t window, bool confidence) {
  const std::vector<double> means = residueMeans(profile.residues, window);
  const std::vector<bool> ends = nearChainEnds(profile.residues);
  json chain = json::array(), number = json::array(), icode = json::array(), name = json::array(),
       total = json::array(), mean = json::array(), z = json::array(), localZ = json::array(),
       chainEnd = json::array();
  for (std::size_t i = 0; i < profile.residues.size(); ++i) {
    const ResidueScore& r = profile.residues[i];
    chain.push_back(r.chain);
    number.push_back(r.residue);
    icode.push_back(r.icode);
    name.push_back(r.name);
    total.push_back(rounded(r.total, 1e-3));
    mean.push_back(rounded(means[i], 1e-3));
    z.push_back(optionalZ(r.z));
    localZ.push_back(optionalZ(r.localZ));
    chainEnd.push_back(static_cast<bool>(ends[i]));
  }
  json page = {{"program", programName(program)},
               {"residues",
                {{"chain", std::move(chain)},
                 {"number", std::move(number)},
                 {"icode", std::move(icode)},
                 {"name", std::move(name)},
                 {"total", std::move(total)},
                 {"mean", std::move(mean)},
                 {"z", std::move(z)},
                 {"localZ", std::move(localZ)},
                 {"chainEnd", std::move(chainEnd)}}}};
  if (confidence) {
    json values = json::array();
    for (const ResidueScore& r : profile.residues) values.push_back(optionalZ(r.confidence));
    page["residues"]["confidence"] = std::move(values);
  }
  return page;
}

// The plots ride packed, as the structures do: a page of many models holds
// each model's plots, unpacked only when the model is opened.
std::string packed(const std::string& svg) { return base64(gzipText(svg)); }

// The plots as the page shows them side by side, narrower than qv
// profile's (the natives panel below the profile, both 1000 wide).
constexpr double kNativesWidth = 700, kProfileWidth = 760;
PlotPanel pagePanel(PlotPanel panel) {
  panel.width = kNativesWidth - panel.left - 30;
  return panel;
}

// A program's natives as the page shows them: one frame for every model of
// the page (its natives, bands and axes holding every model), and each
// model's own title and mark on it.
struct NativesPlots {
  std::string frame;                  // an SVG document, packed
  std::vector<std::string> overlays;  // per model, SVG elements packed; empty: none for it
};

std::optional<NativesPlots> nativesPlots(const std::vector<ReportModel>& models, Program program,
                                         const Tables& tables) {
  // Natives only for a program whose z the page shows: natives of other
  // tables would put a model among the wrong reference.
  std::vector<StructureEnergy> shown;
  for (const ReportModel& m : models)
    if (const std::optional<ProgramScore>& p = programResult(m.score, program); p && p->ok && p->z)
      shown.push_back({p->Nres, p->total});
  if (shown.empty()) return std::nullopt;
  const std::optional<Natives> natives = tables.natives(program);
  if (!natives) return std::nullopt;
  NativesPlots plots;
  for (const ReportModel& m : models) {
    const std::optional<ProgramScore>& p = programResult(m.score, program);
    const bool drawn = m.profile && m.profileProgram == program && p && p->ok && p->z;
    plots.overlays.push_back(
        drawn
            ? packed(panelOverlaySvg(pagePanel(nativesPanel(*natives, program, {p->Nres, p->total}, shown))))
            : std::string());
  }
  const PlotPanel frame = pagePanel(nativesPanel(*natives, program, shown.front(), shown));
  plots.frame = packed(svgDocument(kNativesWidth, frame.top + frame.height + 70, panelFrameSvg(frame)));
  return plots;
}

// One y range for the profiles of a page that show the same values (local_z,
// or one program's energies), so that a model's peaks compare with
// another's: their values' lowest and highest.
std::map<std::pair<Program, bool>, ValueRange> profileRanges(const std::vector<ReportModel>& models,
                                                             std::size_t window) {
  std::map<std::pair<Program, bool>, ValueRange> ranges;
  for (const ReportModel& m : models) {
    if (!m.profile) continue;
    PlotOptions options;
    options.window = window;
    const bool z = plotsLocalZ(m.profile->residues, options);
    const ValueRange own = plottedRange(m.profile->residues, options);
    const auto [at, added] = ranges.try_emplace({z ? Program::calQVSCB4 : m.profileProgram, z}, own);
    if (!added)
      at->second.lo = std::min(at->second.lo, own.lo), at->second.hi = std::max(at->second.hi, own.hi);
  }
  return ranges;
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
  page["confidence"] = source.confidence;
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

  // Each program's natives panel: its frame here, each model's overlay in its row.
  json natives = json::object();
  std::map<Program, NativesPlots> nativesOf;
  for (const Program program : {Program::calQV, Program::calQVSCB4})
    if (std::optional<NativesPlots> plots = nativesPlots(models, program, *source.tables)) {
      natives[programName(program)] = {{"svg", plots->frame}};
      nativesOf[program] = std::move(*plots);
    }
  page["natives"] = std::move(natives);
  page["labels"] = source.labels ? json(source.labels->columns) : json::array();

  // Paths need not be UTF-8: shown so that two that differ in other bytes
  // keep apart, in their labels and targets too.
  std::vector<std::string> paths;
  for (const ReportModel& m : models) paths.push_back(shownUtf8(m.score.path));
  const std::vector<std::string> labels = distinctLabels(paths);
  const std::map<std::pair<Program, bool>, ValueRange> ranges = profileRanges(models, source.window);
  json rows = json::array();
  for (std::size_t i = 0; i < models.size(); ++i) {
    const ReportModel& m = models[i];
    json row = {{"path", paths[i]},
                {"label", labels[i]},
                {"target", targetOf(paths[i])},
                {"ok", m.score.ok},
                {"error", m.score.error},
                {programName(Program::calQV), programJson(m.score.calQV, Program::calQV, source.confidence)},
                {programName(Program::calQVSCB4),
                 programJson(m.score.calQVSCB4, Program::calQVSCB4, source.confidence)}};
    if (source.confidence) {
      row["confidence"] = optionalZ(m.score.confidence);
      row["confidenceNote"] = m.score.confidenceNote;
    }
    row["profile"] = m.profile ? profileJson(*m.profile, m.profileProgram, source.window, source.confidence)
                               : json(nullptr);
    // The plots qv profile draws: the profile, and the model's title and
    // mark over its program's natives frame.
    json plots = {{"profile", nullptr}, {"natives", nullptr}};
    if (m.profile) {
      PlotOptions options = profilePlotOptions(labels[i], m.score.model, m.profileProgram, m.profile->program,
                                               m.profile->residues.size(), source.window);
      options.width = kProfileWidth;
      const bool z = plotsLocalZ(m.profile->residues, options);
      options.range = ranges.at({z ? Program::calQVSCB4 : m.profileProgram, z});
      options.strainThreshold = source.tables->strainedLocalZ(m.profileProgram, source.window);
      options.confidence = source.confidence;
      plots["profile"] = packed(profileSvg(m.profile->residues, options));
      if (const auto own = nativesOf.find(m.profileProgram);
          own != nativesOf.end() && !own->second.overlays[i].empty())
        plots["natives"] = own->second.overlays[i];
    }
    row["plots"] = std::move(plots);
    if (source.labels) {
      json values = json::array();
      const std::vector<std::string>& own = source.labels->rows.at(i);
      for (std::size_t k = 0; k < source.labels->columns.size(); ++k)
        values.push_back(k < own.size() ? userValue(shownUtf8(own[k])) : json(nullptr));
      row["labels"] = std::move(values);
    }
    row["structure"] = m.structure.empty() ? json(nullptr) : json(m.structure);
    // Residues whose atoms come in several pieces, as [name, pieces].
    json split = json::array();
    for (const SplitResidue& r : m.split) split.push_back({r.name, r.pieces});
    row["split"] = std::move(split);
    rows.push_back(std::move(row));
  }
  page["models"] = std::move(rows);
  // Error messages, which may quote a path, need not be UTF-8 either: their
  // other bytes are shown as U+FFFD.
  return page.dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace qv::tool
