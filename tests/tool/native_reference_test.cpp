// natives.tsv and natives_fit.tsv as their readers take them: any name
// survives, a program that failed leaves its fields empty, a malformed line
// is named, and the fit file holds the parameters to the last bit.
#include "tool/native_reference.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>

#include "support/count_files.hpp"

namespace {

// Splits text into lines and each line at its tabs, undoing no escapes, so that a test sees the
// fields as they stand in the file. Empty fields are kept, the one after a final tab included.
std::vector<std::vector<std::string>> tsvRows(const std::string& text) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    auto& row = rows.emplace_back();
    std::size_t start = 0;
    for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
      row.push_back(line.substr(start, tab - start));
    row.push_back(line.substr(start));
  }
  return rows;
}

// The three natives cover a row scored by both programs and a row for each program alone, under
// names holding a tab, a backslash, a line break and non-ASCII bytes.
TEST(NativeReference, NativesTsvReadsBackAsWritten) {
  std::vector<qv::NativeEntry> natives(3);
  natives[0] = {"plain.pdb.gz", {true, 120, -12345.678901}, {true, 118, -13000.5}};
  natives[1] = {"tab\tand\\back\nline.pdb", {true, 7, -1}, {}};  // calQVSCB4 failed
  natives[2] = {"caf\xC3\xA9.cif", {}, {true, 64, -6400}};
  const std::string text = qv::nativesTsv(natives);
  const auto rows = tsvRows(text);
  // The header and three natives: a line break written raw in a name would add a row, and a raw
  // tab would add a sixth field.
  ASSERT_EQ(rows.size(), 4u);
  for (const auto& row : rows) EXPECT_EQ(row.size(), 5u);
  EXPECT_EQ(rows[0][0], "name");
  EXPECT_EQ(rows[2][3], "");

  std::istringstream in(text);
  const std::vector<qv::NativeEntry> read = qv::readNatives(in, "natives.tsv");
  ASSERT_EQ(read.size(), natives.size());
  for (std::size_t i = 0; i < read.size(); ++i) {
    EXPECT_EQ(read[i].name, natives[i].name);
    for (const auto& [got, want] :
         {std::pair{read[i].calQV, natives[i].calQV}, std::pair{read[i].calQVSCB4, natives[i].calQVSCB4}}) {
      EXPECT_EQ(got.scored, want.scored);
      EXPECT_EQ(got.Nres, want.Nres);
      // Compared exactly: an energy must come through its printed text unchanged.
      EXPECT_EQ(got.total, want.total);
    }
  }
}

TEST(NativeReference, MalformedLinesAreRefusedByNumber) {
  const std::string header = "name\tcalQV_Nres\tcalQV_total\tcalQVSCB4_Nres\tcalQVSCB4_total\n";
  const struct {
    std::string text, message;
  } cases[] = {{"", "header"},
               {"name\tNres\n", "header"},
               {header + "a\t10\t-5\t10\n", "line 2: 5 fields expected, 4 found"},
               {header + "a\t10\t-5\t10\t-6\nb\tten\t-5\t10\t-6\n", "line 3: not a residue count"},
               {header + "a\t0\t-5\t10\t-6\n", "line 2: not a residue count"},
               {header + "a\t10\t-5\t10\tnan\n", "line 2: not an energy"},
               {header + "a\t10\t\t10\t-6\n", "line 2: not an energy"}};
  for (const auto& c : cases) {
    std::istringstream in(c.text);
    try {
      qv::readNatives(in, "x/natives.tsv");
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const qv::NativeReferenceError& error) {
      EXPECT_NE(std::string(error.what()).find("x/natives.tsv"), std::string::npos) << error.what();
      EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
    }
  }
}

TEST(NativeReference, FitFileHoldsTheModelsExactly) {
  std::vector<qv::NativeEntry> natives;
  for (int k = 0; k < 30; ++k) {
    const int N = 50 + 23 * k;
    // Energy per residue falls with log N, and the last term adds a repeatable scatter between -5
    // and 5 (k = 0 gives -5, k = 1 gives 2), so the points do not lie on one line.
    const double e = -30 - 15 * std::log(N) + ((k * 7) % 11 - 5);
    natives.push_back({std::string("s").append(std::to_string(k)), {true, N, e * N}, {true, N, (e - 8) * N}});
  }
  // Makes the two counts differ, 31 against 30, so that mixing up the programs' lists would show.
  natives.push_back({"calQV only", {true, 90, -9000}, {}});
  const qv::NativeSizeModels models = qv::fitNativeSizeModels(natives);
  ASSERT_TRUE(models.calQV && models.calQVSCB4);
  EXPECT_EQ(models.calQV->natives, 31u);
  EXPECT_EQ(models.calQVSCB4->natives, 30u);
  const auto rows = tsvRows(qv::sizeModelsTsv(models));
  ASSERT_EQ(rows.size(), 3u);
  const std::vector<std::string>& header = rows[0];
  for (std::size_t r = 1; r < rows.size(); ++r) {
    const qv::SizeModel& model = rows[r][0] == "calQV" ? *models.calQV : *models.calQVSCB4;
    std::map<std::string, std::string> fields;
    // Values are looked up by column name, so the order of the numeric columns is not tested; at()
    // throws if a row is shorter than the header.
    for (std::size_t i = 0; i < header.size(); ++i) fields[header[i]] = rows[r].at(i);
    EXPECT_EQ(std::stoul(fields.at("natives")), model.natives);
    EXPECT_EQ(std::stod(fields.at("log_n_low")), model.xLow);
    EXPECT_EQ(std::stod(fields.at("log_n_high")), model.xHigh);
    EXPECT_EQ(std::stod(fields.at("mean_intercept")), model.meanIntercept);
    EXPECT_EQ(std::stod(fields.at("mean_slope")), model.meanSlope);
    EXPECT_EQ(std::stod(fields.at("spread")), model.spread);
  }
  // A program no native was scored by has no model and no row.
  const qv::NativeSizeModels one = qv::fitNativeSizeModels({natives.back()});
  EXPECT_FALSE(one.calQVSCB4);
  EXPECT_EQ(tsvRows(qv::sizeModelsTsv(one)).size(), 2u);
}

// A folder without natives.tsv gives an empty result, but a file that is there and malformed
// throws: a damaged reference must not pass for a missing one.
TEST(NativeReference, FolderWithoutNativesHasNoReference) {
  qv::testing::TempDir dir;
  EXPECT_FALSE(qv::loadNativeReference(dir.path()));
  qv::testing::writeFile(dir.path() / "natives.tsv", "not a header\n");
  EXPECT_THROW(qv::loadNativeReference(dir.path()), qv::NativeReferenceError);
}

}  // namespace
