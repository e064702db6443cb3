// qv train as a user runs it: tables that the scorers read, the same bytes
// on every run, whatever the number of threads.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <tuple>
#include <vector>

#include "distance/distance_counts.hpp"
#include "support/count_files.hpp"
#include "support/pdb_records.hpp"
#include "support/run_program.hpp"
#include "support/structure_files.hpp"
#include "support/tsv_rows.hpp"
#include "training/count_file_writer.hpp"

namespace {

namespace fs = std::filesystem;
using qv::testing::atomRecord;
const auto chain = qv::testing::leucineHelix;
using qv::testing::readFile;
using qv::testing::writeFile;

// Four chains of 12 to 21 residues, listed in list.txt.
void writeTrainingSet(const fs::path& dir) {
  std::ofstream list(dir / "list.txt");
  for (int i = 0; i < 4; ++i) {
    fs::path path = dir / "s";
    path += std::to_string(i);
    path += ".pdb";
    writeFile(path, chain(0.3 * i, 12 + 3 * i));
    list << path.string() << "\n";
  }
}

// A distance count file as the scorers read it, in the training layout.
std::vector<std::int64_t> readDistanceTable(const fs::path& path) {
  qv::DistanceState state;
  qv::setupDistanceTables(state);
  qv::readDistanceCounts(state, path.string());
  std::vector<std::int64_t> cells(qv::kDistanceCells, 0);
  for (std::size_t k = 1; k <= 158; ++k)
    for (std::size_t j = 1; j <= 158; ++j)
      for (std::size_t b = 0; b < qv::kDistanceBins; ++b)
        cells[(k * 160 + j) * qv::kDistanceBins + b] = state.countptr(k, j, b);
  return cells;
}

TEST(QvTrain, WritesTablesTheScorersUseAndTheSameBytesEveryRun) {
  qv::testing::TempDir dir;
  writeTrainingSet(dir.path());
  const auto one =
      qv::testing::runProgram(QV_TOOL_PATH, {"train", "@list.txt", "-o", "one", "-j", "1"}, dir.path());
  ASSERT_EQ(one.status, 0) << one.err;
  const auto two =
      qv::testing::runProgram(QV_TOOL_PATH, {"train", "@list.txt", "-o", "two", "-j", "3"}, dir.path());
  ASSERT_EQ(two.status, 0) << two.err;
  for (const char* name : {"qv.dat", "data.dat", "scb.dat"})
    EXPECT_EQ(readFile(dir.path() / "one" / name), readFile(dir.path() / "two" / name)) << name;

  // Both scorers score with the trained tables.
  writeFile(dir.path() / "one" / "model.pdb", chain(0.1, 14));
  const auto basic = qv::testing::runProgram(QV_CALQV_PATH, {"model.pdb"}, dir.path() / "one");
  EXPECT_EQ(basic.status, 0) << basic.err;
  EXPECT_NE(basic.out.find("QV potential = "), std::string::npos);
  const auto extended = qv::testing::runProgram(QV_CALQVSCB4_PATH, {"model.pdb"}, dir.path() / "one");
  EXPECT_EQ(extended.status, 0) << extended.err;
  EXPECT_NE(extended.out.find("QV potential = "), std::string::npos);
}

TEST(QvTrain, PseudoCountsShrinkBothDistanceTablesBeforeTheDivision) {
  qv::testing::TempDir dir;
  writeTrainingSet(dir.path());
  for (const auto& [output, extra] :
       {std::pair<std::string, std::vector<std::string>>{"plain", {"--pseudo-counts", "0", "-j", "2"}},
        {"one", {"--pseudo-counts", "0.25", "-j", "1"}},
        {"three", {"--pseudo-counts", "0.25", "-j", "3"}}}) {
    std::vector<std::string> args = {"train", "@list.txt", "-o", output};
    args.insert(args.end(), extra.begin(), extra.end());
    const auto run = qv::testing::runProgram(QV_TOOL_PATH, args, dir.path());
    ASSERT_EQ(run.status, 0) << run.err;
  }
  for (const char* name : {"qv.dat", "data.dat", "scb.dat"})
    EXPECT_EQ(readFile(dir.path() / "one" / name), readFile(dir.path() / "three" / name)) << name;
  // The orientation table is left as it was.
  EXPECT_EQ(readFile(dir.path() / "plain" / "scb.dat"), readFile(dir.path() / "one" / "scb.dat"));
  // These sums are small enough to be written undivided, so the tables
  // without pseudo-counts are the sums themselves.
  for (const char* name : {"qv.dat", "data.dat"}) {
    const std::vector<std::int64_t> sums = readDistanceTable(dir.path() / "plain" / name);
    const std::vector<std::int64_t> shrunk = readDistanceTable(dir.path() / "one" / name);
    const qv::FittedCounts expected = qv::fitDistanceCounts(qv::addPseudoCounts(sums, 0.25));
    EXPECT_EQ(std::vector<std::int64_t>(expected.cells.begin(), expected.cells.end()), shrunk) << name;
    EXPECT_NE(sums, shrunk) << name;
  }
}

TEST(QvEval, PrintsFiguresPerTargetAndOverallForBothPrograms) {
  qv::testing::TempDir dir;
  std::ofstream list(dir.path() / "list.txt");
  for (int i = 0; i < 3; ++i) {
    fs::path path = dir.path() / "s";
    path += std::to_string(i);
    path += ".pdb";
    writeFile(path, chain(0.4 * i, 15));
    list << path.string() << "\n";
  }
  list.close();
  ASSERT_EQ(qv::testing::runProgram(QV_TOOL_PATH, {"train", "@list.txt", "-o", "tables"}, dir.path()).status,
            0);
  fs::create_directory(dir.path() / "models");
  writeFile(dir.path() / "models" / "n.pdb", chain(0.0, 15));
  writeFile(dir.path() / "models" / "a.pdb", chain(0.8, 15));
  writeFile(dir.path() / "models" / "b.pdb", chain(1.6, 15));
  writeFile(dir.path() / "labels.tsv",
            "model\ttarget\tnative\ttm_score\nn.pdb\tT\t1\t1.0\na.pdb\tT\t0\t0.7\nb.pdb\tT\t0\t0.4\n"
            "gone.pdb\tT\t0\t0.2\n");
  const auto run = qv::testing::runProgram(
      QV_TOOL_PATH, {"eval", "--labels", "labels.tsv", "--models", "models", "--data", "tables"}, dir.path());
  // The missing model is reported and left out of the figures, which are
  // printed for the others; the run did not do all it was asked, so exits 1.
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_NE(run.err.find("gone.pdb"), std::string::npos);
  for (const char* row : {"calQV\tT\t1\t2\t", "calQVSCB4\tT\t1\t2\t", "calQV\tall\t", "calQVSCB4\tall\t"})
    EXPECT_NE(run.out.find(row), std::string::npos) << row << "\n" << run.out;
}

TEST(QvTrain, RefusesWhatItCannotCount) {
  qv::testing::TempDir dir;
  writeFile(dir.path() / "empty.pdb", "REMARK nothing here\nEND\n");
  writeFile(dir.path() / "s.pdb", chain(0, 12));
  const struct {
    std::vector<std::string> args;
  } cases[] = {{{"train", "missing.pdb", "-o", "out"}},
               {{"train", "empty.pdb", "-o", "out"}},
               {{"train", "@nolist.txt", "-o", "out"}},
               {{"train", "empty.pdb"}},
               {{"train", "s.pdb", "--pseudo-counts", "-0.5", "-o", "out"}},
               {{"train", "s.pdb", "--pseudo-counts", "1e6", "-o", "out"}},
               // Counted twice, its pairs would weigh double.
               {{"train", "s.pdb", "./s.pdb", "s.pdb", "-o", "out"}}};
  for (const auto& c : cases) {
    const auto run = qv::testing::runProgram(QV_TOOL_PATH, c.args, dir.path());
    EXPECT_NE(run.status, 0) << c.args[1];
    EXPECT_FALSE(run.err.empty());
    EXPECT_FALSE(fs::exists(dir.path() / "out" / "qv.dat"));
  }
}

// A write that fails part-way leaves the old set, natives and all, as it
// was: the file size limit lets two tables through and stops the third.
TEST(QvTrain, FailedWriteLeavesTheOldTablesUntouched) {
  qv::testing::TempDir dir;
  writeFile(dir.path() / "a.pdb", chain(0.0, 14));
  writeFile(dir.path() / "b.pdb", chain(0.5, 18));
  ASSERT_EQ(qv::testing::runProgram(QV_TOOL_PATH, {"train", "a.pdb", "-o", "tables"}, dir.path()).status, 0);
  std::map<std::string, std::string> old;
  for (const char* name : {"qv.dat", "data.dat", "scb.dat", "natives.tsv", "natives_fit.tsv", "residues.tsv"})
    old[name] = readFile(dir.path() / "tables" / name);
  // qv.dat and data.dat are about 8 MB each, scb.dat about 12 MB. The shell
  // leaves SIGXFSZ as it is: qv itself must ignore it to see EFBIG.
  const auto run = qv::testing::runProgram(
      "/bin/bash", {"-c", std::string("ulimit -f 10000; exec ") + QV_TOOL_PATH + " train b.pdb -o tables"},
      dir.path());
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_NE(run.err.find("scb.dat"), std::string::npos) << run.err;
  for (const auto& [name, text] : old) EXPECT_EQ(readFile(dir.path() / "tables" / name), text) << name;
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(dir.path() / "tables"))
    left.push_back(entry.path().filename());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"data.dat", "natives.tsv", "natives_fit.tsv", "qv.dat",
                                            "residues.tsv", "scb.dat"}));

  // A folder that cannot be made is an error too.
  writeFile(dir.path() / "plain", "");
  const auto blocked =
      qv::testing::runProgram(QV_TOOL_PATH, {"train", "a.pdb", "-o", "plain/sub"}, dir.path());
  EXPECT_EQ(blocked.status, 1);
  EXPECT_NE(blocked.err.find("plain/sub"), std::string::npos) << blocked.err;
}

