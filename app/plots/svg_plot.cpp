/*
 * Turns a PlotPanel into SVG text. extent finds the range of each axis, scales makes a mapping to
 * document coordinates from it, and the grid, ticks, series and marks are written through that
 * mapping. A panel can be drawn whole, or as a frame and an overlay; each half works out its
 * scales again from the panel it is given, so the two fit only if their ranges agree, which
 * withRanges can settle beforehand. What is written later is painted on top, so the grid comes
 * first and the marks last.
 */
#include "plots/svg_plot.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "writing/text_escapes.hpp"

namespace qv {

namespace {

std::string escaped(const std::string& text) { return xmlText(text); }

// 1, 2 or 5 times a power of ten, at least `rough`.
double niceStep(double rough) {
  // NaN, zero, negative and infinite spans fall back to 1, as their logarithm would give no usable
  // power.
  if (!(rough > 0) || !std::isfinite(rough)) return 1;
  // 7 gives a power of 1 and a step of 10; 0.03 gives 0.01 and a step of 0.05.
  const double power = std::pow(10.0, std::floor(std::log10(rough)));
  for (const double m : {1.0, 2.0, 5.0, 10.0})
    if (m * power >= rough) return m * power;
  return 10 * power;
}

// The small subtraction keeps a rounding error in the logarithm of a step such as 0.01 from adding
// a decimal: 0.01 needs 2, and so does 0.05.
int decimalsFor(double step) { return step >= 1 ? 0 : static_cast<int>(std::ceil(-std::log10(step) - 1e-9)); }

// An axis in the units it is drawn in (log10 of the value on a log axis).
struct Scale {
  // In drawn units, so on a log axis 2 stands for the value 100.
  double lo = 0, hi = 1;
  bool log = false;
  double from = 0, to = 1;  // document coordinates of lo and hi

  double unit(double value) const { return log ? std::log10(value) : value; }
  double at(double value) const {
    // A value outside the range is drawn at the edge, not beyond the frame. On a log axis the
    // value must be above 0, which usable checks for the data.
    const double u = std::clamp(unit(value), lo, hi);
    return from + (u - lo) / (hi - lo) * (to - from);
  }
};

// Both coordinates must pass even when only one is being measured, so a point that cannot be drawn
// stretches neither axis.
bool usable(const PlotPoint& p, bool logX) {
  return std::isfinite(p.x) && std::isfinite(p.y) && (!logX || p.x > 0);
}

// The data's extent in drawn units, padded, or the range asked for.
std::pair<double, double> extent(const PlotPanel& panel, bool xAxis) {
  const auto& asked = xAxis ? panel.xRange : panel.yRange;
  const bool log = xAxis && panel.logX;
  const auto unit = [log](double v) { return log ? std::log10(v) : v; };
  // A range asked for is taken without padding, so one that withRanges has already padded does not
  // grow again.
  if (asked) return {unit(asked->first), unit(asked->second)};
  // Inverted, so that the first value sets both ends, and still inverted if there was none.
  double lo = INFINITY, hi = -INFINITY;
  const auto take = [&](const PlotPoint& p) {
    if (!usable(p, panel.logX)) return;
    const double v = xAxis ? unit(p.x) : p.y;
    lo = std::min(lo, v), hi = std::max(hi, v);
  };
  for (const PointSeries& s : panel.points) std::for_each(s.points.begin(), s.points.end(), take);
  for (const LineSeries& s : panel.lines) std::for_each(s.points.begin(), s.points.end(), take);
  // Marks count too, so panels that differ only in their marks can get different scales unless
  // their ranges are set.
  for (const MarkedPoint& m : panel.marks) take(m.at);
  for (const auto& [x, label] : panel.xLabels)
    if (xAxis) lo = std::min(lo, x), hi = std::max(hi, x);
  if (!xAxis && panel.yReference) lo = std::min(lo, *panel.yReference), hi = std::max(hi, *panel.yReference);
  if (!(lo <= hi)) lo = 0, hi = 1;
  // A twentieth of the span on either side: 0 to 10 becomes -0.5 to 10.5. A single value has no
  // span, so 3 is padded by max(0.3, 0.5) and becomes 2.5 to 3.5.
  const double pad = hi > lo ? (hi - lo) * 0.05 : std::max(std::fabs(lo) * 0.1, 0.5);
  return {lo - pad, hi + pad};
}

// body is escaped, but attributes is inserted as written and must bring its own leading space.
std::string text(double x, double y, const std::string& body, const std::string& attributes = "") {
  return "<text x=\"" + svgNumber(x) + "\" y=\"" + svgNumber(y) + "\"" + attributes + ">" + escaped(body) +
         "</text>\n";
}

std::string line(double x1, double y1, double x2, double y2, const std::string& attributes) {
  return "<line x1=\"" + svgNumber(x1) + "\" y1=\"" + svgNumber(y1) + "\" x2=\"" + svgNumber(x2) +
         "\" y2=\"" + svgNumber(y2) + "\" " + attributes + "/>\n";
}

std::string diamond(double x, double y, double r, const std::string& colour) {
  return "<path d=\"M" + svgNumber(x) + ' ' + svgNumber(y - r) + " L" + svgNumber(x + r) + ' ' +
         svgNumber(y) + " L" + svgNumber(x) + ' ' + svgNumber(y + r) + " L" + svgNumber(x - r) + ' ' +
         svgNumber(y) + " Z\" class=\"mark\" fill=\"" + escaped(colour) +
         "\" stroke=\"black\" stroke-width=\"1\"/>\n";
}

}  // namespace

std::string svgNumber(double value, int decimals) {
  char out[64];
  std::snprintf(out, sizeof out, "%.*f", decimals, value);
  return out;
}

// body is placed as it is, so its text must already be escaped. The white rectangle comes first,
// to lie behind it.
std::string svgDocument(double width, double height, const std::string& body) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
         svgNumber(width, 0) + "\" height=\"" + svgNumber(height, 0) + "\" viewBox=\"0 0 " +
         svgNumber(width, 0) + ' ' + svgNumber(height, 0) +
         "\" font-family=\"DejaVu Sans, Arial, sans-serif\" font-size=\"12\">\n"
         "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n" +
         body + "</svg>\n";
}

