// What a caller may ask of a score or a profile, and the defaults that the
// library, the qv tool and the Python module share, so that each is written
// once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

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

// Where a model's per-residue confidence (pLDDT) is read from. Never
// guessed: an experimental B-factor column looks like one.
enum class Confidence {
  none,     // not read
  bFactor,  // the B-factor column (docs/confidence.md: how the scale is read)
};

// "b-factor" (and "none"), as the tool and the Python module take it.
inline std::optional<Confidence> confidenceNamed(std::string_view name) {
  if (name == "none") return Confidence::none;
  if (name == "b-factor") return Confidence::bFactor;
  return std::nullopt;
}

struct Options {
  Program program = Program::both;
  // With bFactor: each Score's confidence, and each program's zconf.
  Confidence confidence = Confidence::none;
  bool allModels = false;                     // every model, not only the first the programs read
  std::uint64_t maxBytes = kDefaultMaxBytes;  // the most a structure may hold decompressed
};

// How a profile reads its structure and averages its residues.
struct ProfileOptions {
  std::uint64_t maxBytes = kDefaultMaxBytes;  // the most a structure may hold decompressed
  std::size_t window = kDefaultWindow;        // localZ's residues, made odd (oddWindow)
  // With bFactor: each residue's confidence and the profile's note.
  Confidence confidence = Confidence::none;
};

}  // namespace qv