// An mmCIF file counts exactly as the PDB file it was written from, plain or
// gzip, found in a folder or named.
TEST(QvTrain, MmcifGivesTheTablesOfItsPdbFile) {
  qv::testing::TempDir dir;
  const std::string pdb = chain(0.2, 16);
  fs::create_directories(dir.path() / "pdb");
  fs::create_directories(dir.path() / "cif");
  writeFile(dir.path() / "pdb" / "s.pdb", pdb);
  writeFile(dir.path() / "cif" / "s.cif", qv::testing::mmcifFromPdb(pdb, true));
  qv::testing::writeGzip(dir.path() / "s.cif.gz", qv::testing::mmcifFromPdb(pdb, false));
  for (const auto& [input, out] :
       {std::pair{"pdb", "from-pdb"}, {"cif", "from-cif"}, {"s.cif.gz", "from-gz"}}) {
    const auto run = qv::testing::runProgram(QV_TOOL_PATH, {"train", input, "-o", out}, dir.path());
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("counted 1 structures"), std::string::npos) << run.err;
  }
  for (const char* name : {"qv.dat", "data.dat", "scb.dat"})
    for (const char* other : {"from-cif", "from-gz"})
      EXPECT_TRUE(readFile(dir.path() / "from-pdb" / name) == readFile(dir.path() / other / name))
          << other << "/" << name;
}

