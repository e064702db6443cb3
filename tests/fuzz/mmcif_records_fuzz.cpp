// Fuzzes the mmCIF reader of the tool: any text is either refused with a
// InputError or turned into well-formed fixed-column records, one
// line per atom, a TER line where the chain changes and an ENDMDL line per
// model, which the structure reader
// then reads like any PDB text.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "structure/mmcif_records.hpp"
#include "structure/structure_text.hpp"

namespace {

// Columns 1-66 of an ATOM or HETATM record, or TER or ENDMDL, each ending in
// a newline: anything else would shift the columns the reader takes.
void checkRecords(std::string_view records) {
  std::size_t at = 0;
  while (at < records.size()) {
    const std::size_t end = records.find('\n', at);
    if (end == std::string_view::npos) std::abort();
    const std::string_view line = records.substr(at, end - at);
    if (line != "ENDMDL" && line != "TER") {
      if (line.size() != 66 || (line.substr(0, 6) != "ATOM  " && line.substr(0, 6) != "HETATM")) std::abort();
      for (const char c : line)
        if (static_cast<unsigned char>(c) < 0x20) std::abort();
    }
    at = end + 1;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  const bool allModels = input.ConsumeBool();
  const std::string text = input.ConsumeRemainingBytesAsString();
  (void)qv::isMmcifText(text);
  std::string records;
  std::vector<std::vector<std::string>> chainNames;
  std::vector<qv::MmcifQuality> quality;
  try {
    records = qv::mmcifAsPdbRecords(text, "fuzz.cif", allModels, &chainNames, &quality);
  } catch (const qv::InputError&) {
    return 0;
  }
  checkRecords(records);
  // A whole chain ID per atom record, and the file's own quality values on
  // atoms of their model and metrics it lists.
  if (chainNames.size() != quality.size()) std::abort();
  for (std::size_t m = 0; m < quality.size(); ++m) {
    for (const auto& value : quality[m].locals)
      if (value.atom >= chainNames[m].size() || value.metric >= quality[m].metrics.size()) std::abort();
    for (const auto& value : quality[m].globals)
      if (value.metric >= quality[m].metrics.size()) std::abort();
  }
  const std::int32_t models = qv::pdbModelCount(records);
  if (models < 1) std::abort();
  for (const auto filter : {qv::RecordFilter::AtomOnly, qv::RecordFilter::AtomOrHetatm}) {
    std::int32_t residues = 0;
    const qv::AtomList atoms = qv::readAtomsFromText(records, filter, residues, allModels ? models : 1);
    if (residues < 0 || static_cast<std::size_t>(residues) > atoms.size()) std::abort();
  }
  return 0;
}
