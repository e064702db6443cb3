// An advisory lock on a table folder, held by qv train while it writes the
// tables and their natives, so that two runs into one folder cannot leave
// one run's tables beside the other's natives: the second run stops at once.
#pragma once

#include <filesystem>
#include <string>

namespace qv {

class FolderLock {
 public:
  // Creates `folder` when needed and locks it. Throws OutputError
  // when another process holds the lock, or the folder cannot be made. A
  // file system that keeps no such locks (some network ones) leaves the
  // folder unlocked: `unlockedBecause` then says why.
  explicit FolderLock(const std::filesystem::path& folder);
  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  const std::string& unlockedBecause() const { return unlockedBecause_; }

 private:
  int fd_ = -1;
  std::string unlockedBecause_;
};

}  // namespace qv
