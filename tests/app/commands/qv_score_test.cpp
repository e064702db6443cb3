// qv score run as a process: the scorers' energies to the digit, rows in
// input order whatever fails, shards that cover a list once.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "natives/native_set.hpp"
#include "support/count_files.hpp"
#include "support/pdb_records.hpp"
#include "support/run_program.hpp"
#include "support/sanitized.hpp"
#include "support/structure_files.hpp"
#include "support/table_folder.hpp"
#include "support/tsv_rows.hpp"

namespace {

namespace fs = std::filesystem;
using qv::testing::ProgramRun;
using qv::testing::TempDir;
using qv::testing::writeFile;

using Table = qv::testing::TsvRows;
using qv::testing::parseTsv;

ProgramRun qv(const std::vector<std::string>& args, const fs::path& cwd, const std::string& stdoutPath = "",
              std::chrono::seconds timeout = std::chrono::seconds(900)) {
  return qv::testing::runProgram(QV_TOOL_PATH, args, cwd, stdoutPath, timeout);
}

// What a scorer prints, as the number alone, or its message when it fails.
std::string scorerSays(const char* program, const fs::path& tables, const std::string& path) {
  const ProgramRun run = qv::testing::runProgram(program, {path}, tables);
  if (run.status != 0) return "error: " + run.err.substr(0, run.err.find('\n'));
  std::istringstream words(run.out);
  std::string q, p, equals, value;
  words >> q >> p >> equals >> value;
  return value;
}

class QvScore : public ::testing::Test {
 protected:
  std::string structure(const std::string& name, const std::string& text) {
    writeFile(dir_.path() / name, text);
    return (dir_.path() / name).string();
  }
  TempDir dir_;
};

TEST_F(QvScore, EnergiesAreThoseTheScorersPrint) {
  std::vector<std::string> paths = {
      structure("awkward.pdb", qv::testing::awkwardPdbText(false)),
      structure("reused.pdb", qv::testing::awkwardPdbText(true)),
      structure("hetero.pdb",
                "HETATM    1  O   HOH A   1       0.000   0.000   0.000  1.00  0.00\n"
                "HETATM    2  O   HOH A   2       3.000   0.000   0.000  1.00  0.00\n"),
  };
  if (!qv::testing::ubiquitinPath().empty()) paths.push_back(qv::testing::ubiquitinPath().string());
  // With data.dat equal to qv.dat and different from it: the two ways both
  // programs are scored together.
  for (const bool same : {true, false}) {
    SCOPED_TRACE(same ? "data.dat and qv.dat alike" : "data.dat and qv.dat differ");
    const fs::path& tables = qv::testing::tableFolder(same);
    std::vector<std::string> args = {"score", "--data", tables.string()};
    args.insert(args.end(), paths.begin(), paths.end());
    const ProgramRun run = qv(args, dir_.path());
    const Table rows = parseTsv(run.out);
    ASSERT_EQ(rows.size(), paths.size()) << run.err;
    for (std::size_t i = 0; i < paths.size(); ++i) {
      SCOPED_TRACE(paths[i]);
      const auto& row = rows[i];
      EXPECT_EQ(row.at("path"), paths[i]);
      const std::string basic = scorerSays(QV_CALQV_PATH, tables, paths[i]);
      const std::string extended = scorerSays(QV_CALQVSCB4_PATH, tables, paths[i]);
      for (const auto& [program, says] : {std::pair{"calQV", basic}, {"calQVSCB4", extended}}) {
        if (says.rfind("error: ", 0) == 0)
          EXPECT_NE(row.at("error").find(program + std::string(": ") + says.substr(7)), std::string::npos)
              << row.at("error");
        else
          EXPECT_EQ(row.at(program + std::string("_total")), says);
      }
    }
    EXPECT_EQ(rows[2].at("status"), "failed");  // calQVSCB4 reads no HETATM records
    EXPECT_EQ(run.status, 1);
  }
}

TEST_F(QvScore, FailedFileInTheMiddleKeepsItsPlaceAndTheRunGoesOn) {
  const std::string good = structure("good.pdb", qv::testing::awkwardPdbText(false));
  const std::string missing = (dir_.path() / "missing.pdb").string();
  const std::string junk = structure("junk.cif", "data_junk\nloop_\n_atom_site.id\n'open\n");
  const std::string other = structure("other.pdb", qv::testing::awkwardPdbText(true));
  for (const char* threads : {"1", "3"}) {
    const ProgramRun run = qv(
        {"score", "-j", threads, "--data", qv::testing::tableFolder().string(), good, missing, junk, other},
        dir_.path());
    EXPECT_EQ(run.status, 1);
    const Table rows = parseTsv(run.out);
    ASSERT_EQ(rows.size(), 4u) << run.err;
    const std::vector<std::pair<std::string, std::string>> expected = {
        {good, "ok"}, {missing, "failed"}, {junk, "failed"}, {other, "ok"}};
    for (std::size_t i = 0; i < rows.size(); ++i) {
      EXPECT_EQ(rows[i].at("path"), expected[i].first);
      EXPECT_EQ(rows[i].at("status"), expected[i].second);
    }
    EXPECT_EQ(rows[1].at("error"), "Unable to open input file: " + missing);
    EXPECT_EQ(rows[1].at("model"), "");
    EXPECT_EQ(rows[1].at("calQVSCB4_total"), "");
    EXPECT_EQ(rows[2].at("error").rfind("Unable to read mmCIF file: " + junk, 0), 0u);
    EXPECT_NE(rows[3].at("calQVSCB4_total"), "");
    // Standard error is no terminal here, and still says that rows failed.
    EXPECT_NE(run.err.find("qv: 2 of 4 structures could not be scored; see the status column\n"),
              std::string::npos)
        << run.err;
  }
  const ProgramRun quiet =
      qv({"score", "-q", "--data", qv::testing::tableFolder().string(), good, missing}, dir_.path());
  EXPECT_EQ(quiet.status, 1);
  EXPECT_EQ(quiet.err.find("could not be scored"), std::string::npos) << quiet.err;
}

// A listed line is the path as it stands: a space is part of the name, and a
// NUL byte, which no name can hold, fails its row instead of opening the name
// up to it; the row shows the NUL escaped, never the byte itself.
TEST_F(QvScore, ListedLinesArePathsAsTheyStand) {
  using namespace std::string_literals;
  structure("good.pdb", qv::testing::awkwardPdbText(false));
  writeFile(dir_.path() / "list.txt", "good.pdb\ngood.pdb \ngood.pdb\0.x\n"s);
  const struct {
    std::string path, status, error;
  } expected[] = {{"good.pdb", "ok", ""},
                  {"good.pdb ", "failed", "Unable to open input file: good.pdb "},
                  {"good.pdb\0.x"s, "failed",
                   "Unable to open input file: good.pdb\\0.x (a file name cannot hold a NUL byte)"}};
  const std::string data = qv::testing::tableFolder().string();
  const ProgramRun tsv = qv({"score", "--data", data, "@list.txt"}, dir_.path());
  EXPECT_EQ(tsv.status, 1) << tsv.err;
  EXPECT_EQ(tsv.out.find('\0'), std::string::npos);
  const Table rows = parseTsv(tsv.out);
  const ProgramRun json = qv({"score", "--json", "--data", data, "@list.txt"}, dir_.path());
  std::istringstream lines(json.out);
  ASSERT_EQ(rows.size(), std::size(expected)) << tsv.out;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(qv::tsvUnescape(rows[i].at("path")), expected[i].path);
    EXPECT_EQ(rows[i].at("status"), expected[i].status);
    EXPECT_EQ(qv::tsvUnescape(rows[i].at("error")), expected[i].error);
    std::string line;
    ASSERT_TRUE(std::getline(lines, line));
    const nlohmann::json object = nlohmann::json::parse(line);
    EXPECT_EQ(object.at("path").get<std::string>(), expected[i].path);
    EXPECT_EQ(object.at("status"), expected[i].status);
  }
}

