// The files beside a table set as their readers share them: each reads a
// file saved by an editor (a UTF-8 byte order mark, CRLF line ends) as the
// one qv train wrote, and refuses a table named twice, whose two digests
// would leave it unknown which tables the numbers came from.
#include "natives/companion_tsv.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>

#include "natives/native_set.hpp"
#include "natives/residue_norms_file.hpp"
#include "training/companion_writers.hpp"

namespace {

std::string edited(const std::string& text) {
  std::string out = "\xEF\xBB\xBF";
  for (const char c : text) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return out;
}

// What a reader made of a text, as a canonical text to compare.
using Reader = std::function<std::string(const std::string& text)>;

TEST(CompanionTsv, EveryReaderTakesAnEditorsFileAsWrittenAndRefusesATableTwice) {
  const std::vector<qv::TableDigest> tables = {{"data.dat", std::string(64, 'a')},
                                               {"qv.dat", std::string(64, 'b')}};
  std::vector<qv::NativeEntry> natives(2);
  natives[0] = {"one.pdb", {true, 76, -120.5}, {true, 76, -300.25}};
  natives[1] = {"two.pdb", {true, 50, -80}, {}};
  qv::ResidueNormsFile norms;
  norms.tables = tables;
  norms.calQV = qv::ResidueNorms{{{"ALA", 60, -0.5, 0.75}, {"*", 90, 0, 1}}, {{9, 0.875}}};
  const struct {
    const char* file;
    std::string text;
    Reader read;
  } cases[] = {
      {"natives.tsv", qv::nativesTsv(natives, tables, "natives scored out of sample, 5 folds"),
       [](const std::string& text) {
         std::istringstream in(text);
         const qv::NativesFile read = qv::readNatives(in, "natives.tsv");
         std::vector<qv::NativeEntry> entries = read.natives;
         return qv::nativesTsv(entries, read.tables, std::string(qv::kNativesScoredPrefix) + read.scoredHow);
       }},
      {"residues.tsv", qv::residueNormsTsv(norms),
       [](const std::string& text) {
         std::istringstream in(text);
         return qv::residueNormsTsv(qv::readResidueNorms(in, "residues.tsv"));
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    EXPECT_EQ(c.read(c.text), c.text);
    EXPECT_EQ(c.read(edited(c.text)), c.text);
    // The first table line again, with another digest.
    const std::string twice = "# " + std::string(64, 'c') + "  data.dat\n" + c.text;
    try {
      c.read(twice);
      ADD_FAILURE() << "read a table named twice";
    } catch (const qv::TableError& error) {
      EXPECT_NE(std::string(error.what()).find(std::string(c.file) + " line 2: the table data.dat is named"),
                std::string::npos)
          << error.what();
    }
  }
}

TEST(CompanionTsv, DigestsDifferingNameTheTablesOfTheProgram) {
  qv::TableSet used;
  used.digests = {{"data.dat", std::string(64, '1')},
                  {"qv.dat", std::string(64, '2')},
                  {"scb.dat", std::string(64, '3')}};
  const std::vector<qv::TableDigest> recorded = {{"data.dat", std::string(64, '1')},
                                                 {"qv.dat", std::string(64, '9')}};
  EXPECT_EQ(qv::differingTables(recorded, used, qv::Program::calQV), "");
  // qv.dat differs, scb.dat is not listed at all.
  EXPECT_EQ(qv::differingTables(recorded, used, qv::Program::calQVSCB4), "qv.dat, scb.dat");
}

}  // namespace