// A gzip file cut short fails as a whole (none of what could be read of it
// is counted), and so does a listed line holding a NUL byte (never the file
// named by the part before it) and a structure with a coordinate the
// scorers could not use (nan, inf, or too far out to be meant), as qv score
// refuses it; each is named on a line of its own.
TEST(QvTrain, UnreadableFilesFailWholeAndAreNamed) {
  using namespace std::string_literals;
  qv::testing::TempDir dir;
  writeFile(dir.path() / "a.pdb", chain(0.0, 14));
  qv::testing::writeGzip(dir.path() / "whole.pdb.gz", chain(0.4, 30));
  const std::string whole = readFile(dir.path() / "whole.pdb.gz");
  writeFile(dir.path() / "cut.pdb.gz", whole.substr(0, whole.size() * 2 / 3));
  writeFile(dir.path() / "list.txt", "whole.pdb.gz\0.x\n"s);
  std::vector<std::string> inputs = {"a.pdb", "cut.pdb.gz", "@list.txt"};
  std::vector<std::string> lines = {
      "qv train: failed cut.pdb.gz: Unable to read input file: cut.pdb.gz (unexpected end of file)\n",
      "qv train: failed whole.pdb.gz\\0.x: Unable to open input file: whole.pdb.gz\\0.x (a file name cannot "
      "hold a NUL byte)\n"};
  // The x of the third atom of a helix unlike a.pdb, whose counts would show.
  for (const auto& [name, x, shown] : {std::tuple{"nan.pdb", "     nan", "nan"},
                                       {"inf.pdb", "    -inf", "-inf"},
                                       {"far.pdb", "  1e+300", "1e+300"}}) {
    std::string text = chain(0.3, 20);
    std::size_t line = 0;
    for (int atom = 0; atom < 3; ++atom) line = text.find("ATOM  ", line) + (atom < 2 ? 1 : 0);
    text.replace(line + 30, 8, x);
    writeFile(dir.path() / name, text);
    inputs.push_back(name);
    lines.push_back(std::string("qv train: failed ") + name + ": Unusable coordinate: x = " + shown +
                    " of atom 3 ");
  }
  const auto alone = qv::testing::runProgram(QV_TOOL_PATH, {"train", "a.pdb", "-o", "alone"}, dir.path());
  ASSERT_EQ(alone.status, 0) << alone.err;
  inputs.insert(inputs.begin(), {"train", "-o", "with"});
  const auto run = qv::testing::runProgram(QV_TOOL_PATH, inputs, dir.path());
  ASSERT_EQ(run.status, 0) << run.err;
  for (const std::string& line : lines) EXPECT_NE(run.err.find(line), std::string::npos) << line << run.err;
  for (const char* name : {"qv.dat", "data.dat", "scb.dat"})
    EXPECT_TRUE(readFile(dir.path() / "alone" / name) == readFile(dir.path() / "with" / name)) << name;
}

TEST(QvTrain, SkippedFilesSayWhyAndOptionsAreRangeChecked) {
  qv::testing::TempDir dir;
  writeFile(dir.path() / "small.pdb", chain(0.0, 3));
  writeFile(dir.path() / "good.pdb", chain(0.0, 14));
  const auto run = qv::testing::runProgram(
      QV_TOOL_PATH, {"train", "small.pdb", "good.pdb", "--min-residues", "10", "-o", "out"}, dir.path());
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("skipped small.pdb: 3 residues, fewer than 10"), std::string::npos) << run.err;
  const std::vector<std::vector<std::string>> refused = {
      {"train", "good.pdb", "-o", "x", "--size-exponent", "12"},
      {"train", "good.pdb", "-o", "x", "--size-exponent", "-1"},
      {"score", "good.pdb", "--max-size", "lots"},
  };
  // Usage errors, as every one (qv_usage_test.cpp has the rest).
  for (const auto& args : refused) {
    const auto bad = qv::testing::runProgram(QV_TOOL_PATH, args, dir.path());
    EXPECT_EQ(bad.status, 2) << args[3] << " " << args.back();
    EXPECT_FALSE(bad.err.empty());
  }
  EXPECT_FALSE(fs::exists(dir.path() / "x"));
}

