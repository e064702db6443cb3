// local_z of qv profile, run as a process: each residue's z against the
// natives' residues of its name, averaged over the window within its chain,
// and none with residue norms of other tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <gemmi/cif.hpp>
#include <gemmi/mmcif.hpp>
#include <gemmi/pdb.hpp>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <tuple>

#include "natives/residue_norms_file.hpp"
#include "natives/size_model.hpp"
#include "scoring/table_set.hpp"
#include "support/count_files.hpp"
#include "support/pdb_records.hpp"
#include "support/run_program.hpp"
#include "support/table_folder.hpp"
#include "support/tsv_rows.hpp"

namespace {

namespace fs = std::filesystem;
using qv::testing::ProgramRun;
using qv::testing::writeFile;

// The tool runs inside `cwd`, so relative names such as pro.pdb and p.tsv mean files of the test's
// own folder.
ProgramRun qv(const std::vector<std::string>& args, const fs::path& cwd) {
  return qv::testing::runProgram(QV_TOOL_PATH, args, cwd);
}

// What a residue's energy is measured against: z is the energy, less the size model's expected
// energy per residue, less `mean`, divided by `spread`.
struct Norm {
  double mean, spread;
};

// Gives each test a fresh folder with the structure pro.pdb and a table folder holding links to
// the three count files and an invented natives.tsv. SetUp leaves residues.tsv out on purpose: a
// test starts without residue norms and calls writeNorms when it wants them, so refusals can be
// tried first.
class QvLocalZ : public ::testing::Test {
 protected:
  void SetUp() override {
    writeFile(dir_.path() / "pro.pdb", qv::testing::awkwardPdbText(false));
    // A folder of its own, since natives.tsv and residues.tsv are written beside the count files
    // and must not land in the shared table folder.
    fs::create_directory(tables_);
    for (const char* name : {"qv.dat", "data.dat", "scb.dat"})
      fs::create_symlink(qv::testing::tableFolder() / name, tables_ / name);
    // These digest lines head both natives.tsv and residues.tsv and tie them to the linked tables.
    // A test that alters one digit gets norms that belong to other tables.
    for (const qv::TableDigest& table : qv::loadTableSet(tables_, qv::Program::both).digests)
      tableLines_ += "# " + table.sha256 + "  " + table.name + '\n';
    std::string natives = tableLines_ + "name\tcalQV_Nres\tcalQV_total\tcalQVSCB4_Nres\tcalQVSCB4_total\n";
    // Twenty-five natives of 20 to 236 residues whose energy per residue follows -40 - 10 ln N,
    // plus an offset that cycles through -6, -3, 0, 3 and 6. For k = 0, N is 20 and the energy
    // about -40 - 29.96 - 6 = -75.96 per residue. The offsets give the fit some scatter around its
    // trend.
    for (int k = 0; k < 25; ++k) {
      const int N = 20 + 9 * k;
      const double e = -40 - 10 * std::log(N) + (k % 5 - 2) * 3;
      // The total goes through the same six-decimal text as the file, so the test's own fit gets
      // exactly the numbers the tool reads.
      Ns_.push_back(N), totals_.push_back(std::stod(std::to_string(e * N)));
      natives += std::string("n").append(std::to_string(k)) + '\t' + std::to_string(N) + '\t' +
                 std::to_string(e * N) + '\t' + std::to_string(N) + '\t' + std::to_string(e * N) + '\n';
    }
    writeFile(tables_ / "natives.tsv", natives);
  }

  // residues.tsv of `tableLines`, both programs with the norms of `norms`.
  void writeNorms(const std::string& tableLines) {
    // Both programs get the same rows, and six decimals hold these means and spreads exactly, so
    // the tool works with the very values in norms_.
    std::string text = tableLines + "program\tresidue\tcount\tmean\tspread\n";
    for (const char* program : {"calQV", "calQVSCB4"})
      for (const auto& [name, norm] : norms_)
        text += std::string(program) + '\t' + name + "\t100\t" + std::to_string(norm.mean) + '\t' +
                std::to_string(norm.spread) + '\n';
    writeFile(tables_ / "residues.tsv", text);
  }

