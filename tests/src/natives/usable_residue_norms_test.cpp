// A program's residue norms are given only with the very tables they were
// made with.
#include "natives/usable_residue_norms.hpp"

#include <gtest/gtest.h>

namespace {

TEST(UsableResidueNorms, GivenOnlyWithTheVeryTablesTheyWereMadeWith) {
  qv::ResidueNormsFile file;
  file.tables = {{"data.dat", std::string(64, '1')},
                 {"qv.dat", std::string(64, '2')},
                 {"scb.dat", std::string(64, '3')}};
  // Both programs hold the same norms, so their answers below can differ only through the table
  // digests.
  file.calQV = file.calQVSCB4 = qv::ResidueNorms{{{"*", 1, 0, 1}}, {}};
  // Each character fills a 64-character digest: '1', '2', '3' reproduce the digests in `file`, and
  // '9' matches none.
  const auto tables = [](char data, char extended, char orientation) {
    qv::TableSet set;
    set.digests = {{"data.dat", std::string(64, data)},
                   {"qv.dat", std::string(64, extended)},
                   {"scb.dat", std::string(64, orientation)}};
    return set;
  };
  // Each case after the first changes one digest: data.dat decides for calQV alone, qv.dat and
  // scb.dat for calQVSCB4 alone.
  const struct {
    qv::TableSet tables;
    bool calQV, calQVSCB4;
  } cases[] = {
      {tables('1', '2', '3'), true, true},
      {tables('9', '2', '3'), false, true},
      {tables('1', '2', '9'), true, false},
      {tables('1', '9', '3'), true, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(qv::usableResidueNorms(file, c.tables, qv::Program::calQV).has_value(), c.calQV);
    EXPECT_EQ(qv::usableResidueNorms(file, c.tables, qv::Program::calQVSCB4).has_value(), c.calQVSCB4);
  }
  // These digests would match, so only the absent norms file can account for the empty result.
  EXPECT_FALSE(qv::usableResidueNorms(std::nullopt, tables('1', '2', '3'), qv::Program::calQVSCB4));
}

}  // namespace
