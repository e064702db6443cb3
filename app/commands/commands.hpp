// The subcommands of qv. Each file adds one subcommand to the application
// and runs it; main only dispatches.
#pragma once

#include <CLI/CLI.hpp>
#include <charconv>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "qv/qv.hpp"

namespace qv::tool {

// A subcommand's body, run after parsing; returns the exit status.
using Action = std::function<int()>;

// The exit status of every usage error (unknown subcommand or option, bad
// option value); every other failure is 1, but in qv score.
constexpr int kUsageError = 2;
// qv score's status when the run itself failed and rows are missing (no
// tables, an unreadable list, a failed write): 1 there means that every row
// was written and some say their structure failed, which a batch may accept.
constexpr int kRunFailed = 3;

// Runs a subcommand's body; a failure it throws is said on standard error
// and ends it with `failureStatus`.
int runReporting(const Action& body, int failureStatus);

// A whole number of at least `least` that fits T, refused in words:
// CLI::PositiveNumber would state its range with every digit of the largest
// double.
template <typename T>
CLI::Validator wholeNumber(T least) {
  return CLI::Validator(
      [least](std::string& text) -> std::string {
        long long value = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        const bool whole = error != std::errc::invalid_argument && end == text.data() + text.size();
        const bool below = error == std::errc() ? value < static_cast<long long>(least)
                                                : !text.empty() && text.front() == '-';
        if (!whole || below)
          return "'" + text + "' is not a whole number of " + std::to_string(least) + " or more";
        if (error != std::errc() || static_cast<unsigned long long>(value) >
                                        static_cast<unsigned long long>(std::numeric_limits<T>::max()))
          return "'" + text + "' is too large";
        return std::string();
      },
      "INT>=" + std::to_string(least));
}

// -j, which every subcommand that scores or counts in parallel takes.
template <typename T>
void addThreadsOption(CLI::App& command, T& threads) {
  command.add_option("-j,--threads", threads, "Threads (default, or 0: every CPU this process may use)")
      ->check(wholeNumber<T>(0));
}

// --max-size, which every subcommand that reads structure files takes. A
// negative size is refused before the size parser, which would wrap it
// round to no limit at all (a transform added later runs earlier).
inline void addMaxSizeOption(CLI::App& command, std::uint64_t& maxBytes) {
  command
      .add_option("--max-size", maxBytes,
                  "Fail a structure file that holds more than this once decompressed (bytes, or 512M, 4G)")
      ->transform(CLI::AsSizeValue(false))
      ->transform(CLI::Validator(
          [](std::string& text) -> std::string {
            const std::size_t first = text.find_first_not_of(" \t");
            if (first != std::string::npos && text[first] == '-')
              return "'" + text + "' is negative: give a size in bytes, or 512M, 4G";
            return std::string();
          },
          ""))
      ->default_str(std::to_string(kDefaultMaxBytes >> 30) + "G");
}

// --data, which every subcommand that reads count tables takes.
inline void addDataOption(CLI::App& command, std::optional<std::string>& data) {
  command.add_option(
      "--data", data,
      "Folder of the count tables (else QV_DATA, the installed tables, the working directory)");
}

// The structure files of a batch, as qv score takes them.
inline void addInputsOption(CLI::App& command, std::vector<std::string>& inputs) {
  command
      .add_option("inputs", inputs,
                  "Structure files, directories (searched recursively), @LIST files of paths, or - for "
                  "paths on standard input")
      ->required();
}

// --program, for the subcommands that run either program or both.
inline void addProgramOption(CLI::App& command, std::string& program, const char* what,
                             std::initializer_list<Program> choices) {
  std::vector<std::string> names;
  for (const Program choice : choices) names.emplace_back(programName(choice));
  command.add_option("--program", program, what)->check(CLI::IsMember(names))->capture_default_str();
}

// How qv profile and qv report read and average a structure; `confidence`
// as the --confidence option took it ("none" or "b-factor").
inline ProfileOptions profileOptions(std::uint64_t maxBytes, std::size_t window,
                                     const std::string& confidence) {
  ProfileOptions options;
  options.maxBytes = maxBytes;
  options.window = window;
  options.confidence = *confidenceNamed(confidence);
  return options;
}

Action addTrainCommand(CLI::App& app);
Action addEvalCommand(CLI::App& app);
// qv score: many structures, both programs, one row each.
Action addScoreCommand(CLI::App& app);
// qv profile: the energy of each residue of one structure, as a table and a plot.
Action addProfileCommand(CLI::App& app);
// qv report: many models as one self-contained HTML page.
Action addReportCommand(CLI::App& app);

}  // namespace qv::tool
