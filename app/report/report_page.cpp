#include "report/report_page.hpp"

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string_view>

#include "host/data_folders.hpp"
#include "qv/error.hpp"
#include "qv/qv.hpp"

#ifndef QV_VIEWER_VERSION
#define QV_VIEWER_VERSION ""
#endif

namespace qv::tool {

// report_page.html beside this file, built into qv (report_template.cpp, generated).
extern const char kReportTemplate[];

namespace {

namespace fs = std::filesystem;

std::optional<std::string> readText(const fs::path& path) {
  std::error_code error;
  if (!fs::is_regular_file(path, error)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  if (!in && !in.eof()) return std::nullopt;
  return text.str();
}

std::optional<ViewerScript> readScript(const fs::path& path, const std::string& version) {
  std::optional<std::string> text = readText(path);
  if (!text || text->empty()) return std::nullopt;
  ViewerScript script{path, std::move(*text), version, ""};
  for (const fs::path& licence :
       {path.parent_path() / "3Dmol-LICENSE.txt", path.parent_path().parent_path() / "LICENSE"})
    if (std::optional<std::string> found = readText(licence)) {
      script.licence = std::move(*found);
      break;
    }
  return script;
}

// Text inside a script element ends at the first "</script", and "<!--"
// changes how the rest is read, whatever the script means; "<\/" and
// "\u0021" are the same in JSON strings and JavaScript strings.
std::string scriptSafe(std::string text) {
  for (std::size_t at = text.find("</"); at != std::string::npos; at = text.find("</", at + 3))
    text.replace(at, 2, "<\\/");
  for (std::size_t at = text.find("<!--"); at != std::string::npos; at = text.find("<!--", at + 1))
    text.replace(at, 4, "<\\u0021--");
  return text;
}

// Puts `text` in place of the first `mark` from `from`; returns where the
// text ends.
std::size_t substitute(std::string& page, std::size_t from, std::string_view mark, const std::string& text) {
  const std::size_t at = page.find(mark, from);
  if (at == std::string::npos) throw Error("the page template lacks " + std::string(mark));
  page.replace(at, mark.size(), text);
  return at + text.size();
}

}  // namespace

std::optional<ViewerScript> findViewerScript() {
  if (const char* named = std::getenv("QV_REPORT_VIEWER")) return readScript(named, "");
  if (auto installed = readScript(fs::path(installedDataFolder()) / "3Dmol-min.js", QV_VIEWER_VERSION))
    return installed;
#ifdef QV_SOURCE_VIEWER
  if (sourceDataFolder()) return readScript(QV_SOURCE_VIEWER, QV_VIEWER_VERSION);
#endif
  return std::nullopt;
}

std::string reportPage(const std::string& dataJson, const std::optional<ViewerScript>& viewer) {
  std::string page = kReportTemplate;
  // In the order the marks come in the template, each looked for after the
  // text put in before it.
  std::size_t at = 0;
  at = substitute(page, at, "/*QV_VIEWER_SCRIPT*/", viewer ? scriptSafe(viewer->text) : "");
  at = substitute(page, at, "/*QV_DATA*/", scriptSafe(dataJson));
  substitute(page, at, "/*QV_VIEWER_LICENCE*/", viewer ? scriptSafe(viewer->licence) : "");
  return page;
}

}  // namespace qv::tool
