// qv score run as a process: the scorers' energies to the digit, rows in
// input order whatever fails, shards that cover a list once.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>

#include "support/count_files.hpp"
#include "support/run_program.hpp"
#include "support/table_folder.hpp"

namespace {

namespace fs = std::filesystem;
using qv::testing::ProgramRun;
using qv::testing::TempDir;
using qv::testing::writeFile;

using Table = std::vector<std::map<std::string, std::string>>;

// Rows of a TSV with a header, each a map from column to field.
Table parseTsv(const std::string& text) {
  // The first line becomes the header and each later one a row, so empty output gives an empty
  // table.
  std::istringstream lines(text);
  std::vector<std::string> header;
  Table rows;
  for (std::string line; std::getline(lines, line);) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    // Empty fields are kept, because failed rows leave columns blank: "a\t\tb" gives "a", "" and
    // "b". The push after the loop adds the last field, which no tab follows.
    for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
      fields.push_back(line.substr(start, tab - start));
    fields.push_back(line.substr(start));
    if (header.empty()) {
      header = fields;
      continue;
    }
    // A wrong field count is reported without ending the parse; the smaller of the two sizes then
    // keeps both indexes in range.
    EXPECT_EQ(fields.size(), header.size()) << line;
    auto& row = rows.emplace_back();
    for (std::size_t i = 0; i < std::min(fields.size(), header.size()); ++i) row[header[i]] = fields[i];
  }
  return rows;
}

// The working directory matters to the caller: relative inputs are resolved against it, and it is
// one of the places searched for tables.
ProgramRun qv(const std::vector<std::string>& args, const fs::path& cwd) {
  return qv::testing::runProgram(QV_TOOL_PATH, args, cwd);
}

// What a scorer prints, as the number alone, or its message when it fails.
std::string scorerSays(const char* program, const fs::path& tables, const std::string& path) {
  // The scorer gets no table option and runs inside the table folder instead, so a relative
  // structure path would be looked up there.
  const ProgramRun run = qv::testing::runProgram(program, {path}, tables);
  // Only the first line of the message is kept; when there is no newline, find gives npos and
  // substr takes the whole text.
  if (run.status != 0) return "error: " + run.err.substr(0, run.err.find('\n'));
  std::istringstream words(run.out);
  std::string q, p, equals, value;
  // The value is the fourth word of the output, as in "a b = 1.5". It stays text, so comparing it
  // checks the printed digits and not a rounded number.
  words >> q >> p >> equals >> value;
  return value;
}

// GoogleTest builds a new fixture for each test, so files written by one test are not in the
// folder of the next.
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
    // The row count must stop the test when wrong, since the loop indexes rows by the position of
    // the path.
    ASSERT_EQ(rows.size(), paths.size()) << run.err;
    for (std::size_t i = 0; i < paths.size(); ++i) {
      SCOPED_TRACE(paths[i]);
      const auto& row = rows[i];
      EXPECT_EQ(row.at("path"), paths[i]);
      const std::string basic = scorerSays(QV_CALQV_PATH, tables, paths[i]);
      const std::string extended = scorerSays(QV_CALQVSCB4_PATH, tables, paths[i]);
      // The program name serves twice, as the prefix of its message in the error column and as the
      // prefix of its total column.
      for (const auto& [program, says] : {std::pair{"calQV", basic}, {"calQVSCB4", extended}}) {
        // The 7 characters of "error: " are dropped and the program's name put in front, giving
        // "calQV: message". It is searched for anywhere in the field, because one row can hold the
        // messages of both programs.
        if (says.rfind("error: ", 0) == 0)
          EXPECT_NE(row.at("error").find(program + std::string(": ") + says.substr(7)), std::string::npos)
              << row.at("error");
        else
          EXPECT_EQ(row.at(program + std::string("_total")), says);
      }
    }
    // Index 2 is hetero.pdb, the third path above. One failed row is enough to make the whole run
    // exit with 1, though every row is still written.
    EXPECT_EQ(rows[2].at("status"), "failed");  // calQVSCB4 reads no HETATM records
    EXPECT_EQ(run.status, 1);
  }
}

TEST_F(QvScore, FailedFileInTheMiddleKeepsItsPlaceAndTheRunGoesOn) {
  const std::string good = structure("good.pdb", qv::testing::awkwardPdbText(false));
  const std::string missing = (dir_.path() / "missing.pdb").string();
  // The quote before open is never closed, so this file can be opened but not parsed, a different
  // failure from the missing file before it.
  const std::string junk = structure("junk.cif", "data_junk\nloop_\n_atom_site.id\n'open\n");
  const std::string other = structure("other.pdb", qv::testing::awkwardPdbText(true));
  // One thread and several must give the same rows; with three, a file that fails early could
  // otherwise overtake a good one.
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
    // A failed row keeps its path and message but leaves the model and the totals blank, so no
    // number can be mistaken for a score.
    EXPECT_EQ(rows[1].at("error"), "Unable to open input file: " + missing);
    EXPECT_EQ(rows[1].at("model"), "");
    EXPECT_EQ(rows[1].at("calQVSCB4_total"), "");
    // Searching backwards from position 0 is a prefix test: the parser's own detail may follow the
    // path.
    EXPECT_EQ(rows[2].at("error").rfind("Unable to read mmCIF file: " + junk, 0), 0u);
    EXPECT_NE(rows[3].at("calQVSCB4_total"), "");
  }
}

