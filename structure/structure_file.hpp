// A structure file of any kind the tools take (PDB or mmCIF, plain or gzip),
// made ready for the structure reader.
#pragma once

#include <cstdint>
#include <string>

namespace qv {

struct StructureFile {
  std::string text;         // PDB records: the file's own, or those written from its mmCIF
  bool mmcif = false;       // the file was mmCIF
  std::int32_t models = 1;  // models the reader may be asked for: 1, or all with `allModels`
};

// Reads `path`, decompressing gzip, and recognises mmCIF by its content.
// Throws StructureFileError with the message for the user.
StructureFile loadStructureFile(const std::string& path, bool allModels);

}  // namespace qv
