#include "cli/input_list.hpp"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "host/input_file.hpp"
#include "qv/error.hpp"

namespace qv {

namespace {

// Each line a path as it stands, spaces and all (a file name may hold them):
// only its end (LF or CR LF) is taken off. A line with a NUL byte is kept
// too, so that its row fails saying why instead of opening part of it.
void addListed(std::string_view text, std::vector<std::string>& out) {
  while (!text.empty()) {
    const std::size_t newline = text.find('\n');
    std::string_view line = text.substr(0, newline);
    text.remove_prefix(newline == std::string_view::npos ? text.size() : newline + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line.empty() || line.front() == '#') continue;
    out.emplace_back(line);
  }
}

}  // namespace

std::string readStandardInput() {
  std::string text;
  char chunk[1 << 16];
  for (;;) {
    const ssize_t got = ::read(STDIN_FILENO, chunk, sizeof chunk);
    if (got == 0) return text;
    if (got < 0) {
      if (errno == EINTR) continue;
      // Closed, or a folder: no list at all, never an empty one.
      throw InputError("Unable to read paths from standard input (" + std::string(std::strerror(errno)) +
                       ")");
    }
    text.append(chunk, static_cast<std::size_t>(got));
  }
}

std::vector<std::string> expandInputs(const std::vector<std::string>& inputs,
                                      const std::function<std::string()>& standardInput) {
  std::vector<std::string> paths;
  for (const std::string& input : inputs) {
    if (input == "-") {
      addListed(standardInput(), paths);
    } else if (input.size() > 1 && input[0] == '@') {
      // A list that is no regular file (a FIFO) is refused as a structure
      // would be; "-" reads paths from standard input.
      std::string text, why;
      if (!readInputFile(input.substr(1), text, why))
        throw InputError("Unable to open list file: " + input.substr(1) + " (" + why +
                         (why == "not a regular file" ? "; give - to read paths from standard input" : "") +
                         ")");
      addListed(text, paths);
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
  const auto number = [](std::string_view digits, std::size_t& value) {
    // The whole text must be used up: "1/2/3" fails because its second number stops at the slash,
    // and "-1/4" because an unsigned number takes no sign.
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    return error == std::errc() && end == digits.data() + digits.size() && !digits.empty();
  };
  if (slash == std::string_view::npos || !number(text.substr(0, slash), shard.index) ||
      !number(text.substr(slash + 1), shard.count))
    throw Error("a shard is K/N, two whole numbers, such as 3/10");
  // shardRange() divides by count and subtracts 1 from index, so neither may be zero.
  if (shard.count == 0 || shard.index == 0 || shard.index > shard.count)
    throw Error("a shard K/N needs 1 <= K <= N");
  return shard;
}

std::pair<std::size_t, std::size_t> shardRange(std::size_t items, Shard shard) {
  // Slice k starts at floor((k - 1) * items / N); 128-bit products do not overflow.
  const auto start = [&](std::size_t k) {
    // Ten items in 3 slices start at 0, 3 and 6 and end at 10, giving sizes 3, 3 and 4. With fewer
    // items than slices, some slices are empty.
    return static_cast<std::size_t>(static_cast<unsigned __int128>(k) * items / shard.count);
  };
  return {start(shard.index - 1), start(shard.index)};
}

std::vector<std::string> distinctLabels(const std::vector<std::string>& paths, std::size_t least) {
  // Components from the last, "a/b//c.pdb" as {c.pdb, b, a}; a leading "/"
  // is a component of its own so that the longest suffix is the whole path.
  std::vector<std::vector<std::string>> parts(paths.size());
  for (std::size_t i = 0; i < paths.size(); ++i) {
    const std::string& path = paths[i];
    std::size_t end = path.size();
    while (end > 1 && path[end - 1] == '/') --end;
    while (end > 0) {
      const std::size_t slash = path.rfind('/', end - 1);
      const std::size_t begin = slash == std::string::npos ? 0 : slash + 1;
      if (begin < end) parts[i].push_back(path.substr(begin, end - begin));
      if (slash == std::string::npos) break;
      if (slash == 0) parts[i].push_back("");
      end = slash;
      while (end > 0 && path[end - 1] == '/') --end;
    }
  }
  const auto suffix = [&](std::size_t i, std::size_t k) {
    const std::vector<std::string>& p = parts[i];
    // Returns the path as written, doubled slashes included. It also keeps an empty path, which
    // has no components, away from p[0].
    if (k >= p.size()) return paths[i];
    std::string label = p[0];
    for (std::size_t c = 1; c < k; ++c) label = p[c] + "/" + label;
    return label;
  };
  std::vector<std::size_t> length(paths.size(), std::max<std::size_t>(least, 1));
  std::vector<std::string> labels(paths.size());
  // Lengthen every label shared with another until none is, or it is whole.
  for (bool lengthened = true; lengthened;) {
    lengthened = false;
    std::map<std::string, std::vector<std::size_t>> owners;
    // Labels are grouped afresh in each pass. For AF/T1.pdb, RF/T1.pdb and RF/T2.pdb the first
    // pass finds T1.pdb twice and lengthens those two; the second finds AF/T1.pdb, RF/T1.pdb and
    // T2.pdb, all distinct, and ends the loop.
    for (std::size_t i = 0; i < paths.size(); ++i) owners[labels[i] = suffix(i, length[i])].push_back(i);
    for (const auto& [label, shared] : owners) {
      if (shared.size() < 2) continue;
      // Lengths only grow and stop at the number of components, so a path named twice cannot keep
      // the loop running.
      for (const std::size_t i : shared)
        if (length[i] < parts[i].size()) ++length[i], lengthened = true;
    }
  }
  return labels;
}

}  // namespace qv
