// Small count files written by the tests themselves, and a scratch folder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace qv::testing {

// Distance count file text: 31 blocks of a first line, 158 data lines and a
// last line; field k of data line j of block b holds counts(k, j, b), "%10d".
std::string distanceCountText(const std::function<std::int64_t(int k, int j, int b)>& counts);

// Orientation count file text: 2704 sections of a first line, 20 count lines
// and a last line; field k of line j of section x holds counts(k, j, x).
std::string orientationCountText(const std::function<std::int64_t(int k, int j, int x)>& counts);

void writeFile(const std::filesystem::path& path, const std::string& text);
std::string readFile(const std::filesystem::path& path);

// A fresh folder under the system's temporary folder, removed at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace qv::testing
