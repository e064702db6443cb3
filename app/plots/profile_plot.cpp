/*
 * Draws a residue profile as an SVG document by working out one ProfileLayout and then joining the
 * strings that each part makes from it. plottedValues chooses between z with local_z and energies
 * with their running mean, profileLayout fixes the value axis and the width of a residue, and the
 * drawing functions only read the result, so that lines, ticks and hover columns agree on their
 * positions. The order of joining is the order of painting: the grid, the data, the see-through
 * columns, the frame. A confidence track and a further panel can follow below, each making the
 * document taller.
 */
#include "plots/profile_plot.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "writing/number_text.hpp"
#include "writing/text_escapes.hpp"

namespace qv {

namespace {

// The profile's own area in document pixels, y counted downwards: the plot runs from 72 to 370,
// and the 70 px left under it hold the residue labels, the legend and the axis title.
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
  // Also catches NaN, for which the comparison is false; the logarithm below needs a positive
  // number.
  if (!(rough > 0)) return 1;
  // The power of ten at or below rough: 0.35 gives 0.1, and the first multiple to reach it is 5,
  // for a step of 0.5.
  const double power = std::pow(10.0, std::floor(std::log10(rough)));
  for (const double m : {1.0, 2.0, 5.0, 10.0})
    if (m * power >= rough) return m * power;
  return 10 * power;
}

// A linear axis. hi must be above lo, since scale divides by their difference; valueAxis sees to
// that.
struct Axis {
  double lo, hi, step;
  // Maps lo to `from` and hi to `to`, without clamping. Callers pass the bottom edge as `from`, so
  // larger values stand higher: on an axis of -4 to 6, zero lands at 370 - 0.4 * 298 = 250.8.
  double scale(double value, double from, double to) const {
    return from + (value - lo) / (hi - lo) * (to - from);
  }
};

// The range of finite values of both lists.
ValueRange rangeOf(const std::vector<double>& a, const std::vector<double>& b) {
  ValueRange range;  // zero always shows
  for (const auto* values : {&a, &b})
    for (const double v : *values)
      if (std::isfinite(v)) range.lo = std::min(range.lo, v), range.hi = std::max(range.hi, v);
  return range;
}

// Rounds both ends outwards to whole steps: -3.2 to 4.1 asks for a step of 1.22, takes 2 and
// becomes -4 to 6.
Axis valueAxis(ValueRange range) {
  double lo = range.lo, hi = range.hi;
  double step = niceStep((hi - lo) / 6);
  lo = std::floor(lo / step) * step;
  hi = std::ceil(hi / step) * step;
  // A range of nothing but zero leaves both ends at 0; one step is added so that the axis has a
  // span.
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
    // The half centres each point in its residue's column, and the clamp holds a value beyond the
    // axis at the frame.
    points += number(kLeft + (static_cast<double>(i) + 0.5) * dx) + ',' +
              number(y.scale(std::clamp(values[i], y.lo, y.hi), kBottom, kTop));
  }
  // A polyline of a single point has no length to stroke, so the point just written is cut at its
  // comma into the centre of a circle.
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
  // An empty chain name drops its colon as well, so the title then reads "LEU 12: ...".
  std::string text = residue.name + ' ' + (residue.chain.empty() ? "" : residue.chain + ':') +
                     residueLabel(residue) + ": " + number(residue.total) + " kcal/mol, running mean " +
                     number(mean);
  if (residue.localZ) text += ", local_z " + number(*residue.localZ);
  return text;
}

// What the plot draws: each residue's value and their running mean, either
// z and local_z or energies.
struct PlottedValues {
  bool localZ = false;
  // One entry per residue in each, so that one index serves the residues and both lists.
  std::vector<double> own, smooth;
};

// plotsLocalZ is true only when every residue has local_z, which is what lets the loop read it
// unchecked.
PlottedValues plottedValues(const std::vector<ResidueScore>& residues, const PlotOptions& options) {
  PlottedValues values;
  values.localZ = plotsLocalZ(residues, options);
  std::vector<double> totals;
  for (const ResidueScore& r : residues) {
    totals.push_back(r.total);
    // A residue with local_z but no z of its own (none of its name among
    // the norms) is drawn at its local_z.
    if (values.localZ) values.own.push_back(r.z ? *r.z : *r.localZ), values.smooth.push_back(*r.localZ);
  }
  if (!values.localZ) {
    // The means come first, because totals is moved away on the next line.
    values.smooth = windowMeans(chainRuns(residues), totals, oddWindow(options.window));
    values.own = std::move(totals);
  }
  return values;
}

