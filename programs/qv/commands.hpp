// The subcommands of qv. Each file adds one subcommand to the application
// and runs it; main only dispatches.
#pragma once

#include <CLI/CLI.hpp>
#include <functional>

namespace qv::tool {

// A subcommand's body, run after parsing; returns the exit status.
using Action = std::function<int()>;

Action addTrainCommand(CLI::App& app);
Action addEvalCommand(CLI::App& app);
// qv score: many structures, both programs, one row each.
Action addScoreCommand(CLI::App& app);
// qv profile: the energy of each residue of one structure, as a table and a plot.
Action addProfileCommand(CLI::App& app);

}  // namespace qv::tool
