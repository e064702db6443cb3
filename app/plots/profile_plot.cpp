#include "plots/profile_plot.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "writing/number_text.hpp"
#include "writing/text_escapes.hpp"

namespace qv {

namespace {

constexpr double kHeight = 440;
constexpr double kLeft = 84, kRightMargin = 30, kTop = 72, kBottom = 370;

std::string escaped(const std::string& text) { return xmlText(text); }

std::string number(double value, int decimals = 2) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

// 1, 2 or 5 times a power of ten, at least `rough`.
double niceStep(double rough) {
  if (!(rough > 0)) return 1;
  const double power = std::pow(10.0, std::floor(std::log10(rough)));
  for (const double m : {1.0, 2.0, 5.0, 10.0})
    if (m * power >= rough) return m * power;
  return 10 * power;
}

struct Axis {
  double lo, hi, step;
  double scale(double value, double from, double to) const {
    return from + (value - lo) / (hi - lo) * (to - from);
  }
};

Axis energyAxis(const std::vector<double>& a, const std::vector<double>& b) {
  double lo = 0, hi = 0;  // zero always shows
  for (const auto* values : {&a, &b})
    for (const double v : *values)
      if (std::isfinite(v)) lo = std::min(lo, v), hi = std::max(hi, v);
  double step = niceStep((hi - lo) / 6);
  lo = std::floor(lo / step) * step;
  hi = std::ceil(hi / step) * step;
  if (hi <= lo) hi = lo + step;
  return {lo, hi, step};
}

std::string residueLabel(const ResidueScore& residue) {
  return std::to_string(residue.residue) + residue.icode;
}

// One chain's values as a line, or as a dot when the chain has one residue.
std::string polyline(const std::vector<double>& values, std::size_t begin, std::size_t end, const Axis& y,
                     double dx, const char* colour, const char* width) {
  std::string points;
  for (std::size_t i = begin; i < end; ++i) {
    if (!points.empty()) points += ' ';
    points += number(kLeft + (static_cast<double>(i) + 0.5) * dx) + ',' +
              number(y.scale(std::clamp(values[i], y.lo, y.hi), kBottom, kTop));
  }
  if (end - begin == 1) {
    const std::size_t comma = points.find(',');
    return "<circle cx=\"" + points.substr(0, comma) + "\" cy=\"" + points.substr(comma + 1) +
           "\" r=\"2.5\" fill=\"" + colour + "\"/>\n";
  }
  return "<polyline fill=\"none\" stroke=\"" + std::string(colour) + "\" stroke-width=\"" + width +
         "\" points=\"" + points + "\"/>\n";
}

// "LEU A:12: -3.21 kcal/mol, running mean -2.10, local_z 0.35", as the
// report's list names a residue.
std::string residueTitle(const ResidueScore& residue, double mean) {
  std::string text = residue.name + ' ' + (residue.chain.empty() ? "" : residue.chain + ':') +
                     residueLabel(residue) + ": " + number(residue.total) + " kcal/mol, running mean " +
                     number(mean);
  if (residue.localZ) text += ", local_z " + number(*residue.localZ);
  return text;
}

// What every part of a profile's picture is placed by.
struct ProfileLayout {
  const std::vector<ResidueScore>& residues;
  std::vector<double> totals, smooth;  // each residue's energy and their running mean
  std::vector<std::size_t> breaks;     // where each chain run but the first starts
  std::size_t window = 1;
  Axis y;
  double right = 0, dx = 0;  // the plot's right edge, a residue's width
};

ProfileLayout profileLayout(const std::vector<ResidueScore>& residues, const PlotOptions& options) {
  const std::size_t n = residues.size();
  ProfileLayout layout{residues, std::vector<double>(n), {}, {}, oddWindow(options.window), {}, 0, 0};
  for (std::size_t i = 0; i < n; ++i) {
    layout.totals[i] = residues[i].total;
    if (i > 0 && residues[i].chainRun != residues[i - 1].chainRun) layout.breaks.push_back(i);
  }
  layout.smooth = windowMeans(chainRuns(residues), layout.totals, layout.window);
  layout.y = energyAxis(layout.totals, layout.smooth);
  layout.right = options.width - kRightMargin;
  layout.dx = (layout.right - kLeft) / static_cast<double>(std::max<std::size_t>(n, 1));
  return layout;
}

// Energy grid and tick labels, the zero line darker.
std::string energyGridSvg(const ProfileLayout& layout) {
  const Axis& y = layout.y;
  std::string svg = "<g stroke-width=\"1\">\n";
  for (double v = y.lo; v <= y.hi + y.step / 2; v += y.step) {
    const double tick = std::fabs(v) < y.step / 1e6 ? 0 : v;
    const std::string at = number(y.scale(tick, kBottom, kTop));
    const int decimals = y.step >= 1 ? 0 : static_cast<int>(std::ceil(-std::log10(y.step)));
    svg += "<line x1=\"" + number(kLeft) + "\" x2=\"" + number(layout.right) + "\" y1=\"" + at + "\" y2=\"" +
           at + "\" stroke=\"" + (tick == 0 ? "#666" : "#e3e3e3") + "\"/>\n";
    svg += "<text x=\"" + number(kLeft - 6) + "\" y=\"" + at + "\" dy=\"4\" text-anchor=\"end\">" +
           number(tick, decimals) + "</text>\n";
  }
  return svg + "</g>\n";
}

// Residue ticks, labelled with the residue numbers of the file.
std::string residueTicksSvg(const ProfileLayout& layout) {
  const std::size_t n = layout.residues.size();
  const std::size_t every = static_cast<std::size_t>(niceStep(static_cast<double>(n) / 12));
  std::string svg = "<g stroke=\"#333\">\n";
  for (std::size_t i = 0; i < n; i += std::max<std::size_t>(every, 1)) {
    const std::string at = number(kLeft + (static_cast<double>(i) + 0.5) * layout.dx);
    svg += "<line x1=\"" + at + "\" x2=\"" + at + "\" y1=\"" + number(kBottom) + "\" y2=\"" +
           number(kBottom + 5) + "\"/>\n";
    svg += "<text x=\"" + at + "\" y=\"" + number(kBottom + 19) +
           "\" text-anchor=\"middle\" stroke=\"none\">" + escaped(residueLabel(layout.residues[i])) +
           "</text>\n";
  }
  return svg + "</g>\n";
}

// Chain boundaries, and the chain names when there is more than one chain.
std::string chainsSvg(const ProfileLayout& layout) {
  std::string svg;
  if (layout.breaks.empty()) return svg;
  std::vector<std::size_t> starts{0};
  starts.insert(starts.end(), layout.breaks.begin(), layout.breaks.end());
  for (const std::size_t start : starts) {
    const std::string at = number(kLeft + static_cast<double>(start) * layout.dx);
    if (start > 0)
      svg += "<line x1=\"" + at + "\" x2=\"" + at + "\" y1=\"" + number(kTop) + "\" y2=\"" + number(kBottom) +
             "\" stroke=\"#999\" stroke-dasharray=\"4 3\"/>\n";
    svg += "<text x=\"" + number(kLeft + static_cast<double>(start) * layout.dx + 4) + "\" y=\"" +
           number(kTop + 14) + "\" fill=\"#555\">chain " + escaped(layout.residues[start].chain) +
           "</text>\n";
  }
  return svg;
}

// The data: each chain its own line.
std::string energyLinesSvg(const ProfileLayout& layout) {
  std::string svg;
  std::vector<std::size_t> ends = layout.breaks;
  ends.push_back(layout.residues.size());
  std::size_t begin = 0;
  for (const std::size_t end : ends) {
    if (end > begin) {
      svg += polyline(layout.totals, begin, end, layout.y, layout.dx, "#9aa5b1", "1");
      svg += polyline(layout.smooth, begin, end, layout.y, layout.dx, "#1f5fbf", "2.2");
    }
    begin = end;
  }
  return svg;
}

// Each residue's column, to point at: see through, on top.
std::string residueColumnsSvg(const ProfileLayout& layout) {
  std::string svg = "<g class=\"residues\" fill=\"#1f5fbf\" fill-opacity=\"0\">\n";
  for (std::size_t i = 0; i < layout.residues.size(); ++i)
    svg += "<rect class=\"residue\" data-residue=\"" + std::to_string(i) + "\" x=\"" +
           number(kLeft + static_cast<double>(i) * layout.dx) + "\" y=\"" + number(kTop) + "\" width=\"" +
           number(layout.dx) + "\" height=\"" + number(kBottom - kTop) + "\"><title>" +
           escaped(residueTitle(layout.residues[i], layout.smooth[i])) + "</title></rect>\n";
  return svg + "</g>\n";
}

// Frame, axis titles and legend.
std::string frameSvg(const ProfileLayout& layout) {
  std::string svg = "<rect x=\"" + number(kLeft) + "\" y=\"" + number(kTop) + "\" width=\"" +
                    number(layout.right - kLeft) + "\" height=\"" + number(kBottom - kTop) +
                    "\" fill=\"none\" stroke=\"#333\"/>\n";
  svg += "<text x=\"" + number(layout.right) + "\" y=\"" + number(kHeight - 22) +
         "\" text-anchor=\"end\">Residue</text>\n";
  svg += "<text transform=\"translate(22 " + number((kTop + kBottom) / 2) +
         ") rotate(-90)\" text-anchor=\"middle\">Energy per residue (kcal/mol)</text>\n";
  // The legend sits below the plot, left of the axis title, where no chain
  // label or data can be.
  const double legendX = kLeft, legendY = kHeight - 22;
  svg += "<line x1=\"" + number(legendX) + "\" x2=\"" + number(legendX + 24) + "\" y1=\"" +
         number(legendY - 4) + "\" y2=\"" + number(legendY - 4) +
         "\" stroke=\"#9aa5b1\" stroke-width=\"1\"/>\n";
  svg += "<text x=\"" + number(legendX + 30) + "\" y=\"" + number(legendY) + "\">each residue</text>\n";
  svg += "<line x1=\"" + number(legendX + 130) + "\" x2=\"" + number(legendX + 154) + "\" y1=\"" +
         number(legendY - 4) + "\" y2=\"" + number(legendY - 4) +
         "\" stroke=\"#1f5fbf\" stroke-width=\"2.2\"/>\n";
  svg += "<text x=\"" + number(legendX + 160) + "\" y=\"" + number(legendY) + "\">running mean over " +
         std::to_string(layout.window) + " residues</text>\n";
  return svg;
}

}  // namespace

PlotOptions profilePlotOptions(const std::string& label, int model, Program program,
                               const ProgramScore& score, std::size_t residues, std::size_t window) {
  PlotOptions plot;
  plot.title = label + " (model " + std::to_string(model) + ")";
  plot.subtitle = std::string(programName(program)) + " " + energyText(score.total) + " kcal/mol: distance " +
                  energyText(score.distance) +
                  (hasOrientation(program) ? ", orientation " + energyText(score.orientation) + " (x " +
                                                 factorText(orientationWeight(program)) + ")"
                                           : std::string()) +
                  "; " + std::to_string(residues) + " residues";
  plot.window = window;
  return plot;
}

std::string profileSvg(const std::vector<ResidueScore>& residues, const PlotOptions& options) {
  const ProfileLayout layout = profileLayout(residues, options);
  std::string svg = "<text x=\"" + number(kLeft) + "\" y=\"28\" font-size=\"16\" font-weight=\"bold\">" +
                    escaped(options.title) + "</text>\n";
  svg +=
      "<text x=\"" + number(kLeft) + "\" y=\"48\" fill=\"#444\">" + escaped(options.subtitle) + "</text>\n";
  svg += energyGridSvg(layout) + residueTicksSvg(layout) + chainsSvg(layout) + energyLinesSvg(layout) +
         residueColumnsSvg(layout) + frameSvg(layout);
  double height = kHeight;
  if (options.below) {
    PlotPanel panel = *options.below;
    panel.left = kLeft, panel.width = layout.right - kLeft, panel.top = kHeight + 80;
    svg += panelSvg(panel);
    height = panel.top + panel.height + 70;
  }
  return svgDocument(options.width, height, svg);
}

}  // namespace qv