  qv::testing::TsvRows profile(const std::string& program, const std::string& window) {
    // Without -o the table comes on standard output, which is what gets parsed.
    const ProgramRun run =
        qv({"profile", "--data", tables_.string(), "pro.pdb", "--program", program, "--window", window},
           dir_.path());
    // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
    // returns a value.
    EXPECT_EQ(run.status, 0) << run.err;
    return qv::testing::parseTsv(run.out);
  }

  // The residue count the program itself reports, needed to ask the size model for the expected
  // energy. It is taken from qv score so that the test need not repeat the rules for which
  // residues count.
  int residueCount(const std::string& program) {
    const ProgramRun run = qv({"score", "--data", tables_.string(), "pro.pdb"}, dir_.path());
    EXPECT_EQ(run.status, 0) << run.err;
    return std::stoi(qv::testing::parseTsv(run.out).at(0).at(program + "_Nres"));
  }

  // Must stay declared before tables_, whose initializer uses its path.
  qv::testing::TempDir dir_;
  fs::path tables_ = dir_.path() / "tables";
  std::string tableLines_;
  // Parallel to totals_: entry k of both describes native k, and fitSizeModel takes the two
  // together.
  std::vector<std::int32_t> Ns_;
  std::vector<double> totals_;
  // "*" is the row for residue names without one of their own. The means differ in sign and the
  // spreads in size, so a value normed with the wrong row stands out.
  std::map<std::string, Norm> norms_ = {
      {"*", {3, 2}}, {"ALA", {-1, 0.5}}, {"GLY", {4, 8}}, {"LYS", {0.5, 3}}};
};

// Works out z and local_z again from the profile's own energies and compares them with the printed
// columns.
TEST_F(QvLocalZ, IsTheWindowMeanOfEachResiduesZWithinItsChain) {
  writeNorms(tableLines_);
  for (const std::string program : {"calQV", "calQVSCB4"}) {
    // One expected energy serves the whole chain set, since it depends only on the program's
    // residue count.
    const double expected = qv::fitSizeModel(Ns_, totals_)->expectedPerResidue(residueCount(program));
    for (const std::size_t window : {1, 3, 5}) {
      const qv::testing::TsvRows rows = profile(program, std::to_string(window));
      ASSERT_GT(rows.size(), 5u);
      std::vector<double> z;
      for (const auto& row : rows) {
        // A name without its own row falls back to "*", as the tool is expected to do.
        const auto found = norms_.find(row.at("name"));
        const Norm norm = found != norms_.end() ? found->second : norms_.at("*");
        z.push_back((std::stod(row.at("total")) - expected - norm.mean) / norm.spread);
        // The tolerance is a little more than 5e-4, the most that rounding to three decimals can
        // change a value.
        EXPECT_NEAR(std::stod(row.at("z")), z.back(), 6e-4) << program << ' ' << row.at("name");
      }
      // Window 5 gives 2, so row i averages rows i - 2 to i + 2; window 1 gives 0, and local_z is
      // then z itself. The type is signed so that i - half can fall below zero before it is
      // clamped.
      const std::ptrdiff_t half = static_cast<std::ptrdiff_t>(window / 2);
      for (std::ptrdiff_t i = 0; i < static_cast<std::ptrdiff_t>(rows.size()); ++i) {
        double sum = 0;
        int count = 0;
        // At the ends the window shrinks instead of shifting: with window 5, row 0 averages rows 0
        // to 2. Neighbours in another chain are passed over too, which is why the sum is divided
        // by `count` and not by the window. Row i always matches its own chain, so `count` is at
        // least 1.
        for (std::ptrdiff_t k = std::max<std::ptrdiff_t>(0, i - half);
             k <= std::min<std::ptrdiff_t>(static_cast<std::ptrdiff_t>(rows.size()) - 1, i + half); ++k)
          if (rows[static_cast<std::size_t>(k)].at("chain") == rows[static_cast<std::size_t>(i)].at("chain"))
            sum += z[static_cast<std::size_t>(k)], ++count;
        EXPECT_NEAR(std::stod(rows[static_cast<std::size_t>(i)].at("local_z")), sum / count, 6e-4)
            << program << " window " << window << " row " << i;
      }
    }
  }
}

// The report page's local_z is over its --window, as qv profile's is: the
// page ranks strain against the natives' threshold for that window.
TEST_F(QvLocalZ, TheReportsLocalZIsOverItsWindow) {
  writeNorms(tableLines_);
  for (const std::string window : {"3", "9"}) {
    const ProgramRun run =
        qv({"report", "--data", tables_.string(), "pro.pdb", "--window", window, "-o", "page.html", "-q"},
           dir_.path());
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string page = qv::testing::readFile(dir_.path() / "page.html");
    // The JSON starts just after the '>' that closes the opening tag with this id and runs to the
    // next closing script tag.
    const std::size_t begin = page.find('>', page.find("id=\"qv-data\"")) + 1;
    const nlohmann::json data =
        nlohmann::json::parse(page.substr(begin, page.find("</script>", begin) - begin));
    const nlohmann::json& shown = data.at("models").at(0).at("profile");
    // The page says which program its profile shows; the same one must be asked for here, or the
    // two columns would not be comparable.
    const qv::testing::TsvRows rows = profile(shown.at("program"), window);
    const nlohmann::json& localZ = shown.at("residues").at("localZ");
    // Rows are paired by position below, so unequal lengths have to end the test first.
    ASSERT_EQ(localZ.size(), rows.size());
    for (std::size_t r = 0; r < rows.size(); ++r)
      EXPECT_NEAR(localZ[r].get<double>(), std::stod(rows[r].at("local_z")), 6e-4)
          << "window " << window << " row " << r;
  }
}

// Goes through norms that are absent, norms made with another qv.dat, and norms that match, and
// checks the columns, the message and the refusal for each.
TEST_F(QvLocalZ, NoneWithoutNormsOfTheseTables) {
  std::string other = tableLines_;
  char& digit = other[other.find("  qv.dat") - 1];  // the last hex digit of qv.dat's hash
  // The digit is sure to change, whatever it was: 0 becomes 1 and anything else becomes 0. The
  // line keeps its form, so only the comparison of hashes can reject it.
  digit = digit == '0' ? '1' : '0';
  const std::string residues = (tables_ / "residues.tsv").string();
  // In the second case calQV keeps its norms although the hash of qv.dat differs: a changed table
  // is expected to cost only the program that depends on it.
  const struct {
    std::string norms;  // empty: no residues.tsv
    bool calQV, calQVSCB4;
    std::string why;  // of calQVSCB4's, on standard error and refusing --b-factor local-z
  } cases[] = {{"", false, false, residues + " is not there"},
               {other, true, false, residues + " was made with other count tables (qv.dat differs)"},
               {tableLines_, true, true, ""}};
  for (const auto& c : cases) {
    // Removes what the previous case wrote; when there is no such file, as in the first case, this
    // does nothing.
    fs::remove(tables_ / "residues.tsv");
    if (!c.norms.empty()) writeNorms(c.norms);
    for (const auto& [program, given] : {std::pair{"calQV", c.calQV}, {"calQVSCB4", c.calQVSCB4}})
      for (const auto& row : profile(program, "9")) {
        EXPECT_EQ(row.at("z").empty(), !given) << program;
        EXPECT_EQ(row.at("local_z").empty(), !given) << program;
      }
    // No --program here, and the message is expected to speak of calQVSCB4 alone, even where calQV
    // lacks norms too.
    const ProgramRun run =
        qv({"profile", "--data", tables_.string(), "pro.pdb", "-o", "p.tsv", "-q"}, dir_.path());
    EXPECT_EQ(run.status, 0);
    // The whole of standard error is compared, so an extra message fails the test as well. The
    // notice is expected in spite of -q.
    EXPECT_EQ(run.err, c.why.empty()
                           ? ""
                           : "qv profile: z and local_z of residues left empty: calQVSCB4: " + c.why + "\n");
    const ProgramRun bFactors = qv({"profile", "--data", tables_.string(), "pro.pdb", "-o", "p.tsv",
                                    "--b-factor", "local-z", "--write-structure", "out.pdb"},
                                   dir_.path());
    // Missing norms merely leave the table's columns empty, but they are an error once local_z is
    // the value to be written.
    EXPECT_EQ(bFactors.status, c.why.empty() ? 0 : 1);
    if (!c.why.empty()) {
      EXPECT_NE(bFactors.err.find("calQVSCB4: " + c.why), std::string::npos) << bFactors.err;
    }
  }
}

// qv train writes residue norms of the tables it writes, which qv profile
// then takes: the natives' own residues are centred on them.
TEST_F(QvLocalZ, TrainWritesNormsOfItsTables) {
  // The one structure given is both what the tables are counted from and their only native.
  const ProgramRun train = qv({"train", "pro.pdb", "--in-sample-natives", "-o", "trained"}, dir_.path());
  ASSERT_EQ(train.status, 0) << train.err;
  // The lines naming the tables ("# <sha256>  qv.dat").
  const auto tableLines = [](const std::string& text) {
    // The test for more than four characters matters: for a line that is just "# ", size() - 4
    // would wrap around and compare would throw.
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
      if (line.rfind("# ", 0) == 0 && line.size() > 4 && line.compare(line.size() - 4, 4, ".dat") == 0)
        lines.push_back(line);
    return lines;
  };
  const std::string norms = qv::testing::readFile(dir_.path() / "trained" / "residues.tsv");
  // Equal lists mean that both files name the same hashes in the same order.
  EXPECT_EQ(tableLines(norms), tableLines(qv::testing::readFile(dir_.path() / "trained" / "natives.tsv")));
  EXPECT_EQ(tableLines(norms).size(), 3u);
  std::istringstream in(norms);
  const qv::ResidueNormsFile read = qv::readResidueNorms(in, "residues.tsv");
  EXPECT_EQ(read.tables.size(), 3u);
  // Both are dereferenced below, so the test has to stop here if either is absent.
  ASSERT_TRUE(read.calQV && read.calQVSCB4);
  for (const char* program : {"calQV", "calQVSCB4"}) {
    const ProgramRun run = qv({"profile", "--data", "trained", "pro.pdb", "--program", program}, dir_.path());
    ASSERT_EQ(run.status, 0) << run.err;
    // The one native's residues all share the row of every residue (each
    // name has fewer than 50), so their z has median 0.
    std::vector<double> z;
    for (const auto& row : qv::testing::parseTsv(run.out)) z.push_back(std::stod(row.at("z")));
    std::sort(z.begin(), z.end());
    // The median: the middle value of an odd count, the mean of the two middle ones of an even
    // count. For four values these are z[1] and z[2].
    EXPECT_NEAR(z.size() % 2 ? z[z.size() / 2] : (z[z.size() / 2 - 1] + z[z.size() / 2]) / 2, 0, 2e-3)
        << program;
  }
  // Its strain thresholds are the 95th percentile of the one native's own
  // local_z (nearest rank), for every odd window to 21.
  for (const auto* norms : {&*read.calQV, &*read.calQVSCB4}) {
    // The loop variable hides the text of the same name above; its address tells which program's
    // norms it points to.
    const std::string program = norms == &*read.calQV ? "calQV" : "calQVSCB4";
    // One threshold for each odd window: 1, 3, 5 and so on to 21.
    ASSERT_EQ(norms->strained.size(), 11u) << program;
    for (const std::size_t window : {1, 9, 21}) {
      const ProgramRun run = qv({"profile", "--data", "trained", "pro.pdb", "--program", program, "--window",
                                 std::to_string(window)},
                                dir_.path());
      ASSERT_EQ(run.status, 0) << run.err;
      std::vector<double> local;
      for (const auto& row : qv::testing::parseTsv(run.out)) local.push_back(std::stod(row.at("local_z")));
      std::sort(local.begin(), local.end());
      // Ranks count from 1, hence the rank - 1 below. With 30 residues 0.95 * 30 is 28.5, so the
      // rank is 29 and the threshold is local[28].
      const auto rank = static_cast<std::size_t>(std::ceil(0.95 * static_cast<double>(local.size())));
      EXPECT_NEAR(*norms->strainedAbove(window), local.at(rank - 1), 6e-4) << program << " window " << window;
    }
  }
}

// --b-factor local-z puts each residue's local_z into its atoms' B-factors,
// and is refused, writing nothing, without norms of the tables.
TEST_F(QvLocalZ, WrittenIntoBFactorsOnlyWithNorms) {
  const std::vector<std::string> args = {
      "profile",    "--data",  tables_.string(),    "pro.pdb", "-o",       "p.tsv",
      "--b-factor", "local-z", "--write-structure", "out.pdb", "--window", "3"};
  // This run has to come before writeNorms, while the table folder still has no residues.tsv.
  const ProgramRun refused = qv(args, dir_.path());
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("--b-factor local-z needs the residue norms"), std::string::npos) << refused.err;
  EXPECT_FALSE(fs::exists(dir_.path() / "out.pdb"));
  writeNorms(tableLines_);
  const ProgramRun run = qv(args, dir_.path());
  ASSERT_EQ(run.status, 0) << run.err;
  // The first atom of each residue of the profile, in order: the records
  // give residues in the profile's order, one run of atoms each.
  const qv::testing::TsvRows rows = qv::testing::parseTsv(qv::testing::readFile(dir_.path() / "p.tsv"));
  std::vector<double> firstOfEach;
  std::string previous;
  std::istringstream in(qv::testing::readFile(dir_.path() / "out.pdb"));
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("ATOM", 0) != 0 && line.rfind("HETATM", 0) != 0) continue;
    // Columns 18 to 27 of the record. A new residue begins where this text changes, so only the
    // first atom of each run is taken.
    const std::string key = line.substr(17, 10);  // name, chain, number, insertion code
    // Columns 61 to 66 hold the B-factor.
    if (key != previous) firstOfEach.push_back(std::stod(line.substr(60, 6)));
    previous = key;
  }
  // The structure may hold residues that the profile has no row for, so there can be more of these
  // than rows.
  ASSERT_GE(firstOfEach.size(), rows.size());
  std::size_t matched = 0;
  std::string shown;
  // Walks both lists in step: k moves on every time, i only on a match. A residue without a row is
  // thus passed over, while a row whose value is missing or out of order blocks all later ones and
  // shows up in the count below.
  for (std::size_t i = 0, k = 0; i < rows.size() && k < firstOfEach.size(); ++k) {
    // Two decimals are off by at most 0.005 and one decimal by 0.05. The limits are where two
    // decimals would round to seven characters: -99.995 to -100.00 and 999.995 to 1000.00.
    const double want = std::stod(rows[i].at("local_z"));
    // Two decimals where six columns hold them, else one.
    if (std::fabs(firstOfEach[k] - want) <= (want <= -99.995 || want >= 999.995 ? 0.051 : 0.0051))
      ++matched, ++i;
    // A trace for the failure message; once every row is matched, i is past the end, and row 0
    // stands in.
    shown += std::to_string(firstOfEach[k]) + "/" + rows[i < rows.size() ? i : 0].at("local_z") + " ";
  }
  EXPECT_EQ(matched, rows.size()) << shown;
}