// Standard input that cannot be read (a folder, or closed) is no list at
// all, as an unreadable @LIST: the run fails, never an empty list that is ok.
TEST_F(QvScore, StandardInputThatCannotBeReadFailsTheRun) {
  structure("good.pdb", qv::testing::awkwardPdbText(false));
  writeFile(dir_.path() / "list.txt", "good.pdb\n");
  fs::create_directory(dir_.path() / "folder");
  const std::string qvTool = std::string(QV_TOOL_PATH) + " ";
  // With a file beside "-", so that an unread list cannot pass for an empty run.
  const std::string score = qvTool + "score --data " + qv::testing::tableFolder().string() + " good.pdb - ";
  const struct {
    std::string command;
    int status;
    std::string err;
  } cases[] = {{score + "< list.txt", 0, ""},
               {score + "< folder", 3, "Unable to read paths from standard input (Is a directory)"},
               {score + "<&-", 3, "Unable to read paths from standard input (Bad file descriptor)"},
               {qvTool + "train good.pdb - -o out < folder", 1,
                "Unable to read paths from standard input (Is a directory)"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    const ProgramRun run = qv::testing::runProgram("/bin/bash", {"-c", "exec " + c.command}, dir_.path());
    EXPECT_EQ(run.status, c.status) << run.err;
    if (c.status == 0) {
      const Table rows = parseTsv(run.out);
      ASSERT_EQ(rows.size(), 2u);
      EXPECT_EQ(rows[1].at("path"), "good.pdb");
      EXPECT_EQ(rows[1].at("status"), "ok");
    } else {
      EXPECT_EQ(run.out, "");
      EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
    }
  }
  EXPECT_FALSE(fs::exists(dir_.path() / "out"));
}

TEST_F(QvScore, ShardsTogetherScoreEveryInputOnceInOrder) {
  fs::create_directories(dir_.path() / "set");
  for (int i = 0; i < 11; ++i)
    writeFile(dir_.path() / "set" / ("model" + std::to_string(100 + i) + ".pdb"),
              qv::testing::awkwardPdbText(i % 2));
  const std::string data = qv::testing::tableFolder().string();
  const ProgramRun whole = qv({"score", "--data", data, "set"}, dir_.path());
  ASSERT_EQ(whole.status, 0) << whole.err;
  const Table all = parseTsv(whole.out);
  ASSERT_EQ(all.size(), 11u);

  Table joined;
  for (int k = 1; k <= 4; ++k) {
    const ProgramRun part =
        qv({"score", "--data", data, "--shard", std::to_string(k) + "/4", "-j", "2", "set"}, dir_.path());
    ASSERT_EQ(part.status, 0) << part.err;
    const Table rows = parseTsv(part.out);
    EXPECT_GE(rows.size(), 2u);
    joined.insert(joined.end(), rows.begin(), rows.end());
  }
  EXPECT_EQ(joined, all);
  EXPECT_NE(qv({"score", "--data", data, "--shard", "5/4", "set"}, dir_.path()).status, 0);
}

TEST_F(QvScore, JsonLinesCarryTheRowsValues) {
  const std::string path = structure("a\"b.pdb", qv::testing::awkwardPdbText(false));
  const std::string data = qv::testing::tableFolder().string();
  const auto row = parseTsv(qv({"score", "--data", data, path}, dir_.path()).out).at(0);
  const ProgramRun json = qv({"score", "--json", "--data", data, path}, dir_.path());
  ASSERT_EQ(json.status, 0) << json.err;
  const nlohmann::json object = nlohmann::json::parse(json.out);
  EXPECT_EQ(object.at("path"), path);
  EXPECT_EQ(object.at("model"), 1);
  EXPECT_EQ(object.at("status"), "ok");
  EXPECT_TRUE(object.at("error").is_null());
  for (const std::string program : {"calQV", "calQVSCB4"}) {
    const nlohmann::json& result = object.at(program);
    EXPECT_EQ(std::to_string(result.at("Nres").get<int>()), row.at(program + "_Nres"));
    EXPECT_EQ(std::to_string(result.at("atoms").get<int>()), row.at(program + "_atoms"));
    std::vector<std::string> fields = {"distance", "total"};
    if (program == "calQVSCB4") fields.push_back("orientation");
    // The number in the JSON is the one the six decimals print.
    for (const std::string& field : fields)
      EXPECT_EQ(result.at(field).get<double>(), std::stod(row.at(program + "_" + field))) << field;
  }
}

// Whatever bytes a path holds, a row names the file: TSV fields escaped as
// tab-separated text is, JSON valid UTF-8 with the raw bytes beside it.
TEST_F(QvScore, EveryPathSurvivesTsvAndJson) {
  const std::string pdb = qv::testing::awkwardPdbText(false);
  const std::vector<std::string> names = {"tab\there.pdb",   "line\nend.pdb",   "back\\slash\\t.pdb",
                                          "caf\xC3\xA9.pdb", "raw\xFF\xFE.pdb", "cut\xE2\x82.pdb"};
  std::vector<std::string> paths;
  for (const std::string& name : names) paths.push_back(structure(name, pdb));
  const std::string data = qv::testing::tableFolder().string();
  std::vector<std::string> args = {"score", "--data", data};
  args.insert(args.end(), paths.begin(), paths.end());

  const ProgramRun tsv = qv(args, dir_.path());
  ASSERT_EQ(tsv.status, 0) << tsv.err;
  const Table rows = parseTsv(tsv.out);
  ASSERT_EQ(rows.size(), paths.size()) << tsv.out;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const std::string path = qv::tsvUnescape(rows[i].at("path"));
    EXPECT_EQ(path, paths[i]);
    EXPECT_TRUE(fs::exists(path)) << path;
  }

  args.push_back("--json");
  const ProgramRun json = qv(args, dir_.path());
  ASSERT_EQ(json.status, 0) << json.err;
  std::istringstream lines(json.out);
  std::size_t i = 0;
  for (std::string line; std::getline(lines, line); ++i) {
    ASSERT_LT(i, paths.size());
    nlohmann::json object;
    ASSERT_NO_THROW(object = nlohmann::json::parse(line)) << line;  // strict: UTF-8 only
    if (object.contains("path_bytes")) {
      const std::string hex = object.at("path_bytes");
      std::string bytes;
      for (std::size_t k = 0; k + 1 < hex.size(); k += 2)
        bytes += static_cast<char>(std::stoi(hex.substr(k, 2), nullptr, 16));
      EXPECT_EQ(bytes, paths[i]);
      EXPECT_NE(object.at("path").get<std::string>().find("\xEF\xBF\xBD"), std::string::npos);
    } else {
      EXPECT_EQ(object.at("path"), paths[i]);
    }
  }
  EXPECT_EQ(i, paths.size());
}

