#include "support/run_program.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/count_files.hpp"

namespace qv::testing {

ProgramRun runProgram(const std::string& program, const std::vector<std::string>& args,
                      const std::filesystem::path& cwd, const std::string& stdoutPath,
                      std::chrono::seconds timeout, const std::vector<std::string>& environment) {
  TempDir capture;
  const std::string outPath = stdoutPath.empty() ? (capture.path() / "out").string() : stdoutPath;
  const std::string errPath = (capture.path() / "err").string();
  std::vector<std::string> copies = args;
  copies.insert(copies.begin(), program);
  std::vector<char*> argv;
  // These pointers refer into copies, which must not change until execve has used them.
  for (std::string& arg : copies) argv.push_back(arg.data());
  argv.push_back(nullptr);
  std::vector<std::string> variables = environment;
  std::vector<char*> envp;
  for (std::string& variable : variables) envp.push_back(variable.data());
  for (char** inherited = environ; *inherited != nullptr; ++inherited) envp.push_back(*inherited);
  envp.push_back(nullptr);

  const pid_t child = fork();
  if (child == 0) {
    const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Both files are opened before chdir, so a relative stdoutPath is taken from the caller's
    // folder, while a relative program path is resolved from cwd. Exit status 126 means this setup
    // failed, 127 that execve did.
    if (out < 0 || err < 0 || chdir(cwd.c_str()) != 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(126);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  ProgramRun run;
  int status = 0;
  if (child < 0) return run;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    const pid_t done = waitpid(child, &status, WNOHANG);
    if (done == child) break;
    if (done < 0) return run;
    if (std::chrono::steady_clock::now() > deadline) {
      kill(child, SIGKILL);
      // The killed child still has to be reaped; its status normally becomes 128 + 9 = 137.
      waitpid(child, &status, 0);
      run.timedOut = true;
      break;
    }
    usleep(2000);
  }
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  if (stdoutPath.empty()) run.out = readFile(outPath);
  run.err = readFile(errPath);
  return run;
}

ProgramRun runScorerBothWays(const std::string& program, const std::vector<std::string>& args,
                             const std::filesystem::path& cwd, std::chrono::seconds timeout) {
  const auto runIn = [&](const char* threads) {
    return runProgram(program, args, cwd, "", timeout, {std::string("QV_SCORER_THREADS=") + threads});
  };
  const ProgramRun one = runIn("1"), two = runIn("2");
  EXPECT_FALSE(one.timedOut || two.timedOut);
  EXPECT_EQ(one.status, two.status);
  EXPECT_EQ(one.out, two.out);
  EXPECT_EQ(one.err, two.err);
  return one;
}

}  // namespace qv::testing
