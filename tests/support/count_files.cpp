/*
 * Renders count tables as text from a callback that supplies each number, and moves whole files
 * between disk and strings. Both builders append fixed-width fields to a single string, which a
 * caller can hand on to writeFile. TempDir ties a folder on disk to an object's lifetime.
 */
#include "support/count_files.hpp"

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace qv::testing {

namespace {

// Ten is a minimum width: 42 becomes eight spaces and "42", but a value of eleven characters
// widens its field and shifts the rest of the line.
void appendField(std::string& out, std::int64_t value) {
  char field[32];
  std::snprintf(field, sizeof field, "%10lld", static_cast<long long>(value));
  out += field;
}

}  // namespace

std::string distanceCountText(const std::function<std::int64_t(int, int, int)>& counts) {
  std::string out;
  // A data line takes 158 * 10 + 1 = 1581 bytes, so this upper estimate avoids regrowing a string
  // of several megabytes.
  out.reserve(31 * 160 * 1600);
  for (int b = 0; b < 31; ++b) {
    out += "bin " + std::to_string(b) + "\n";
    // Here j and k count from 1; the orientation table below counts both from 0.
    for (int j = 1; j <= 158; ++j) {
      for (int k = 1; k <= 158; ++k) appendField(out, counts(k, j, b));
      out += '\n';
    }
    out += "end of bin\n";
  }
  return out;
}

std::string orientationCountText(const std::function<std::int64_t(int, int, int)>& counts) {
  std::string out;
  out.reserve(2704 * 22 * 210);
  for (int x = 0; x < 2704; ++x) {
    out += "orientation bin " + std::to_string(x) + "\n";
    for (int j = 0; j < 20; ++j) {
      for (int k = 0; k < 20; ++k) appendField(out, counts(k, j, x));
      out += '\n';
    }
    out += "\n";
  }
  return out;
}

void writeFile(const std::filesystem::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TempDir::TempDir() {
  // mkdtemp replaces the X's in place, so it needs a writable string, which then holds the real
  // name.
  std::string pattern = (std::filesystem::temp_directory_path() / "qv-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot create a temporary folder");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace qv::testing