// qv eval fails when it could not do what it was asked: no models scored,
// or its figures not written.
TEST(QvEval, FailsWhenNothingIsScoredOrTheFiguresCannotBeWritten) {
  qv::testing::TempDir dir;
  writeFile(dir.path() / "s.pdb", chain(0.0, 14));
  ASSERT_EQ(qv::testing::runProgram(QV_TOOL_PATH, {"train", "s.pdb", "-o", "tables"}, dir.path()).status, 0);
  fs::create_directory(dir.path() / "models");
  writeFile(dir.path() / "models" / "n.pdb", chain(0.0, 14));
  writeFile(dir.path() / "models" / "a.pdb", chain(0.6, 14));
  writeFile(dir.path() / "models" / "b.pdb", chain(1.2, 14));
  writeFile(dir.path() / "labels.tsv", "model\ttm_score\nn.pdb\t1\na.pdb\t0.6\nb.pdb\t0.3\n");
  const std::vector<std::string> eval = {"eval", "--labels", "labels.tsv", "--data", "tables", "--models"};
  auto args = eval;
  args.push_back("/nonexistent");
  const auto nothing = qv::testing::runProgram(QV_TOOL_PATH, args, dir.path());
  EXPECT_EQ(nothing.status, 1);
  EXPECT_EQ(nothing.out, "");
  args = eval;
  args.push_back("models");
  EXPECT_EQ(qv::testing::runProgram(QV_TOOL_PATH, args, dir.path()).status, 0);
  const auto full = qv::testing::runProgram(QV_TOOL_PATH, args, dir.path(), "/dev/full");
  EXPECT_EQ(full.status, 1);
  EXPECT_NE(full.err.find("unable to write"), std::string::npos) << full.err;
}

}  // namespace