// What every part of a profile's picture is placed by.
struct ProfileLayout {
  // A reference, not a copy: the layout must not outlive the residues it was made from.
  const std::vector<ResidueScore>& residues;
  PlottedValues values;
  std::vector<double> means;        // the running mean of the energy, for the columns' titles
  std::vector<std::size_t> breaks;  // where each chain run but the first starts
  std::size_t window = 1;
  std::optional<double> threshold;  // drawn only over local_z
  Axis y;
  double right = 0, dx = 0;  // the plot's right edge, a residue's width
};

ProfileLayout profileLayout(const std::vector<ResidueScore>& residues, const PlotOptions& options) {
  const std::size_t n = residues.size();
  // The values follow the order of the fields. The empty ones and the two zeros are filled in
  // below, where they apply, as they depend on the values chosen here.
  ProfileLayout layout{
      residues, plottedValues(residues, options), {}, {}, oddWindow(options.window), {}, {}, 0, 0};
  std::vector<double> totals;
  for (std::size_t i = 0; i < n; ++i) {
    totals.push_back(residues[i].total);
    // Compares chainRun rather than the chain's name. Runs 0 0 0 1 1 give a single break, at index
    // 3.
    if (i > 0 && residues[i].chainRun != residues[i - 1].chainRun) layout.breaks.push_back(i);
  }
  // With energies drawn, smooth already is the running mean of the energy. With local_z it is not,
  // and the hover titles still report an energy mean, so that is computed separately.
  layout.means =
      layout.values.localZ ? windowMeans(chainRuns(residues), totals, layout.window) : layout.values.smooth;
  // From here the range can only grow: the plot's own values and zero, then the range asked for,
  // then the threshold. It is rounded to an axis after all three, so that none of them falls
  // outside.
  ValueRange range = rangeOf(layout.values.own, layout.values.smooth);
  if (options.range)
    range.lo = std::min(range.lo, options.range->lo), range.hi = std::max(range.hi, options.range->hi);
  // The threshold is a value of local_z and has no place on an axis of energies. One that is
  // infinite or NaN is passed over, as the axis could not be made to hold it.
  if (layout.values.localZ && options.strainThreshold && std::isfinite(*options.strainThreshold)) {
    layout.threshold = options.strainThreshold;
    range.lo = std::min(range.lo, *layout.threshold), range.hi = std::max(range.hi, *layout.threshold);
  }
  layout.y = valueAxis(range);
  layout.right = options.width - kRightMargin;
  // The max avoids a division by zero for an empty profile. At the default width of 1000, 300
  // residues get (970 - 84) / 300 = 2.95 px each.
  layout.dx = (layout.right - kLeft) / static_cast<double>(std::max<std::size_t>(n, 1));
  return layout;
}

