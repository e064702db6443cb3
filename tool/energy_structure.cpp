#include "tool/energy_structure.hpp"

#include <algorithm>
#include <cctype>
#include <cstdio>
#define USE_STD_SNPRINTF
#include <gemmi/pdb.hpp>
#include <gemmi/polyheur.hpp>
#include <gemmi/to_cif.hpp>
#include <gemmi/to_mmcif.hpp>
#include <gemmi/to_pdb.hpp>
#include <map>
#include <sstream>
#include <tuple>

#include "tool/profile_plot.hpp"

namespace qv::tool {

namespace {

std::string trimmed(std::string_view text) {
  const std::size_t begin = text.find_first_not_of(' ');
  if (begin == std::string_view::npos) return std::string();
  return std::string(text.substr(begin, text.find_last_not_of(' ') - begin + 1));
}

bool endsWithNoCase(const std::string& text, std::string_view tail) {
  if (text.size() < tail.size()) return false;
  return std::equal(tail.begin(), tail.end(), text.end() - static_cast<std::ptrdiff_t>(tail.size()),
                    [](char a, char b) { return std::tolower(static_cast<unsigned char>(b)) == a; });
}

// The coordinate records of the first model: everything else (headers,
// anisotropic factors, connections) is no part of what was scored, and
// gemmi reads the rest of a file less leniently than the scorer does.
std::string firstModelRecords(std::string_view records) {
  std::string kept;
  std::size_t at = 0;
  while (at < records.size()) {
    std::size_t end = records.find('\n', at);
    if (end == std::string_view::npos) end = records.size();
    const std::string_view line = records.substr(at, end - at);
    at = end + 1;
    if (line.starts_with("ENDMDL")) break;
    if (line.starts_with("ATOM  ") || line.starts_with("HETATM") || line.starts_with("TER")) {
      // Through the element, columns 77-78: the charge after it is read by
      // no scorer, and gemmi refuses one that is not a charge.
      kept.append(line.substr(0, 78));
      kept += '\n';
    }
  }
  return kept;
}

// A B-factor in the six columns of a PDB record, with as many decimals as
// fit: energies per residue run into the hundreds, which two decimals would
// push past the columns (readers take the number the columns hold).
std::string pdbValueField(double value) {
  value = std::clamp(value, kLowestPdbValue, kHighestPdbValue);
  char field[32];
  for (const int decimals : {2, 1, 0})
    if (std::snprintf(field, sizeof field, "%6.*f", decimals, value) == 6) break;
  return field;
}

// Columns 61-66 of the n-th atom record get the n-th value.
void setPdbValues(std::string& text, const std::vector<double>& values) {
  std::size_t atom = 0, at = 0;
  while (at < text.size() && atom < values.size()) {
    const std::size_t end = std::min(text.find('\n', at), text.size());
    const std::string_view line(text.data() + at, end - at);
    if ((line.starts_with("ATOM  ") || line.starts_with("HETATM")) && line.size() >= 66)
      text.replace(at + 60, 6, pdbValueField(values[atom++]));
    at = end + 1;
  }
}

using ResidueKey = std::tuple<std::string, int, std::string>;  // chain, number, icode

}  // namespace

StructureFormat structureFormatFor(const std::string& path) {
  return endsWithNoCase(path, ".cif") || endsWithNoCase(path, ".mmcif") ? StructureFormat::mmcif
                                                                        : StructureFormat::pdb;
}

std::vector<double> windowedTotals(const std::vector<std::string>& chains, const std::vector<double>& totals,
                                   std::size_t window) {
  std::vector<std::size_t> breaks;
  for (std::size_t i = 1; i < chains.size(); ++i)
    if (chains[i] != chains[i - 1]) breaks.push_back(i);
  return runningMean(totals, breaks, std::max<std::size_t>(1, window | 1));
}

std::string energyStructureText(std::string_view records, const std::vector<ResidueValue>& values,
                                StructureFormat format, const std::string& name) {
  gemmi::Structure structure;
  const std::string kept = firstModelRecords(records);
  try {
    structure = gemmi::read_pdb_from_memory(kept.data(), kept.size(), name);
  } catch (const std::exception& error) {
    throw InputError("unable to read the atoms of " + name + " to write them (" + error.what() + ")");
  }
  if (structure.models.size() > 1)
    structure.models.erase(structure.models.begin() + 1, structure.models.end());

  // A residue of the profile is matched once, by chain, number, insertion
  // code and name, in order, so that a number used twice in a chain still
  // finds each of its residues.
  std::map<ResidueKey, std::vector<std::size_t>> byKey;
  for (std::size_t i = 0; i < values.size(); ++i)
    byKey[{values[i].chain, values[i].number, values[i].icode}].push_back(i);
  std::vector<bool> used(values.size(), false);
  std::vector<double> atomValues;
  // The scorer reads consecutive atoms of one number as one residue, whatever
  // their insertion code, name or chain (52 and 52A): the residues after the
  // first of such a run carry its value. Atoms the program skipped (HETATM
  // for calQVSCB4) do not end a run, so a residue with no row of its own
  // leaves it going.
  const gemmi::Residue* runStart = nullptr;  // the residue of the profile the run began with
  double runValue = kNoEnergyValue;
  for (gemmi::Model& model : structure.models)
    for (gemmi::Chain& chain : model.chains)
      for (gemmi::Residue& residue : chain.residues) {
        const bool inRun = runStart != nullptr && residue.seqid.num.has_value() &&
                           *residue.seqid.num == *runStart->seqid.num;
        double value = inRun ? runValue : kNoEnergyValue;
        if (!inRun && residue.seqid.num.has_value()) {
          const std::string icode =
              trimmed(std::string(1, residue.seqid.icode == '\0' ? ' ' : residue.seqid.icode));
          const auto found = byKey.find({trimmed(chain.name), *residue.seqid.num, icode});
          if (found != byKey.end())
            for (const std::size_t i : found->second)
              if (!used[i] && values[i].name == trimmed(residue.name)) {
                used[i] = true;
                value = values[i].value;
                runStart = &residue, runValue = value;
                break;
              }
        }
        for (gemmi::Atom& atom : residue.atoms) {
          // PDB records get the value once written, in the columns it fits.
          atom.b_iso = format == StructureFormat::pdb ? 0.0f : static_cast<float>(value);
          atom.aniso = {};
          atomValues.push_back(value);
        }
      }

  std::ostringstream out;
  try {
    if (format == StructureFormat::pdb) {
      gemmi::PdbWriteOptions options;
      options.seqres_records = false;
      options.cryst1_record = false;
      gemmi::write_pdb(structure, out, options);
    } else {
      gemmi::setup_entities(structure);
      gemmi::cif::write_cif_to_stream(out, gemmi::make_mmcif_document(structure));
    }
  } catch (const std::exception& error) {
    throw InputError("unable to write " + name + " (" + error.what() + ")");
  }
  std::string text = out.str();
  if (format == StructureFormat::pdb) setPdbValues(text, atomValues);
  return text;
}

}  // namespace qv::tool
