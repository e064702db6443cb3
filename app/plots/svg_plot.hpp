// Self-contained SVG scatter panels for the tool's pictures: points, lines,
// marked points with labels, nice ticks on linear or logarithmic axes, and
// every text escaped, whatever it holds.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qv {

struct PlotPoint {
  double x = 0, y = 0;
};

// Points drawn as dots; non-finite points are left out.
struct PointSeries {
  std::vector<PlotPoint> points;
  std::string colour = "#1f5fbf";
  double radius = 3;
  double opacity = 1;
  std::string label;      // legend text; none when empty
  std::string className;  // the class of the group of dots, by which a page finds them; none when empty
};

// A line through points in order, dashed when `dash` is set.
struct LineSeries {
  std::vector<PlotPoint> points;
  std::string colour = "#333";
  double width = 1.5;
  std::string dash;
  std::string label;
};

// One point drawn large, as a diamond, with its text beside it.
struct MarkedPoint {
  PlotPoint at;
  std::string colour = "#d62728";
  std::string text;
  // The text along the frame's top, a leader line down to the point: clear
  // of a dense cloud the point lies in, which would hide it.
  bool textAtTop = false;
};

struct PlotPanel {
  double left = 84, top = 72, width = 886, height = 300;  // the frame, in document units
  std::string title, subtitle, xTitle, yTitle;
  bool logX = false;                                        // x on a log scale (values must be positive)
  std::optional<std::pair<double, double>> xRange, yRange;  // else from the data
  // Tick positions and labels for x instead of the nice ticks, such as names
  // of categories at 0, 1, 2...; their labels are turned to fit.
  std::vector<std::pair<double, std::string>> xLabels;
  std::vector<PointSeries> points;
  std::vector<LineSeries> lines;
  std::vector<MarkedPoint> marks;
  std::optional<double> yReference;  // a darker horizontal line, such as y = 0
};

// The panel as an SVG group: title and subtitle above the frame, axes,
// data clipped to the frame, legend below it. It is the frame and the
// overlay together.
std::string panelSvg(const PlotPanel& panel);

// The panel without its title, subtitle and marked points: what panels of
// one range share, such as those of a page's models among one set of natives.
std::string panelFrameSvg(const PlotPanel& panel);

// Title, subtitle and marked points (each diamond of class "mark"), on the
// scales of the frame of a panel of the same ranges.
std::string panelOverlaySvg(const PlotPanel& panel);

// The panel with the ranges it would be drawn on made explicit, so that
// frames and overlays of panels given them line up.
PlotPanel withRanges(PlotPanel panel);

// A whole SVG document of the given size around `body`.
std::string svgDocument(double width, double height, const std::string& body);

// A number with `decimals` decimals, as SVG coordinates are written.
std::string svgNumber(double value, int decimals = 2);

}  // namespace qv
