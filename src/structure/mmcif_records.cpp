#include "structure/mmcif_records.hpp"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <gemmi/cif.hpp>
#include <gemmi/enumstr.hpp>
#include <gemmi/mmcif.hpp>
#include <gemmi/resinfo.hpp>
#include <map>
#include <set>
#include <stdexcept>
#include <vector>

#include "qv/error.hpp"
#include "structure/structure_text.hpp"
#include "structure/tabulated_residue.hpp"

namespace qv {

namespace {

// One row of _atom_site as the record needs it.
struct SiteAtom {
  std::string atomName, element, residueName, chain, labelChain, labelSeq;
  gemmi::SeqId seqid;
  char altloc = ' ';
  char groupPdb = '\0';  // 'A', 'H' or none
  gemmi::EntityType entity = gemmi::EntityType::Unknown;
  int serial = 0;
  double x = 0, y = 0, z = 0;
  float occupancy = 1, bfactor = 50;  // as gemmi keeps them, so they round alike
};

// The record name a PDB writer gives an atom: the file's own ATOM/HETATM
// flag when it has one, else HETATM for anything but a standard polymer unit.
const char* recordName(const SiteAtom& atom) {
  if (atom.groupPdb == 'H') return "HETATM";
  if (atom.groupPdb == 'A') return "ATOM  ";
  if (atom.entity == gemmi::EntityType::NonPolymer || atom.entity == gemmi::EntityType::Water ||
      atom.entity == gemmi::EntityType::Branched)
    return "HETATM";
  return tabulatedResidue(atom.residueName).is_standard() ? "ATOM  " : "HETATM";
}

// Columns 13-16: a name of up to three characters of a one-letter element
// that it starts with gets a leading blank, as a PDB writer aligns it.
std::string paddedName(const SiteAtom& atom) {
  const char* element = gemmi::Element(atom.element).uname();
  const bool pad = element[1] == '\0' && !atom.atomName.empty() &&
                   element[0] == gemmi::alpha_up(atom.atomName[0]) && atom.atomName.size() < 4;
  return pad ? ' ' + atom.atomName : atom.atomName;
}

// Columns 18-21: a name of up to three characters right-aligned in 18-20 and
// a blank in 21; a longer one cut to four, so it can never pass for a name
// of the tables, which all end in a blank.
void residueField(char (&field)[5], const std::string& name) {
  if (name.size() <= 3)
    std::snprintf(field, sizeof field, "%3s ", name.c_str());
  else
    std::snprintf(field, sizeof field, "%.4s", name.c_str());
}

// A number in a fixed number of columns, as a PDB writer prints it; one that
// does not fit is refused rather than shifting the columns after it.
void fixedField(std::string& line, const char* format, double value, int width, const char* what,
                const std::string& where) {
  char field[64];
  const int written = std::snprintf(field, sizeof field, format, value);
  if (written != width)
    throw InputError(std::string(what) + " of " + where + " does not fit the " + std::to_string(width) +
                     " columns of a PDB record");
  line.append(field, static_cast<std::size_t>(width));
}

// CIF text fields and quoted values may hold line breaks, NUL and other
// control characters; in a record they would end the line or cut it short.
void printableField(std::string_view value, const char* what, const std::string& where) {
  for (const char c : value)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
      throw InputError(std::string(what) + " of " + where +
                       " holds a control character, which a PDB record cannot hold");
}

void appendRecord(std::string& out, const SiteAtom& atom, const std::string& name) {
  const std::string where = name + " atom " + std::to_string(atom.serial);
  char head[32];
  char resname[5];
  residueField(resname, atom.residueName);
  const char altloc = atom.altloc;
  const char chainId = atom.chain.empty() ? ' ' : atom.chain[0];
  const char icode = atom.seqid.icode == '\0' ? ' ' : atom.seqid.icode;
  printableField(atom.atomName, "atom name", where);
  printableField(atom.residueName, "residue name", where);
  printableField({&chainId, 1}, "chain", where);
  printableField({&altloc, 1}, "alternate location", where);
  printableField({&icode, 1}, "insertion code", where);
  // Serial numbers are read and never used; five digits, never a sign,
  // keep the columns.
  const int serial = (atom.serial % 100000 + 100000) % 100000;
  std::snprintf(head, sizeof head, "%-6s%5d %-4.4s%c%s%c", recordName(atom), serial, paddedName(atom).c_str(),
                altloc, resname, chainId);
  std::string line(head);
  if (atom.seqid.num.has_value()) {
    const int number = *atom.seqid.num;
    if (number < -999 || number > 9999)
      throw InputError("residue number " + std::to_string(number) + " of " + where +
                       " does not fit the 4 columns of a PDB record");
    char field[8];
    std::snprintf(field, sizeof field, "%4d", number);
    line += field;
  } else {
    line += "    ";
  }
  line += icode;
  line += "   ";
  fixedField(line, "%8.3f", atom.x, 8, "x", where);
  fixedField(line, "%8.3f", atom.y, 8, "y", where);
  fixedField(line, "%8.3f", atom.z, 8, "z", where);
  fixedField(line, "%6.2f", static_cast<double>(atom.occupancy), 6, "occupancy", where);
  // The temperature factor is read and never used; writers clamp it.
  fixedField(line, "%6.2f", std::max(-99.99, std::min(static_cast<double>(atom.bfactor), 999.99)), 6,
             "temperature factor", where);
  out += line;
  out += '\n';
}

// The categories the records are written from: atom sites, and entities for
// the entity type of a residue.
bool keptTag(const std::string& tag) {
  return gemmi::istarts_with(tag, "_atom_site.") || gemmi::istarts_with(tag, "_entity.");
}

// ModelCIF's quality tables, which a written model carries again.
bool qualityTag(const std::string& tag) { return gemmi::istarts_with(tag, "_ma_qa_metric"); }

// The file's own quality tables of a model (named `model`), local values
// on the first atom of their residue; rows of other models, of residues
// with no atom, of metrics not listed and with no value are left out.
MmcifQuality ownQuality(gemmi::cif::Block& block, const std::vector<SiteAtom>& atoms,
                        const std::string& model) {
  MmcifQuality quality;
  std::map<std::string, std::size_t> metricOf;
  for (auto row : block.find("_ma_qa_metric.", {"id", "name", "type", "mode", "?description"})) {
    metricOf[row.str(0)] = quality.metrics.size();
    quality.metrics.push_back({row.str(1), row.has2(4) ? row.str(4) : std::string(), row.str(2), row.str(3)});
  }
  if (quality.metrics.empty()) return quality;
  std::map<std::pair<std::string, std::string>, std::size_t> firstAtom;
  for (std::size_t a = 0; a < atoms.size(); ++a)
    if (!atoms[a].labelSeq.empty()) firstAtom.emplace(std::pair{atoms[a].labelChain, atoms[a].labelSeq}, a);
  for (auto row : block.find("_ma_qa_metric_global.", {"metric_id", "metric_value", "?model_id"})) {
    const auto metric = metricOf.find(row.str(0));
    if (metric != metricOf.end() && row.has2(1) && (!row.has2(2) || row.str(2) == model))
      quality.globals.push_back({metric->second, 0, row.str(1)});
  }
  for (auto row : block.find("_ma_qa_metric_local.",
                             {"label_asym_id", "label_seq_id", "metric_id", "metric_value", "?model_id"})) {
    const auto metric = metricOf.find(row.str(2));
    const auto atom = firstAtom.find({row.str(0), row.str(1)});
    if (metric != metricOf.end() && atom != firstAtom.end() && row.has2(3) &&
        (!row.has2(4) || row.str(4) == model))
      quality.locals.push_back({metric->second, atom->second, row.str(3)});
  }
  return quality;
}

// gemmi reads the integer a value starts with (after blanks and a sign)
// without a range check, so one beyond int would overflow. Such a value is
// refused before gemmi reads it.
void checkLeadingInteger(const std::string& value, const std::string& tag) {
  std::size_t at = 0;
  while (at < value.size() && (value[at] == ' ' || (value[at] >= '\t' && value[at] <= '\r'))) ++at;
  const bool negative = at < value.size() && value[at] == '-';
  if (at < value.size() && (value[at] == '-' || value[at] == '+')) ++at;
  const std::int64_t limit = negative ? std::int64_t{2147483648} : std::int64_t{2147483647};
  std::int64_t number = 0;
  for (; at < value.size() && value[at] >= '0' && value[at] <= '9'; ++at) {
    number = number * 10 + (value[at] - '0');
    if (number > limit) throw InputError("the number " + value + " of " + tag + " is out of range");
  }
}

// Unquoted too: gemmi reads some values with their quotes, others without.
void checkValue(const std::string& value, const std::string& tag) {
  checkLeadingInteger(value, tag);
  checkLeadingInteger(gemmi::cif::as_string(value), tag);
}

// The first data block with only the kept categories, their integers
// checked. Everything else gemmi would read from a whole block (assemblies,
// whose operator ranges it expands one by one, connections, sequences) plays
// no part in the records.
gemmi::cif::Document keptCategories(gemmi::cif::Document document) {
  gemmi::cif::Document kept;
  kept.source = document.source;
  // More blocks are fine as long as only the first has coordinates.
  for (std::size_t b = 1; b < document.blocks.size(); ++b)
    if (document.blocks[b].has_tag("_atom_site.id"))
      throw InputError("_atom_site in block #" + std::to_string(b + 1) +
                       ": only the first may have coordinates");
  if (document.blocks.empty()) throw InputError("no data block");
  gemmi::cif::Block& block = document.blocks[0];
  kept.blocks.emplace_back(block.name);
  for (gemmi::cif::Item& item : block.items) {
    // Quality tables are carried over as text, never read as numbers here.
    if ((item.type == gemmi::cif::ItemType::Pair && qualityTag(item.pair[0])) ||
        (item.type == gemmi::cif::ItemType::Loop && !item.loop.tags.empty() &&
         qualityTag(item.loop.tags[0]))) {
      kept.blocks[0].items.push_back(std::move(item));
      continue;
    }
    if (item.type == gemmi::cif::ItemType::Pair && keptTag(item.pair[0])) {
      checkValue(item.pair[1], item.pair[0]);
    } else if (item.type == gemmi::cif::ItemType::Loop &&
               std::any_of(item.loop.tags.begin(), item.loop.tags.end(), keptTag)) {
      const std::vector<std::string>& tags = item.loop.tags;
      for (std::size_t k = 0; k < item.loop.values.size(); ++k)
        checkValue(item.loop.values[k], tags[k % tags.size()]);
    } else {
      continue;
    }
    kept.blocks[0].items.push_back(std::move(item));
  }
  return kept;
}

// The atoms of _atom_site, a list per model in the order models first
// appear, each in file order. Names and numbers are the author's where the
// file has them, else the label ones, as gemmi reads them.
std::vector<std::vector<SiteAtom>> siteAtoms(gemmi::cif::Block& block, std::vector<std::string>& modelNames) {
  enum {
    kId = 0,
    kGroupPdb,
    kSymbol,
    kLabelAtomId,
    kAltId,
    kLabelCompId,
    kLabelAsymId,
    kLabelEntityId,
    kInsCode,
    kLabelSeqId,
    kX,
    kY,
    kZ,
    kOcc,
    kBiso,
    kAuthSeqId,
    kAuthCompId,
    kAuthAsymId,
    kAuthAtomId,
    kModelNum
  };
  gemmi::cif::Table table = block.find("_atom_site.", {"id",
                                                       "?group_PDB",
                                                       "type_symbol",
                                                       "?label_atom_id",
                                                       "label_alt_id",
                                                       "?label_comp_id",
                                                       "label_asym_id",
                                                       "?label_entity_id",
                                                       "?pdbx_PDB_ins_code",
                                                       "?label_seq_id",
                                                       "Cartn_x",
                                                       "Cartn_y",
                                                       "Cartn_z",
                                                       "occupancy",
                                                       "B_iso_or_equiv",
                                                       "auth_seq_id",
                                                       "?auth_comp_id",
                                                       "?auth_asym_id",
                                                       "?auth_atom_id",
                                                       "?pdbx_PDB_model_num"});
  std::vector<std::vector<SiteAtom>> models;
  if (table.length() == 0) return models;
  const int asymId = table.first_of(kAuthAsymId, kLabelAsymId);
  const int compId = table.first_of(kAuthCompId, kLabelCompId);
  const int atomId = table.first_of(kAuthAtomId, kLabelAtomId);
  if (!table.has_column(compId)) throw InputError("Neither _atom_site.label_comp_id nor auth_comp_id found");
  if (!table.has_column(atomId)) throw InputError("Neither _atom_site.label_atom_id nor auth_atom_id found");

  std::map<std::string, gemmi::EntityType> entityTypes;
  for (auto row : block.find("_entity.", {"id", "type"}))
    entityTypes[row.str(0)] = gemmi::entity_type_from_string(row.str(1));

  std::map<std::string, std::size_t> modelOf;
  std::vector<std::vector<std::string>> entityOf;  // per model, each atom's entity ID
  for (auto row : table) {
    const std::string model = table.has_column(kModelNum) ? row.str(kModelNum) : "1";
    const auto [found, added] = modelOf.emplace(model, models.size());
    if (added) models.emplace_back(), entityOf.emplace_back(), modelNames.push_back(model);
    SiteAtom& atom = models[found->second].emplace_back();
    atom.atomName = gemmi::cif::as_string(row[atomId]);
    atom.element = gemmi::cif::as_string(row[kSymbol]);
    atom.residueName = gemmi::cif::as_string(row[compId]);
    atom.chain = gemmi::cif::as_string(row[asymId]);
    atom.labelChain = row.str(kLabelAsymId);
    if (row.has2(kLabelSeqId)) atom.labelSeq = row.str(kLabelSeqId);
    atom.seqid = gemmi::impl::make_seqid(gemmi::cif::as_string(row[kAuthSeqId]),
                                         row.has(kInsCode) ? &row[kInsCode] : nullptr);
    atom.altloc = gemmi::cif::as_char(row[kAltId], ' ');
    if (row.has2(kGroupPdb))
      for (int i = 0; i < 2; ++i) {  // the first character may be a quote
        const char c = gemmi::alpha_up(row[kGroupPdb][i]);
        if (c == 'A' || c == 'H' || c == '\0') atom.groupPdb = c;
      }
    atom.serial = gemmi::string_to_int(row[kId], false);
    atom.x = gemmi::cif::as_number(row[kX]);
    atom.y = gemmi::cif::as_number(row[kY]);
    atom.z = gemmi::cif::as_number(row[kZ]);
    atom.occupancy = static_cast<float>(gemmi::cif::as_number(row[kOcc], 1.0));
    atom.bfactor = static_cast<float>(gemmi::cif::as_number(row[kBiso], 50.0));
    entityOf[found->second].push_back(row.has2(kLabelEntityId) ? row.str(kLabelEntityId) : std::string());
  }

  // A residue's entity type is its entity's; with none given, water, a
  // polymer where its subchain holds more than one residue, else a
  // non-polymer.
  for (std::size_t m = 0; m < models.size(); ++m) {
    std::vector<SiteAtom>& atoms = models[m];
    std::map<std::string, std::set<std::string>> residuesOf;  // by subchain
    for (const SiteAtom& atom : atoms)
      residuesOf[atom.chain + '\n' + atom.labelChain].insert(atom.residueName + '\n' + atom.seqid.str());
    for (std::size_t a = 0; a < atoms.size(); ++a) {
      SiteAtom& atom = atoms[a];
      const auto type = entityTypes.find(entityOf[m][a]);
      if (type != entityTypes.end()) atom.entity = type->second;
      if (atom.entity != gemmi::EntityType::Unknown) continue;
      if (tabulatedResidue(atom.residueName).is_water())
        atom.entity = gemmi::EntityType::Water;
      else
        atom.entity = residuesOf[atom.chain + '\n' + atom.labelChain].size() > 1
                          ? gemmi::EntityType::Polymer
                          : gemmi::EntityType::NonPolymer;
    }
  }
  return models;
}

}  // namespace

bool isMmcifText(std::string_view text) {
  std::size_t at = 0;
  for (;;) {
    at = text.find_first_not_of(" \t\r\n", at);
    if (at == std::string_view::npos) return false;
    if (text[at] != '#') break;
    at = text.find('\n', at);
    if (at == std::string_view::npos) return false;
  }
  static constexpr std::string_view kData = "data_";
  if (text.size() - at < kData.size()) return false;
  for (std::size_t i = 0; i < kData.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(text[at + i])) != kData[i]) return false;
  return true;
}

