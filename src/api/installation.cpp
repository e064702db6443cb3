// Where the library's installation keeps its data, how many threads a batch
// runs, and input files read as every qv input is: what the tool would
// otherwise reach into the core for.
#include "base/regular_file.hpp"
#include "qv/qv.hpp"
#include "scoring/table_search.hpp"
#include "threads/thread_count.hpp"

namespace qv {

std::size_t defaultThreads() { return defaultThreadCount(); }

std::string installedDataFolder() { return installedTableFolder().string(); }

std::optional<std::string> sourceDataFolder() {
  if (const auto folder = sourceTreeTableFolder()) return folder->string();
  return std::nullopt;
}

bool readInputFile(const std::string& path, std::string& text, std::string& why) {
  return readRegularFile(path, text, why);
}

}  // namespace qv