// Inputs that are not structure files fail their own rows, without blocking
// or unbounded work, and the run goes on.
TEST_F(QvScore, InputsThatAreNotStructureFilesFailTheirRows) {
  const std::string good = structure("good.pdb", qv::testing::awkwardPdbText(false));
  const std::string fifo = (dir_.path() / "fifo.pdb").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Zeros compress well: a small file that holds far more than the cap.
  const std::string big = (dir_.path() / "zeros.pdb.gz").string();
  qv::testing::writeGzip(big, std::string(1 << 20, '\0'));
  const ProgramRun run = qv({"score", "--data", qv::testing::tableFolder().string(), "--max-size", "64K",
                             fifo, big, "/dev/null", good},
                            dir_.path(), "", std::chrono::seconds(60));
  ASSERT_FALSE(run.timedOut);
  EXPECT_EQ(run.status, 1);
  const Table rows = parseTsv(run.out);
  ASSERT_EQ(rows.size(), 4u) << run.out << run.err;
  EXPECT_EQ(rows[0].at("error"), "Not a regular file: " + fifo);
  EXPECT_NE(rows[1].at("error").find("too large"), std::string::npos) << rows[1].at("error");
  EXPECT_NE(rows[1].at("error").find("64 KiB"), std::string::npos) << rows[1].at("error");
  EXPECT_EQ(rows[2].at("error"), "Not a regular file: /dev/null");
  EXPECT_EQ(rows[3].at("status"), "ok");
}