// Value grid and tick labels, the zero line darker.
std::string valueGridSvg(const ProfileLayout& layout) {
  const Axis& y = layout.y;
  std::string svg = "<g class=\"y-axis\" stroke-width=\"1\">\n";
  // Half a step of slack keeps the top line, since adding step again and again can end slightly
  // above hi.
  for (double v = y.lo; v <= y.hi + y.step / 2; v += y.step) {
    // The same rounding may leave a tiny remainder where zero should be, which would miss the
    // darker stroke and could print as -0.
    const double tick = std::fabs(v) < y.step / 1e6 ? 0 : v;
    const std::string at = number(y.scale(tick, kBottom, kTop));
    // Enough decimals to tell neighbouring ticks apart: a step of 0.5 needs 1, a step of 0.05
    // needs 2.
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
  // At most twelve labels: 250 residues ask for 20.8 and get every 50th. The cast cuts a step
  // below 1 to 0, as for 5 residues (0.5), hence the max in the loop, which would not advance
  // without it.
  const std::size_t every = static_cast<std::size_t>(niceStep(static_cast<double>(n) / 12));
  std::string svg = "<g stroke=\"#333\">\n";
  for (std::size_t i = 0; i < n; i += std::max<std::size_t>(every, 1)) {
    const std::string at = number(kLeft + (static_cast<double>(i) + 0.5) * layout.dx);
    svg += "<line x1=\"" + at + "\" x2=\"" + at + "\" y1=\"" + number(kBottom) + "\" y2=\"" +
           number(kBottom + 5) + "\"/>\n";
    // The stroke of none undoes the group's, which would otherwise outline the letters.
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
  // breaks leaves out the first run, so index 0 is put in front to have its name drawn too.
  std::vector<std::size_t> starts{0};
  starts.insert(starts.end(), layout.breaks.begin(), layout.breaks.end());
  for (const std::size_t start : starts) {
    const std::string at = number(kLeft + static_cast<double>(start) * layout.dx);
    // The first run begins at the frame's left edge and needs no line of its own.
    if (start > 0)
      svg += "<line x1=\"" + at + "\" x2=\"" + at + "\" y1=\"" + number(kTop) + "\" y2=\"" + number(kBottom) +
             "\" stroke=\"#999\" stroke-dasharray=\"4 3\"/>\n";
    svg += "<text x=\"" + number(kLeft + static_cast<double>(start) * layout.dx + 4) + "\" y=\"" +
           number(kTop + 14) + "\" fill=\"#555\">chain " + escaped(layout.residues[start].chain) +
           "</text>\n";
  }
  return svg;
}

// The strain threshold across the plot (its words are in the legend).
std::string thresholdSvg(const ProfileLayout& layout) {
  if (!layout.threshold) return "";
  // profileLayout has widened the axis to hold the threshold, so the line falls inside the frame
  // without a clamp.
  const std::string at = number(layout.y.scale(*layout.threshold, kBottom, kTop));
  // data-value carries the threshold itself, with four decimals; the coordinates give only its
  // height in pixels.
  return "<line class=\"threshold\" data-value=\"" + number(*layout.threshold, 4) + "\" x1=\"" +
         number(kLeft) + "\" x2=\"" + number(layout.right) + "\" y1=\"" + at + "\" y2=\"" + at +
         "\" stroke=\"#d62728\" stroke-width=\"1.2\" stroke-dasharray=\"6 4\"/>\n";
}

// The data: each chain its own line.
std::string valueLinesSvg(const ProfileLayout& layout) {
  std::string svg;
  // Each break ends one run and starts the next, and the residue count closes the last. Breaks 3
  // and 7 of 10 residues give 0-3, 3-7 and 7-10, the ends excluded.
  std::vector<std::size_t> ends = layout.breaks;
  ends.push_back(layout.residues.size());
  std::size_t begin = 0;
  for (const std::size_t end : ends) {
    // False only when there are no residues, where polyline would have no point to draw.
    if (end > begin) {
      svg += polyline(layout.values.own, begin, end, layout.y, layout.dx, "#9aa5b1", "1");
      // The running mean goes second, to lie over the thin grey line of the residues' own values.
      svg += polyline(layout.values.smooth, begin, end, layout.y, layout.dx, "#1f5fbf", "2.2");
    }
    begin = end;
  }
  return svg;
}

// Each residue's column, to point at: see through, on top.
std::string residueColumnsSvg(const ProfileLayout& layout) {
  // Opacity 0 rather than no fill: by default SVG sends the pointer to the inside of a filled
  // shape, even an invisible one, but not to one filled with none. The titles could not show on
  // hover otherwise.
  std::string svg = "<g class=\"residues\" fill=\"#1f5fbf\" fill-opacity=\"0\">\n";
  for (std::size_t i = 0; i < layout.residues.size(); ++i)
    svg += "<rect class=\"residue\" data-residue=\"" + std::to_string(i) + "\" x=\"" +
           number(kLeft + static_cast<double>(i) * layout.dx) + "\" y=\"" + number(kTop) + "\" width=\"" +
           number(layout.dx) + "\" height=\"" + number(kBottom - kTop) + "\"><title>" +
           escaped(residueTitle(layout.residues[i], layout.means[i])) + "</title></rect>\n";
  return svg + "</g>\n";
}

// The confidence track's place below the profile, and its pLDDT line of
// the predictors' "confident".
constexpr double kTrackTop = kHeight + 10, kTrackBottom = kHeight + 110, kTrackHeight = 150;
constexpr double kConfidentAt = 70;

// Each residue's confidence on a 0-100 axis of its own, the residues under
// the profile's columns; a residue without one breaks the line.
std::string confidenceTrackSvg(const ProfileLayout& layout) {
  // The ends are fixed whatever the data, so that the tracks of different structures compare.
  const Axis y{0, 100, 50};
  const auto at = [&](double v) { return number(y.scale(v, kTrackBottom, kTrackTop)); };
  std::string svg = "<g class=\"confidence-track\">\n";
  for (const double v : {0.0, 50.0, 100.0})
    svg += "<line x1=\"" + number(kLeft) + "\" x2=\"" + number(layout.right) + "\" y1=\"" + at(v) +
           "\" y2=\"" + at(v) + "\" stroke=\"#e3e3e3\"/>\n<text x=\"" + number(kLeft - 6) + "\" y=\"" +
           at(v) + "\" dy=\"4\" text-anchor=\"end\">" + number(v, 0) + "</text>\n";
  svg += "<line class=\"confident\" x1=\"" + number(kLeft) + "\" x2=\"" + number(layout.right) + "\" y1=\"" +
         at(kConfidentAt) + "\" y2=\"" + at(kConfidentAt) +
         "\" stroke=\"#7a7a7a\" stroke-dasharray=\"3 3\"/>\n<text x=\"" + number(layout.right - 4) +
         "\" y=\"" + at(kConfidentAt) +
         "\" dy=\"-4\" text-anchor=\"end\" fill=\"#555\">70: confident</text>\n";
  std::vector<double> values;
  // NaN stands for a missing confidence and is what breaks the line below.
  for (const ResidueScore& r : layout.residues) values.push_back(r.confidence.value_or(NAN));
  std::string points;
  // Writes the stretch gathered so far and starts a new one. With nothing gathered it writes
  // nothing, so it can be called at every gap and boundary.
  const auto flush = [&] {
    if (!points.empty())
      svg +=
          "<polyline class=\"confidence\" fill=\"none\" stroke=\"#2a8c6a\" stroke-width=\"1.8\" points=\"" +
          points + "\"/>\n";
    points.clear();
  };
  std::vector<std::size_t> ends = layout.breaks;
  ends.push_back(layout.residues.size());
  std::size_t end = 0;
  for (std::size_t i = 0; i < values.size(); ++i) {
    // A new run starts here, and the line must not be carried on from the last one. The final
    // entry of ends is the residue count, which i does not reach, so end stays a valid index.
    if (i == ends[end]) flush(), ++end;
    if (!std::isfinite(values[i])) {
      flush();
      continue;
    }
    if (!points.empty()) points += ' ';
    points += number(kLeft + (static_cast<double>(i) + 0.5) * layout.dx) + ',' +
              at(std::clamp(values[i], 0.0, 100.0));
  }
  // The last stretch has no gap or boundary after it that would write it.
  flush();
  svg += "<rect x=\"" + number(kLeft) + "\" y=\"" + number(kTrackTop) + "\" width=\"" +
         number(layout.right - kLeft) + "\" height=\"" + number(kTrackBottom - kTrackTop) +
         "\" fill=\"none\" stroke=\"#333\"/>\n";
  svg += "<text transform=\"translate(22 " + number((kTrackTop + kTrackBottom) / 2) +
         ") rotate(-90)\" text-anchor=\"middle\">pLDDT</text>\n";
  svg += "<text x=\"" + number(kLeft) + "\" y=\"" + number(kTrackBottom + 20) +
         "\" fill=\"#2a8c6a\">each residue's predicted confidence (pLDDT, from its B-factors; higher is more "
         "confident)</text>\n";
  return svg + "</g>\n";
}

// Frame, axis titles and legend.
std::string frameSvg(const ProfileLayout& layout) {
  std::string svg = "<rect x=\"" + number(kLeft) + "\" y=\"" + number(kTop) + "\" width=\"" +
                    number(layout.right - kLeft) + "\" height=\"" + number(kBottom - kTop) +
                    "\" fill=\"none\" stroke=\"#333\"/>\n";
  svg += "<text x=\"" + number(layout.right) + "\" y=\"" + number(kHeight - 22) +
         "\" text-anchor=\"end\">Residue</text>\n";
  const bool z = layout.values.localZ;
  svg += "<text transform=\"translate(22 " + number((kTop + kBottom) / 2) +
         ") rotate(-90)\" text-anchor=\"middle\">" +
         (z ? "local_z (higher is more strained)" : "Energy per residue (kcal/mol)") + "</text>\n";
  // The legend sits below the plot, left of the axis title, where no chain
  // label or data can be; the threshold's words too, which over the plot
  // would cross the lines.
  const double legendY = kHeight - 22;
  // Moved along by each item, so the order of the calls is the order from left to right. A text of
  // 10 characters takes 30 + 70 + 14 = 114 px.
  double x = kLeft;
  const auto item = [&](const char* stroke, const char* width, const char* dash, const std::string& text) {
    svg += "<line x1=\"" + number(x) + "\" x2=\"" + number(x + 24) + "\" y1=\"" + number(legendY - 4) +
           "\" y2=\"" + number(legendY - 4) + "\" stroke=\"" + stroke + "\" stroke-width=\"" + width + '"' +
           (*dash ? std::string(" stroke-dasharray=\"") + dash + '"' : std::string()) + "/>\n";
    svg += "<text x=\"" + number(x + 30) + "\" y=\"" + number(legendY) + "\">" + escaped(text) + "</text>\n";
    // Room for the words at about 7 px a character.
    x += 30 + 7 * static_cast<double>(text.size()) + 14;
  };
  // The width after oddWindow, which is the one profileLayout hands to windowMeans; the number
  // asked for may differ.
  const std::string window = std::to_string(layout.window);
  item("#9aa5b1", "1", "", z ? "each residue's z" : "each residue");
  item("#1f5fbf", "2.2", "",
       z ? "local_z: running mean of " + window : "running mean over " + window + " residues");
  if (layout.threshold) item("#d62728", "1.2", "6 4", "strained above " + number(*layout.threshold));
  return svg;
}

}  // namespace

// Fills in only the words and the window. The range, the threshold, the confidence track and the
// lower panel keep their defaults until the caller sets them.
PlotOptions profilePlotOptions(const std::string& label, int model, Program program,
                               const ProgramScore& score, std::size_t residues, std::size_t window) {
  PlotOptions plot;
  plot.title = label + " (model " + std::to_string(model) + ")";
  // The orientation part, with its weight, appears only for a program that has one.
  plot.subtitle = std::string(programName(program)) + " " + energyText(score.total) + " kcal/mol: distance " +
                  energyText(score.distance) +
                  (hasOrientation(program) ? ", orientation " + energyText(score.orientation) + " (x " +
                                                 factorText(orientationWeight(program)) + ")"
                                           : std::string()) +
                  "; " + std::to_string(residues) + " residues";
  plot.window = window;
  return plot;
}

bool plotsLocalZ(const std::vector<ResidueScore>& residues, const PlotOptions& options) {
  // The test for an empty list is needed because all_of is true of one.
  return !options.energy && !residues.empty() &&
         std::all_of(residues.begin(), residues.end(),
                     [](const ResidueScore& r) { return r.localZ.has_value(); });
}

// Zero is included even when no value reaches it, but a range or threshold set in the options is
// not. A caller can therefore join these ranges over several plots and pass the result back as
// options.range.
ValueRange plottedRange(const std::vector<ResidueScore>& residues, const PlotOptions& options) {
  const PlottedValues values = plottedValues(residues, options);
  return rangeOf(values.own, values.smooth);
}

std::string profileSvg(const std::vector<ResidueScore>& residues, const PlotOptions& options) {
  const ProfileLayout layout = profileLayout(residues, options);
  std::string svg = "<text x=\"" + number(kLeft) + "\" y=\"28\" font-size=\"16\" font-weight=\"bold\">" +
                    escaped(options.title) + "</text>\n";
  svg +=
      "<text x=\"" + number(kLeft) + "\" y=\"48\" fill=\"#444\">" + escaped(options.subtitle) + "</text>\n";
  // The columns must come after the lines, or a line on top would take the pointer and the
  // residue's title would not show there.
  svg += valueGridSvg(layout) + residueTicksSvg(layout) + chainsSvg(layout) + thresholdSvg(layout) +
         valueLinesSvg(layout) + residueColumnsSvg(layout) + frameSvg(layout);
  double height = kHeight;
  // When no residue has a confidence, the track is left out and takes no height, even if it was
  // asked for.
  const bool track =
      options.confidence && std::any_of(residues.begin(), residues.end(),
                                        [](const ResidueScore& r) { return r.confidence.has_value(); });
  if (track) {
    svg += confidenceTrackSvg(layout);
    height += kTrackHeight;
  }
  if (options.below) {
    // A copy, because the options are const and the panel's position is set here.
    PlotPanel panel = *options.below;
    // Aligned with the profile's left and right edges. The 80 px above hold the panel's title and
    // subtitle, which panelSvg writes 44 and 24 px above its top.
    panel.left = kLeft, panel.width = layout.right - kLeft, panel.top = height + 80;
    svg += panelSvg(panel);
    height = panel.top + panel.height + 70;
  }
  return svgDocument(options.width, height, svg);
}

}  // namespace qv
