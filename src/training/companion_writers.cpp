/*
 * Builds the three companion files as strings and returns them, leaving it to the caller to put
 * them on disk. Each text opens with the digest lines of its tables, then gives a header and one
 * row per native, program or residue type. A program without a model or norms adds no rows, while
 * a native whose program failed keeps its row with empty fields.
 */
#include "training/companion_writers.hpp"

#include <optional>
#include <utility>

#include "natives/companion_tsv.hpp"
#include "writing/number_text.hpp"
#include "writing/text_escapes.hpp"

namespace qv {

namespace {

// The lone tab keeps the column count: a native on which both programs failed still gives its name
// and four tabs, so five fields.
std::string fields(const NativeEnergy& energy) {
  return energy.ok ? std::to_string(energy.Nres) + '\t' + energyText(energy.total) : "\t";
}

}  // namespace

std::string nativesTsv(const std::vector<NativeEntry>& natives, const std::vector<TableDigest>& tables,
                       const std::string& scoredHow) {
  std::string text =
      tableDigestLines(tables) + (scoredHow.empty() ? "" : "# " + scoredHow + '\n') + kNativesHeader + '\n';
  for (const NativeEntry& native : natives)
    text += tsvField(native.name) + '\t' + fields(native.calQV) + '\t' + fields(native.calQVSCB4) + '\n';
  return text;
}

std::string sizeModelsTsv(const NativeSizeModels& models, const std::vector<TableDigest>& tables) {
  std::string text = tableDigestLines(tables) +
                     "program\tnatives\tlog_n_low\tlog_n_high\tmean_intercept\tmean_slope\tspread\n";
  // The pairs hold pointers to the optionals, so below *model asks whether there is a model and
  // **model reaches it.
  for (const auto& [name, model] : {std::pair{programName(Program::calQV), &models.calQV},
                                    {programName(Program::calQVSCB4), &models.calQVSCB4}}) {
    if (!*model) continue;
    const SizeModel& m = **model;
    text += std::string(name) + '\t' + std::to_string(m.natives) + '\t' + exactNumber(m.xLow) + '\t' +
            exactNumber(m.xHigh) + '\t' + exactNumber(m.meanIntercept) + '\t' + exactNumber(m.meanSlope) +
            '\t' + exactNumber(m.spread) + '\n';
  }
  return text;
}

std::string residueNormsTsv(const ResidueNormsFile& file) {
  std::string text = tableDigestLines(file.tables);
  const std::pair<const char*, const std::optional<ResidueNorms>*> programs[] = {
      {programName(Program::calQV), &file.calQV}, {programName(Program::calQVSCB4), &file.calQVSCB4}};
  // The programs are gone through twice because the strained lines of both must stand above the
  // one header, and the rows of both below it.
  for (const auto& [program, norms] : programs) {
    if (!*norms) continue;
    for (const StrainThreshold& t : (*norms)->strained)
      text += std::string("# strained ") + program + " window " + std::to_string(t.window) + " local_z " +
              exactNumber(t.localZ) + '\n';
  }
  text += std::string(kResiduesHeader) + '\n';
  for (const auto& [program, norms] : programs) {
    if (!*norms) continue;
    for (const ResidueNorm& norm : (*norms)->types)
      text += std::string(program) + '\t' + norm.name + '\t' + std::to_string(norm.count) + '\t' +
              exactNumber(norm.mean) + '\t' + exactNumber(norm.spread) + '\n';
  }
  return text;
}

}  // namespace qv
