// A progress line on standard error for long batch runs: done and total, rate
// and time left, redrawn in place a few times a second.
#pragma once

#include <chrono>
#include <cstddef>

namespace qv::tool {

class ProgressBar {
 public:
  // Draws nothing unless `enabled` (a terminal that no one asked to keep quiet).
  ProgressBar(std::size_t total, bool enabled);
  ~ProgressBar();

  // Whether to draw: standard error is a terminal on which the rows on
  // standard output are not written too, and no one asked for quiet.
  static bool wanted(bool quiet);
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