namespace {

using Rows = qv::testing::TsvRows;
using qv::testing::parseTsv;

// s0.pdb, s1.pdb, ...: helix i shifted by shift * i, of first + step * i
// residues. Returns their names.
std::vector<std::string> writeHelices(const fs::path& dir, int count, double shift = 0.2, int first = 12,
                                      int step = 4) {
  std::vector<std::string> names;
  for (int i = 0; i < count; ++i) {
    names.push_back(std::string("s").append(std::to_string(i)).append(".pdb"));
    writeFile(dir / names.back(), chain(shift * i, first + step * i));
  }
  return names;
}

// The natives of a training run are the counted structures with the energies
// qv score gives them under the new tables, and the fit file's parameters
// give qv score's z by hand.
TEST(QvTrain, WritesNativesThatQvScoreAgreesWith) {
  qv::testing::TempDir dir;
  const std::vector<std::string> names = writeHelices(dir.path(), 5);
  writeFile(dir.path() / "tiny.pdb", chain(0.0, 3));
  std::vector<std::string> args = {"train",          "-o", "tables",  "--in-sample-natives",
                                   "--min-residues", "10", "tiny.pdb"};
  args.insert(args.end(), names.begin(), names.end());
  const auto train = qv::testing::runProgram(QV_TOOL_PATH, args, dir.path());
  ASSERT_EQ(train.status, 0) << train.err;

  const Rows natives = parseTsv(readFile(dir.path() / "tables" / "natives.tsv"));
  ASSERT_EQ(natives.size(), names.size());  // the skipped one is not a native
  std::vector<std::string> scoreArgs = {"score", "--data", "tables"};
  scoreArgs.insert(scoreArgs.end(), names.begin(), names.end());
  const auto score = qv::testing::runProgram(QV_TOOL_PATH, scoreArgs, dir.path());
  ASSERT_EQ(score.status, 0) << score.err;
  EXPECT_EQ(score.err, "");  // natives found: no note
  const Rows scored = parseTsv(score.out);
  ASSERT_EQ(scored.size(), names.size());

  const Rows fit = parseTsv(readFile(dir.path() / "tables" / "natives_fit.tsv"));
  ASSERT_EQ(fit.size(), 2u);
  for (std::size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(natives[i].at("name"), names[i]);
    for (const auto& parameters : fit) {
      const std::string p = parameters.at("program");
      EXPECT_EQ(natives[i].at(p + "_Nres"), scored[i].at(p + "_Nres")) << p;
      EXPECT_EQ(natives[i].at(p + "_total"), scored[i].at(p + "_total")) << p;
      EXPECT_EQ(std::stoul(parameters.at("natives")), names.size());
      const double N = std::stod(scored[i].at(p + "_Nres")), E = std::stod(scored[i].at(p + "_total"));
      const double x = std::clamp(std::log(N), std::stod(parameters.at("log_n_low")),
                                  std::stod(parameters.at("log_n_high")));
      const double expected =
          std::stod(parameters.at("mean_intercept")) + std::stod(parameters.at("mean_slope")) * x;
      const double z = (E / N - expected) / std::stod(parameters.at("spread"));
      EXPECT_NEAR(std::stod(scored[i].at(p + "_z")), z, 5e-4) << p << " " << names[i];
    }
  }

  // A folder of tables without natives: empty z columns, one note.
  for (const char* name : {"qv.dat", "data.dat", "scb.dat"})
    fs::copy_file(dir.path() / "tables" / name, dir.path() / name);
  const auto bare =
      qv::testing::runProgram(QV_TOOL_PATH, {"score", "--data", ".", names[0], names[1]}, dir.path());
  ASSERT_EQ(bare.status, 0) << bare.err;
  for (const auto& row : parseTsv(bare.out))
    EXPECT_TRUE(row.at("calQV_z").empty() && row.at("calQVSCB4_z").empty());
  EXPECT_EQ(std::count(bare.err.begin(), bare.err.end(), '\n'), 1) << bare.err;
  EXPECT_NE(bare.err.find("natives.tsv"), std::string::npos) << bare.err;
}

// Structures of two folders may share a file name: their natives are named
// by their paths, so that natives.tsv lists each once, as its reader
// requires, and the tables it was written beside give z.
TEST(QvTrain, NativesOfOneFileNameInTwoFoldersAreNamedApart) {
  qv::testing::TempDir dir;
  std::vector<std::string> args = {"train", "-o", "tables", "--in-sample-natives"};
  for (int i = 0; i < 3; ++i) {
    const std::string folder = "p" + std::to_string(i);
    fs::create_directory(dir.path() / folder);
    writeFile(dir.path() / folder / "t1.pdb", chain(0.3 * i, 12 + 3 * i));
    args.push_back(folder + "/t1.pdb");
  }
  writeFile(dir.path() / "own.pdb", chain(1.0, 14));
  args.push_back("own.pdb");
  const auto train = qv::testing::runProgram(QV_TOOL_PATH, args, dir.path());
  ASSERT_EQ(train.status, 0) << train.err;
  std::vector<std::string> names;
  for (const auto& row : parseTsv(readFile(dir.path() / "tables" / "natives.tsv")))
    names.push_back(row.at("name"));
  EXPECT_EQ(names, (std::vector<std::string>{"p0/t1.pdb", "p1/t1.pdb", "p2/t1.pdb", "own.pdb"}));
  const auto score =
      qv::testing::runProgram(QV_TOOL_PATH, {"score", "--data", "tables", "own.pdb"}, dir.path());
  ASSERT_EQ(score.status, 0) << score.err;
  EXPECT_EQ(score.err, "");
  EXPECT_FALSE(parseTsv(score.out).at(0).at("calQVSCB4_z").empty());
}

// Each native is scored with tables of the other folds' counts: the very
// energies that tables trained without its fold give it, whatever the number
// of threads. Folds: the files by size, largest first, the i-th in fold
// i mod K.
TEST(QvTrain, NativesOutOfSampleAreScoredWithoutTheirFold) {
  qv::testing::TempDir dir;
  const std::vector<std::string> names =
      writeHelices(dir.path(), 7, 0.15, 10, 3);  // each larger than the one before
  std::map<std::string, Rows> natives;
  for (const char* threads : {"1", "3"}) {
    std::vector<std::string> args = {"train", "-q",   "--folds", "3", "-o", std::string("oos") + threads,
                                     "-j",    threads};
    args.insert(args.end(), names.rbegin(), names.rend());  // the order given does not matter
    const auto train = qv::testing::runProgram(QV_TOOL_PATH, args, dir.path());
    ASSERT_EQ(train.status, 0) << train.err;
    const std::string text = readFile(dir.path() / (std::string("oos") + threads) / "natives.tsv");
    EXPECT_NE(text.find("\n# natives scored out of sample, 3 folds\n"), std::string::npos) << text;
    natives[threads] = parseTsv(text);
  }
  EXPECT_EQ(natives["1"], natives["3"]);
  std::map<std::string, std::map<std::string, std::string>> outOfSample;  // name -> column -> value
  for (const auto& row : natives["1"]) outOfSample[row.at("name")] = row;
  ASSERT_EQ(outOfSample.size(), names.size());

  std::size_t compared = 0;
  for (std::size_t fold = 0; fold < 3; ++fold) {
    std::vector<std::string> train = {"train", "-q", "--in-sample-natives", "-o", "without"};
    std::vector<std::string> held = {"score", "--data", "without"};
    for (std::size_t i = 0; i < names.size(); ++i)
      ((names.size() - 1 - i) % 3 == fold ? held : train).push_back(names[i]);
    const auto run = qv::testing::runProgram(QV_TOOL_PATH, train, dir.path());
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(readFile(dir.path() / "without" / "qv.dat"), readFile(dir.path() / "oos1" / "qv.dat"));
    const auto score = qv::testing::runProgram(QV_TOOL_PATH, held, dir.path());
    ASSERT_EQ(score.status, 0) << score.err;
    for (const auto& row : parseTsv(score.out)) {
      const std::string name = fs::path(row.at("path")).filename().string();
      ++compared;
      for (const char* column : {"calQV_Nres", "calQV_total", "calQVSCB4_Nres", "calQVSCB4_total"})
        EXPECT_EQ(outOfSample.at(name).at(column), row.at(column)) << name << " " << column;
    }
  }
  EXPECT_EQ(compared, names.size());
}

// In sample, as before: the natives' energies are those of the tables
// written; with chains, each chain of a file of several is a native of its
// own, scored as the file of that chain alone would be.
TEST(QvTrain, NativesInSampleAndByChain) {
  qv::testing::TempDir dir;
  std::vector<std::string> names = writeHelices(dir.path(), 3);
  // Two chains: the second helix moved away and renamed B.
  std::string second = chain(0.5, 14), pair;
  for (std::size_t begin = 0, end; begin < second.size(); begin = end + 1) {
    end = second.find('\n', begin);
    std::string line = second.substr(begin, end - begin);
    if (line.rfind("ATOM", 0) != 0) continue;
    char x[16];
    std::snprintf(x, sizeof x, "%8.3f", std::stod(line.substr(30, 8)) + 9.0);
    line[21] = 'B';
    pair += line.replace(30, 8, x) + '\n';
  }
  writeFile(dir.path() / "b.pdb", pair);
  std::string both = readFile(dir.path() / names[0]);
  both.erase(both.find("END"));
  writeFile(dir.path() / "pair.pdb", both + pair + "END\n");
  names.push_back("pair.pdb");

  std::vector<std::string> args = {"train", "-q", "--in-sample-natives", "--natives-from", "chains",
                                   "-o",    "t"};
  args.insert(args.end(), names.begin(), names.end());
  const auto train = qv::testing::runProgram(QV_TOOL_PATH, args, dir.path());
  ASSERT_EQ(train.status, 0) << train.err;
  const std::string text = readFile(dir.path() / "t" / "natives.tsv");
  EXPECT_NE(text.find("\n# natives scored in sample, chains\n"), std::string::npos) << text;
  const Rows natives = parseTsv(text);
  const std::vector<std::string> expected = {"s0.pdb", "s1.pdb", "s2.pdb", "pair.pdb:A", "pair.pdb:B"};
  const std::vector<std::string> files = {"s0.pdb", "s1.pdb", "s2.pdb", "s0.pdb", "b.pdb"};
  ASSERT_EQ(natives.size(), expected.size());
  std::vector<std::string> scoreArgs = {"score", "--data", "t"};
  scoreArgs.insert(scoreArgs.end(), files.begin(), files.end());
  const auto score = qv::testing::runProgram(QV_TOOL_PATH, scoreArgs, dir.path());
  ASSERT_EQ(score.status, 0) << score.err;
  const Rows scored = parseTsv(score.out);
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(natives[i].at("name"), expected[i]);
    for (const char* column : {"calQV_Nres", "calQV_total", "calQVSCB4_Nres", "calQVSCB4_total"})
      EXPECT_EQ(natives[i].at(column), scored[i].at(column)) << expected[i] << " " << column;
  }
}