namespace {

// The panel's scales in document coordinates.
std::pair<Scale, Scale> scales(const PlotPanel& panel) {
  const auto [xlo, xhi] = extent(panel, true);
  const auto [ylo, yhi] = extent(panel, false);
  const double bottom = panel.top + panel.height;
  // y runs from the bottom edge to the top, so that larger values stand higher. An upper end that
  // is not above the lower, as a range asked for may have, is moved one unit above it, because
  // Scale::at divides by the span.
  return {Scale{xlo, xhi > xlo ? xhi : xlo + 1, panel.logX, panel.left, panel.left + panel.width},
          Scale{ylo, yhi > ylo ? yhi : ylo + 1, false, bottom, panel.top}};
}

}  // namespace

PlotPanel withRanges(PlotPanel panel) {
  const auto [xlo, xhi] = extent(panel, true);
  const auto [ylo, yhi] = extent(panel, false);
  // extent answers in logarithms for a log axis while xRange holds plain values, so the ends are
  // raised back: 2 to 3 is kept as 100 to 1000, and extent takes the logarithms again when it
  // reads them.
  panel.xRange = panel.logX ? std::pair(std::pow(10.0, xlo), std::pow(10.0, xhi)) : std::pair(xlo, xhi);
  panel.yRange = std::pair(ylo, yhi);
  return panel;
}

