/*
 * Scores each chosen file as a whole, by chains or both, spreading the files over worker threads.
 * Every worker sets up a scorer of its own, and scoreOne turns one file into its rows, with a
 * failure becoming a row too. Chains are cut from the first model's text by splitChains and scored
 * from memory. Rows are stored by position in chosen, so the order in which threads finish does
 * not show.
 */
#include "training/native_scoring.hpp"

#include <functional>
#include <mutex>
#include <new>
#include <optional>

#include "base/messages.hpp"
#include "structure/structure_file.hpp"
#include "threads/worker_pool.hpp"

namespace qv {

std::vector<std::pair<char, std::string>> splitChains(std::string_view text) {
  std::vector<std::pair<char, std::string>> chains;
  std::size_t begin = 0;
  while (begin < text.size()) {
    std::size_t end = text.find('\n', begin);
    // The end lies past the newline, so each line keeps its own; a last line without one runs to
    // the end of the text.
    end = end == std::string_view::npos ? text.size() : end + 1;
    const std::string_view line = text.substr(begin, end - begin);
    begin = end;
    if (line.substr(0, 6) == "ENDMDL") break;
    if (line.substr(0, 6) != "ATOM  " && line.substr(0, 6) != "HETATM") continue;
    // The chain identifier is the 22nd column of a PDB atom record; a line too short to have one
    // counts as the blank chain.
    const char chain = line.size() > 21 ? line[21] : ' ';
    auto found = chains.begin();
    while (found != chains.end() && found->first != chain) ++found;
    // Inserting may move the vector's elements, so found is taken anew from insert. Lines of
    // chains A, B, A give two texts, with both A lines in the first.
    if (found == chains.end()) found = chains.insert(chains.end(), {chain, std::string()});
    found->second += line;
    if (line.back() != '\n') found->second += '\n';
  }
  return chains;
}

namespace {

std::vector<NativeRow> scoreOne(const std::string& path, NativeUnits units, StructureScorer& scorer,
                                const ScoreOptions& options) {
  std::vector<NativeRow> rows;
  // An empty list of models makes at(0) throw, which the handlers below turn into a failed row.
  const auto first = [](std::vector<Score> models) { return std::move(models.at(0)); };
  try {
    if (units != NativeUnits::Chains) rows.push_back({"", first(scoreStructureFile(path, scorer, options))});
    if (units == NativeUnits::Entries) return rows;
    LoadOptions load;
    load.maxBytes = options.maxBytes;
    const StructureFile file = loadStructureFile(path, load);
    const auto chains = splitChains(file.modelCount() > 0 ? file.model(1) : std::string_view());
    // A file of one chain gives one row whatever the units. One of two chains gives 1 row for
    // Entries, 2 for Chains and 3 for Both.
    if (chains.size() <= 1) {
      if (units == NativeUnits::Chains)
        rows.push_back({"", first(scoreStructureFile(path, scorer, options))});
      return rows;
    }
    for (const auto& [chain, text] : chains)
      rows.push_back({std::string(1, chain), first(scoreStructureInMemory(text, path, scorer, options))});
  } catch (const std::bad_alloc&) {
    // Assigned, not appended: a failure at a later chain also discards the rows already scored,
    // leaving the one failed row.
    rows = {{"", failedScore(messages::kOutOfMemory)}};
  } catch (const std::exception& error) {
    rows = {{"", failedScore(error.what())}};
  }
  return rows;
}

}  // namespace

std::vector<std::vector<NativeRow>> scoreNativeFiles(
    const TableSet& tables, const std::vector<std::string>& paths, const std::vector<std::size_t>& chosen,
    NativeUnits units, std::size_t threads, std::uint64_t maxBytes, const std::function<void()>& onFile) {
  // Sized before the threads start, so each file's rows go to an element no other worker touches.
  std::vector<std::vector<NativeRow>> rows(chosen.size());
  ScoreOptions options;
  options.maxBytes = maxBytes;
  std::mutex mutex;
  std::vector<std::optional<StructureScorer>> scorers(itemWorkers(chosen.size(), threads));
  const auto setUp = [&](std::size_t t) {
    try {
      scorers[t].emplace(tables, kPotentialsPerWorker);
    } catch (const std::bad_alloc&) {
      // Worker 0 must not decline its share, so there the failure is passed on.
      if (t == 0) throw;
      return false;  // a helper that cannot set up leaves its files to the others
    }
    return true;
  };
  forEachItem(
      chosen.size(), threads,
      [&](std::size_t i, std::size_t t) {
        rows[i] = scoreOne(paths.at(chosen[i]), units, *scorers[t], options);
        if (onFile) {
          // Calls of onFile never overlap, so the callback may keep plain state; they come in the
          // order files finish.
          const std::lock_guard<std::mutex> lock(mutex);
          onFile();
        }
      },
      setUp);
  return rows;
}

}  // namespace qv
