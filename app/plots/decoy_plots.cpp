/*
 * Draws evaluated energies as SVG text and picks file names for the plots. The two drawing
 * functions fill panels with points, labels and ranges, turn them into SVG through panelSvg() and
 * wrap the result in a document whose size is worked out from the panel layout. Figures are taken
 * from the evaluations by target name, while points come from the energies by model position, so
 * both must stem from the same list of models.
 */
#include "plots/decoy_plots.hpp"

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "plots/svg_plot.hpp"

namespace qv {

namespace {

// Indexed by program number modulo 2, so a third program has the first one's colour again.
constexpr const char* kColours[] = {"#1f5fbf", "#e07b00"};

// Writes "n/a" for NaN and infinities, which stand for figures that could not be computed.
std::string fixed(double value, int decimals) {
  if (!std::isfinite(value)) return "n/a";
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

// The pointer leads into evaluation.targets and holds only while that vector is alive and
// unchanged; null when the target is absent.
const TargetFigures* figuresOf(const Evaluation& evaluation, const std::string& target) {
  for (const TargetFigures& f : evaluation.targets)
    if (f.target == target) return &f;
  return nullptr;
}

}  // namespace

std::string targetSvg(const std::string& target, const std::vector<LabelledModel>& models,
                      const std::vector<ProgramEvaluation>& programs, const std::string& labelColumn) {
  std::string body;
  const double panelWidth = 420, gap = 120;
  // Panels stand side by side: each starts 540 after the last, so at 90, 630 and so on.
  double left = 90;
  for (std::size_t p = 0; p < programs.size(); ++p) {
    const ProgramEvaluation& program = programs[p];
    PlotPanel panel;
    panel.left = left, panel.top = 110, panel.width = panelWidth, panel.height = 330;
    panel.title = (p == 0 ? (target.empty() ? std::string("all models") : target) + ": " : std::string()) +
                  program.program;
    // A dash means that the native was not ranked; "n/a" means that it was, but its Z has no
    // finite value. Without figures the subtitle stays empty.
    if (const TargetFigures* f = figuresOf(program.evaluation, target))
      panel.subtitle = std::to_string(f->decoys) + " decoys; native first " +
                       (f->ranked() ? (f->nativeFirst ? "yes" : "no") : "-") + ", Z " +
                       (f->ranked() ? fixed(f->nativeZ, 2) : "-") + ", r " + fixed(f->pearson, 2);
    panel.xTitle = labelColumn;
    panel.yTitle = "Energy (kcal/mol)";
    PointSeries decoys;
    decoys.colour = kColours[p % 2];
    decoys.label = "decoys";
    for (std::size_t i = 0; i < models.size(); ++i) {
      // program.energies must have an entry for each model, since i indexes both.
      if (models[i].target != target || std::isnan(program.energies[i])) continue;
      if (models[i].native) {
        MarkedPoint native;
        native.at = {models[i].label, program.energies[i]};
        native.text = "native";
        panel.marks.push_back(native);
      } else {
        decoys.points.push_back({models[i].label, program.energies[i]});
      }
    }
    panel.points.push_back(std::move(decoys));
    body += panelSvg(panel);
    left += panelWidth + gap;
  }
  // The loop has moved left past a further gap, which is taken off again. With two programs, 1170
  // - 120 + 40 = 1090, which is 40 beyond the last panel's right edge at 1050.
  return svgDocument(left - gap + 40, 530, body);
}

std::string overviewSvg(const std::vector<ProgramEvaluation>& programs, const std::string& labelColumn) {
  // The first program's targets fix the x positions for all programs; a target found only in a
  // later one is not drawn.
  std::vector<std::string> targets;
  if (!programs.empty())
    for (const TargetFigures& f : programs[0].evaluation.targets) targets.push_back(f.target);
  PlotPanel z, r;
  z.title = "Native Z-score against its decoys, by target";
  z.subtitle = "(E native - mean E decoys) / sd E decoys; below 0 the native is more favourable";
  z.yTitle = "native Z";
  r.title = "Pearson r of energy against " + labelColumn + " over the decoys, by target";
  r.yTitle = "r";
  for (PlotPanel* panel : {&z, &r}) {
    panel->top = panel == &z ? 80 : 560;
    panel->height = 280;
    // Up to eight targets fit the minimum width; ten give 600.
    panel->width = std::max(500.0, 60.0 * static_cast<double>(targets.size()));
    panel->yReference = 0;
    // Targets sit at 0, 1, 2 and so on. Three give the range -0.6 to 2.6, which leaves the outer
    // dots 0.6 from the edges and room for the offsets below.
    panel->xRange = {-0.6, static_cast<double>(targets.size()) - 0.4};
    for (std::size_t t = 0; t < targets.size(); ++t)
      panel->xLabels.emplace_back(static_cast<double>(t), targets[t].empty() ? "(none)" : targets[t]);
  }
  r.yRange = {-1, 1};
  // Each program is shifted a little sideways so that dots at one target do not hide each other:
  // two programs get -0.075 and +0.075, a single one 0.
  for (std::size_t p = 0; p < programs.size(); ++p) {
    PointSeries zs, rs;
    for (PointSeries* series : {&zs, &rs}) {
      series->colour = kColours[p % 2];
      series->radius = 5;
      const Evaluation& e = programs[p].evaluation;
      series->label =
          programs[p].program + " (mean " + fixed(series == &zs ? e.meanZ : e.meanPearson, 2) + ")";
    }
    // The programs side by side at each target.
    const double offset = (static_cast<double>(p) - 0.5 * static_cast<double>(programs.size() - 1)) * 0.15;
    for (std::size_t t = 0; t < targets.size(); ++t) {
      const TargetFigures* f = figuresOf(programs[p].evaluation, targets[t]);
      if (!f) continue;
      // A figure that could not be computed has no dot.
      if (std::isfinite(f->nativeZ)) zs.points.push_back({static_cast<double>(t) + offset, f->nativeZ});
      if (std::isfinite(f->pearson)) rs.points.push_back({static_cast<double>(t) + offset, f->pearson});
    }
    z.points.push_back(std::move(zs));
    r.points.push_back(std::move(rs));
  }
  // Both panels have the same width, so z alone sets the document's width. The lower panel ends at
  // 840, within the height of 980.
  return svgDocument(z.left + z.width + 40, 980, panelSvg(z) + panelSvg(r));
}

// Works byte by byte, so a character of several bytes becomes several underscores. The cast
// matters because isalnum() is undefined for negative char values. "a/b" gives "a_b.svg", or
// "a_b_2.svg" if that is taken.
std::string targetPlotFileName(const std::string& target, std::set<std::string>& taken) {
  std::string base;
  for (const char c : target)
    base += (std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_') ? c : '_';
  // Avoids an empty stem and a hidden file: ".x" becomes "target.x".
  if (base.empty() || base.front() == '.') base = "target" + base;
  if (base.size() > kMaxPlotBaseName) {
    // FNV-1a of the whole name keeps long names that share a start apart.
    std::uint64_t hash = 14695981039346656037ull;
    // Hashes the original name, not the cleaned one, so long names that differ only in replaced
    // characters still get different hashes as a rule.
    for (const char c : target) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    char hex[24];
    std::snprintf(hex, sizeof hex, "-%016llx", static_cast<unsigned long long>(hash));
    // The suffix is a dash and 16 hex digits, 17 characters, so 163 of the stem are kept and the
    // total is exactly 180.
    base = base.substr(0, kMaxPlotBaseName - std::strlen(hex)) + hex;
  }
  std::string name = base + ".svg";
  // insert() both tests and reserves the name, so the loop ends with the returned name already in
  // taken.
  for (int k = 2; !taken.insert(name).second; ++k) name = base + "_" + std::to_string(k) + ".svg";
  return name;
}

}  // namespace qv