TEST_F(QvScore, FoldersAreWalkedOnceEachAndAnEmptyListIsAnError) {
  const fs::path set = dir_.path() / "set";
  fs::create_directories(set / "sub");
  writeFile(set / "a.pdb", qv::testing::awkwardPdbText(false));
  writeFile(set / "sub" / "b.pdb", qv::testing::awkwardPdbText(true));
  fs::create_directory_symlink(".", set / "loop");
  fs::create_directory_symlink("..", set / "sub" / "up");
  ::mkfifo((set / "sub" / "pipe.pdb").c_str(), 0600);
  const std::string data = qv::testing::tableFolder().string();
  const ProgramRun run = qv({"score", "--data", data, "set"}, dir_.path(), "", std::chrono::seconds(60));
  const Table rows = parseTsv(run.out);
  std::vector<std::string> found;
  for (const auto& row : rows) found.push_back(row.at("path"));
  EXPECT_EQ(found, (std::vector<std::string>{"set/a.pdb", "set/sub/b.pdb", "set/sub/pipe.pdb"})) << run.err;
  EXPECT_EQ(rows.at(2).at("status"), "failed");

  fs::create_directory(dir_.path() / "empty");
  const ProgramRun none = qv({"score", "--data", data, "empty"}, dir_.path());
  EXPECT_EQ(none.status, 3);
  EXPECT_EQ(none.out, "");
  EXPECT_NE(none.err.find("no structure files"), std::string::npos) << none.err;

  // A folder that cannot be read is a failed row (root reads every folder).
  if (::geteuid() == 0) return;
  fs::create_directory(set / "closed");
  fs::permissions(set / "closed", fs::perms::none);
  const ProgramRun closed = qv({"score", "--data", data, "set"}, dir_.path());
  fs::permissions(set / "closed", fs::perms::owner_all);
  const Table closedRows = parseTsv(closed.out);
  ASSERT_EQ(closedRows.size(), 4u) << closed.err;
  EXPECT_EQ(closedRows[1].at("path"), "set/closed");
  EXPECT_NE(closedRows[1].at("error").find("Unable to read directory"), std::string::npos);
}

