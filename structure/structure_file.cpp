/*
 * Loads a structure file as PDB records, converting mmCIF text before the models are counted,
 * because the count recognises only PDB lines.
 */
#include "structure/structure_file.hpp"

#include "structure/mmcif_records.hpp"
#include "structure/structure_text.hpp"

namespace qv {

StructureFile loadStructureFile(const std::string& path, bool allModels) {
  StructureFile file;
  file.text = readStructureText(path);
  if (isMmcifText(file.text)) {
    file.mmcif = true;
    file.text = mmcifAsPdbRecords(file.text, path, allModels);
  }
  file.models = allModels ? pdbModelCount(file.text) : 1;
  return file;
}

}  // namespace qv
