// Structure files read whole into memory, plain or gzip-compressed, and the
// atom list of such a text: how tools that score or count many files get at
// their atoms with the scorers' own reader.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "structure/structure_reader.hpp"

namespace qv {

// A structure file that cannot be read; what() is the message for the user.
class StructureFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The text of `path`, decompressed when it is gzip. Throws StructureFileError.
std::string readStructureText(const std::string& path);

// ReadPDB on a text in memory: model `model` (1, the first, is what the
// scorers read), partial occupancy dropped, `Nres` raised once per residue.
AtomList readAtomsFromText(std::string_view text, RecordFilter filter, std::int32_t& Nres,
                           std::int32_t model = 1);

// The models the reader can be asked for in a text: one per ENDMDL line, and
// one more when atom records follow the last (at least one).
std::int32_t pdbModelCount(std::string_view text);

}  // namespace qv
