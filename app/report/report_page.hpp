// The page qv report writes: one HTML file that holds everything it shows
// (its data as JSON, each model's structure packed, the 3D viewer's script),
// so that it opens offline in any browser.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace qv::tool {

// The 3D viewer's script bundled into pages, and what the page says of it.
struct ViewerScript {
  std::filesystem::path path;
  std::string text;
  std::string version;  // as the build found it; empty for a script named by QV_REPORT_VIEWER
  std::string licence;  // the viewer's licence text, found beside it
};

// The viewer's script and its licence (3Dmol-LICENSE.txt beside it, or the
// LICENSE of its npm package): the file QV_REPORT_VIEWER names when it is set (an
// empty or missing one: no viewer), else 3Dmol-min.js in the installed data
// folder, else, for a qv run from its build tree, the one the build was
// configured with. nullopt when there is none.
std::optional<ViewerScript> findViewerScript();

// The page around `dataJson` (the report's data, a JSON object) and the
// viewer (none: the page has no 3D view).
std::string reportPage(const std::string& dataJson, const std::optional<ViewerScript>& viewer);

}  // namespace qv::tool
