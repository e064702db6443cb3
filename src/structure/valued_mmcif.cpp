#include "structure/valued_mmcif.hpp"

#include <algorithm>
#include <charconv>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <tuple>
#define USE_STD_SNPRINTF
#include <gemmi/pdb.hpp>
#include <gemmi/polyheur.hpp>
#include <gemmi/to_cif.hpp>
#include <gemmi/to_mmcif.hpp>

#include "qv/error.hpp"
#include "structure/hybrid36.hpp"
#include "structure/tabulated_residue.hpp"

namespace qv {

namespace {

// A residue the file itself calls polymer: a standard amino acid or
// nucleotide as an ATOM record, or another ATOM residue built as one (CYX,
// HIE: an alpha carbon or a phosphate).
bool anchorsPolymer(const gemmi::Residue& residue) {
  if (residue.is_water()) return false;
  const gemmi::ResidueInfo info = tabulatedResidue(residue.name);
  if (info.found() && info.is_standard() && (info.is_amino_acid() || info.is_nucleic_acid()))
    return residue.het_flag != 'H';
  return residue.het_flag == 'A' && (residue.get_ca() != nullptr || residue.get_p() != nullptr);
}

// A peptide bond or a phosphodiester link from `a` to the residue after it.
bool linked(const gemmi::Residue& a, const gemmi::Residue& b) {
  return gemmi::are_connected(a, b, gemmi::PolymerType::PeptideL) ||
         gemmi::are_connected(a, b, gemmi::PolymerType::Dna);
}

bool monomer(const gemmi::Residue& residue) {
  const gemmi::ResidueInfo info = tabulatedResidue(residue.name);
  return info.found() && (info.is_amino_acid() || info.is_nucleic_acid());
}

// Each residue of a chain polymer, water or non-polymer. The polymer runs
// from the first residue that anchors it to the last, and on past either
// end over residues linked to it; between, a HETATM residue that is no
// monomer and is linked to neither neighbour (a ligand among the records)
// is none of it, nor is water.
void setEntityTypes(std::vector<gemmi::Residue>& residues) {
  const std::size_t n = residues.size();
  std::size_t first = n, last = 0;
  for (std::size_t i = 0; i < n; ++i)
    if (anchorsPolymer(residues[i])) first = std::min(first, i), last = i;
  std::vector<bool> polymer(n, false);
  if (first < n) {
    while (first > 0 && !residues[first - 1].is_water() && linked(residues[first - 1], residues[first]))
      --first;
    while (last + 1 < n && !residues[last + 1].is_water() && linked(residues[last], residues[last + 1]))
      ++last;
    for (std::size_t i = first; i <= last; ++i) {
      const gemmi::Residue& r = residues[i];
      const bool linkedToNeighbour =
          (i > first && linked(residues[i - 1], r)) || (i < last && linked(r, residues[i + 1]));
      polymer[i] =
          !r.is_water() && (r.het_flag != 'H' || monomer(r) || linkedToNeighbour || i == first || i == last);
    }
  }
  for (std::size_t i = 0; i < n; ++i)
    residues[i].entity_type = polymer[i]               ? gemmi::EntityType::Polymer
                              : residues[i].is_water() ? gemmi::EntityType::Water
                                                       : gemmi::EntityType::NonPolymer;
}

// The names label_asym_id takes, in order: A to Z, then AA, BA, ... ZZ, AAA.
std::string asymName(std::size_t k) {
  std::string name;
  for (++k; k > 0; k = (k - 1) / 26) name += static_cast<char>('A' + (k - 1) % 26);
  return name;
}

// label_asym_id: a subchain per chain's polymer, then per non-polymer
// residue and per chain's waters. A polymer is named for its chain where
// that name is free (not blank, not taken by a copy of the chain before
// it), every other subchain the first free name of asymName's that is no
// chain's. Entities: one per polymer sequence, then one per non-polymer
// name, and water.
void nameSubchainsAndEntities(gemmi::Structure& structure,
                              const std::vector<std::vector<std::size_t>>& placeOf) {
  gemmi::Model& model = structure.models.at(0);
  std::set<std::string> taken, used;
  for (const gemmi::Chain& chain : model.chains) taken.insert(chain.name);
  std::size_t nextName = 0;
  const auto freshName = [&] {
    std::string name;
    do name = asymName(nextName++);
    while (taken.count(name) != 0 || used.count(name) != 0);
    used.insert(name);
    return name;
  };
  std::map<std::vector<std::string>, std::size_t> polymerEntity;  // by sequence
  std::map<std::string, std::size_t> ligandEntity;                // by residue name
  std::optional<std::size_t> waterEntity;
  const auto addEntity = [&](gemmi::EntityType type) {
    structure.entities.emplace_back(std::to_string(structure.entities.size() + 1)).entity_type = type;
    return structure.entities.size() - 1;
  };
  for (std::size_t c = 0; c < model.chains.size(); ++c) {
    gemmi::Chain& chain = model.chains[c];
    std::string polymerName;
    std::vector<std::string> sequence;
    for (std::size_t i = 0; i < chain.residues.size(); ++i) {
      gemmi::Residue& residue = chain.residues[i];
      if (residue.entity_type != gemmi::EntityType::Polymer) continue;
      if (polymerName.empty()) {
        polymerName = !chain.name.empty() && used.count(chain.name) == 0 ? chain.name : freshName();
        used.insert(polymerName);
      }
      residue.subchain = polymerName;
      // Pieces of one residue are one place in the sequence.
      if (placeOf[c][i] == sequence.size()) sequence.push_back(residue.name);
      residue.label_seq = static_cast<int>(placeOf[c][i]) + 1;
    }
    if (polymerName.empty()) continue;
    const auto [found, added] = polymerEntity.emplace(sequence, structure.entities.size());
    if (added) {
      addEntity(gemmi::EntityType::Polymer);
      structure.entities.back().full_sequence = sequence;
    }
    gemmi::Entity& entity = structure.entities[found->second];
    entity.subchains.push_back(polymerName);
    if (entity.polymer_type == gemmi::PolymerType::Unknown)
      for (gemmi::ResidueSpan& span : chain.subchains())
        if (span.subchain_id() == polymerName) entity.polymer_type = gemmi::check_polymer_type(span);
  }
  for (gemmi::Chain& chain : model.chains) {
    std::string waterName;
    for (gemmi::Residue& residue : chain.residues) {
      if (residue.entity_type == gemmi::EntityType::Polymer) continue;
      std::size_t entity = 0;
      if (residue.entity_type == gemmi::EntityType::Water) {
        const bool first = waterName.empty();
        if (first) waterName = freshName();
        residue.subchain = waterName;
        if (!waterEntity) waterEntity = addEntity(gemmi::EntityType::Water);
        if (!first) continue;
        entity = *waterEntity;
      } else {
        residue.subchain = freshName();
        const auto [found, added] = ligandEntity.emplace(residue.name, structure.entities.size());
        if (added) addEntity(gemmi::EntityType::NonPolymer);
        entity = found->second;
      }
      structure.entities[entity].subchains.push_back(residue.subchain);
    }
  }
}

// The place in its chain's polymer of each residue (pieces of one residue
// share it), counting polymer residues only; others get 0 and are not used.
std::vector<std::size_t> polymerPlaces(const gemmi::Chain& chain,
                                       const std::vector<const std::set<std::string>*>& atomNames) {
  std::vector<PieceAtoms> polymer;
  std::vector<std::size_t> at;
  for (std::size_t i = 0; i < chain.residues.size(); ++i)
    if (chain.residues[i].entity_type == gemmi::EntityType::Polymer) {
      const gemmi::Residue& r = chain.residues[i];
      polymer.push_back({r.name + '\n' + r.seqid.str(), atomNames[i]});
      at.push_back(i);
    }
  const std::vector<std::size_t> residueOf = residuesOfPieces(polymer);
  std::vector<std::size_t> places(chain.residues.size(), 0);
  for (std::size_t k = 0; k < at.size(); ++k) places[at[k]] = residueOf[k];
  return places;
}

// A subchain split by a residue of another (a water among a chain's
// records) is still one asym: one row of _struct_asym.
void dropRepeatedAsyms(gemmi::cif::Block& block) {
  gemmi::cif::Table table = block.find_mmcif_category("_struct_asym.");
  if (!table.ok() || table.loop_item == nullptr) return;
  gemmi::cif::Loop& loop = table.loop_item->loop;
  const std::size_t width = loop.width();
  std::vector<std::string> kept;
  std::set<std::string> seen;
  for (std::size_t row = 0; row < loop.length(); ++row)
    if (seen.insert(loop.val(row, 0)).second)
      kept.insert(kept.end(), loop.values.begin() + static_cast<std::ptrdiff_t>(row * width),
                  loop.values.begin() + static_cast<std::ptrdiff_t>((row + 1) * width));
  loop.values = std::move(kept);
}

// A number as the quality tables give it: the fewest digits that read
// back as the same double.
std::string metricValue(double value) {
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

// ModelCIF's quality tables: those the input had (`metrics.own`), then the
// model's z and per polymer residue (by its label_asym_id and label_seq_id,
// the first piece of a split residue) its value and local_z. A metric no
// residue has is left out; metrics are numbered anew.
void addQualityTables(gemmi::cif::Block& block, const gemmi::Model& model,
                      const std::vector<ResiduePiece>& pieces,
                      const std::vector<std::pair<std::size_t, std::size_t>>& residueOfPiece,
                      const std::vector<PieceQuality>& quality, const QualityMetrics& metrics) {
  // A residue written as a polymer residue, which local metrics can name.
  const auto residueAt = [&](std::size_t p) -> const gemmi::Residue* {
    if (p >= residueOfPiece.size()) return nullptr;
    const gemmi::Residue& residue = model.chains[residueOfPiece[p].first].residues[residueOfPiece[p].second];
    return residue.entity_type == gemmi::EntityType::Polymer && residue.label_seq ? &residue : nullptr;
  };
  struct Metric {
    std::string name, description, type, mode;
  };
  struct Local {
    const gemmi::Residue* residue;
    std::size_t metric;
    std::string value;
  };
  std::vector<Metric> list;
  std::vector<std::pair<std::size_t, std::string>> globals;  // metric, value
  std::vector<Local> locals;
  std::set<std::tuple<std::size_t, std::string, int>> seen;  // a metric's residues, each once
  const auto addLocal = [&](const gemmi::Residue* residue, std::size_t metric, std::string value) {
    if (residue != nullptr && seen.insert({metric, residue->subchain, *residue->label_seq}).second)
      locals.push_back({residue, metric, std::move(value)});
  };

  // The input's own tables first, their residues found by their first atom.
  if (metrics.own != nullptr) {
    std::vector<std::size_t> pieceOfAtom;
    for (std::size_t p = 0; p < pieces.size(); ++p) pieceOfAtom.insert(pieceOfAtom.end(), pieces[p].atoms, p);
    for (const MmcifQuality::Metric& m : metrics.own->metrics)
      list.push_back({m.name, m.description, m.type, m.mode});
    for (const MmcifQuality::Value& v : metrics.own->globals) globals.emplace_back(v.metric, v.value);
    for (const MmcifQuality::Value& v : metrics.own->locals)
      if (v.atom < pieceOfAtom.size()) addLocal(residueAt(pieceOfAtom[v.atom]), v.metric, v.value);
  }

  bool anyValue = false, anyLocalZ = false;
  for (std::size_t p = 0; p < quality.size(); ++p)
    if (residueAt(p) != nullptr) {
      anyValue = anyValue || quality[p].value.has_value();
      anyLocalZ = anyLocalZ || quality[p].localZ.has_value();
    }
  if (metrics.z) {
    globals.emplace_back(list.size(), metricValue(*metrics.z));
    list.push_back(
        {"z", "z of the model against natives of its size: 0 typical, positive worse", "zscore", "global"});
  }
  std::optional<std::size_t> valueMetric, localZMetric;
  if (anyValue && metrics.name != "local_z") {
    valueMetric = list.size();
    list.push_back({metrics.name, metrics.description, "energy", "local"});
  }
  if (anyLocalZ) {
    localZMetric = list.size();
    list.push_back({"local_z",
                    "mean residue z over a window of its chain: 0 typical of natives, positive strained",
                    "zscore", "local"});
  }
  for (const std::optional<std::size_t>& metric : {valueMetric, localZMetric})
    if (metric)
      for (std::size_t p = 0; p < quality.size(); ++p) {
        const std::optional<double> value = metric == valueMetric ? quality[p].value : quality[p].localZ;
        if (value) addLocal(residueAt(p), *metric, metricValue(*value));
      }
  if (list.empty()) return;

  using gemmi::cif::quote;
  const auto id = [](std::size_t metric) { return std::to_string(metric + 1); };
  gemmi::cif::Loop& metricLoop = block.init_mmcif_loop(
      "_ma_qa_metric.", {"id", "name", "description", "type", "mode", "software_group_id"});
  for (std::size_t m = 0; m < list.size(); ++m)
    metricLoop.add_row({id(m), quote(list[m].name),
                        list[m].description.empty() ? "?" : quote(list[m].description), quote(list[m].type),
                        quote(list[m].mode), "."});
  if (!globals.empty()) {
    gemmi::cif::Loop& global = block.init_mmcif_loop("_ma_qa_metric_global.",
                                                     {"ordinal_id", "model_id", "metric_id", "metric_value"});
    for (std::size_t g = 0; g < globals.size(); ++g)
      global.add_row({std::to_string(g + 1), "1", id(globals[g].first), quote(globals[g].second)});
  }
  if (locals.empty()) return;
  gemmi::cif::Loop& local = block.init_mmcif_loop(
      "_ma_qa_metric_local.", {"ordinal_id", "model_id", "label_asym_id", "label_seq_id", "label_comp_id",
                               "metric_id", "metric_value"});
  for (std::size_t l = 0; l < locals.size(); ++l)
    local.add_row({std::to_string(l + 1), "1", quote(locals[l].residue->subchain),
                   std::to_string(*locals[l].residue->label_seq), quote(locals[l].residue->name),
                   id(locals[l].metric), quote(locals[l].value)});
}

}  // namespace

std::string valuedMmcifText(const std::vector<CoordinateRecord>& records,
                            const std::vector<ResiduePiece>& pieces, const std::vector<PieceQuality>& quality,
                            const QualityMetrics& metrics, const std::string& name) {
  // gemmi reads the atoms, each record's serial made its place, so that they
  // are found again however gemmi groups them.
  std::string numbered;
  std::vector<int> serials;
  std::vector<bool> hetatm;
  for (const CoordinateRecord& record : records) {
    if (!record.atom) continue;
    std::string line(record.line);
    if (line.size() < 11) line.resize(11, ' ');
    serials.push_back(gemmi::pdb_impl::read_serial(line.c_str() + 6));
    hetatm.push_back(line.starts_with("HETATM"));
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

  // Placed in the order of the records: a chain per run of one chain ID, a
  // residue per piece, its group_PDB that of its first record.
  gemmi::Structure structure;
  structure.name = read.name;
  gemmi::Model& model = structure.models.emplace_back("1");
  std::vector<std::vector<const std::set<std::string>*>> atomNames;
  std::vector<std::pair<std::size_t, std::size_t>> residueOfPiece;  // chain, residue
  std::size_t next = 0;
  for (std::size_t p = 0; p < pieces.size(); ++p) {
    const ResiduePiece& piece = pieces[p];
    if (piece.newChain || model.chains.empty()) {
      model.chains.emplace_back(piece.chainName);
      atomNames.emplace_back();
    }
    gemmi::Chain& chain = model.chains.back();
    for (std::size_t k = 0; k < piece.atoms; ++k, ++next) {
      if (atoms[next] == nullptr)
        throw InputError("unable to read the atoms of " + name + " to write them (a record was not read)");
      if (k == 0) {
        gemmi::Residue& residue =
            chain.residues.emplace_back(static_cast<const gemmi::ResidueId&>(*residueOf[next]));
        residue.het_flag = hetatm[next] ? 'H' : 'A';
        atomNames.back().push_back(&piece.atomNames);
        residueOfPiece.emplace_back(model.chains.size() - 1, chain.residues.size() - 1);
      }
      gemmi::Atom& atom = chain.residues.back().atoms.emplace_back(*atoms[next]);
      atom.serial = serials[next];
      atom.aniso = {};
    }
  }
  std::vector<std::vector<std::size_t>> places;
  for (std::size_t c = 0; c < model.chains.size(); ++c) {
    setEntityTypes(model.chains[c].residues);
    places.push_back(polymerPlaces(model.chains[c], atomNames[c]));
  }
  nameSubchainsAndEntities(structure, places);

  gemmi::MmcifOutputGroups groups(true);
  groups.group_pdb = true;
  groups.cell = false;
  groups.symmetry = false;
  std::ostringstream out;
  try {
    gemmi::cif::Document document = gemmi::make_mmcif_document(structure, groups);
    dropRepeatedAsyms(document.blocks.at(0));
    addQualityTables(document.blocks.at(0), model, pieces, residueOfPiece, quality, metrics);
    gemmi::cif::write_cif_to_stream(out, document);
  } catch (const std::exception& error) {
    throw OutputError("unable to write " + name + " (" + error.what() + ")");
  }
  return out.str();
}

}  // namespace qv
