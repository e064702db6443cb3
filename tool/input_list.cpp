/*
 * Turns command-line inputs into a flat list of paths and divides a list of items among shards. An
 * input is "-" for paths on standard input, "@file" for a list file, or else a path handed to
 * structureFiles(); the results keep the order of the inputs, and duplicates stay.
 */
#include "tool/input_list.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "structure/regular_file.hpp"

namespace qv {

namespace {

void addListed(std::istream& in, std::vector<std::string>& out) {
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::size_t first = line.find_first_not_of(" \t");
    // Blank lines and lines whose first visible character is # are skipped; a # later in a line is
    // part of the path.
    if (first == std::string::npos || line[first] == '#') continue;
    const std::size_t last = line.find_last_not_of(" \t");
    out.push_back(line.substr(first, last - first + 1));
  }
}

}  // namespace

std::vector<std::string> expandInputs(const std::vector<std::string>& inputs, std::istream& standardInput) {
  std::vector<std::string> paths;
  for (const std::string& input : inputs) {
    if (input == "-") {
      addListed(standardInput, paths);
    } else if (input.size() > 1 && input[0] == '@') {
      // A list that is no regular file (a FIFO) is refused as a structure
      // would be; "-" reads paths from standard input.
      std::string text, why;
      if (!readRegularFile(input.substr(1), text, why))
        throw InputError("Unable to open list file: " + input.substr(1) + " (" + why +
                         (why == "not a regular file" ? "; give - to read paths from standard input" : "") +
                         ")");
      std::istringstream list(std::move(text));
      addListed(list, paths);
    } else {
      const std::vector<std::string> found = structureFiles(input);
      paths.insert(paths.end(), found.begin(), found.end());
    }
  }
  return paths;
}

Shard parseShard(std::string_view text) {
  const std::size_t slash = text.find('/');
  Shard shard;
  // The digits must be used up to the end, so "3x/10", "3/" and "-1/4" are all refused.
  const auto number = [](std::string_view digits, std::size_t& value) {
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    return error == std::errc() && end == digits.data() + digits.size() && !digits.empty();
  };
  if (slash == std::string_view::npos || !number(text.substr(0, slash), shard.index) ||
      !number(text.substr(slash + 1), shard.count))
    throw std::invalid_argument("a shard is K/N, two whole numbers, such as 3/10");
  if (shard.count == 0 || shard.index == 0 || shard.index > shard.count)
    throw std::invalid_argument("a shard K/N needs 1 <= K <= N");
  return shard;
}

// Each slice ends where the next begins, so the shards cover every item once. With 10 items and N
// = 3 the slices are [0, 3), [3, 6) and [6, 10); with fewer items than shards some are empty.
std::pair<std::size_t, std::size_t> shardRange(std::size_t items, Shard shard) {
  // Slice k starts at floor((k - 1) * items / N); 128-bit products do not overflow.
  const auto start = [&](std::size_t k) {
    return static_cast<std::size_t>(static_cast<unsigned __int128>(k) * items / shard.count);
  };
  return {start(shard.index - 1), start(shard.index)};
}

}  // namespace qv
