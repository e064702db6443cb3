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

}  // namespace qv::tool
