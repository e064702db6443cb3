/*
 * Keeps one line on standard error up to date by overwriting it, timed by a steady clock that
 * system time changes don't disturb. wanted() decides whether to draw, update() limits how often
 * draw() runs, and finish(), which the destructor also calls, ends the line once.
 */
#include "tool/progress_bar.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace qv::tool {

namespace {

std::string clock(double seconds) {
  // The negated test also catches NaN, and the -1 that draw() passes for an unknown time; 359999
  // is 99:59:59.
  if (!(seconds >= 0) || seconds > 359999) return "--:--";
  // Rounded before the branch, so 3599.6 becomes 3600 and prints as 1:00:00.
  const long s = static_cast<long>(seconds + 0.5);
  char text[32];
  if (s >= 3600)
    std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
  else
    std::snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
  return text;
}

}  // namespace

bool ProgressBar::wanted(bool quiet) {
  if (quiet || ::isatty(STDERR_FILENO) != 1) return false;
  if (::isatty(STDOUT_FILENO) != 1) return true;
  struct stat out {
  }, err{};
  if (::fstat(STDOUT_FILENO, &out) != 0 || ::fstat(STDERR_FILENO, &err) != 0) return false;
  // Both are terminals here; with the same device number, rows and bar would overwrite each other.
  return out.st_rdev != err.st_rdev;
}

ProgressBar::ProgressBar(std::size_t total, bool enabled)
    : total_(total), enabled_(enabled), start_(std::chrono::steady_clock::now()), lastDraw_(start_) {}

ProgressBar::~ProgressBar() { finish(); }

void ProgressBar::update(std::size_t done) {
  if (!enabled_) return;
  const auto now = std::chrono::steady_clock::now();
  // Reaching the total is drawn even within 100 ms, so the bar can end full.
  if (now - lastDraw_ < std::chrono::milliseconds(100) && done < total_) return;
  lastDraw_ = now;
  draw(done);
}

void ProgressBar::finish() {
  if (!enabled_ || finished_) return;
  finished_ = true;
  std::fputc('\n', stderr);
}

void ProgressBar::draw(std::size_t done) {
  constexpr int kCells = 30;
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  const double rate = seconds > 0 ? static_cast<double>(done) / seconds : 0;
  const double left = rate > 0 ? static_cast<double>(total_ - done) / rate : -1;
  const int filled = total_ == 0 ? kCells : static_cast<int>(static_cast<double>(done) * kCells / total_);
  std::string bar(static_cast<std::size_t>(filled), '#');
  bar.resize(kCells, '.');
  std::fprintf(stderr, "\r[%s] %zu/%zu  %.1f/s  elapsed %s  left %s \033[K", bar.c_str(), done, total_, rate,
               clock(seconds).c_str(), clock(left).c_str());
  std::fflush(stderr);
}

}  // namespace qv::tool
