/*
 * Hands the table search's folders to callers as plain strings, keeping an absent source folder as
 * nullopt.
 */
#include "host/data_folders.hpp"

#include "scoring/table_search.hpp"

namespace qv {

std::string installedDataFolder() { return installedTableFolder().string(); }

std::optional<std::string> sourceDataFolder() {
  if (const auto folder = sourceTreeTableFolder()) return folder->string();
  return std::nullopt;
}

}  // namespace qv
