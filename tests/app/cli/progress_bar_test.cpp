// The progress line fits the terminal it is drawn on.
#include "cli/progress_bar.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>

namespace {

TEST(ProgressBar, LineFitsEveryWidthAndKeepsTheCount) {
  const struct {
    std::size_t columns;
    bool bar, elapsed;  // what still fits of 37/12345
  } cases[] = {{0, false, false}, {1, false, false}, {8, false, false}, {20, true, false},
               {50, true, false}, {80, true, true},  {200, true, true}};
  for (const auto& c : cases)
    for (const auto& [done, total] :
         {std::pair<std::size_t, std::size_t>{0, 0}, {37, 12345}, {12345, 12345}}) {
      const std::string line = qv::tool::progressLine(done, total, 61.0, c.columns);
      // One column stays free, so 80 columns allow 79 characters, and 0 columns allow only an
      // empty line.
      EXPECT_LE(line.size(), c.columns > 0 ? c.columns - 1 : 0) << c.columns << ": " << line;
      const std::string count = std::to_string(done) + "/" + std::to_string(total);
      // 37/12345 has 8 characters, so it is required from 9 columns on and not at 8.
      if (count.size() < c.columns) {
        EXPECT_NE(line.find(count), std::string::npos) << c.columns << ": " << line;
      }
      EXPECT_EQ(line.rfind('[', 0) == 0, c.bar) << c.columns << ": " << line;
      if (done == 37) {
        EXPECT_EQ(line.find("elapsed 1:01") != std::string::npos, c.elapsed) << c.columns << ": " << line;
      }
      if (c.bar) {
        // The cells between the brackets. 37 of 12345 is 0.3 percent, less than one cell even at
        // 200 columns, so no # may show. A finished bar has no dots left, and 0 of 0 counts as
        // finished.
        const std::string cells = line.substr(1, line.find(']') - 1);
        EXPECT_EQ(cells.find(done == total ? '.' : '#'), std::string::npos) << line;
      }
    }
}

TEST(ProgressBar, WidthFromTheTerminalElseColumns) {
  int pipeEnds[2];
  ASSERT_EQ(::pipe(pipeEnds), 0);
  const char* saved = std::getenv("COLUMNS");
  // Copied because the setenv calls below may overwrite what getenv points to. Afterwards the
  // pointer only tells whether the variable was set.
  const std::string before = saved ? saved : "";
  ::setenv("COLUMNS", "50", 1);
  EXPECT_EQ(qv::tool::terminalColumns(pipeEnds[0]), 50u);  // a pipe has no width
  for (const char* unusable : {"", "wide", "0", "-5"}) {
    ::setenv("COLUMNS", unusable, 1);
    // With neither a terminal width nor a usable COLUMNS, 80 is the fallback.
    EXPECT_EQ(qv::tool::terminalColumns(pipeEnds[0]), 80u) << unusable;
  }
  // A terminal's own width wins over COLUMNS.
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  // Where no pseudo-terminal can be had, this part is skipped rather than failed.
  if (master >= 0 && ::grantpt(master) == 0 && ::unlockpt(master) == 0) {
    const int terminal = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    winsize size{};
    size.ws_row = 24, size.ws_col = 50;
    ASSERT_EQ(::ioctl(terminal, TIOCSWINSZ, &size), 0);
    ::setenv("COLUMNS", "120", 1);
    EXPECT_EQ(qv::tool::terminalColumns(terminal), 50u);
    ::close(terminal);
  }
  if (master >= 0) ::close(master);
  // A variable that was unset is removed again, not left empty, so later tests see the environment
  // they would have had.
  if (saved)
    ::setenv("COLUMNS", before.c_str(), 1);
  else
    ::unsetenv("COLUMNS");
  ::close(pipeEnds[0]);
  ::close(pipeEnds[1]);
}

}  // namespace