std::string mmcifAsPdbRecords(std::string_view text, const std::string& name, bool allModels,
                              std::vector<std::vector<std::string>>* chainNames,
                              std::vector<MmcifQuality>* quality,
                              const std::function<void(gemmi::cif::Document&)>& readDocument) {
  // The atoms of each model in the file's order: the pieces of a split
  // residue and copies of a chain under one ID stay where the file has them.
  std::vector<std::vector<SiteAtom>> models;
  std::vector<std::string> modelNames;
  std::vector<MmcifQuality> own;
  try {
    gemmi::cif::Document read = gemmi::cif::read_memory(text.data(), text.size(), name.c_str());
    if (readDocument) readDocument(read);
    gemmi::cif::Document document = keptCategories(std::move(read));
    models = siteAtoms(document.blocks.at(0), modelNames);
    if (quality != nullptr)
      for (std::size_t m = 0; m < models.size() && (allModels || m < 1); ++m)
        own.push_back(ownQuality(document.blocks.at(0), models[m], modelNames[m]));
  } catch (const std::exception& error) {
    throw InputError("Unable to read mmCIF file: " + name + " (" + error.what() + ")");
  }
  std::string out;
  const std::size_t count = allModels ? models.size() : std::min<std::size_t>(1, models.size());
  for (std::size_t m = 0; m < count; ++m) {
    if (chainNames != nullptr) chainNames->emplace_back();
    const std::vector<SiteAtom>& atoms = models[m];
    for (std::size_t a = 0; a < atoms.size(); ++a) {
      // mmCIF has no TER: a chain ends where either of its IDs changes, so
      // that its run ends there as at a PDB file's TER, even where a record's
      // one character of chain ID cannot tell the two chains apart.
      if (a > 0 && (atoms[a].chain != atoms[a - 1].chain || atoms[a].labelChain != atoms[a - 1].labelChain))
        out += "TER\n";
      appendRecord(out, atoms[a], name);
      if (chainNames != nullptr) chainNames->back().push_back(atoms[a].chain);
    }
    out += "ENDMDL\n";
  }
  if (quality != nullptr) quality->insert(quality->end(), own.begin(), own.end());
  return out;
}

}  // namespace qv
