// qv eval run as a process: which models are natives, figures that are
// numbers or empty, and pictures written whatever the targets are called.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/count_files.hpp"
#include "support/pdb_records.hpp"
#include "support/run_program.hpp"
#include "support/table_folder.hpp"
#include "support/tsv_rows.hpp"

namespace {

namespace fs = std::filesystem;
using qv::testing::parseTsv;
using qv::testing::TempDir;
using qv::testing::writeFile;

// "m<number>.pdb"
std::string modelName(int m) { return std::string("m").append(std::to_string(m)).append(".pdb"); }

// Models m0.pdb ... m{n-1}.pdb of helices that score differently.
void writeModels(const fs::path& folder, int count) {
  fs::create_directories(folder);
  for (int m = 0; m < count; ++m) writeFile(folder / modelName(m), qv::testing::leucineHelix(0.4 * m, 14));
}

qv::testing::ProgramRun eval(const fs::path& dir, std::vector<std::string> options) {
  std::vector<std::string> args = {
      "eval", "--labels", "labels.tsv", "--models", "models", "--data", qv::testing::tableFolder().string()};
  args.insert(args.end(), options.begin(), options.end());
  return qv::testing::runProgram(QV_TOOL_PATH, args, dir);
}

// Without a native column no model is a native unless asked for; a target
// without one has empty native figures and is not counted in the summary;
// an r that cannot be computed is empty; no field is ever nan.
TEST(QvEval, NativesComeFromTheNativeColumnOrTheRuleWhenAsked) {
  TempDir dir;
  writeModels(dir.path() / "models", 9);
  // T1: a native and three decoys. T2: a perfect prediction (tm_score 1)
  // and two decoys of one label, so r cannot be computed. T3: one decoy.
  const std::string models[][3] = {{"m0.pdb", "T1", "1"},   {"m1.pdb", "T1", "0.7"}, {"m2.pdb", "T1", "0.5"},
                                   {"m3.pdb", "T1", "0.2"}, {"m4.pdb", "T2", "1"},   {"m5.pdb", "T2", "0.4"},
                                   {"m6.pdb", "T2", "0.4"}, {"m7.pdb", "T3", "0.3"}};
  std::string withoutColumn = "model\ttarget\ttm_score\n", withColumn = "model\ttarget\tnative\ttm_score\n";
  for (const auto& [model, target, tm] : models) {
    withoutColumn += model + '\t' + target + '\t' + tm + '\n';
    withColumn += model + '\t' + target + '\t' + (model == "m0.pdb" ? "1" : "0") + '\t' + tm + '\n';
  }
  const struct {
    const char* name;
    std::string labels;
    std::vector<std::string> options;
    std::vector<std::string> natives;  // targets with a native
    std::vector<std::string> named;    // models said to be taken as natives
  } cases[] = {
      {"no native column", withoutColumn, {}, {}, {}},
      {"label rule", withoutColumn, {"--native-from-labels"}, {"T1", "T2"}, {"m0.pdb", "m4.pdb"}},
      {"native column", withColumn, {}, {"T1"}, {}},
      {"native column wins over the rule", withColumn, {"--native-from-labels"}, {"T1"}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile(dir.path() / "labels.tsv", c.labels);
    const auto run = eval(dir.path(), c.options);
    ASSERT_EQ(run.status, 0) << run.err;
    for (const char* model : {"m0.pdb", "m4.pdb"}) {
      const bool named = std::find(c.named.begin(), c.named.end(), model) != c.named.end();
      EXPECT_EQ(run.err.find(model) != std::string::npos, named) << run.err;
    }
    // The figures name the tables that made them.
    const std::string fingerprint = qv::tableSetFingerprint(qv::testing::loadedTables().digests);
    EXPECT_EQ(run.out.rfind("# count tables: " + qv::testing::tableFolder().string() +
                                " (--data), fingerprint " + fingerprint + "\n",
                            0),
              0u)
        << run.out;
    const qv::testing::TsvRows rows = parseTsv(run.out);
    ASSERT_EQ(rows.size(), 8u);  // three targets and the summary, for each program
    for (const auto& row : rows) {
      for (const auto& [column, field] : row) EXPECT_EQ(field.find("nan"), std::string::npos) << column;
      const std::string& target = row.at("target");
      if (target == "all") {
        EXPECT_EQ(row.at("targets"), "3");
        std::size_t decoys = 0;  // every target's, each a number
        for (const auto& other : rows)
          if (other.at("program") == row.at("program") && other.at("target") != "all") {
            EXPECT_EQ(other.at("targets"), "1");
            decoys += std::stoul(other.at("decoys"));
          }
        EXPECT_EQ(row.at("decoys"), std::to_string(decoys));
        const std::string count = std::to_string(c.natives.size());
        EXPECT_EQ(row.at("native_first").substr(row.at("native_first").find('/')), "/" + count);
        EXPECT_EQ(row.at("native_z").empty(), c.natives.empty());
        EXPECT_FALSE(row.at("r_energy_tm_score").empty());  // T1's r
        continue;
      }
      const bool native = std::find(c.natives.begin(), c.natives.end(), target) != c.natives.end();
      EXPECT_EQ(row.at("native_first") == "-", !native) << target;
      EXPECT_EQ(row.at("native_z").empty(), !native) << target;
      if (native) std::stod(row.at("native_z"));
      // T3 has one decoy, and T2's decoys share one label once m4 is its
      // native: no r.
      EXPECT_EQ(row.at("r_energy_tm_score").empty(), target == "T3" || (target == "T2" && native)) << target;
      // The ranking of the decoys: none for T3's one; T2's two of one label
      // have no rank correlation, and either pick is the best.
      EXPECT_EQ(row.at("rho_tm_score").empty(), target == "T3" || (target == "T2" && native)) << target;
      EXPECT_EQ(row.at("best_picked").empty(), target == "T3") << target;
      if (target == "T2" && native) {
        EXPECT_EQ(row.at("best_picked"), "1.000");
      }
      if (target != "T3") {
        EXPECT_GE(std::stod(row.at("tm_score_lost")), 0.0) << target;
      }
    }
  }
}

// The rule refused where it cannot hold: a label without a known perfect
// value, and two natives of one target.
TEST(QvEval, LabelRuleRefusedWhereItCannotHold) {
  TempDir dir;
  writeModels(dir.path() / "models", 3);
  const struct {
    std::string labels;
    std::vector<std::string> options;
    std::string message;
  } cases[] = {
      {"model\tgdt_ts\nm0.pdb\t100\nm1.pdb\t40\n", {"--label", "gdt_ts", "--native-from-labels"}, "gdt_ts"},
      {"model\ttarget\trmsd\nm0.pdb\tA\t0\nm1.pdb\tA\t0\nm2.pdb\tA\t3\n", {"--native-from-labels"}, "m1.pdb"},
      {"model\ttarget\tnative\trmsd\nm0.pdb\tA\t1\t0\nm1.pdb\tA\t1\t1\n", {}, "m1.pdb"},
  };
  for (const auto& c : cases) {
    writeFile(dir.path() / "labels.tsv", c.labels);
    const auto run = eval(dir.path(), c.options);
    EXPECT_EQ(run.status, 1) << c.labels;
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
  }
}

// Target names too long for a file name get a shortened, still distinct
// one; a picture that cannot be written is named with its reason and costs
// only itself.
TEST(QvEval, EveryPictureThatCanBeWrittenIsWritten) {
  TempDir dir;
  writeModels(dir.path() / "models", 6);
  const std::string longA(300, 'a'), longB = std::string(299, 'a') + "b";
  const std::string targets[] = {longA, longB, "T1"};
  std::string labels = "model\ttarget\tnative\ttm_score\n";
  for (int m = 0; m < 6; ++m)
    labels.append(modelName(m)).append("\t" + targets[m / 2]).append(m % 2 == 0 ? "\t1\t1\n" : "\t0\t0.5\n");
  writeFile(dir.path() / "labels.tsv", labels);
  // T1's picture cannot be renamed over a folder of its name.
  fs::create_directories(dir.path() / "plots" / "T1.svg");
  const auto run = eval(dir.path(), {"--svg", "plots"});
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_NE(run.err.find("target T1"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("Is a directory"), std::string::npos) << run.err;
  EXPECT_EQ(parseTsv(run.out).size(), 8u);  // the figures are all there

  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir.path() / "plots"))
    if (entry.is_regular_file()) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  ASSERT_EQ(names.size(), 3u) << "overview and the two long targets, no temporaries";
  EXPECT_EQ(names.back(), "overview.svg");
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_LE(names[i].size(), 200u);
    EXPECT_EQ(names[i].rfind(std::string(150, 'a'), 0), 0u) << names[i];
  }
  if (std::string(QV_PYTHON).empty()) return;
  writeFile(dir.path() / "check.py",
            "import sys, xml.etree.ElementTree as ET\n"
            "ns = '{http://www.w3.org/2000/svg}'\n"
            "for name in sys.argv[1:]:\n"
            "    texts = [t.text or '' for t in ET.parse('plots/' + name).getroot().iter(ns + 'text')]\n"
            "    print(name, texts[0] if name != 'overview.svg' else len(texts))\n");
  std::vector<std::string> args = {"check.py"};
  args.insert(args.end(), names.begin(), names.end());
  const auto parsed = qv::testing::runProgram(QV_PYTHON, args, dir.path());
  EXPECT_EQ(parsed.status, 0) << parsed.err;
  // Each long target's picture carries its full name in the title.
  for (const std::string& target : {longA, longB})
    EXPECT_NE(parsed.out.find(target + ":"), std::string::npos) << parsed.out;
}

}  // namespace
