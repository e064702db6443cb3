// Runs a built program as a process, the way a user would.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace qv::testing {

struct ProgramRun {
  int status = -1;        // exit status, or 128 + signal
  bool timedOut = false;  // killed after the time allowed
  std::string out, err;
};

// Runs `program` with `args` in the working folder `cwd`, capturing its
// standard output and error; with `stdoutPath`, standard output goes there
// instead and is not captured. A run that outlasts `timeout` is killed, so a
// hang fails its test instead of stalling the suite. `environment` holds
// "NAME=value" entries added to the program's environment.
ProgramRun runProgram(const std::string& program, const std::vector<std::string>& args,
                      const std::filesystem::path& cwd, const std::string& stdoutPath = "",
                      std::chrono::seconds timeout = std::chrono::seconds(900),
                      const std::vector<std::string>& environment = {});

// Runs a scorer in one thread and in two (QV_SCORER_THREADS): a run's
// output, messages and exit status must not depend on how many threads it
// has, so the two runs failing to match fails the calling test. Returns the
// one-thread run.
ProgramRun runScorerBothWays(const std::string& program, const std::vector<std::string>& args,
                             const std::filesystem::path& cwd,
                             std::chrono::seconds timeout = std::chrono::seconds(900));

}  // namespace qv::testing
