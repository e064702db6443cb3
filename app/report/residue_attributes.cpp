/*
 * Turns scored residues into attribute text in two passes: the first counts how many rows share an
 * address, the second writes the addresses that occur once and have a value.
 */
#include "report/residue_attributes.hpp"

#include <map>
#include <tuple>

#include "writing/number_text.hpp"

namespace qv::tool {

std::string localZAttributes(const std::vector<ResidueScore>& residues) {
  using Key = std::tuple<std::string, int, std::string>;
  // Rows without local_z count too, so a residue in two pieces is left out even if one has a
  // value.
  std::map<Key, int> listed;
  for (const ResidueScore& r : residues) ++listed[Key(r.chain, r.residue, r.icode)];
  std::string text = "attribute: local_z\nmatch mode: 1-to-1\nrecipient: residues\n";
  for (const ResidueScore& r : residues) {
    if (!r.localZ || listed[Key(r.chain, r.residue, r.icode)] != 1) continue;
    text += '\t' + (r.chain.empty() ? std::string() : "/" + r.chain) + ':' + std::to_string(r.residue) +
            r.icode + '\t' + zText(*r.localZ) + '\n';
  }
  return text;
}

}  // namespace qv::tool
