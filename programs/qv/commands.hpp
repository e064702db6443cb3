// The subcommands of qv. Each file adds one subcommand to the application
// and runs it; main only dispatches.
#pragma once

#include <CLI/CLI.hpp>
#include <cstdint>
#include <functional>
#include <stdexcept>

namespace qv::tool {

// A subcommand's body, run after parsing; returns the exit status.
using Action = std::function<int()>;

// Standard output failed: the run stops, with this message.
class OutputError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// --max-size, which every subcommand that reads structure files takes.
inline void addMaxSizeOption(CLI::App& command, std::uint64_t& maxBytes) {
  command
      .add_option("--max-size", maxBytes,
                  "Fail a structure file that holds more than this once decompressed (bytes, or 512M, 4G)")
      ->transform(CLI::AsSizeValue(false))
      ->default_str("1G");
}

Action addTrainCommand(CLI::App& app);
Action addEvalCommand(CLI::App& app);
// qv score: many structures, both programs, one row each.
Action addScoreCommand(CLI::App& app);
// qv profile: the energy of each residue of one structure, as a table and a plot.
Action addProfileCommand(CLI::App& app);

}  // namespace qv::tool
