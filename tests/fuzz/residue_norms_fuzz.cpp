// Fuzzes the residues.tsv reader with any file text: it either refuses the
// text with a TableError or gives norms that z can be taken from for any
// residue name, and that written out again read back the same.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>

#include "natives/residue_norms_file.hpp"
#include "qv/error.hpp"
#include "training/companion_writers.hpp"

namespace {

qv::ResidueNormsFile read(const std::string& text) {
  std::istringstream in(text);
  return qv::readResidueNorms(in, "residues.tsv");
}

// A table name read from a line ending in CR CR LF keeps one CR, which any
// line written with it loses on reading, as a CRLF line end does.
std::string withoutCr(std::string name) {
  if (!name.empty() && name.back() == '\r') name.pop_back();
  return name;
}

bool sameTables(const qv::ResidueNormsFile& a, const qv::ResidueNormsFile& b) {
  if (a.tables.size() != b.tables.size()) return false;
  for (std::size_t i = 0; i < a.tables.size(); ++i)
    if (a.tables[i].sha256 != b.tables[i].sha256 || withoutCr(a.tables[i].name) != b.tables[i].name)
      return false;
  return true;
}

// Every number as read, to the last bit: the file is written with 17 significant digits.
bool sameNorms(const std::optional<qv::ResidueNorms>& a, const std::optional<qv::ResidueNorms>& b) {
  if (a.has_value() != b.has_value()) return false;
  if (!a) return true;
  if (a->types.size() != b->types.size() || a->strained.size() != b->strained.size()) return false;
  for (std::size_t i = 0; i < a->types.size(); ++i) {
    const qv::ResidueNorm &x = a->types[i], &y = b->types[i];
    if (x.name != y.name || x.count != y.count || x.mean != y.mean || x.spread != y.spread) return false;
  }
  for (std::size_t i = 0; i < a->strained.size(); ++i)
    if (a->strained[i].window != b->strained[i].window || a->strained[i].localZ != b->strained[i].localZ)
      return false;
  return true;
}

// What a profile asks of the norms: a row for every name (the '*' row for a
// name without its own), and a threshold for any window.
void use(const qv::ResidueNorms& norms) {
  for (const qv::ResidueNorm& norm : norms.types)
    if (norms.of(norm.name).name != norm.name) std::abort();
  // A name no row has falls to '*'; the file may hold any name, this one too.
  const std::string absent = "\x01 no such residue";
  if (std::none_of(norms.types.begin(), norms.types.end(),
                   [&](const qv::ResidueNorm& n) { return n.name == absent; }) &&
      norms.of(absent).name != qv::kAnyResidue)
    std::abort();
  for (std::size_t window = 0; window <= qv::kLargestStrainWindow + 2; ++window) {
    const std::optional<double> above = norms.strainedAbove(window);
    if (above && !std::isfinite(*above)) std::abort();
  }
  (void)norms.z(norms.types.front().name, -1.5, 2.5);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  qv::ResidueNormsFile file;
  try {
    file = read(text);
  } catch (const qv::TableError&) {
    return 0;
  }
  for (const std::optional<qv::ResidueNorms>* norms : {&file.calQV, &file.calQVSCB4})
    if (*norms) use(**norms);
  // What qv train writes of these norms is read back as they are; refusing it is a fault.
  const qv::ResidueNormsFile again = read(qv::residueNormsTsv(file));
  if (!sameTables(file, again) || !sameNorms(file.calQV, again.calQV) ||
      !sameNorms(file.calQVSCB4, again.calQVSCB4))
    std::abort();
  return 0;
}