// Natives give z only beside the tables they were scored with: tables
// replaced without their natives (a run killed between the two, files copied
// by hand) leave z empty with one note, and a second run into a folder that
// is being trained into stops at once instead of mixing the two.
TEST(QvTrain, NativesAreTiedToTheirTables) {
  qv::testing::TempDir dir;
  const std::vector<std::string> names = writeHelices(dir.path(), 4);
  for (const auto& [folder, first] : {std::pair{"tables", 0}, std::pair{"other", 1}}) {
    std::vector<std::string> args = {"train", "-q", "-o", folder};
    args.insert(args.end(), names.begin() + first, names.end());
    const auto train = qv::testing::runProgram(QV_TOOL_PATH, args, dir.path());
    ASSERT_EQ(train.status, 0) << train.err;
  }
  // The natives name the tables they were made with, as sha256sum does.
  const auto sums = qv::testing::runProgram(
      "/bin/sh", {"-c", "grep '^# ' natives.tsv | sed 's/^# //' | sha256sum -c"}, dir.path() / "tables");
  EXPECT_EQ(sums.status, 0) << sums.out << sums.err;
  EXPECT_NE(sums.out.find("scb.dat: OK"), std::string::npos) << sums.out;

  const auto score = [&] {
    return qv::testing::runProgram(QV_TOOL_PATH, {"score", "--data", "tables", names[0]}, dir.path());
  };
  const auto whole = score();
  ASSERT_EQ(whole.status, 0) << whole.err;
  EXPECT_EQ(whole.err, "");
  ASSERT_FALSE(qv::testing::parseTsv(whole.out).at(0).at("calQV_z").empty());

  fs::copy_file(dir.path() / "other" / "data.dat", dir.path() / "tables" / "data.dat",
                fs::copy_options::overwrite_existing);
  const auto mixed = score();
  ASSERT_EQ(mixed.status, 0) << mixed.err;
  const auto row = qv::testing::parseTsv(mixed.out).at(0);
  EXPECT_TRUE(row.at("calQV_z").empty());
  EXPECT_EQ(row.at("calQVSCB4_z"), qv::testing::parseTsv(whole.out).at(0).at("calQVSCB4_z"));
  EXPECT_EQ(std::count(mixed.err.begin(), mixed.err.end(), '\n'), 1) << mixed.err;
  EXPECT_NE(mixed.err.find("data.dat differs"), std::string::npos) << mixed.err;

  // A run holding the folder: the second stops before it counts anything.
  const std::string before = readFile(dir.path() / "tables" / "natives.tsv");
  // flock(1) holds the folder as a running qv train would while qv runs.
  const auto busy = qv::testing::runProgram(
      "/usr/bin/flock", {"tables", QV_TOOL_PATH, "train", "-q", "-o", "tables", names[0]}, dir.path());
  EXPECT_EQ(busy.status, 1);
  EXPECT_NE(busy.err.find("another qv train is writing into tables"), std::string::npos) << busy.err;
  EXPECT_EQ(readFile(dir.path() / "tables" / "natives.tsv"), before);
}

