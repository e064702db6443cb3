// The natives of a table set: each structure the tables were counted from,
// with its residue counts and both programs' energies under those tables,
// kept as natives.tsv beside them. It is the reference that z-scores and the
// pictures of a model among natives are made from.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <istream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "scoring/table_set.hpp"
#include "structure/structure_text.hpp"
#include "tool/size_model.hpp"
#include "training/native_scoring.hpp"

namespace qv {

inline constexpr const char* kNativesFile = "natives.tsv";
inline constexpr const char* kNativesFitFile = "natives_fit.tsv";

// A natives.tsv that cannot be read as laid out; what() names the line.
class NativeReferenceError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One program's result for a native; not scored when the program failed.
struct NativeEnergy {
  bool scored = false;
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

// How qv train scores the natives. In sample: with the tables written, so
// that each native's own pairs are in the counts. Out of sample: the counted
// structures fall in `folds` folds (`foldOf`, per path; see assignFolds), and
// each is scored with the tables of the other folds' counts, as a structure
// the tables have never seen.
struct NativeScoring {
  NativeUnits units = NativeUnits::Entries;
  std::size_t folds = 0;  // 0: in sample
  std::vector<std::size_t> foldOf;
  std::function<TableSet(std::size_t fold)> foldTables;
};

// The comment line of natives.tsv that says how its energies were made,
// without "# ": "natives scored out of sample, 5 folds" (", chains" or
// ", entries and chains" added when not whole entries alone).
std::string nativeScoringLine(const NativeScoring& scoring);

// Tab-separated, with a header: name, calQV_Nres, calQV_total,
// calQVSCB4_Nres, calQVSCB4_total; a program that failed leaves its two
// fields empty. Before the header, a comment line per table of `tables`
// ("# <sha256>  <name>", as sha256sum lists files) ties the energies to the
// tables that made them.
// `scoredHow`, when given, is the line of nativeScoringLine, after the tables'.
std::string nativesTsv(const std::vector<NativeEntry>& natives, const std::vector<TableDigest>& tables,
                       const std::string& scoredHow = {});

// The inverse of nativesTsv; CRLF line ends and blank lines are read as
// plain ones. Throws NativeReferenceError naming `shownAs` and the line of
// anything malformed.
NativesFile readNatives(std::istream& in, const std::string& shownAs);

// Scores the structure files with both programs as `scoring` says, as qv
// score does (first model), in order; a chain is named "FILE:CHAIN". Files
// (or chains) that fail are left out and named, with the reason, in
// `failures`. `written` are the tables of an in-sample scoring.
std::vector<NativeEntry> scoreNatives(const TableSet& written, const std::vector<std::string>& paths,
                                      const NativeScoring& scoring, std::size_t threads,
                                      std::uint64_t maxBytes, std::vector<std::string>& failures,
                                      const std::function<void(std::size_t)>& progress = {});

NativeSizeModels fitNativeSizeModels(const std::vector<NativeEntry>& natives);

// natives_fit.tsv: the comment lines of the tables as in natives.tsv, then
// one row per program that has a model, every parameter with 17 significant
// digits, so that z can be worked out again from it.
std::string sizeModelsTsv(const NativeSizeModels& models, const std::vector<TableDigest>& tables);

// A table folder's natives and the models fitted to them.
struct NativeReference {
  std::vector<TableDigest> tables;  // that the natives were scored with
  std::vector<NativeEntry> natives;
  NativeSizeModels models;
};

// Reads `folder`/natives.tsv and fits the models; nullopt when the folder
// has no natives.tsv. Throws NativeReferenceError when it cannot be read,
// or is not a regular file (a FIFO is never opened for reading).
std::optional<NativeReference> loadNativeReference(const std::filesystem::path& folder);

// The size models that may give z for numbers of `tables`: a program's only
// when the natives were scored with the very tables it uses (the same
// SHA-256), so that tables replaced without their natives (a killed or a
// concurrent qv train, files copied by hand) never give a z. `note` says, in
// one line, why a program asked for has none; empty when every one has.
NativeSizeModels usableSizeModels(const std::optional<NativeReference>& reference,
                                  const std::filesystem::path& folder, const TableSet& tables, bool calQV,
                                  bool calQVSCB4, std::string& note);

// Scores the counted structures as `scoring` says (in sample: with the
// tables now in `folder`) and writes natives.tsv and natives_fit.tsv there
// as one set, natives.tsv saying how they were scored. When that fails, the
// two files are removed before the error leaves, so that no reference of
// other tables is left beside the new ones.
// `progress` (may be empty) is called after each structure scored.
void writeNativeReference(const std::filesystem::path& folder, const std::vector<std::string>& paths,
                          const NativeScoring& scoring, std::size_t threads, std::uint64_t maxBytes,
                          std::vector<std::string>& failures,
                          const std::function<void(std::size_t)>& progress);

}  // namespace qv
