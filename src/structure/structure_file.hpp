// A structure file of any kind the tools take (PDB or mmCIF, plain or gzip),
// made ready for the structure reader: the one way every subcommand and
// binding reads structures.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "structure/b_factor_confidence.hpp"
#include "structure/mmcif_records.hpp"
#include "structure/structure_text.hpp"

namespace qv {

struct StructureFile {
  std::string name;    // the path, or the name given for contents in memory
  std::string text;    // PDB records: the file's own, or those written from its mmCIF
  bool mmcif = false;  // the file was mmCIF
  // Where each model the reader may be asked for lies in `text`: the first
  // alone, or every model with `allModels`.
  std::vector<std::pair<std::size_t, std::size_t>> modelSpans;
  // With LoadOptions::chainNames, for an mmCIF file: per model, the whole
  // chain ID of each atom record, of which the records hold one character.
  std::vector<std::vector<std::string>> chainNames;
  // With LoadOptions::chainNames too, for an mmCIF file: per model, the
  // quality tables it had of its own.
  std::vector<MmcifQuality> quality;
  // For a ModelCIF file with a local pLDDT metric: its confidence per
  // model, in the order of modelSpans (more when only the first is read).
  std::vector<ResidueConfidences> qaConfidence;

  std::size_t modelCount() const { return modelSpans.size(); }
  // The part of `text` that holds model k (1 for the first).
  std::string_view model(std::size_t k) const {
    return std::string_view(text).substr(modelSpans.at(k - 1).first, modelSpans.at(k - 1).second);
  }
  // The atoms of model k, as the reader reads that model of the whole text.
  // Throws InputError naming the first atom with a coordinate that is not a
  // finite number below 1e8 in magnitude: the sums would drop its pairs
  // without a word (the scorers do), and such a file is damaged, not far away.
  AtomList readModel(std::size_t k, RecordFilter filter, std::int32_t& Nres) const;
};

// Throws InputError naming the first atom of `atoms` (read from `name`)
// with a coordinate that is not a finite number below 1e8 in magnitude.
void checkCoordinates(const AtomList& atoms, const std::string& name);

struct LoadOptions {
  bool allModels = false;                     // every model, not the first alone
  bool chainNames = false;                    // fill StructureFile::chainNames and quality
  std::uint64_t maxBytes = kDefaultMaxBytes;  // the most a file may hold decompressed
};

// Reads `path`, decompressing gzip, and recognises mmCIF by its content.
// Throws InputError with the message for the user, std::bad_alloc
// when memory runs out.
StructureFile loadStructureFile(const std::string& path, const LoadOptions& options = {});

// The same for the contents of a structure file held in memory; `name`
// names it in messages.
StructureFile loadStructureFromMemory(std::string_view contents, const std::string& name,
                                      const LoadOptions& options = {});

}  // namespace qv