// A failed write ends the run at once, with the status of a run whose rows
// are missing (3), never that of rows written and marked failed (1): a batch
// that accepts 1 must not take a cut table for a whole one.
TEST_F(QvScore, FailedWriteIsAnError) {
  const std::string path = structure("pro.pdb", qv::testing::awkwardPdbText(false));
  for (const bool json : {false, true}) {
    std::vector<std::string> args = {"score", "--data", qv::testing::tableFolder().string(), path};
    if (json) args.push_back("--json");
    const ProgramRun run = qv(args, dir_.path(), "/dev/full");
    EXPECT_EQ(run.status, 3);
    EXPECT_NE(run.err.find("unable to write"), std::string::npos) << run.err;
  }
}

// Every model of a file, scored on several threads, is the same row as that
// model alone in a file of its own.
TEST_F(QvScore, AllModelsOnThreadsMatchEachModelAlone) {
  const std::string a = qv::testing::awkwardPdbText(false), b = qv::testing::awkwardPdbText(true);
  std::string models;
  for (int k = 0; k < 7; ++k)
    models += "MODEL     " + std::to_string(k + 1) + "\n" + (k % 2 ? b : a) + "ENDMDL\n";
  const std::string path = structure("models.pdb", models);
  const std::string alone[] = {structure("a.pdb", a), structure("b.pdb", b)};
  const std::string data = qv::testing::tableFolder().string();
  const ProgramRun one = qv({"score", "--data", data, alone[0], alone[1]}, dir_.path());
  const Table single = parseTsv(one.out);
  ASSERT_EQ(single.size(), 2u);
  for (const char* threads : {"1", "2", "5"}) {
    const ProgramRun run = qv({"score", "--data", data, "--all-models", "-j", threads, path}, dir_.path());
    const Table rows = parseTsv(run.out);
    ASSERT_EQ(rows.size(), 7u) << run.err;
    for (std::size_t k = 0; k < rows.size(); ++k) {
      EXPECT_EQ(rows[k].at("model"), std::to_string(k + 1));
      for (const char* column : {"calQV_total", "calQVSCB4_total", "calQVSCB4_Nres", "error"})
        EXPECT_EQ(rows[k].at(column), single[k % 2].at(column)) << column << " model " << k + 1;
    }
  }
}

using qv::testing::kSanitized;

// Threads short of address space are workers fewer, never an aborted run nor
// a lost row. With a gigabyte of stack to a thread and three gigabytes of
// address space, only a couple of the threads asked for can start. With the
// stack left as it is, hundreds start and their stacks leave the work too
// little memory: a file that runs out goes back to the queue and its thread
// ends. Either way the rows are those of one thread, in order.
TEST_F(QvScore, ThreadsShortOfAddressSpaceLeaveTheirFilesToTheOthers) {
  if (kSanitized) GTEST_SKIP() << "sanitizers need more address space than the limit leaves";
  const struct {
    const char* limits;
    int files;
  } cases[] = {{"ulimit -s 1048576 && ulimit -v 3000000", 24}, {"ulimit -v 1000000", 200}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.limits);
    std::vector<std::string> args = {"score", "--data", qv::testing::tableFolder().string()};
    for (int i = 0; i < c.files; ++i)
      args.push_back(structure(std::to_string(i) + ".pdb", qv::testing::awkwardPdbText(i % 2 == 1)));
    const ProgramRun one = qv(args, dir_.path());
    ASSERT_EQ(one.status, 0) << one.err;
    args.insert(args.begin() + 1, {"-j", "600"});
    args.insert(args.begin(),
                {"-c", std::string(c.limits) + " || exit 77; exec \"$0\" \"$@\"", QV_TOOL_PATH});
    const ProgramRun limited = qv::testing::runProgram("/bin/sh", args, dir_.path());
    if (limited.status == 77) GTEST_SKIP() << "the limits cannot be set here";
    EXPECT_EQ(limited.status, 0) << limited.err;
    const Table rows = parseTsv(limited.out);
    EXPECT_EQ(rows.size(), static_cast<std::size_t>(c.files));
    EXPECT_TRUE(rows == parseTsv(one.out)) << "rows differ from one thread's:\n" << limited.out;
  }
}