namespace {

// Horizontal grid and y ticks, and the reference line.
std::string yGridSvg(const PlotPanel& panel, const Scale& ys) {
  const double left = panel.left, right = left + panel.width;
  const double yStep = niceStep((ys.hi - ys.lo) / 6);
  std::string svg = "<g stroke-width=\"1\">\n";
  // Starts at the first multiple of the step inside the range: -0.5 to 10.5 takes a step of 2,
  // with ticks at 0, 2, 4, 6, 8 and 10. The tiny allowance keeps a last tick that repeated adding
  // has pushed just over hi.
  for (double v = std::ceil(ys.lo / yStep) * yStep; v <= ys.hi + yStep * 1e-9; v += yStep) {
    // Zero can arrive as -0 or as a tiny remainder, and would print with a minus sign.
    const double tick = std::fabs(v) < yStep * 1e-6 ? 0 : v;
    svg += line(left, ys.at(tick), right, ys.at(tick), "stroke=\"#e3e3e3\"");
    svg += text(left - 6, ys.at(tick) + 4, svgNumber(tick, decimalsFor(yStep)), " text-anchor=\"end\"");
  }
  if (panel.yReference)
    svg += line(left, ys.at(*panel.yReference), right, ys.at(*panel.yReference), "stroke=\"#666\"");
  return svg + "</g>\n";
}

// x ticks: the labels given, or nice steps (1, 2, 5 per decade on a log axis).
std::string xTicksSvg(const PlotPanel& panel, const Scale& xs) {
  const double bottom = panel.top + panel.height;
  std::string svg = "<g stroke=\"#333\">\n";
  if (!panel.xLabels.empty()) {
    for (const auto& [x, label] : panel.xLabels) {
      const double at = xs.at(x);
      svg += line(at, bottom, at, bottom + 5, "");
      // The text ends at its tick and is turned about that end, so a long label runs down to the
      // left.
      svg += "<text transform=\"translate(" + svgNumber(at + 4) + ' ' + svgNumber(bottom + 12) +
             ") rotate(-35)\" text-anchor=\"end\" stroke=\"none\">" + escaped(label) + "</text>\n";
    }
  } else {
    std::vector<double> ticks;
    if (panel.logX) {
      // Begins at the decade at or below the range, whose multiples may fall inside it. For
      // logarithms of 1.6 to 2.5 (about 40 to 316), 10 gives 50, 100 gives 100 and 200, and 500 is
      // left out.
      for (double decade = std::pow(10.0, std::floor(xs.lo)); decade <= std::pow(10.0, xs.hi); decade *= 10)
        for (const double m : {1.0, 2.0, 5.0})
          if (const double v = m * decade; std::log10(v) >= xs.lo && std::log10(v) <= xs.hi)
            ticks.push_back(v);
    } else {
      const double step = niceStep((xs.hi - xs.lo) / 8);
      for (double v = std::ceil(xs.lo / step) * step; v <= xs.hi + step * 1e-9; v += step)
        ticks.push_back(std::fabs(v) < step * 1e-6 ? 0 : v);
    }
    const int decimals = panel.logX ? 0 : decimalsFor(niceStep((xs.hi - xs.lo) / 8));
    for (const double v : ticks) {
      svg += line(xs.at(v), bottom, xs.at(v), bottom + 5, "");
      svg += text(xs.at(v), bottom + 19, svgNumber(v, decimals), " text-anchor=\"middle\" stroke=\"none\"");
    }
  }
  return svg + "</g>\n";
}

// Where the x axis's labels end: turned labels reach further down.
double belowXTicks(const PlotPanel& panel) {
  const double bottom = panel.top + panel.height;
  return panel.xLabels.empty() ? bottom + 19 : bottom + 64;
}

// Data: lines, then points.
std::string seriesSvg(const PlotPanel& panel, const Scale& xs, const Scale& ys) {
  std::string svg;
  for (const LineSeries& series : panel.lines) {
    // Points that cannot be drawn are skipped and their neighbours joined, so a gap does not show
    // in the line.
    std::string d;
    for (const PlotPoint& p : series.points)
      if (usable(p, panel.logX))
        d += (d.empty() ? "M" : " L") + svgNumber(xs.at(p.x)) + ' ' + svgNumber(ys.at(p.y));
    if (d.empty()) continue;
    svg += "<path d=\"" + d + "\" fill=\"none\" stroke=\"" + escaped(series.colour) + "\" stroke-width=\"" +
           svgNumber(series.width, 1) + "\"" +
           (series.dash.empty() ? std::string() : " stroke-dasharray=\"" + escaped(series.dash) + "\"") +
           "/>\n";
  }
  for (const PointSeries& series : panel.points) {
    svg += "<g" +
           (series.className.empty() ? std::string() : " class=\"" + escaped(series.className) + "\"") +
           " fill=\"" + escaped(series.colour) + "\" fill-opacity=\"" + svgNumber(series.opacity) + "\">\n";
    for (const PlotPoint& p : series.points)
      if (usable(p, panel.logX))
        svg += "<circle cx=\"" + svgNumber(xs.at(p.x)) + "\" cy=\"" + svgNumber(ys.at(p.y)) + "\" r=\"" +
               svgNumber(series.radius, 1) + "\"/>\n";
    svg += "</g>\n";
  }
  return svg;
}

// Frame, axis titles and legend.
std::string frameSvg(const PlotPanel& panel) {
  const double left = panel.left, top = panel.top, right = left + panel.width, bottom = top + panel.height;
  const double below = belowXTicks(panel);
  std::string svg = "<rect x=\"" + svgNumber(left) + "\" y=\"" + svgNumber(top) + "\" width=\"" +
                    svgNumber(panel.width) + "\" height=\"" + svgNumber(panel.height) +
                    "\" fill=\"none\" stroke=\"#333\"/>\n";
  svg += text(right, below + 18, panel.xTitle, " text-anchor=\"end\"");
  svg += "<text transform=\"translate(" + svgNumber(left - 62) + ' ' + svgNumber((top + bottom) / 2) +
         ") rotate(-90)\" text-anchor=\"middle\">" + escaped(panel.yTitle) + "</text>\n";
  double legendX = left;
  const double legendY = below + 18;
  // The swatch comes ready made, placed by the legendX of before the call; only then is legendX
  // moved on, by 40 + 7.2 * 16 = 155.2 px for a label of 16 characters.
  const auto legendEntry = [&](const std::string& swatch, const std::string& label) {
    svg += swatch + text(legendX + 30, legendY, label);
    legendX += 40 + 7.2 * static_cast<double>(label.size());
  };
  for (const PointSeries& series : panel.points)
    if (!series.label.empty())
      legendEntry("<circle cx=\"" + svgNumber(legendX + 12) + "\" cy=\"" + svgNumber(legendY - 4) +
                      "\" r=\"" + svgNumber(std::max(series.radius, 3.0), 1) + "\" fill=\"" +
                      escaped(series.colour) + "\"/>\n",
                  series.label);
  for (const LineSeries& series : panel.lines)
    if (!series.label.empty())
      legendEntry(
          line(legendX, legendY - 4, legendX + 24, legendY - 4,
               "stroke=\"" + escaped(series.colour) + "\" stroke-width=\"" + svgNumber(series.width, 1) +
                   "\"" + (series.dash.empty() ? "" : " stroke-dasharray=\"" + escaped(series.dash) + "\"")),
          series.label);
  return svg;
}

}  // namespace

