// Runs a built program as a process, the way a user would.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace qv::testing {

struct ProgramRun {
  int status = -1;  // exit status, or 128 + signal
  std::string out, err;
};

// Runs `program` with `args` in the working folder `cwd`, capturing its
// standard output and error; with `stdoutPath`, standard output goes there
// instead and is not captured.
ProgramRun runProgram(const std::string& program, const std::vector<std::string>& args,
                      const std::filesystem::path& cwd, const std::string& stdoutPath = "");

}  // namespace qv::testing
