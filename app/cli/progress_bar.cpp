/*
 * Keeps one progress line up to date on standard error and words the sizes and closing line of a
 * run. ProgressBar::update() limits how often it draws; draw() then asks terminalColumns() for the
 * width and progressLine() for a text that fits it. The functions that build text print nothing
 * themselves. wanted() only gives an answer, which takes effect when passed to the constructor as
 * `enabled`.
 */
#include "cli/progress_bar.hpp"

#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>

namespace qv::tool {

namespace {

std::string clock(double seconds) {
  // Written as a negation so that NaN is caught too; progressLine() passes -1 when the time left
  // is unknown. The limit is 99:59:59 in seconds.
  if (!(seconds >= 0) || seconds > 359999) return "--:--";
  // Rounded before it is split, so 59.6 seconds gives 1:00 and not 0:60.
  const long s = static_cast<long>(seconds + 0.5);
  char text[32];
  if (s >= 3600)
    std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
  else
    std::snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
  return text;
}

}  // namespace

std::string sizeText(std::uintmax_t bytes) {
  if (bytes < 1000) return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
  static const char* const units[] = {"kB", "MB", "GB", "TB"};
  double value = static_cast<double>(bytes) / 1000;
  // A value that would round to 1000 moves to the next unit: 999600 bytes is 999.6 kB, so it is
  // shown as 1.0 MB. TB is the last unit and keeps growing.
  std::size_t unit = 0;
  while (value >= 999.5 && unit + 1 < std::size(units)) value /= 1000, ++unit;
  char text[32];
  // From 9.95 on, one decimal would print 10.0, so the decimal is dropped there.
  std::snprintf(text, sizeof text, value < 9.95 ? "%.1f %s" : "%.0f %s", value, units[unit]);
  return text;
}

std::string wroteLine(const std::string& what, const std::vector<std::string>& details,
                      std::uintmax_t bytes) {
  std::string line = "qv: wrote " + what + ":";
  // Each detail ends in a comma because the size follows it.
  for (const std::string& detail : details) line += " " + detail + ",";
  return line + " " + sizeText(bytes) + "\n";
}

std::size_t terminalColumns(int fd) {
  winsize size{};
  // Fails when fd is no terminal; a width of 0 counts as unknown too.
  if (::ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  if (const char* columns = std::getenv("COLUMNS")) {
    char* end = nullptr;
    const unsigned long value = std::strtoul(columns, &end, 10);
    // Refuses trailing text such as "80x". strtoul turns "-5" into a huge value, which the upper
    // bound stops.
    if (end != columns && *end == '\0' && value > 0 && value < 100000) return value;
  }
  return 80;
}

std::string progressLine(std::size_t done, std::size_t total, double seconds, std::size_t columns) {
  constexpr std::size_t kMostCells = 30, kFewestCells = 5;
  const std::size_t room = columns > 0 ? columns - 1 : 0;
  const double rate = seconds > 0 ? static_cast<double>(done) / seconds : 0;
  // Testing done <= total keeps the unsigned subtraction from wrapping.
  const double left = rate > 0 && done <= total ? static_cast<double>(total - done) / rate : -1;
  char rateText[64];
  std::snprintf(rateText, sizeof rateText, "%.1f/s", rate);
  const std::string counts = std::to_string(done) + "/" + std::to_string(total);
  const std::string leftText = "left " + clock(left);
  // From the fullest to the barest.
  const std::string texts[] = {counts + "  " + rateText + "  elapsed " + clock(seconds) + "  " + leftText,
                               counts + "  " + rateText + "  " + leftText, counts + "  " + leftText, counts};
  // A shorter text with a bar is preferred to a longer one without. The 3 is for the brackets and
  // the space. With 80 columns, 50 of 200 done after 10 seconds gives a text of 38 characters, so
  // the bar has its full 30 cells, 7 of them filled.
  for (const std::string& text : texts)
    if (text.size() + 3 + kFewestCells <= room) {
      const std::size_t cells = std::min(kMostCells, room - text.size() - 3);
      const std::size_t filled =
          total == 0 ? cells
                     : std::min(cells, static_cast<std::size_t>(static_cast<double>(done) * cells / total));
      std::string line(1, '[');
      line.append(filled, '#').append(cells - filled, '.').append("] ").append(text);
      return line;
    }
  // Too narrow for any bar: the fullest text that fits, or else the counts cut short.
  for (const std::string& text : texts)
    if (text.size() <= room) return text;
  return counts.substr(0, room);
}

bool ProgressBar::wanted(bool quiet, bool writesStdout) {
  if (quiet || ::isatty(STDERR_FILENO) != 1) return false;
  // Rows sent to a file or pipe cannot mix with the bar.
  if (!writesStdout || ::isatty(STDOUT_FILENO) != 1) return true;
  struct stat out {
  }, err{};
  if (::fstat(STDOUT_FILENO, &out) != 0 || ::fstat(STDERR_FILENO, &err) != 0) return false;
  // For a terminal, st_rdev identifies the device: equal values mean that both streams write to
  // the same one, where bar and rows would overwrite each other.
  return out.st_rdev != err.st_rdev;
}

// lastDraw_ copies start_, so start_ must stay declared before it. The first draw therefore waits
// 100 ms, unless the work is done sooner.
ProgressBar::ProgressBar(std::size_t total, bool enabled)
    : total_(total), enabled_(enabled), start_(std::chrono::steady_clock::now()), lastDraw_(start_) {}

// Ends the line also when an exception leaves the run early.
ProgressBar::~ProgressBar() { finish(); }

void ProgressBar::update(std::size_t done) {
  if (!enabled_) return;
  const auto now = std::chrono::steady_clock::now();
  // The last update skips the wait, so the final count is shown however soon it follows the one
  // before.
  if (now - lastDraw_ < std::chrono::milliseconds(100) && done < total_) return;
  lastDraw_ = now;
  draw(done);
}

void ProgressBar::finish() {
  if (!enabled_ || finished_) return;
  // Keeps the destructor from writing a second newline after an explicit call.
  finished_ = true;
  std::fputc('\n', stderr);
}

void ProgressBar::draw(std::size_t done) {
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  // Read at every redraw: the terminal may have been resized.
  const std::string line = progressLine(done, total_, seconds, terminalColumns(STDERR_FILENO));
  // Returns to the first column, writes over the old line and erases what a longer one left to the
  // right.
  std::fprintf(stderr, "\r%s\033[K", line.c_str());
  std::fflush(stderr);
}

}  // namespace qv::tool
