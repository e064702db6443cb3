/*
 * Passes the caller's path and both output strings straight to readRegularFile.
 */
#include "host/input_file.hpp"

#include "base/regular_file.hpp"

namespace qv {

bool readInputFile(const std::string& path, std::string& text, std::string& why) {
  return readRegularFile(path, text, why);
}

}  // namespace qv
