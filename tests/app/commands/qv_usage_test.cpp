// qv's usage errors as a user meets them: one exit status for all of them,
// and messages that name what was wrong in a line one can read.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/count_files.hpp"
#include "support/run_program.hpp"
#include "support/table_folder.hpp"
#include "support/tsv_rows.hpp"

namespace {

using qv::testing::TempDir;

TEST(QvUsage, EveryUsageErrorExitsTwoWithAReadableMessage) {
  TempDir dir;
  qv::testing::writeFile(dir.path() / "s.pdb", qv::testing::awkwardPdbText());
  const struct {
    std::vector<std::string> args;
    std::vector<std::string> said;  // in the message
  } cases[] = {
      {{"scor", "s.pdb"}, {"'scor'", "train", "eval", "score", "profile"}},
      {{}, {"subcommand"}},
      {{"score", "--no-such-option", "s.pdb"}, {"--no-such-option"}},
      {{"score"}, {"inputs"}},
      {{"score", "-j", "-1", "s.pdb"}, {"-1"}},
      {{"score", "-j", "two", "s.pdb"}, {"two"}},
      {{"score", "-j", "", "s.pdb"}, {"''"}},
      {{"score", "-j", "99999999999999999999999", "s.pdb"}, {"too large"}},
      {{"eval", "-j", "-2", "--labels", "l.tsv", "--models", "."}, {"-2"}},
      {{"train", "-j", "-3", "s.pdb", "-o", "out"}, {"-3"}},
      {{"train", "--min-residues", "-4", "s.pdb", "-o", "out"}, {"-4"}},
      {{"train", "--size-exponent", "9", "s.pdb", "-o", "out"}, {"9"}},
      {{"profile", "--model", "0", "s.pdb"}, {"'0'"}},
      {{"profile", "--model", "3000000000", "s.pdb"}, {"too large"}},
      {{"profile", "--window", "0", "s.pdb"}, {"'0'"}},
      {{"profile", "--program", "calQW", "s.pdb"}, {"calQW"}},
      // A negative size would wrap round to no limit.
      {{"score", "--max-size", "-1", "s.pdb"}, {"--max-size", "'-1' is negative"}},
      {{"score", "--max-size=-1K", "s.pdb"}, {"'-1K' is negative"}},
      {{"profile", "--max-size", " -5", "s.pdb"}, {"negative"}},
      {{"train", "--max-size", "-1", "s.pdb", "-o", "out"}, {"negative"}},
  };
  for (const auto& c : cases) {
    std::string shown;
    for (const std::string& arg : c.args) shown += arg + ' ';
    const auto run = qv::testing::runProgram(QV_TOOL_PATH, c.args, dir.path());
    EXPECT_EQ(run.status, 2) << shown << run.err;
    EXPECT_EQ(run.out, "") << shown;
    for (const std::string& word : c.said)
      EXPECT_NE(run.err.find(word), std::string::npos) << shown << run.err;
    EXPECT_EQ(run.err.rfind("qv: ", 0), 0u) << shown << run.err;
    // CLI11's own ranges print the largest double in full.
    std::istringstream lines(run.err);
    for (std::string line; std::getline(lines, line);) EXPECT_LT(line.size(), 200u) << shown << line;
  }
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "out"));

  // Help and version are no errors; -j 0 is every CPU, as by default.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--help"}, {"--version"}, {"score", "--help"}}) {
    const auto run = qv::testing::runProgram(QV_TOOL_PATH, args, dir.path());
    EXPECT_EQ(run.status, 0) << args[0];
    EXPECT_FALSE(run.out.empty());
  }
  std::string rows[2];
  for (int j = 0; j < 2; ++j) {
    const auto run = qv::testing::runProgram(
        QV_TOOL_PATH,
        {"score", "-j", std::to_string(j), "--data", qv::testing::tableFolder().string(), "s.pdb"},
        dir.path());
    EXPECT_EQ(run.status, 0) << run.err;
    rows[j] = run.out;
  }
  EXPECT_EQ(qv::testing::parseTsv(rows[0]), qv::testing::parseTsv(rows[1]));
  EXPECT_EQ(qv::testing::parseTsv(rows[0]).size(), 1u);
}

}  // namespace
