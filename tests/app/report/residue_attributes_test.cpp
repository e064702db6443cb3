// The viewer's attribute file: an address the viewer resolves to one residue per
// line, and no line for a residue it cannot name alone or has no value for.
#include "report/residue_attributes.hpp"

#include <gtest/gtest.h>

namespace {

qv::ResidueScore residue(const char* chain, int number, const char* icode, std::optional<double> localZ) {
  qv::ResidueScore r;
  r.chain = chain, r.residue = number, r.icode = icode, r.name = "ALA", r.localZ = localZ;
  return r;
}

TEST(LocalZAttributes, OneLinePerResidueNamedAloneWithItsValue) {
  const std::vector<qv::ResidueScore> residues = {
      residue("A", 12, "", 0.5),         residue("A", 52, "A", -1.25),  // insertion code
      residue("", 7, "", 2.0),                                          // no chain ID
      residue("B", 3, "", std::nullopt),                                // no local_z
      residue("B", 9, "", 1.0),          residue("B", 9, "", 3.0),      // one residue in two pieces
      residue("B", -4, "", 0.0004)};
  EXPECT_EQ(qv::tool::localZAttributes(residues),
            "attribute: local_z\nmatch mode: 1-to-1\nrecipient: residues\n"
            "\t/A:12\t0.500\n\t/A:52A\t-1.250\n\t:7\t2.000\n\t/B:-4\t0.000\n");
}

}  // namespace