TEST_F(QvScore, ShardsTogetherScoreEveryInputOnceInOrder) {
  fs::create_directories(dir_.path() / "set");
  // Numbering from 100 to 110 keeps three digits in every name, so sorting by name and by number
  // agree. The alternating text makes neighbouring rows differ in more than their path.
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
    // Eleven files over four shards leave two or three for each, so none may come out nearly
    // empty.
    EXPECT_GE(rows.size(), 2u);
    joined.insert(joined.end(), rows.begin(), rows.end());
  }
  // The parts are joined in shard order and compared row by row, so a lost, repeated or moved file
  // fails. Shards must therefore be consecutive runs: taking every fourth file would give 0, 4, 8
  // first and not match.
  EXPECT_EQ(joined, all);
  EXPECT_NE(qv({"score", "--data", data, "--shard", "5/4", "set"}, dir_.path()).status, 0);
}

TEST_F(QvScore, JsonLinesCarryTheRowsValues) {
  // The quote in the file name has to come out escaped in the JSON.
  const std::string path = structure("a\"b.pdb", qv::testing::awkwardPdbText(false));
  const std::string data = qv::testing::tableFolder().string();
  const auto row = parseTsv(qv({"score", "--data", data, path}, dir_.path()).out).at(0);
  const ProgramRun json = qv({"score", "--json", "--data", data, path}, dir_.path());
  ASSERT_EQ(json.status, 0) << json.err;
  // The TSV fields are pasted in unquoted, so the JSON must print the same digits as the table,
  // with its keys in this order and one newline at the end.
  const std::string expected =
      "{\"path\":\"" + (dir_.path() / "a\\\"b.pdb").string() +
      "\",\"model\":1,\"calQV\":{\"Nres\":" + row.at("calQV_Nres") + ",\"atoms\":" + row.at("calQV_atoms") +
      ",\"distance\":" + row.at("calQV_distance") + ",\"total\":" + row.at("calQV_total") +
      "},\"calQVSCB4\":{\"Nres\":" + row.at("calQVSCB4_Nres") + ",\"atoms\":" + row.at("calQVSCB4_atoms") +
      ",\"distance\":" + row.at("calQVSCB4_distance") +
      ",\"orientation\":" + row.at("calQVSCB4_orientation") + ",\"total\":" + row.at("calQVSCB4_total") +
      "},\"status\":\"ok\",\"error\":null}\n";
  EXPECT_EQ(json.out, expected);
}

// Run from a folder that holds tables, a named folder that does not must
// still fail the run: scoring with other tables would be a silent wrong number.
TEST_F(QvScore, NamedTableFolderWithoutTablesFailsTheRun) {
  const std::string path = structure("pro.pdb", qv::testing::awkwardPdbText(false));
  const fs::path here = qv::testing::tableFolder();
  const std::string nowhere = (dir_.path() / "nowhere").string();
  TempDir empty;
  // The cases cover a folder that does not exist, one that exists but is empty, and a bad
  // environment variable for both score and profile.
  const struct {
    std::vector<std::string> args;
    const char* environment;  // QV_DATA, or null for unset
    std::string named;
  } cases[] = {{{"score", "--data", nowhere, path}, nullptr, "--data " + nowhere},
               {{"score", "--data", empty.path().string(), "--program", "calQV", path},
                nullptr,
                "--data " + empty.path().string()},
               {{"score", path}, "/empty/qv/data", "QV_DATA /empty/qv/data"},
               {{"profile", path}, "/empty/qv/data", "QV_DATA /empty/qv/data"}};
  for (const auto& c : cases) {
    // The child process inherits the variable. It is unset straight after the run, so it cannot
    // reach the next case.
    if (c.environment != nullptr) ::setenv("QV_DATA", c.environment, 1);
    const ProgramRun run = qv(c.args, here);
    ::unsetenv("QV_DATA");
    EXPECT_EQ(run.status, 1) << c.named;
    EXPECT_EQ(run.out, "") << c.named;
    EXPECT_NE(run.err.find(c.named), std::string::npos) << run.err;
    // Exactly one newline means the user gets a single line of error.
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  }
  // Named nowhere, the working folder's tables are found.
  EXPECT_EQ(qv({"score", path}, here).status, 0);
}

}  // namespace