// The marked points are the overlay's, on top of all this.
std::string panelFrameSvg(const PlotPanel& panel) {
  const auto [xs, ys] = scales(panel);
  return yGridSvg(panel, ys) + xTicksSvg(panel, xs) + seriesSvg(panel, xs, ys) + frameSvg(panel);
}

namespace {

std::string titlesSvg(const PlotPanel& panel) {
  std::string svg = text(panel.left, panel.top - 44, panel.title, " font-size=\"15\" font-weight=\"bold\"");
  if (!panel.subtitle.empty()) svg += text(panel.left, panel.top - 24, panel.subtitle, " fill=\"#444\"");
  return svg;
}

std::string marksSvg(const PlotPanel& panel) {
  const double left = panel.left, right = left + panel.width;
  const auto [xs, ys] = scales(panel);
  std::string svg;
  for (const MarkedPoint& mark : panel.marks) {
    if (!usable(mark.at, panel.logX)) continue;
    const double x = xs.at(mark.at.x), y = ys.at(mark.at.y);
    svg += diamond(x, y, 7, mark.colour);
    // The leader runs from 21 px below the panel's top to 8 px above the point. Nearer the top
    // than 40 px there is little room for it, and the label goes beside the point instead.
    if (mark.textAtTop && y - panel.top > 40) {
      // Centred over the point, but kept inside the frame.
      const double half = 4 * static_cast<double>(mark.text.size()), top = panel.top + 16;
      // Half the text is taken as 4 px a character. The max keeps the upper bound from falling
      // below the lower one, which clamp does not allow, when the text is wider than the panel.
      const double at = std::clamp(x, left + half + 4, std::max(left + half + 4, right - half - 4));
      svg += line(x, top + 5, x, y - 8, "class=\"leader\" stroke=\"#555\" stroke-width=\"1\"");
      svg += text(at, top, mark.text,
                  " font-weight=\"bold\" stroke=\"white\" stroke-width=\"3\" paint-order=\"stroke\" "
                  "text-anchor=\"middle\"");
      continue;
    }
    // The label on the side with more room.
    const bool leftSide = x > (left + right) / 2;
    // A white outline keeps the label legible over a dense cloud.
    svg +=
        text(leftSide ? x - 11 : x + 11, y + 4, mark.text,
             std::string(" font-weight=\"bold\" stroke=\"white\" stroke-width=\"3\" paint-order=\"stroke\"") +
                 (leftSide ? " text-anchor=\"end\"" : ""));
  }
  return svg;
}

}  // namespace

// Carries what differs between panels that share one frame. The marks are placed by this panel's
// own scales, so its ranges must be those the frame was drawn with.
std::string panelOverlaySvg(const PlotPanel& panel) { return titlesSvg(panel) + marksSvg(panel); }

// The title first, as a reader of the file meets it; the marks on top.
std::string panelSvg(const PlotPanel& panel) {
  return "<g>\n" + titlesSvg(panel) + panelFrameSvg(panel) + marksSvg(panel) + "</g>\n";
}

}  // namespace qv