// Under an address-space limit many threads score as one does. Each thread's
// stack and allocator arena keep their address space for the whole run, so
// threads past what the limit holds leave the last of them too little: files
// of many residue counts (a potential each) ran out of memory at -j 64 where
// one thread scored them all.
TEST_F(QvScore, ManyThreadsUnderAnAddressSpaceLimitScoreAsOneDoes) {
  if (kSanitized) GTEST_SKIP() << "sanitizers need more address space than the limit leaves";
  std::ifstream ubiquitin(std::string(QV_SOURCE_DIR) + "/data/examples/1ubq.pdb");
  std::vector<std::string> atoms;
  for (std::string line; std::getline(ubiquitin, line);)
    if (line.starts_with("ATOM")) atoms.push_back(line);
  ASSERT_FALSE(atoms.empty());
  std::vector<std::string> args = {"score", "--data", qv::testing::tableFolder().string()};
  for (int residues = 20; residues <= 76; ++residues) {
    std::string text;
    for (const std::string& atom : atoms)
      if (std::stoi(atom.substr(22, 4)) <= residues) text += atom + "\n";
    args.push_back(structure(std::to_string(residues) + ".pdb", text + "END\n"));
  }
  const ProgramRun one = qv(args, dir_.path());
  ASSERT_EQ(one.status, 0) << one.err;
  args.insert(args.begin() + 1, {"-j", "64"});
  for (const char* limit : {"ulimit -v 300000", "ulimit -v 350000", "ulimit -v 600000"}) {
    SCOPED_TRACE(limit);
    std::vector<std::string> limited = args;
    limited.insert(limited.begin(),
                   {"-c", std::string(limit) + " || exit 77; exec \"$0\" \"$@\"", QV_TOOL_PATH});
    const ProgramRun run = qv::testing::runProgram("/bin/sh", limited, dir_.path());
    if (run.status == 77) GTEST_SKIP() << "the limit cannot be set here";
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(parseTsv(run.out) == parseTsv(one.out)) << "rows differ from one thread's:\n" << run.out;
  }
}

// Run from a folder that holds tables, a named folder that does not must
// still fail the run: scoring with other tables would be a silent wrong number.
// The columns of a run without --confidence, as users' scripts read them.
constexpr const char* kPlainColumns =
    "path\tmodel\tcalQV_Nres\tcalQV_atoms\tcalQV_distance\tcalQV_total\tcalQVSCB4_Nres\tcalQVSCB4_atoms\t"
    "calQVSCB4_distance\tcalQVSCB4_orientation\tcalQVSCB4_total\tcalQV_z\tcalQVSCB4_z\tstatus\terror\n";

