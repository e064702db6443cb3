/*
 * Flattens command arguments into one list of paths, in argument order and with duplicates kept.
 * Each argument is tried as standard input, then as a list file, then as a folder, and otherwise
 * taken as a file path without checking that it exists. Entries read from a list are added as they
 * stand, so a folder or @name inside a list is not expanded.
 */
#include "programs/qv/input_list.hpp"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <stdexcept>

namespace qv::tool {

namespace {

void readList(std::istream& in, std::vector<std::string>& paths) {
  std::string line;
  while (std::getline(in, line)) {
    // getline leaves the carriage return of a CRLF list in place, and it would become part of the
    // path.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line[first] == '#') continue;
    const std::size_t last = line.find_last_not_of(" \t");
    // Only the ends are trimmed, so spaces inside a path survive.
    paths.push_back(line.substr(first, last - first + 1));
  }
}

}  // namespace

std::vector<std::string> expandInputs(const std::vector<std::string>& arguments) {
  namespace fs = std::filesystem;
  std::vector<std::string> paths;
  for (const std::string& argument : arguments) {
    if (argument == "-") {
      readList(std::cin, paths);
    } else if (argument.size() > 1 && argument[0] == '@') {
      std::ifstream list(argument.substr(1));
      if (!list) throw std::runtime_error("Unable to open list file: " + argument.substr(1));
      readList(list, paths);
    } else if (std::error_code error; fs::is_directory(argument, error)) {
      std::vector<std::string> found;
      for (fs::recursive_directory_iterator it(argument, error), end; !error && it != end;
           it.increment(error))
        if (it->is_regular_file(error)) found.push_back(it->path().string());
      if (error) throw std::runtime_error("Unable to read folder " + argument + ": " + error.message());
      // Directory iteration has no fixed order; sorting makes the list repeatable. Only this
      // folder's files are sorted, so the order of the arguments holds.
      std::sort(found.begin(), found.end());
      paths.insert(paths.end(), found.begin(), found.end());
    } else {
      paths.push_back(argument);
    }
  }
  return paths;
}

}  // namespace qv::tool