// Natives are scored out of sample only when every fold's complement holds
// enough counted structures to make tables of; with fewer (one file, few
// files, files that could not be counted) the run scores them in sample,
// with the tables written, and says so once. Folds never outnumber files.
TEST(QvTrain, FewStructuresGiveNativesInSampleNeverEmptyTables) {
  qv::testing::TempDir dir;
  const std::vector<std::string> names = writeHelices(dir.path(), 4);
  writeFile(dir.path() / "empty.pdb", "REMARK nothing here\nEND\n");
  const struct {
    std::vector<std::string> args;
    std::string scored;  // natives.tsv's line saying how
  } cases[] = {
      {{names[0]}, "in sample"},
      {{names[0], names[1]}, "in sample"},
      {{names[0], names[1], names[2], names[3], "--folds", "2"}, "in sample"},  // complements of 2
      {{names[0], names[1], names[2], "empty.pdb"}, "in sample"},               // 4 folds, 3 counted
      {{names[0], names[1], names[2], names[3]}, "out of sample, 4 folds"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"train", "-q", "-o", "t"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const std::string shown = c.args.size() == 1 ? c.args[0] : c.args[1] + " .. " + c.args.back();
    const auto train = qv::testing::runProgram(QV_TOOL_PATH, args, dir.path());
    ASSERT_EQ(train.status, 0) << shown << "\n" << train.err;
    const std::string text = readFile(dir.path() / "t" / "natives.tsv");
    EXPECT_NE(text.find("\n# natives scored " + c.scored + "\n"), std::string::npos) << shown << "\n" << text;
    const std::size_t notes = c.scored == "in sample" ? 1 : 0;
    std::size_t found = 0;
    for (std::size_t at = 0; (at = train.err.find("natives scored in sample", at)) != std::string::npos; ++at)
      ++found;
    EXPECT_EQ(found, notes) << shown << "\n" << train.err;
    if (notes == 0) continue;
    // In sample: each native's energies are those qv score gives it with
    // the tables written.
    const Rows natives = parseTsv(text);
    std::vector<std::string> scoreArgs = {"score", "--data", "t"};
    for (const auto& row : natives) scoreArgs.push_back(row.at("name"));
    const auto score = qv::testing::runProgram(QV_TOOL_PATH, scoreArgs, dir.path());
    ASSERT_EQ(score.status, 0) << score.err;
    const Rows scored = parseTsv(score.out);
    ASSERT_EQ(scored.size(), natives.size());
    for (std::size_t i = 0; i < natives.size(); ++i)
      for (const char* column : {"calQV_total", "calQVSCB4_total"}) {
        EXPECT_EQ(natives[i].at(column), scored[i].at(column)) << shown << " " << column;
        EXPECT_LT(std::stod(natives[i].at(column)), 0) << shown << " " << column;
      }
  }
}

// Where the kernel has no memfd_create, the tables of the folds go through
// unlinked temporary files and the run writes the very natives it writes
// elsewhere. Where no such file can be had either, the run fails before it
// writes anything: the old tables and their natives stay, together.
TEST(QvTrain, NativesWithoutMemfdOrNothingWritten) {
  qv::testing::TempDir dir;
  const std::vector<std::string> names = writeHelices(dir.path(), 4);
  // qv train of `files` into `folder`, as without_memfd runs it.
  const auto train = [&](const std::string& folder, std::size_t files) {
    std::vector<std::string> args = {QV_TOOL_PATH, "train", "-q", "-o", folder};
    args.insert(args.end(), names.begin(), names.begin() + static_cast<std::ptrdiff_t>(files));
    return args;
  };
  const std::vector<std::string> usualArgs = train("usual", 4);
  const auto usual =
      qv::testing::runProgram(QV_TOOL_PATH, {usualArgs.begin() + 1, usualArgs.end()}, dir.path());
  ASSERT_EQ(usual.status, 0) << usual.err;
  const auto without = qv::testing::runProgram(QV_WITHOUT_MEMFD_PATH, train("without", 4), dir.path());
  if (without.status == 77) GTEST_SKIP() << without.err;
  ASSERT_EQ(without.status, 0) << without.err;
  for (const char* name : {"qv.dat", "data.dat", "scb.dat", "natives.tsv", "natives_fit.tsv", "residues.tsv"})
    EXPECT_EQ(readFile(dir.path() / "without" / name), readFile(dir.path() / "usual" / name)) << name;

  // Retrained from one file less, with nowhere to put the tables.
  std::map<std::string, std::string> old;
  for (const char* name : {"qv.dat", "data.dat", "scb.dat", "natives.tsv", "natives_fit.tsv", "residues.tsv"})
    old[name] = readFile(dir.path() / "usual" / name);
  const auto nowhere =
      qv::testing::runProgram(QV_WITHOUT_MEMFD_PATH, train("usual", 3), dir.path(), "",
                              std::chrono::seconds(900), {"TMPDIR=" + (dir.path() / "missing").string()});
  EXPECT_EQ(nowhere.status, 1) << nowhere.err;
  EXPECT_NE(nowhere.err.find("Unable to make table"), std::string::npos) << nowhere.err;
  for (const auto& [name, text] : old) EXPECT_EQ(readFile(dir.path() / "usual" / name), text) << name;
}

// The files of a folder, sorted.
std::vector<std::string> folderList(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// A run killed while it writes leaves its temporaries; the next run into the
// folder, holding its lock, removes them, and nothing else: not files that
// only look alike, and not while another run holds the folder.
TEST(QvTrain, NextRunRemovesTheTemporariesOfAKilledOne) {
  qv::testing::TempDir dir;
  writeFile(dir.path() / "s.pdb", chain(0.0, 14));
  const fs::path folder = dir.path() / "t";
  fs::create_directory(folder);
  const int watch = ::inotify_init1(IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(::inotify_add_watch(watch, folder.c_str(), IN_CREATE), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1), ::dup2(null, 2);
    if (::chdir(dir.path().c_str()) == 0)
      ::execl(QV_TOOL_PATH, QV_TOOL_PATH, "train", "-q", "-o", "t", "s.pdb", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  // Killed as soon as it makes its first file in the folder: the tables,
  // tens of megabytes flushed to disk, are still being written.
  pollfd ready{watch, POLLIN, 0};
  const bool created = ::poll(&ready, 1, 600'000) == 1;
  ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  ::close(watch);
  ASSERT_TRUE(created);
  ASSERT_TRUE(WIFSIGNALED(status));
  const std::vector<std::string> left = folderList(folder);
  ASSERT_FALSE(left.empty());

  const std::vector<std::string> alike = {".qv-train.qv.dat.abc", ".qv-train.notes.txt.a1B2c3",
                                          "qv-train.qv.dat.a1B2c3", ".qv.dat.a1B2c3",
                                          ".qv-train.qv.dat.a1B2c3~"};
  for (const std::string& name : alike) writeFile(folder / name, "mine\n");
  fs::create_directory(folder / ".qv-train.scb.dat.a1B2c3");
  const auto busy = qv::testing::runProgram(
      "/usr/bin/flock", {"t", QV_TOOL_PATH, "train", "-q", "-o", "t", "s.pdb"}, dir.path());
  EXPECT_EQ(busy.status, 1) << busy.err;
  for (const std::string& name : left) EXPECT_TRUE(fs::exists(folder / name)) << name;

  const auto run = qv::testing::runProgram(QV_TOOL_PATH, {"train", "-q", "-o", "t", "s.pdb"}, dir.path());
  ASSERT_EQ(run.status, 0) << run.err;
  std::vector<std::string> expected = {"data.dat", "natives.tsv",  "natives_fit.tsv",         "qv.dat",
                                       "scb.dat",  "residues.tsv", ".qv-train.scb.dat.a1B2c3"};
  expected.insert(expected.end(), alike.begin(), alike.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(folderList(folder), expected);
  for (const std::string& name : alike) EXPECT_EQ(readFile(folder / name), "mine\n") << name;
}

// qv eval --svg: a plot per target, named safely whatever the target is
// called, and an overview with every target, all well-formed SVG.
TEST(QvEval, DrawsEveryTargetAndAnOverview) {
  if (std::string(QV_PYTHON).empty()) GTEST_SKIP() << "no python3 to parse the SVG with";
  qv::testing::TempDir dir;
  writeFile(dir.path() / "s.pdb", chain(0.0, 14));
  ASSERT_EQ(qv::testing::runProgram(QV_TOOL_PATH, {"train", "s.pdb", "-o", "tables"}, dir.path()).status, 0);
  fs::create_directory(dir.path() / "models");
  std::string labels = "model\ttarget\tnative\ttm_score\n";
  const std::vector<std::string> targets = {"T1", "a/b&<c>", "overview"};
  for (std::size_t t = 0; t < targets.size(); ++t)
    for (int m = 0; m < 4; ++m) {
      const std::string model =
          std::string("t").append(std::to_string(t)).append("m").append(std::to_string(m)).append(".pdb");
      writeFile(dir.path() / "models" / model, chain(0.5 * m, 14));
      labels += model + '\t' + targets[t] + '\t' + (m == 0 ? "1" : "0") + '\t' +
                std::to_string(1.0 - 0.2 * m) + '\n';
    }
  writeFile(dir.path() / "labels.tsv", labels);
  const auto run = qv::testing::runProgram(
      QV_TOOL_PATH,
      {"eval", "--labels", "labels.tsv", "--models", "models", "--data", "tables", "--svg", "plots"},
      dir.path());
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string check =
      "import os, sys, xml.etree.ElementTree as ET\n"
      "ns = '{http://www.w3.org/2000/svg}'\n"
      "targets = sys.argv[1:]\n"
      "files = sorted(os.listdir('plots'))\n"
      "assert len(files) == len(targets) + 1, files\n"
      "titles = []\n"
      "for name in files:\n"
      "    assert name.endswith('.svg') and '/' not in name\n"
      "    root = ET.parse(os.path.join('plots', name)).getroot()\n"
      "    assert root.tag == ns + 'svg'\n"
      "    texts = [t.text or '' for t in root.iter(ns + 'text')]\n"
      "    if name == 'overview.svg':\n"
      "        for t in targets: assert t in texts, (t, texts)\n"
      // One native Z and one r per target and program, and the legend dots.
      "        dots = [c for c in root.iter(ns + 'circle')]\n"
      "        assert len(dots) == 2 * 2 * len(targets) + 4, len(dots)\n"
      "        continue\n"
      "    titles.append(texts[0])\n"
      // Three decoys per panel, a native diamond per panel.
      "    assert len(list(root.iter(ns + 'circle'))) == 2 * (3 + 1)\n"
      "    assert sum(1 for t in texts if t == 'native') == 2, texts\n"
      "    assert any('native first' in t and ' Z ' in t and ' r ' in t for t in texts), texts\n"
      "for t in targets: assert any(title.startswith(t + ':') for title in titles), (t, titles)\n"
      "print('ok')\n";
  writeFile(dir.path() / "check.py", check);
  std::vector<std::string> args = {"check.py"};
  args.insert(args.end(), targets.begin(), targets.end());
  const auto parsed = qv::testing::runProgram(QV_PYTHON, args, dir.path());
  EXPECT_EQ(parsed.out, "ok\n") << parsed.err;
}

}  // namespace
