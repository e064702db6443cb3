// Structure files read whole into memory, plain or gzip-compressed, and the
// atom list of such a text: how tools that score or count many files get at
// their atoms with the scorers' own reader.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "qv/error.hpp"
#include "qv/options.hpp"
#include "structure/structure_reader.hpp"

namespace qv {

// The text of `path`, decompressed when it is gzip. Throws InputError
// when the path is not a regular file (a FIFO or device is never opened for
// reading, so nothing blocks), cannot be read (a gzip stream that ends early
// or fails its trailer's checks among them), or holds more than `maxBytes`
// once decompressed.
std::string readStructureText(const std::string& path, std::uint64_t maxBytes = kDefaultMaxBytes);

// The same for the contents of a file held in memory: gzip (by its magic
// bytes) is decompressed, anything else taken as it stands. `name` names it
// in messages.
std::string structureTextFromMemory(std::string_view contents, const std::string& name,
                                    std::uint64_t maxBytes = kDefaultMaxBytes);

// ReadPDB on a text in memory: model `model` (1, the first, is what the
// scorers read), partial occupancy dropped, `Nres` raised once per residue.
// Throws std::bad_alloc when the reader runs out of memory.
AtomList readAtomsFromText(std::string_view text, RecordFilter filter, std::int32_t& Nres,
                           std::int32_t model = 1);

// The models the reader can be asked for in a text, as parts of it: one per
// ENDMDL line, and one more when atom records follow the last (at least one).
// One pass over the text, however many models it holds. A part after the
// first starts with the ENDMDL line before it, which the reader of the whole
// text also scans (a number there carries over into a later empty field), so
// read each with readModelPart.
std::vector<std::string_view> pdbModels(std::string_view text);

// Part `k` (1 for the first) of pdbModels, read exactly as model k of the
// whole text.
AtomList readModelPart(std::string_view part, std::size_t k, RecordFilter filter, std::int32_t& Nres);

inline std::int32_t pdbModelCount(std::string_view text) {
  return static_cast<std::int32_t>(pdbModels(text).size());
}

}  // namespace qv