TEST_F(QvScore, ConfidenceFromBFactorsAddsTheMeanAndTheCombinedColumnsAndChangesNoOther) {
  // The CA carries the residue's pLDDT, 40 + 3 per residue (mean 62.5 over
  // 16), the other atoms a lower value that must not count; a file of equal
  // B-factors (the fixture's 20.00) carries none.
  const std::string helix = qv::testing::leucineHelix(0.2, 16);
  const auto plddt = [](int residue, bool ca) { return ca ? 40.0 + 3 * residue : 10.0; };
  const std::vector<std::string> paths = {
      structure("percent.pdb", qv::testing::withBFactors(helix, plddt)),
      structure("fraction.pdb",
                qv::testing::withBFactors(helix, [&](int r, bool ca) { return plddt(r, ca) / 100; })),
      structure("equal.pdb", helix)};
  const std::string data = QV_SHIPPED_TABLES;
  std::vector<std::string> plain = {"score", "--data", data}, none = plain, asked = plain;
  none.insert(none.end(), {"--confidence", "none"});
  asked.insert(asked.end(), {"--confidence", "b-factor"});
  for (std::vector<std::string>* args : {&plain, &none, &asked})
    args->insert(args->end(), paths.begin(), paths.end());
  std::vector<std::string> asJson = asked;
  asJson.insert(asJson.begin() + 1, "--json");

  const ProgramRun before = qv(plain, dir_.path());
  ASSERT_EQ(before.status, 0) << before.err;
  EXPECT_EQ(before.out.substr(0, before.out.find('\n') + 1), kPlainColumns);
  EXPECT_EQ(qv(none, dir_.path()).out, before.out);

  const ProgramRun run = qv(asked, dir_.path()), json = qv(asJson, dir_.path());
  ASSERT_EQ(run.status, 0) << run.err;
  ASSERT_EQ(json.status, 0) << json.err;
  const Table rows = parseTsv(run.out), plainRows = parseTsv(before.out);
  ASSERT_EQ(rows.size(), 3u);
  std::istringstream jsonLines(json.out);
  for (std::size_t k = 0; k < rows.size(); ++k) {
    for (const auto& [column, value] : plainRows[k]) EXPECT_EQ(rows[k].at(column), value) << column;
    std::string line;
    std::getline(jsonLines, line);
    const nlohmann::json object = nlohmann::json::parse(line);
    const bool carries = k < 2;
    if (carries) {
      EXPECT_EQ(rows[k].at("confidence"), "62.500") << paths[k];
      EXPECT_EQ(rows[k].at("confidence_note"), "");
      EXPECT_EQ(object.at("confidence").get<double>(), 62.5);
      EXPECT_TRUE(object.at("confidence_note").is_null());
    } else {
      EXPECT_EQ(rows[k].at("confidence"), "");
      EXPECT_EQ(rows[k].at("confidence_note"), "no confidence: every B-factor is 20");
      EXPECT_TRUE(object.at("confidence").is_null());
      EXPECT_EQ(object.at("confidence_note"), "no confidence: every B-factor is 20");
      EXPECT_NE(run.err.find(paths[k] + " (model 1): no confidence: every B-factor is 20"), std::string::npos)
          << run.err;
    }
    for (const std::string program : {"calQV", "calQVSCB4"}) {
      ASSERT_NE(rows[k].at(program + "_z"), "") << "the shipped tables have natives";
      const double z = object.at(program).at("z").get<double>();
      const double zconf = object.at(program).at("zconf").get<double>();
      // z and zconf are each rounded to three decimals as printed.
      EXPECT_NEAR(zconf, carries ? z - (62.5 - 70) / 20 : z, 1.01e-3) << program << " " << paths[k];
      EXPECT_EQ(std::stod(rows[k].at(program + "_zconf")), zconf);
    }
  }
}

TEST_F(QvScore, RunThatCannotStartWritesNoRows) {
  const std::string path = structure("pro.pdb", qv::testing::awkwardPdbText(false));
  const fs::path here = qv::testing::tableFolder();
  const std::string nowhere = (dir_.path() / "nowhere").string();
  TempDir empty;
  // qv score's 3 says that rows are missing; other subcommands fail with 1.
  const struct {
    std::vector<std::string> args;
    const char* environment;  // QV_DATA, or null for unset
    std::string named;
    int status;
  } cases[] = {{{"score", "--data", nowhere, path}, nullptr, "--data " + nowhere, 3},
               {{"score", "--data", empty.path().string(), "--program", "calQV", path},
                nullptr,
                "--data " + empty.path().string(),
                3},
               {{"score", path}, "/empty/qv/data", "QV_DATA /empty/qv/data", 3},
               {{"score", "@" + nowhere}, nullptr, "Unable to open list file: " + nowhere, 3},
               {{"profile", path}, "/empty/qv/data", "QV_DATA /empty/qv/data", 1}};
  for (const auto& c : cases) {
    if (c.environment != nullptr) ::setenv("QV_DATA", c.environment, 1);
    const ProgramRun run = qv(c.args, here);
    ::unsetenv("QV_DATA");
    EXPECT_EQ(run.status, c.status) << c.named;
    EXPECT_EQ(run.out, "") << c.named;
    EXPECT_NE(run.err.find(c.named), std::string::npos) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  }
  // Named nowhere, the working folder's tables are found.
  EXPECT_EQ(qv({"score", path}, here).status, 0);
}

}  // namespace
