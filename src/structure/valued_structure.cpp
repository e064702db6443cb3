#include "structure/valued_structure.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#define USE_STD_SNPRINTF
#include <gemmi/pdb.hpp>
#include <gemmi/polyheur.hpp>
#include <gemmi/to_cif.hpp>
#include <gemmi/to_mmcif.hpp>
#include <gemmi/to_pdb.hpp>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <tuple>

namespace qv {

namespace {

std::string trimmed(std::string_view text) {
  const std::size_t begin = text.find_first_not_of(' ');
  if (begin == std::string_view::npos) return std::string();
  return std::string(text.substr(begin, text.find_last_not_of(' ') - begin + 1));
}

using ResidueKey = std::tuple<std::string, int, std::string>;  // chain, number, icode

// A coordinate record of the model written.
struct Record {
  std::string_view line;  // through the element, columns 77-78
  bool atom = false;      // ATOM or HETATM, else TER
};

// The ATOM, HETATM and TER records of one model of `records`, which a model
// after the first begins with the ENDMDL line of the model before it.
// Everything else (headers, anisotropic factors, connections) is no part of
// what was scored.
std::vector<Record> modelRecords(std::string_view records) {
  std::vector<Record> kept;
  std::size_t at = 0;
  for (bool first = true; at < records.size(); first = false) {
    std::size_t end = records.find('\n', at);
    if (end == std::string_view::npos) end = records.size();
    std::string_view line = records.substr(at, end - at);
    at = end + 1;
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line.starts_with("ENDMDL")) {
      if (first) continue;
      break;
    }
    const bool atom = line.starts_with("ATOM  ") || line.starts_with("HETATM");
    // The charge after the element is read by no scorer, and gemmi refuses
    // one that is not a charge.
    if (atom || line.starts_with("TER")) kept.push_back({line.substr(0, 78), atom});
  }
  return kept;
}

std::string_view column(std::string_view line, std::size_t first, std::size_t count) {
  return first < line.size() ? line.substr(first, count) : std::string_view();
}

// A run of consecutive atom records of one residue as the scorer reads it
// (chain, number, insertion code and name), with no TER inside.
struct Piece {
  std::string chain, icode, name;
  std::string chainName;  // the whole chain ID, of which the record holds the first character
  std::optional<int> number;
  bool newChain = false;  // another chain than the piece before, or a TER between
  std::size_t atoms = 0;
  double value = kNoEnergyValue;
};

std::optional<int> residueNumber(std::string_view field) {
  const std::string text = trimmed(field);
  int number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return number;
}

std::vector<Piece> residuePieces(const std::vector<Record>& records,
                                 const std::vector<std::string>* chainNames) {
  std::vector<Piece> pieces;
  bool ter = true;
  std::size_t atom = 0;
  for (const Record& record : records) {
    if (!record.atom) {
      ter = true;
      continue;
    }
    Piece piece;
    piece.chain = trimmed(column(record.line, 21, 1));
    piece.icode = trimmed(column(record.line, 26, 1));
    piece.name = trimmed(column(record.line, 17, 4));
    piece.chainName = chainNames != nullptr && atom < chainNames->size() ? (*chainNames)[atom] : piece.chain;
    piece.number = residueNumber(column(record.line, 22, 4));
    ++atom;
    const Piece* last = pieces.empty() ? nullptr : &pieces.back();
    if (!ter && last != nullptr && last->chainName == piece.chainName && last->chain == piece.chain &&
        last->number == piece.number && last->icode == piece.icode && last->name == piece.name) {
      ++pieces.back().atoms;
      continue;
    }
    piece.newChain = ter || last == nullptr || last->chainName != piece.chainName;
    piece.atoms = 1;
    pieces.push_back(std::move(piece));
    ter = false;
  }
  return pieces;
}

// Each piece gets the value of the profile's row made of it. A row is matched
// once, by chain, number, insertion code and name, in order, so that a
// residue whose number repeats (a second copy of a chain, a residue split by
// another) finds its own row. The scorer reads consecutive atoms of one
// number as one residue, whatever their insertion code, name or chain (52
// and 52A): the pieces after the first of such a run carry its value. Atoms
// the program skipped (HETATM for calQVSCB4) do not end a run, so a piece
// with no row of its own leaves it going.
void assignValues(std::vector<Piece>& pieces, const std::vector<ResidueValue>& values) {
  std::map<ResidueKey, std::vector<std::size_t>> byKey;
  for (std::size_t i = 0; i < values.size(); ++i)
    byKey[{values[i].chain, values[i].number, values[i].icode}].push_back(i);
  std::vector<bool> used(values.size(), false);
  std::optional<int> runNumber;
  double runValue = kNoEnergyValue;
  for (Piece& piece : pieces) {
    if (!piece.number) continue;
    if (runNumber == piece.number) {
      piece.value = runValue;
      continue;
    }
    const auto found = byKey.find({piece.chain, *piece.number, piece.icode});
    if (found == byKey.end()) continue;
    for (const std::size_t i : found->second)
      if (!used[i] && values[i].name == piece.name) {
        used[i] = true;
        piece.value = runValue = values[i].value;
        runNumber = piece.number;
        break;
      }
  }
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

// The records as read, each atom's B-factor (columns 61-66) its piece's value.
std::string pdbText(const std::vector<Record>& records, const std::vector<Piece>& pieces) {
  std::string text;
  std::size_t piece = 0, atomsLeft = pieces.empty() ? 0 : pieces[0].atoms;
  for (const Record& record : records) {
    if (!record.atom) {
      text.append(record.line) += '\n';
      continue;
    }
    if (atomsLeft == 0) atomsLeft = pieces[++piece].atoms;
    --atomsLeft;
    std::string line(record.line);
    if (line.size() < 66) line.resize(66, ' ');
    line.replace(60, 6, pdbValueField(pieces[piece].value));
    text.append(line) += '\n';
  }
  return text + "END\n";
}

// A serial in the five columns of a record, past 99999 in hybrid-36 (A0000
// and on), as gemmi reads it.
std::string hybrid36Serial(int serial) {
  if (serial < 100000) {
    char field[16];
    std::snprintf(field, sizeof field, "%5d", serial);
    return field;
  }
  int value = serial - 100000 + 10 * 36 * 36 * 36 * 36;
  std::string text(5, '0');
  for (int i = 4; i >= 0; --i, value /= 36) text[i] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"[value % 36];
  return text;
}

// mmCIF of the records: gemmi reads their atoms (each record's serial made
// its place, so that they are found again however gemmi groups them), which
// are then placed, in the order of the records, in a chain per run of one
// chain ID and a residue per piece.
std::string mmcifText(const std::vector<Record>& records, const std::vector<Piece>& pieces,
                      const std::string& name) {
  std::string numbered;
  std::vector<int> serials;
  for (const Record& record : records) {
    if (!record.atom) continue;
    std::string line(record.line);
    if (line.size() < 11) line.resize(11, ' ');
    serials.push_back(gemmi::pdb_impl::read_serial(line.c_str() + 6));
    line.replace(6, 5, hybrid36Serial(static_cast<int>(serials.size())));
    numbered.append(line) += '\n';
  }
  gemmi::Structure read;
  try {
    read = gemmi::read_pdb_from_memory(numbered.data(), numbered.size(), name);
  } catch (const std::exception& error) {
    throw InputError("unable to read the atoms of " + name + " to write them (" + error.what() + ")");
  }
  std::vector<const gemmi::Atom*> atoms(serials.size(), nullptr);
  std::vector<const gemmi::Residue*> residueOf(serials.size(), nullptr);
  for (const gemmi::Model& model : read.models)
    for (const gemmi::Chain& chain : model.chains)
      for (const gemmi::Residue& residue : chain.residues)
        for (const gemmi::Atom& atom : residue.atoms)
          if (atom.serial >= 1 && static_cast<std::size_t>(atom.serial) <= atoms.size())
            atoms[atom.serial - 1] = &atom, residueOf[atom.serial - 1] = &residue;

  gemmi::Structure structure;
  structure.name = read.name;
  gemmi::Model& model = structure.models.emplace_back("1");
  std::size_t next = 0;
  for (const Piece& piece : pieces) {
    if (piece.newChain || model.chains.empty()) model.chains.emplace_back(piece.chainName);
    gemmi::Chain& chain = model.chains.back();
    for (std::size_t k = 0; k < piece.atoms; ++k, ++next) {
      if (atoms[next] == nullptr)
        throw InputError("unable to read the atoms of " + name + " to write them (a record was not read)");
      if (k == 0) {
        const gemmi::Residue& from = *residueOf[next];
        gemmi::Residue& residue = chain.residues.emplace_back(static_cast<const gemmi::ResidueId&>(from));
        residue.het_flag = from.het_flag;
      }
      gemmi::Atom& atom = chain.residues.back().atoms.emplace_back(*atoms[next]);
      atom.serial = serials[next];
      atom.b_iso = static_cast<float>(piece.value);
      atom.aniso = {};
    }
  }
  gemmi::assign_subchains(structure, true);
  // Chains of one ID (copies split by TER) keep apart under their own label.
  std::map<std::string, int> seen;
  for (gemmi::Chain& chain : model.chains)
    if (const int copies = seen[chain.name]++; copies > 0)
      for (gemmi::Residue& residue : chain.residues) residue.subchain += "_" + std::to_string(copies + 1);
  gemmi::ensure_entities(structure);
  gemmi::deduplicate_entities(structure);
  std::ostringstream out;
  try {
    gemmi::cif::write_cif_to_stream(out, gemmi::make_mmcif_document(structure));
  } catch (const std::exception& error) {
    throw OutputError("unable to write " + name + " (" + error.what() + ")");
  }
  return out.str();
}

}  // namespace

std::string energyStructureText(std::string_view records, const std::vector<ResidueValue>& values,
                                StructureFormat format, const std::string& name,
                                const std::vector<std::string>* chainNames) {
  const std::vector<Record> kept = modelRecords(records);
  std::vector<Piece> pieces = residuePieces(kept, chainNames);
  assignValues(pieces, values);
  return format == StructureFormat::pdb ? pdbText(kept, pieces) : mmcifText(kept, pieces, name);
}

std::vector<SplitResidue> splitResidues(std::string_view records) {
  struct Residue {
    std::string name;
    std::set<std::string> atoms;
    std::size_t pieces = 1;
  };
  std::vector<Residue> residues;
  std::map<std::string, std::size_t> latest;  // each key's last residue
  std::string key, name;
  std::set<std::string> atoms;
  const auto endRun = [&] {
    if (key.empty()) return;
    const auto found = latest.find(key);
    if (found != latest.end() && std::none_of(atoms.begin(), atoms.end(), [&](const std::string& atom) {
          return residues[found->second].atoms.count(atom) != 0;
        })) {
      Residue& residue = residues[found->second];
      residue.atoms.merge(atoms);
      ++residue.pieces;
    } else {
      latest[key] = residues.size();
      residues.push_back({name, std::move(atoms), 1});
    }
    atoms.clear();
  };
  const auto field = [](std::string_view line, std::size_t at, std::size_t length) {
    std::string_view text = at < line.size() ? line.substr(at, length) : std::string_view();
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return std::string(text);
  };
  for (std::size_t at = 0; at < records.size();) {
    const std::size_t end = std::min(records.find('\n', at), records.size());
    const std::string_view line = records.substr(at, end - at);
    at = end + 1;
    if (line.substr(0, 6) != "ATOM  " && line.substr(0, 6) != "HETATM") continue;
    // Name, chain, number and insertion code, columns 18 to 27.
    const std::string lineKey(line.size() > 17 ? line.substr(17, 10) : std::string_view());
    if (lineKey != key) {
      endRun();
      key = lineKey;
      const std::string chain = field(line, 20, 2);
      name = field(line, 17, 3) + " " + (chain.empty() ? "" : chain + ":") + field(line, 22, 4) +
             field(line, 26, 1);
    }
    atoms.insert(field(line, 12, 4));
  }
  endRun();
  std::vector<SplitResidue> split;
  for (Residue& residue : residues)
    if (residue.pieces > 1) split.push_back({std::move(residue.name), residue.pieces});
  return split;
}

}  // namespace qv
