#include "structure/mmcif_records.hpp"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <gemmi/cif.hpp>
#include <gemmi/mmcif.hpp>
#include <gemmi/resinfo.hpp>
#include <stdexcept>
#include <vector>

#include "qv/error.hpp"
#include "structure/structure_text.hpp"

namespace qv {

namespace {

// The record name a PDB writer gives a residue: the file's own ATOM/HETATM
// flag when it has one, else HETATM for anything but a standard polymer unit.
const char* recordName(const gemmi::Residue& residue) {
  if (residue.het_flag == 'H') return "HETATM";
  if (residue.het_flag == 'A') return "ATOM  ";
  if (residue.entity_type == gemmi::EntityType::NonPolymer ||
      residue.entity_type == gemmi::EntityType::Water || residue.entity_type == gemmi::EntityType::Branched)
    return "HETATM";
  return gemmi::find_tabulated_residue(residue.name).is_standard() ? "ATOM  " : "HETATM";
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

void appendRecord(std::string& out, const gemmi::Chain& chain, const gemmi::Residue& residue,
                  const gemmi::Atom& atom, const std::string& name) {
  const std::string where = name + " atom " + std::to_string(atom.serial);
  char head[32];
  char resname[5];
  residueField(resname, residue.name);
  const char altloc = atom.altloc == '\0' ? ' ' : atom.altloc;
  const char chainId = chain.name.empty() ? ' ' : chain.name[0];
  const char icode = residue.seqid.icode == '\0' ? ' ' : residue.seqid.icode;
  printableField(atom.name, "atom name", where);
  printableField(residue.name, "residue name", where);
  printableField({&chainId, 1}, "chain", where);
  printableField({&altloc, 1}, "alternate location", where);
  printableField({&icode, 1}, "insertion code", where);
  // Serial numbers are read and never used; five digits, never a sign,
  // keep the columns.
  const int serial = (atom.serial % 100000 + 100000) % 100000;
  std::snprintf(head, sizeof head, "%-6s%5d %-4.4s%c%s%c", recordName(residue), serial,
                atom.padded_name().c_str(), altloc, resname, chainId);
  std::string line(head);
  if (residue.seqid.num.has_value()) {
    const int number = *residue.seqid.num;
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
  fixedField(line, "%8.3f", atom.pos.x, 8, "x", where);
  fixedField(line, "%8.3f", atom.pos.y, 8, "y", where);
  fixedField(line, "%8.3f", atom.pos.z, 8, "z", where);
  fixedField(line, "%6.2f", atom.occ, 6, "occupancy", where);
  // The temperature factor is read and never used; writers clamp it.
  fixedField(line, "%6.2f", std::max(-99.99, std::min(static_cast<double>(atom.b_iso), 999.99)), 6,
             "temperature factor", where);
  out += line;
  out += '\n';
}

// The categories the records are written from: atom sites, and entities for
// the entity type of a residue.
bool keptTag(const std::string& tag) {
  return gemmi::istarts_with(tag, "_atom_site.") || gemmi::istarts_with(tag, "_entity.");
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
                              const std::function<void(gemmi::cif::Document&)>& readDocument) {
  gemmi::Structure structure;
  try {
    gemmi::cif::Document document = gemmi::cif::read_memory(text.data(), text.size(), name.c_str());
    if (readDocument) readDocument(document);
    structure = gemmi::make_structure(keptCategories(std::move(document)));
  } catch (const std::exception& error) {
    throw InputError("Unable to read mmCIF file: " + name + " (" + error.what() + ")");
  }
  std::string out;
  const std::size_t models =
      allModels ? structure.models.size() : std::min<std::size_t>(1, structure.models.size());
  for (std::size_t m = 0; m < models; ++m) {
    if (chainNames != nullptr) chainNames->emplace_back();
    for (const gemmi::Chain& chain : structure.models[m].chains)
      for (const gemmi::Residue& residue : chain.residues)
        for (const gemmi::Atom& atom : residue.atoms) {
          appendRecord(out, chain, residue, atom, name);
          if (chainNames != nullptr) chainNames->back().push_back(chain.name);
        }
    out += "ENDMDL\n";
  }
  return out;
}

}  // namespace qv