// Written as mmCIF, the model keeps its B-factors (a predictor's confidence)
// and carries its scores in ModelCIF's quality tables, as a viewer reads
// them: the model's z as a global metric, each residue's value and local_z
// as local ones keyed by label_asym_id and label_seq_id. PDB has room for one
// value, and says what it replaced.
TEST_F(QvLocalZ, MmcifKeepsTheBFactorsAndCarriesTheScoresAsQualityTables) {
  writeNorms(tableLines_);
  const std::string pdb = qv::testing::awkwardPdbText(false);
  // Gathered by chain, residue and atom, the same order in which the written file is read back
  // below.
  std::vector<float> bFactors;
  const gemmi::Structure input = gemmi::read_pdb_string(pdb, "pro.pdb");
  for (const gemmi::Chain& chain : input.models.at(0).chains)
    for (const gemmi::Residue& residue : chain.residues)
      for (const gemmi::Atom& atom : residue.atoms) bFactors.push_back(atom.b_iso);
  const ProgramRun score = qv({"score", "--data", tables_.string(), "pro.pdb"}, dir_.path());
  ASSERT_EQ(score.status, 0) << score.err;
  // Standard deviations from qv score, to be found again as the model's global metric.
  const double z = std::stod(qv::testing::parseTsv(score.out).at(0).at("calQVSCB4_z"));
  struct Case {
    std::vector<std::string> options;
    std::map<std::string, std::string> metrics;  // name: mode
  };
  // local_z is expected every time and the energy metric follows --b-factor. When local-z itself
  // is chosen there is no energy metric at all, and the second local metric drops out.
  const Case cases[] = {
      {{}, {{"z", "global"}, {"mean_energy", "local"}, {"local_z", "local"}}},
      {{"--b-factor", "total"}, {{"z", "global"}, {"energy", "local"}, {"local_z", "local"}}},
      {{"--b-factor", "local-z"}, {{"z", "global"}, {"local_z", "local"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options.empty() ? "mean" : c.options.back());
    std::vector<std::string> args = {"profile", "--data", tables_.string(),    "pro.pdb",
                                     "-o",      "p.tsv",  "--write-structure", "out.cif"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const ProgramRun run = qv(args, dir_.path());
    ASSERT_EQ(run.status, 0) << run.err;
    const qv::testing::TsvRows rows = qv::testing::parseTsv(qv::testing::readFile(dir_.path() / "p.tsv"));
    const std::string text = qv::testing::readFile(dir_.path() / "out.cif");

    gemmi::cif::Document document = gemmi::cif::read_memory(text.data(), text.size(), "out.cif");
    const gemmi::Structure structure = gemmi::make_structure(document);
    std::vector<float> written;
    for (const gemmi::Chain& chain : structure.models.at(0).chains)
      for (const gemmi::Residue& residue : chain.residues)
        for (const gemmi::Atom& atom : residue.atoms) written.push_back(atom.b_iso);
    // Exact equality, without a tolerance: no atom may be lost, moved or given another B-factor,
    // whatever --b-factor says.
    EXPECT_EQ(written, bFactors);

    gemmi::cif::Block& block = document.blocks.at(0);
    // Both are keyed by metric name. The value tables refer to a metric by its id alone, so `ids`
    // is what links them to the names.
    std::map<std::string, std::string> modes, ids;
    for (const auto row : block.find("_ma_qa_metric.", {"id", "name", "mode", "type"})) {
      modes[row.str(1)] = row.str(2);
      ids[row.str(1)] = row.str(0);
      EXPECT_EQ(row.str(3), row.str(1) == "z" || row.str(1) == "local_z" ? "zscore" : "energy");
    }
    // Whole maps are compared, so a metric too many fails just as a missing one does.
    EXPECT_EQ(modes, c.metrics);
    std::vector<double> globals;
    for (const auto row : block.find("_ma_qa_metric_global.", {"metric_id", "metric_value"}))
      if (row.str(0) == ids["z"]) globals.push_back(gemmi::cif::as_number(row[1]));
    // Exactly one z for the model; the value read next depends on it.
    ASSERT_EQ(globals.size(), 1u);
    EXPECT_NEAR(globals[0], z, 5e-4);

    // Each row of the table by the residue's author IDs, as the atoms give them.
    std::map<std::tuple<std::string, std::string, std::string, std::string>,
             std::pair<std::string, std::string>>
        labelOf;
    // The profile names residues by author IDs and the quality table by label IDs; the atoms carry
    // both and so give the translation. Atoms without a label_seq_id are left out, because their
    // residues cannot be keyed in that table. emplace keeps the first entry, so further atoms of a
    // residue change nothing.
    for (const auto row : block.find("_atom_site.", {"auth_asym_id", "auth_seq_id", "pdbx_PDB_ins_code",
                                                     "label_comp_id", "label_asym_id", "label_seq_id"}))
      if (row.has2(5))
        labelOf.emplace(std::tuple{row.str(0), row.str(1), row.str(2), row.str(3)},
                        std::pair{row.str(4), row.str(5)});
    // Outer key: label_asym_id and label_seq_id. Inner key: the metric's id, not its name.
    std::map<std::pair<std::string, std::string>, std::map<std::string, double>>
        local;  // by label IDs, metric
    for (const auto row :
         block.find("_ma_qa_metric_local.", {"label_asym_id", "label_seq_id", "metric_id", "metric_value"}))
      local[{row.str(0), row.str(1)}][row.str(2)] = gemmi::cif::as_number(row[3]);
    std::size_t checked = 0;
    std::set<std::pair<std::string, std::string>> seen;
    for (const auto& row : rows) {
      const auto label = labelOf.find({row.at("chain"), row.at("residue"), row.at("icode"), row.at("name")});
      // Skips rows that have no label IDs, and any later row that leads to a label already
      // compared.
      if (label == labelOf.end() || !seen.insert(label->second).second) continue;
      SCOPED_TRACE(row.at("chain") + " " + row.at("residue") + row.at("icode"));
      const std::map<std::string, double>& metrics = local[label->second];
      EXPECT_NEAR(metrics.at(ids["local_z"]), std::stod(row.at("local_z")),
                  5e-3);  // two decimals in the table
      // Only the run with --b-factor total has this metric, which must then equal the profile's
      // total for the residue.
      if (ids.count("energy") != 0) {
        EXPECT_NEAR(metrics.at(ids["energy"]), std::stod(row.at("total")), 1e-6);
      }
      ++checked;
    }
    // Without this the loop could skip every row and still pass.
    EXPECT_GT(checked, rows.size() / 2);
  }
  const ProgramRun pdbRun = qv({"profile", "--data", tables_.string(), "pro.pdb", "-o", "p.tsv", "--b-factor",
                                "total", "--write-structure", "out.pdb"},
                               dir_.path());
  ASSERT_EQ(pdbRun.status, 0) << pdbRun.err;
  EXPECT_NE(pdbRun.err.find("the B-factors of out.pdb (the file's own, such as a predictor's confidence) are "
                            "replaced by the energy of the residue (kcal/mol), of calQVSCB4"),
            std::string::npos)
      << pdbRun.err;
}

// ChimeraX's attribute file as ChimeraX reads it: "name: value" control
// lines, then lines led by a tab of a residue address and a value; one line per
// residue with local_z, each the profile's own value; refused without norms.
TEST_F(QvLocalZ, WrittenAsAViewersAttributeFileOnlyWithNorms) {
  const std::vector<std::string> args = {"profile", "--data", tables_.string(),     "pro.pdb",
                                         "-o",      "p.tsv",  "--write-attributes", "z.defattr"};
  // Run before the norms exist, as the refusal is the first thing to be checked.
  const ProgramRun refused = qv(args, dir_.path());
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("needs the residue norms"), std::string::npos) << refused.err;
  EXPECT_FALSE(fs::exists(dir_.path() / "z.defattr"));
  // Not even the table is written: the refusal has to come before any output.
  EXPECT_FALSE(fs::exists(dir_.path() / "p.tsv"));
  writeNorms(tableLines_);
  const ProgramRun run = qv(args, dir_.path());
  ASSERT_EQ(run.status, 0) << run.err;
  std::map<std::string, std::string> control, values;
  std::istringstream in(qv::testing::readFile(dir_.path() / "z.defattr"));
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    if (line[0] == '\t') {
      // The search starts after the leading tab. In "\t/A:12\t0.534" it finds the second tab,
      // giving the address /A:12 and the value 0.534.
      const std::size_t tab = line.find('\t', 1);
      ASSERT_NE(tab, std::string::npos) << line;
      // emplace reports false for an address seen before, so a residue written twice fails here.
      EXPECT_TRUE(values.emplace(line.substr(1, tab - 1), line.substr(tab + 1)).second) << line;
    } else {
      const std::size_t colon = line.find(": ");
      ASSERT_NE(colon, std::string::npos) << line;
      // Control lines have to come first; one that follows data is an error.
      EXPECT_TRUE(values.empty()) << "a control line after the data: " << line;
      control[line.substr(0, colon)] = line.substr(colon + 2);
    }
  }
  EXPECT_EQ(control, (std::map<std::string, std::string>{
                         {"attribute", "local_z"}, {"match mode", "1-to-1"}, {"recipient", "residues"}}));
  const qv::testing::TsvRows rows = qv::testing::parseTsv(qv::testing::readFile(dir_.path() / "p.tsv"));
  std::map<std::string, std::string> expected;
  // Builds each address as the file should have it: chain A, residue 12 and insertion code B give
  // /A:12B.
  for (const auto& row : rows)
    if (!row.at("local_z").empty())
      expected["/" + row.at("chain") + ":" + row.at("residue") + row.at("icode")] = row.at("local_z");
  // Two rows with the same address would also make this count too small.
  EXPECT_EQ(expected.size(), rows.size()) << "every residue scored has local_z with norms";
  // Compared as text, so the values must have the same digits as in the table.
  EXPECT_EQ(values, expected);
}

}  // namespace
