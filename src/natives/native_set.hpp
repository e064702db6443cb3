// The natives of a table set, as read: each structure the tables were counted
// from, with its residue counts and both programs' energies under those
// tables, kept as natives.tsv beside them. It is the reference that z-scores
// and the pictures of a model among natives are made from.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <istream>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "natives/companion_tsv.hpp"
#include "natives/size_model.hpp"
#include "qv/error.hpp"
#include "scoring/table_set.hpp"

namespace qv {

inline constexpr const char* kNativesFile = "natives.tsv";
inline constexpr const char* kNativesFitFile = "natives_fit.tsv";
// natives.tsv's header line, and the start of its comment line saying how
// the energies were made.
inline constexpr const char* kNativesHeader =
    "name\tcalQV_Nres\tcalQV_total\tcalQVSCB4_Nres\tcalQVSCB4_total";
inline constexpr const char* kNativesScoredPrefix = "natives scored ";

// One program's result for a native; not scored when the program failed.
struct NativeEnergy {
  bool ok = false;  // as ProgramScore::ok
  std::int32_t Nres = 0;
  double total = 0;  // as qv score prints it, six decimals
};

struct NativeEntry {
  std::string name;  // the file name, without its folder
  NativeEnergy calQV, calQVSCB4;
};

// The natives as read, and the count tables they were scored with.
struct NativesFile {
  std::vector<TableDigest> tables;
  std::vector<NativeEntry> natives;
  // How the energies were made, as its comment line says ("out of sample, 5
  // folds"); "in sample" for a file without that line (an older qv).
  std::string scoredHow = "in sample";
};

// natives.tsv as qv train writes it (training/native_writer), in the
// companion files' common form (companion_tsv.hpp); blank lines are
// skipped. Throws TableError naming `shownAs` and the line of anything
// malformed, of a native named twice or of a table named twice.
NativesFile readNatives(std::istream& in, const std::string& shownAs);

NativeSizeModels fitNativeSizeModels(const std::vector<NativeEntry>& natives);

// A table folder's natives and the models fitted to them.
struct NativeSet {
  std::vector<TableDigest> tables;  // that the natives were scored with
  std::vector<NativeEntry> natives;
  NativeSizeModels models;
};

// Reads `folder`/natives.tsv and fits the models; nullopt when the folder
// has no natives.tsv. Throws TableError when it cannot be read,
// or is not a regular file (a FIFO is never opened for reading).
std::optional<NativeSet> loadNativeSet(const std::filesystem::path& folder);

// The size models that may give z for numbers of `tables`: a program's only
// when the natives were scored with the very tables it uses (the same
// SHA-256), so that tables replaced without their natives (a killed or a
// concurrent qv train, files copied by hand) never give a z. `note` says, in
// one line, why a program asked for has none; empty when every one has.
NativeSizeModels usableSizeModels(const std::optional<NativeSet>& nativeSet,
                                  const std::filesystem::path& folder, const TableSet& tables,
                                  Program programs, std::string& note);

}  // namespace qv
