/*
 * Fetches decompressed text from a path or from memory, rewrites it as PDB records when it is
 * mmCIF, and then marks off the models in that final text for StructureFile::readModel.
 */
#include "structure/structure_file.hpp"

#include "structure/mmcif_records.hpp"

namespace qv {

namespace {

StructureFile prepared(std::string contents, const std::string& name, const LoadOptions& options) {
  StructureFile file;
  file.text = std::move(contents);
  if (isMmcifText(file.text)) {
    file.mmcif = true;
    file.text = mmcifAsPdbRecords(file.text, name, options.allModels,
                                  options.chainNames ? &file.chainNames : nullptr);
  }
  // Taken only now, since the conversion above replaces file.text. The spans are kept as offsets
  // because views into the string could dangle once the returned object is copied or moved.
  const std::string_view text(file.text);
  if (options.allModels) {
    for (const std::string_view model : pdbModels(text))
      file.modelSpans.emplace_back(static_cast<std::size_t>(model.data() - text.data()), model.size());
  } else {
    // The reader of the first model stops at the first ENDMDL by itself.
    file.modelSpans.emplace_back(0, text.size());
  }
  return file;
}

}  // namespace

StructureFile loadStructureFile(const std::string& path, const LoadOptions& options) {
  return prepared(readStructureText(path, options.maxBytes), path, options);
}

StructureFile loadStructureFromMemory(std::string_view contents, const std::string& name,
                                      const LoadOptions& options) {
  return prepared(structureTextFromMemory(contents, name, options.maxBytes), name, options);
}

}  // namespace qv
