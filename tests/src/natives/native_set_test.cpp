// natives.tsv and natives_fit.tsv as their readers take them: any name
// survives, a program that failed leaves its fields empty, a malformed line
// is named, the fit file holds the parameters to the last bit, and natives
// give z only with the very tables they were scored with.
#include "natives/native_set.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <functional>
#include <sstream>

#include "support/count_files.hpp"
#include "support/run_program.hpp"
#include "support/table_folder.hpp"
#include "support/tsv_rows.hpp"
#include "training/native_writer.hpp"

namespace {

using qv::testing::parseTsv;

TEST(NativeSet, NativesTsvReadsBackAsWritten) {
  std::vector<qv::NativeEntry> natives(3);
  natives[0] = {"plain.pdb.gz", {true, 120, -12345.678901}, {true, 118, -13000.5}};
  natives[1] = {"tab\tand\\back\nline.pdb", {true, 7, -1}, {}};  // calQVSCB4 failed
  natives[2] = {"caf\xC3\xA9.cif", {}, {true, 64, -6400}};
  const std::vector<qv::TableDigest> tables = {{"data.dat", std::string(64, 'a')},
                                               {"qv.dat", std::string(64, '0')}};
  // Older files have no line saying how the energies were made: in sample.
  for (const auto& [scoredHow, read] :
       {std::pair<std::string, std::string>{"", "in sample"},
        {"natives scored out of sample, 5 folds", "out of sample, 5 folds"}}) {
    std::istringstream in(qv::nativesTsv(natives, tables, scoredHow));
    const qv::NativesFile file = qv::readNatives(in, "natives.tsv");
    EXPECT_EQ(file.scoredHow, read);
    EXPECT_EQ(file.tables.size(), tables.size());
    EXPECT_EQ(file.natives.size(), natives.size());
  }
  const std::string text = qv::nativesTsv(natives, tables);
  const auto rows = parseTsv(text);
  ASSERT_EQ(rows.size(), 3u);
  for (const auto& row : rows) EXPECT_EQ(row.size(), 5u);
  EXPECT_EQ(rows[0].at("name"), "plain.pdb.gz");
  EXPECT_EQ(rows[1].at("calQVSCB4_Nres"), "");

  // As written, and as an editor may leave it: CRLF line ends, blank lines.
  std::string edited;
  for (const char c : text) edited += c == '\n' ? std::string("\r\n") : std::string(1, c);
  for (const std::string& written : {text, edited + "\r\n\n"}) {
    std::istringstream in(written);
    const qv::NativesFile file = qv::readNatives(in, "natives.tsv");
    ASSERT_EQ(file.tables.size(), tables.size());
    for (std::size_t i = 0; i < tables.size(); ++i) {
      EXPECT_EQ(file.tables[i].name, tables[i].name);
      EXPECT_EQ(file.tables[i].sha256, tables[i].sha256);
    }
    const std::vector<qv::NativeEntry>& read = file.natives;
    ASSERT_EQ(read.size(), natives.size());
    for (std::size_t i = 0; i < read.size(); ++i) {
      EXPECT_EQ(read[i].name, natives[i].name);
      for (const auto& [got, want] :
           {std::pair{read[i].calQV, natives[i].calQV}, std::pair{read[i].calQVSCB4, natives[i].calQVSCB4}}) {
        EXPECT_EQ(got.ok, want.ok);
        EXPECT_EQ(got.Nres, want.Nres);
        EXPECT_EQ(got.total, want.total);
      }
    }
  }
}

TEST(NativeSet, MalformedLinesAreRefusedByNumber) {
  const std::string header = "name\tcalQV_Nres\tcalQV_total\tcalQVSCB4_Nres\tcalQVSCB4_total\n";
  const struct {
    std::string text, message;
  } cases[] = {
      {"", "no header line"},
      {"# a comment\n\n", "no header line"},
      {"name\tNres\n", "line 1: not the header"},
      {header + "a\t10\t-5\t10\n", "line 2: 5 fields expected, 4 found"},
      {header + "a\t10\t-5\t10\t-6\nb\tten\t-5\t10\t-6\n", "line 3: not a residue count"},
      {header + "a\t0\t-5\t10\t-6\n", "line 2: not a residue count"},
      {header + "a\t10\t-5\t10\tnan\n", "line 2: not an energy"},
      {header + "a\t10\t\t10\t-6\n", "line 2: not an energy"},
      // A native twice would count twice in the size model, and shift every z.
      {header + "a\t10\t-5\t10\t-6\nb\t10\t-5\t10\t-6\n\na\t10\t-5\t10\t-6\n",
       "line 5: the native 'a' a second time (first on line 2)"},
      {"# " + std::string(64, 'a') + "  data.dat\n# " + std::string(64, 'b') + "  data.dat\n" + header,
       "line 2: the table data.dat is named a second time"}};
  for (const auto& c : cases) {
    std::istringstream in(c.text);
    try {
      qv::readNatives(in, "x/natives.tsv");
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const qv::TableError& error) {
      EXPECT_NE(std::string(error.what()).find("x/natives.tsv"), std::string::npos) << error.what();
      EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
    }
  }
}

TEST(NativeSet, FitFileHoldsTheModelsExactly) {
  std::vector<qv::NativeEntry> natives;
  for (int k = 0; k < 30; ++k) {
    const int N = 50 + 23 * k;
    const double e = -30 - 15 * std::log(N) + ((k * 7) % 11 - 5);
    natives.push_back({std::string("s").append(std::to_string(k)), {true, N, e * N}, {true, N, (e - 8) * N}});
  }
  natives.push_back({"calQV only", {true, 90, -9000}, {}});
  const qv::NativeSizeModels models = qv::fitNativeSizeModels(natives);
  ASSERT_TRUE(models.calQV && models.calQVSCB4);
  EXPECT_EQ(models.calQV->natives, 31u);
  EXPECT_EQ(models.calQVSCB4->natives, 30u);
  const auto rows = parseTsv(qv::sizeModelsTsv(models, {}));
  ASSERT_EQ(rows.size(), 2u);
  for (const auto& fields : rows) {
    const qv::SizeModel& model = fields.at("program") == "calQV" ? *models.calQV : *models.calQVSCB4;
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
  EXPECT_EQ(parseTsv(qv::sizeModelsTsv(one, {})).size(), 1u);
}

TEST(NativeSet, FolderWithoutUsableNativesHasNoNativeSet) {
  qv::testing::TempDir dir;
  // A missing natives.tsv is an ordinary state and gives an empty result; the cases below, where
  // the path exists but cannot be used, throw instead.
  EXPECT_FALSE(qv::loadNativeSet(dir.path()));
  // Opening a FIFO to read would wait for a writer: a hang ends the test.
  ::alarm(120);
  // Each refused with a message that names the file and says why; a FIFO is
  // never opened for reading, so this cannot wait for a writer.
  const struct {
    const char* what;
    std::function<void(const std::filesystem::path&)> make;
    std::string message;
  } cases[] = {
      {"not a header", [](const auto& path) { qv::testing::writeFile(path, "not a header\n"); }, "line 1"},
      {"a folder", [](const auto& path) { std::filesystem::create_directory(path); }, "is a directory"},
      {"a FIFO", [](const auto& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }, "not a regular file"},
      {"energies too large to add up",
       [](const auto& path) {
         // Each energy is a finite double, but the two add up to 3e308, past the largest double of
         // about 1.8e308. Reading line by line finds nothing wrong; the trouble starts with the
         // sum.
         qv::testing::writeFile(path, std::string("# ") + std::string(64, 'a') + "  data.dat\n" +
                                          qv::kNativesHeader +
                                          "\na\t1\t1.5e308\t1\t1.5e308\nb\t1\t1.5e308\t1\t1.5e308\n");
       },
       "too large"},
  };
  for (const auto& c : cases) {
    const std::filesystem::path path = dir.path() / "natives.tsv";
    // The cases share one path, and an earlier one may have left a file, a folder or a FIFO there.
    // remove_all clears any of these and accepts a path that does not exist.
    std::filesystem::remove_all(path);
    c.make(path);
    try {
      qv::loadNativeSet(dir.path());
      ADD_FAILURE() << "accepted " << c.what;
    } catch (const qv::TableError& error) {
      EXPECT_NE(std::string(error.what()).find(path.string()), std::string::npos) << error.what();
      EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
    }
  }
  ::alarm(0);
}

// z only from natives of the very tables in use: each program keeps its
// model when its own tables match, and a note says why one has none.
TEST(NativeSet, NativesGiveZOnlyWithTheirOwnTables) {
  const qv::TableSet& tables = qv::testing::loadedTables();
  // The digests are picked by position below: 0 is data.dat and 2 is scb.dat.
  ASSERT_EQ(tables.digests.size(), 3u);
  std::vector<qv::NativeEntry> natives;
  // Both programs are scored for all twelve natives, so when natives are given, a missing model
  // can come only from the tables.
  for (int k = 0; k < 12; ++k) {
    const int N = 40 + 17 * k;
    natives.push_back(
        {std::string("n").append(std::to_string(k)), {true, N, -20.0 * N - k}, {true, N, -25.0 * N + k}});
  }
  // The natives and models are the same on each call and just the recorded digests change, so
  // those alone decide the outcome.
  const auto withTables = [&](std::vector<qv::TableDigest> recorded) {
    qv::NativeSet nativeSet;
    nativeSet.tables = std::move(recorded);
    nativeSet.natives = natives;
    nativeSet.models = qv::fitNativeSizeModels(natives);
    return std::optional<qv::NativeSet>(nativeSet);
  };
  std::vector<qv::TableDigest> otherData = tables.digests, otherScb = tables.digests;
  // One changed digit is enough to make a digest differ. A 0 becomes 1 and anything else becomes
  // 0, so the digit is sure to change and the text stays valid hex.
  otherData[0].sha256[0] = otherData[0].sha256[0] == '0' ? '1' : '0';
  otherScb[2].sha256[5] = otherScb[2].sha256[5] == '0' ? '1' : '0';
  // The two flags say which programs keep their model. A changed data.dat costs calQV its model
  // and a changed scb.dat costs calQVSCB4 its own, while the other program is not affected.
  const struct {
    const char* what;
    std::optional<qv::NativeSet> nativeSet;
    bool calQV, calQVSCB4;
    std::vector<std::string> noted;
  } cases[] = {
      {"the same tables", withTables(tables.digests), true, true, {}},
      {"no natives", std::nullopt, false, false, {"no "}},
      {"natives naming no tables", withTables({}), false, false, {"names no count tables"}},
      {"another data.dat", withTables(otherData), false, true, {"calQV: ", "data.dat differs"}},
      {"another scb.dat", withTables(otherScb), true, false, {"calQVSCB4: ", "scb.dat differs"}},
      {"a header alone", qv::NativeSet{tables.digests, {}, {}}, false, false, {"lists no natives"}},
  };
  // The native sets are passed in memory; the folder shows up in the note as the place of
  // natives.tsv.
  const std::filesystem::path folder = "tables";
  for (const auto& c : cases) {
    std::string note;
    const qv::NativeSizeModels models =
        qv::usableSizeModels(c.nativeSet, folder, tables, qv::Program::both, note);
    EXPECT_EQ(models.calQV.has_value(), c.calQV) << c.what;
    EXPECT_EQ(models.calQVSCB4.has_value(), c.calQVSCB4) << c.what;
    // A note appears just when a model is withheld, and the next check holds it to a single line.
    EXPECT_EQ(note.empty(), c.noted.empty()) << c.what << ": " << note;
    EXPECT_EQ(note.find('\n'), std::string::npos) << note;
    for (const std::string& part : c.noted)
      EXPECT_NE(note.find(part), std::string::npos) << c.what << ": " << note;
    if (!note.empty()) {
      EXPECT_NE(note.find("tables/natives.tsv"), std::string::npos) << note;
    }
  }
  // A program not asked for is neither given nor noted.
  std::string note;
  // calQV would be refused for its changed data.dat, but it was not asked for, so the note stays
  // empty.
  const auto models =
      qv::usableSizeModels(withTables(otherData), folder, tables, qv::Program::calQVSCB4, note);
  EXPECT_FALSE(models.calQV);
  EXPECT_TRUE(models.calQVSCB4);
  EXPECT_EQ(note, "");
}

// The fingerprint names a table set as coreutils would: the SHA-256 of the
// tables' sha256sum listing.
TEST(NativeSet, FingerprintIsTheChecksumOfTheTablesChecksums) {
  const std::filesystem::path& folder = qv::testing::tableFolder();
  // The command runs inside the folder so that the listing holds bare file names, and it names
  // them in the order of the digests. Full paths or another order would change the outer checksum.
  const qv::testing::ProgramRun listing =
      qv::testing::runProgram("/bin/sh", {"-c", "sha256sum data.dat qv.dat scb.dat | sha256sum"}, folder);
  ASSERT_EQ(listing.status, 0) << listing.err;
  // sha256sum prints two spaces and a dash as the name when it reads standard input, so these are
  // added to the fingerprint before the comparison.
  EXPECT_EQ(qv::tableSetFingerprint(qv::testing::loadedTables().digests) + "  -\n", listing.out);
}

}  // namespace
