// A progress line on standard error for long batch runs: done and total, rate
// and time left, redrawn in place a few times a second.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qv::tool {

// The columns of the terminal on `fd`; else COLUMNS; else 80.
std::size_t terminalColumns(int fd);

// The progress line for `columns` columns, at most columns - 1 long so that
// the cursor never wraps to a new line: the bar shrinks first, then the
// elapsed time, the rate and the time left go, the count of done last.
std::string progressLine(std::size_t done, std::size_t total, double seconds, std::size_t columns);

// "13 MB", "245 kB", "812 bytes": a file's size as the end of a run says it.
std::string sizeText(std::uintmax_t bytes);

// The line a subcommand that writes files ends with on standard error,
// unless asked for quiet: "qv: wrote report.html: 245 models, 2 without a
// score, 13 MB". `what` names what was written, `details` say what it
// holds; `bytes` is how much was written.
std::string wroteLine(const std::string& what, const std::vector<std::string>& details, std::uintmax_t bytes);

class ProgressBar {
 public:
  // Draws nothing unless `enabled` (a terminal that no one asked to keep quiet).
  ProgressBar(std::size_t total, bool enabled);
  ~ProgressBar();

  // Whether to draw: standard error is a terminal on which the rows on
  // standard output (when `writesStdout`) are not written too, and no one
  // asked for quiet.
  static bool wanted(bool quiet, bool writesStdout = true);
  ProgressBar(const ProgressBar&) = delete;
  ProgressBar& operator=(const ProgressBar&) = delete;

  void update(std::size_t done);
  // Draws the final state and ends the line.
  void finish();

 private:
  void draw(std::size_t done);

  std::size_t total_;
  bool enabled_;
  bool finished_ = false;
  std::chrono::steady_clock::time_point start_, lastDraw_;
};

}  // namespace qv::tool
