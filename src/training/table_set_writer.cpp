/*
 * Replaces a folder's count files and the texts beside them by way of temporary files, and clears
 * away temporaries that an interrupted run left. writeTableSet writes and flushes each temporary
 * before it renames the first, so a failure while writing leaves the old files alone.
 * removeStaleTemporaries recognises leftovers by the same prefix and the same table names, so the
 * naming in the two functions must change together.
 */
#include "training/table_set_writer.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>

#include "qv/error.hpp"
#include "structure/program_description.hpp"
#include "writing/replaced_file.hpp"
#include "training/count_file_writer.hpp"

namespace qv {

namespace fs = std::filesystem;

namespace {

// The count files in the order they are written, that of TableSetCells:
// calQVSCB4's distance counts, calQV's, then the orientation counts.
std::vector<std::string> countFiles() {
  const ProgramDescription &calQV = describe(Program::calQV), &calQVSCB4 = describe(Program::calQVSCB4);
  return {calQVSCB4.tables()[0], calQV.tables()[0], calQVSCB4.tables()[1]};
}

}  // namespace

void writeTableSet(const fs::path& folder, const TableSetCells& cells,
                   const std::vector<std::pair<std::string, std::string>>& beside) {
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) throw OutputError("Unable to create folder " + folder.string() + " (" + error.message() + ")");
  // Targets 0 to 2 are the tables and those from 3 on the texts of `beside`; the index tests below
  // rely on this, and `written` runs parallel to it.
  std::vector<fs::path> targets;
  for (const std::string& name : countFiles()) targets.push_back(folder / name);
  for (const auto& [name, text] : beside) targets.push_back(folder / name);
  std::vector<std::unique_ptr<TemporaryFile>> written;
  for (const fs::path& target : targets)
    written.push_back(std::make_unique<TemporaryFile>(target, kSetTemporaryPrefix));
  // The writers throw naming the temporary; the user knows the target.
  const auto write = [&](std::size_t i, const std::function<void(const fs::path&)>& body) {
    try {
      // Cleared first, so that an error number left by an earlier call is not reported as the
      // cause. It is read first thing in the handler, before building the message can change it.
      errno = 0;
      body(written[i]->path());
      flushToDisk(written[i]->path(), "count file: " + targets[i].string());
    } catch (const OutputError&) {
      const int why = errno;
      throw OutputError("Unable to write " + std::string(i < 3 ? "count file: " : "") + targets[i].string() +
                        (why != 0 ? std::string(" (") + std::strerror(why) + ")" : std::string()));
    }
  };
  write(0, [&](const fs::path& path) { writeDistanceCountFile(path, cells.extended); });
  write(1, [&](const fs::path& path) { writeDistanceCountFile(path, cells.basic); });
  write(2, [&](const fs::path& path) { writeOrientationCountFile(path, cells.orientation); });
  // Text i belongs to beside[i - 3]: target 3 is beside[0].
  for (std::size_t i = 3; i < targets.size(); ++i)
    write(i, [&](const fs::path& path) { writeText(path, beside[i - 3].second, targets[i].string()); });
  for (std::size_t i = 0; i < targets.size(); ++i) {
    if (std::rename(written[i]->path().c_str(), targets[i].c_str()) != 0) {
      const int why = errno;
      // From index 3 on the tables are already the new ones. The loop starts at 3 rather than i,
      // so texts renamed a moment ago go too and no partial group of them stays.
      if (i >= 3)
        for (std::size_t k = 3; k < targets.size(); ++k) fs::remove(targets[k], error);
      throw OutputError("Unable to replace " + std::string(i < 3 ? "count file: " : "") +
                        targets[i].string() + " (" + std::strerror(why) + ")");
    }
    // The temporary's name no longer exists after the rename, so its owner must give it up.
    written[i]->release();
  }
  // The renames change the folder itself, which is flushed separately from the files' contents.
  flushFolder(folder);
}

std::vector<std::string> removeStaleTemporaries(const fs::path& folder,
                                                const std::vector<std::string>& beside) {
  std::vector<std::string> names = countFiles();
  names.insert(names.end(), beside.begin(), beside.end());
  // For ".qv-train.qv.dat.a1B2c3", dropping the prefix leaves "qv.dat.a1B2c3"; the dot is found at
  // 13 - 6 - 1 = 6, the last six characters are letters or digits, and what remains, "qv.dat",
  // must equal a known name exactly.
  const auto isStale = [&](std::string_view file) {
    const std::string_view prefix = kSetTemporaryPrefix;
    if (file.substr(0, prefix.size()) != prefix) return false;
    file.remove_prefix(prefix.size());
    constexpr std::size_t kRandom = 6;  // mkstemp's XXXXXX
    // The shortest match is one character of name, the dot and six random characters; the size
    // test comes first so that the index cannot wrap below zero.
    if (file.size() < kRandom + 2 || file[file.size() - kRandom - 1] != '.') return false;
    for (char c : file.substr(file.size() - kRandom))
      if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
    file.remove_suffix(kRandom + 1);
    for (const std::string& name : names)
      if (file == name) return true;
    return false;
  };
  std::vector<std::string> removed;
  std::error_code error;
  // The error code forms do not throw: a folder that is missing or cannot be read ends the loop,
  // and the names removed so far are returned.
  for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
    const std::string file = entry->path().filename().string();
    std::error_code ignored;
    // A link or a folder of that name is no temporary of ours.
    if (!isStale(file) || !entry->is_regular_file(ignored) || entry->is_symlink(ignored)) continue;
    if (fs::remove(entry->path(), ignored)) removed.push_back(file);
  }
  return removed;
}

}  // namespace qv
