// The list of structure files a batch run scores, from what the command line
// names, and the slice of it one machine of many takes.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "qv/qv.hpp"

namespace qv {

// All of standard input, for "-". Throws InputError when it cannot be read
// (closed, or a folder), as a list file that cannot be read.
std::string readStandardInput();

// Expands inputs in order (an @FILE or a standard input that cannot be read
// throws InputError): a directory gives its structure files (names ending in
// .pdb, .ent, .cif or .mmcif, each perhaps followed by .gz, in any case),
// found recursively (each real folder once, links followed) and sorted by
// path, with a folder that cannot be read in their place, so that it becomes
// a failed row; "@FILE" gives the paths listed in FILE and "-" those
// `standardInput` gives (read when "-" is met), one a line: the line as it
// stands but its end (LF or CR LF), empty lines and lines starting with #
// skipped; anything else is taken as a file path, whether or not it exists,
// so that a missing file becomes a failed row.
std::vector<std::string> expandInputs(const std::vector<std::string>& inputs,
                                      const std::function<std::string()>& standardInput = readStandardInput);

// Slice K of N of a list, K from 1 to N.
struct Shard {
  std::size_t index = 1;
  std::size_t count = 1;
};

// "K/N" with 1 <= K <= N. Throws Error with the reason.
Shard parseShard(std::string_view text);

// [begin, end) of slice `shard` of a list of `items`: consecutive slices
// whose sizes differ by at most one, together covering the list once.
std::pair<std::size_t, std::size_t> shardRange(std::size_t items, Shard shard);

// A label for each path that tells it apart from the others: its shortest
// suffix of at least `least` path components (fewer when the path has
// fewer) that no other path shares, the whole path when none is unique
// (the same file named twice). For models of many predictors each named
// after the target, AlphaFold2/T1104.pdb rather than T1104.pdb.
std::vector<std::string> distinctLabels(const std::vector<std::string>& paths, std::size_t least = 1);

}  // namespace qv
