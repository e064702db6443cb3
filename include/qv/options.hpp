// What a caller may ask of a score or a profile, and the defaults that the
// library, the qv tool and the Python module share, so that each is written
// once.
#pragma once

#include <cstddef>
#include <cstdint>

#include "qv/program.hpp"

namespace qv {

// The most a structure file may hold once decompressed (1 GiB), unless the
// caller says otherwise: well above the largest entries of the structure
// archive, far below what a small gzip bomb would expand to.
inline constexpr std::uint64_t kDefaultMaxBytes = std::uint64_t{1} << 30;

// The residues a profile's running mean spans (localZ, the plots of qv
// profile and qv report): about two turns of a helix, short enough to point
// at one strained stretch.
inline constexpr std::size_t kDefaultWindow = 9;

struct Options {
  Program program = Program::both;
  bool allModels = false;                     // every model, not only the first the programs read
  std::uint64_t maxBytes = kDefaultMaxBytes;  // the most a structure may hold decompressed
};

// How a profile reads its structure and averages its residues.
struct ProfileOptions {
  std::uint64_t maxBytes = kDefaultMaxBytes;  // the most a structure may hold decompressed
  std::size_t window = kDefaultWindow;        // localZ's residues, made odd (oddWindow)
};

}  // namespace qv
