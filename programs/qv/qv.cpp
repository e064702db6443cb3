// qv: the companion tool of the two scorers, for work on many structures.
#include <cstdio>
#include <exception>
#include <new>
#include <utility>
#include <vector>

#include "programs/qv/commands.hpp"

#ifndef QV_VERSION
// Used when the build does not define a version.
#define QV_VERSION "unknown"
#endif

int main(int argc, char** argv) {
  CLI::App app{"qv: train count tables, score and profile protein structures with the QV potentials"};
  app.set_version_flag("--version", std::string("qv ") + QV_VERSION);
  app.require_subcommand(1);
  std::vector<std::pair<CLI::App*, qv::tool::Action>> commands;
  const auto add = [&](qv::tool::Action (*adder)(CLI::App&)) {
    // The number of subcommands before the call is the index of the one about to be added. This
    // pairs each action with its command, and needs every adder to register exactly one
    // subcommand, at the end.
    const std::size_t before = app.get_subcommands({}).size();
    qv::tool::Action action = adder(app);
    commands.emplace_back(app.get_subcommands({})[before], std::move(action));
  };
  // Subcommands, in the order --help lists them.
  add(qv::tool::addTrainCommand);
  add(qv::tool::addEvalCommand);
  add(qv::tool::addScoreCommand);
  add(qv::tool::addProfileCommand);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    // Help and version requests arrive here as well; exit prints the text that fits and returns
    // the status, 0 for those two.
    return app.exit(error);
  }
  try {
    for (auto& [command, action] : commands)
      if (command->parsed()) return action();
  } catch (const std::bad_alloc&) {
    // Caught ahead of std::exception, its base, to get a message of its own.
    std::fputs("qv: out of memory\n", stderr);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "qv: %s\n", error.what());
  }
  return 1;
}
