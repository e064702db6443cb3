// qv: the companion tool of the two scorers, for work on many structures.
#include <csignal>
#include <cstdio>
#include <exception>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "commands/commands.hpp"

#ifndef QV_VERSION
#define QV_VERSION "unknown"
#endif

int main(int argc, char** argv) {
  // Past a file size limit a write then fails with EFBIG, which the writers
  // report and clean up after, instead of the process being killed mid-file.
  std::signal(SIGXFSZ, SIG_IGN);
  CLI::App app{"qv: train count tables, score and profile protein structures with the QV potentials"};
  app.set_version_flag("--version", std::string("qv ") + QV_VERSION);
  app.require_subcommand(1);
  // Every message of the parser as qv's own: "qv: inputs is required".
  app.failure_message([](const CLI::App* app, const CLI::Error& error) {
    return "qv: " + CLI::FailureMessage::simple(app, error);
  });
  app.footer(
      "Exit status: 0 on success, 1 on failure, 2 on a usage error; qv score adds 3 (see its --help).");
  std::vector<std::pair<CLI::App*, qv::tool::Action>> commands;
  const auto add = [&](qv::tool::Action (*adder)(CLI::App&)) {
    const std::size_t before = app.get_subcommands({}).size();
    qv::tool::Action action = adder(app);
    commands.emplace_back(app.get_subcommands({})[before], std::move(action));
  };
  // Subcommands, in the order --help lists them.
  add(qv::tool::addTrainCommand);
  add(qv::tool::addEvalCommand);
  add(qv::tool::addScoreCommand);
  add(qv::tool::addProfileCommand);
  add(qv::tool::addReportCommand);
  // The first word names the subcommand; CLI11 would only say that one is
  // required.
  if (argc == 1 || argv[1][0] != '-') {
    std::string names;
    bool known = false;
    for (const auto& [command, action] : commands) {
      names += (names.empty() ? "" : ", ") + command->get_name();
      known = known || (argc > 1 && command->get_name() == argv[1]);
    }
    if (!known) {
      if (argc == 1)
        std::fprintf(stderr, "qv: a subcommand is required: %s\n", names.c_str());
      else
        std::fprintf(stderr, "qv: unknown subcommand '%s'; the subcommands are %s\n", argv[1], names.c_str());
      std::fputs("Run with --help for more information.\n", stderr);
      return qv::tool::kUsageError;
    }
  }
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    // --help and --version end here too, with status 0.
    return app.exit(error) == 0 ? 0 : qv::tool::kUsageError;
  }
  for (auto& [command, action] : commands)
    if (command->parsed()) return qv::tool::runReporting(action, 1);
  return 1;
}

namespace qv::tool {

int runReporting(const Action& body, int failureStatus) {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    std::fputs("qv: out of memory\n", stderr);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "qv: %s\n", error.what());
  }
  return failureStatus;
}

}  // namespace qv::tool
