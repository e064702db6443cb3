// qv profile run as a process: a table that adds up to the programs' totals,
// and an SVG plot that an XML parser takes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "scoring/table_set.hpp"
#include "support/count_files.hpp"
#include "support/pdb_records.hpp"
#include "support/run_program.hpp"
#include "support/table_folder.hpp"
#include "support/tsv_rows.hpp"

namespace {

namespace fs = std::filesystem;
using qv::testing::ProgramRun;
using qv::testing::readFile;
using qv::testing::TempDir;
using qv::testing::writeFile;

ProgramRun qv(const std::vector<std::string>& args, const fs::path& cwd) {
  return qv::testing::runProgram(QV_TOOL_PATH, args, cwd);
}

// Column `column` (from 0) of every data line of a TSV, and the line count.
std::vector<double> column(const std::string& tsv, std::size_t column, std::string* header = nullptr) {
  std::istringstream lines(tsv);
  std::vector<double> values;
  std::string line;
  std::getline(lines, line);
  if (header) *header = line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string field;
    for (std::size_t i = 0; i <= column; ++i) std::getline(fields, field, '\t');
    values.push_back(std::stod(field));
  }
  return values;
}

double sum(const std::vector<double>& values) {
  double s = 0;
  for (const double v : values) s += v;
  return s;
}

class QvProfile : public ::testing::Test {
 protected:
  void SetUp() override {
    writeFile(dir_.path() / "pro.pdb", qv::testing::awkwardPdbText(false));
    const ProgramRun score = qv({"score", "--data", data_, "pro.pdb"}, dir_.path());
    ASSERT_EQ(score.status, 0) << score.err;
    // calQV_total and calQVSCB4_total, printed with six decimals.
    basic_ = column(score.out, 5).at(0);
    extended_ = column(score.out, 10).at(0);
  }
  TempDir dir_;
  std::string data_ = qv::testing::tableFolder().string();
  double basic_ = 0, extended_ = 0;
};

TEST_F(QvProfile, ResidueTotalsAddUpToWhatTheProgramsPrint) {
  const struct {
    std::vector<std::string> options;
    double total;
  } cases[] = {{{}, extended_}, {{"--program", "calQVSCB4"}, extended_}, {{"--program", "calQV"}, basic_}};
  for (const auto& c : cases) {
    std::vector<std::string> args = {"profile", "--data", data_, "pro.pdb", "-o", "profile.tsv"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const ProgramRun run = qv(args, dir_.path());
    ASSERT_EQ(run.status, 0) << run.err;
    std::string header;
    const std::string tsv = readFile(dir_.path() / "profile.tsv");
    const std::vector<double> totals = column(tsv, 6, &header);
    EXPECT_EQ(header, "chain\tresidue\ticode\tname\tdistance\torientation\ttotal\tz\tlocal_z");
    EXPECT_GT(totals.size(), 5u);
    // Each residue rounded to six decimals: the sum may be off by half a
    // millionth per residue.
    EXPECT_NEAR(sum(totals), c.total, 5e-7 * static_cast<double>(totals.size() + 1));
    const std::vector<double> distance = column(tsv, 4), orientation = column(tsv, 5);
    EXPECT_NEAR(sum(distance) + 0.1 * sum(orientation), c.total,
                1e-6 * static_cast<double>(totals.size() + 1));
  }
}

TEST_F(QvProfile, PlotIsWellFormedSvgWithBothLinesForAnyName) {
  if (std::string(QV_PYTHON).empty()) GTEST_SKIP() << "no python3 to parse the SVG with";
  const std::string check =
      "import re, sys, xml.etree.ElementTree as ET\n"
      "root = ET.parse(sys.argv[1]).getroot()\n"
      "ns = '{http://www.w3.org/2000/svg}'\n"
      "assert root.tag == ns + 'svg', root.tag\n"
      "assert root.get('viewBox') and float(root.get('width')) > 0\n"
      "texts = [t.text or '' for t in root.iter(ns + 'text')]\n"
      "assert sys.argv[2] == '-' or any(sys.argv[2] in t for t in texts), texts\n"
      // calQVSCB4's terms, the orientation one with the factor it is taken at.
      "terms = r'calQVSCB4 \\S+ kcal/mol: distance \\S+, orientation \\S+ \\(x 0\\.1\\); \\d+ residues'\n"
      "assert any(re.fullmatch(terms, t) for t in texts), texts\n"
      "assert any('Residue' in t for t in texts)\n"
      "lines = root.findall('.//' + ns + 'polyline')\n"
      "assert len(lines) == 4, len(lines)\n"
      "for line in lines:\n"
      "    points = [tuple(map(float, p.split(','))) for p in line.get('points').split()]\n"
      "    assert len(points) > 1\n"
      // The legend stays clear of the plot, where the chain labels are.
      "frame = [r for r in root.iter(ns + 'rect') if r.get('fill') == 'none'][0]\n"
      "bottom = float(frame.get('y')) + float(frame.get('height'))\n"
      "legend = [t for t in root.iter(ns + 'text') if 'running mean' in (t.text or '')]\n"
      "assert legend and all(float(t.get('y')) > bottom for t in legend)\n"
      // Each row's column, in order, side by side across the frame, named
      // in its title: what a page that shows the plot points at.
      "columns = root.findall('.//' + ns + 'rect[@data-residue]')\n"
      "assert [int(c.get('data-residue')) for c in columns] == list(range(int(sys.argv[3]))), len(columns)\n"
      "edges = [float(frame.get('x'))] + [float(c.get('x')) + float(c.get('width')) for c in columns]\n"
      "assert all(abs(float(c.get('x')) - edge) < 0.02 for c, edge in zip(columns, edges)), edges\n"
      "assert abs(edges[-1] - float(frame.get('x')) - float(frame.get('width'))) < 0.02 * len(columns)\n"
      "title = r'[A-Z]{3} (\\S+:)?-?\\d+\\S*: -?\\d+\\.\\d\\d kcal/mol, running mean -?\\d+\\.\\d\\d(, "
      "local_z -?\\d+\\.\\d\\d)?'\n"
      "assert all(re.fullmatch(title, c.find(ns + 'title').text) for c in columns), columns[0].find(ns + "
      "'title').text\n"
      "print('ok')\n";
  writeFile(dir_.path() / "check.py", check);
  // Names that must be escaped, that are not UTF-8, or hold control characters.
  const struct {
    std::string name, shown;
  } cases[] = {{"a&b<1>.pdb", "a&b<1>.pdb (model 1)"},
               {"raw\xFF\x01\x1B.pdb", "-"},
               {"tab\there\n.pdb", "-"},
               // Named by its folder too, as the report labels a model of
               // one of many predictors.
               {"models/AlphaFold2/T1104.pdb", "AlphaFold2/T1104.pdb (model 1)"}};
  for (const auto& c : cases) {
    fs::create_directories((dir_.path() / c.name).parent_path());
    fs::copy_file(dir_.path() / "pro.pdb", dir_.path() / c.name);
    const ProgramRun run = qv({"profile", "--data", data_, c.name, "--svg", "plot.svg"}, dir_.path());
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out.rfind("chain\tresidue", 0), 0u);  // the table on standard output
    const std::string rows = std::to_string(qv::testing::parseTsv(run.out).size());
    const ProgramRun parsed =
        qv::testing::runProgram(QV_PYTHON, {"check.py", "plot.svg", c.shown, rows}, dir_.path());
    EXPECT_EQ(parsed.status, 0) << c.name << ": " << parsed.err;
    EXPECT_EQ(parsed.out, "ok\n");
  }
}

// The plot shows local_z where the tables have residue norms (the shipped
// ones), with the strain threshold; the raw energies when asked for them,
// or without norms.
TEST_F(QvProfile, PlotShowsLocalZOrTheEnergiesAskedFor) {
  if (std::string(QV_PYTHON).empty()) GTEST_SKIP() << "no python3 to parse the SVG with";
  writeFile(dir_.path() / "axis.py",
            "import sys, xml.etree.ElementTree as ET\n"
            "ns = '{http://www.w3.org/2000/svg}'\n"
            "root = ET.parse(sys.argv[1]).getroot()\n"
            "title = [t.text for t in root.iter(ns + 'text') if (t.get('transform') or "
            "'').endswith('rotate(-90)')][0]\n"
            "lines = [l for l in root.iter(ns + 'line') if l.get('class') == 'threshold']\n"
            "assert all(0 < float(l.get('data-value')) < 3 for l in lines)\n"
            "print(title, len(lines))\n");
  const std::string shipped = QV_SHIPPED_TABLES;
  const struct {
    std::string tables;
    std::vector<std::string> plot;
    std::string shown;
  } cases[] = {{shipped, {}, "local_z (higher is more strained) 1"},
               {shipped, {"--plot", "local-z"}, "local_z (higher is more strained) 1"},
               {shipped, {"--plot", "energy"}, "Energy per residue (kcal/mol) 0"},
               {data_, {}, "Energy per residue (kcal/mol) 0"}};  // tables without residues.tsv
  for (const auto& c : cases) {
    std::vector<std::string> args = {"profile", "--data",   c.tables, "pro.pdb",
                                     "--svg",   "plot.svg", "-o",     "/dev/null"};
    args.insert(args.end(), c.plot.begin(), c.plot.end());
    const ProgramRun run = qv(args, dir_.path());
    ASSERT_EQ(run.status, 0) << run.err;
    const ProgramRun parsed = qv::testing::runProgram(QV_PYTHON, {"axis.py", "plot.svg"}, dir_.path());
    EXPECT_EQ(parsed.out, c.shown + "\n") << c.tables << ": " << parsed.err;
  }
}

TEST_F(QvProfile, AChainOrNameHoldingATabKeepsItsRowWhole) {
  // A PDB record takes any byte in its chain, insertion code and name
  // columns: escaped as qv score escapes a path, each row keeps its fields.
  std::string pdb = qv::testing::awkwardPdbText(false);
  std::istringstream lines(pdb);
  pdb.clear();
  for (std::string line; std::getline(lines, line); pdb += line + '\n')
    if (line.rfind("ATOM", 0) == 0 && line[21] == 'B') line[21] = '\t';
  writeFile(dir_.path() / "tab.pdb", pdb);
  const ProgramRun run = qv({"profile", "--data", data_, "tab.pdb"}, dir_.path());
  ASSERT_EQ(run.status, 0) << run.err;
  const qv::testing::TsvRows rows = qv::testing::parseTsv(run.out);
  EXPECT_TRUE(std::any_of(rows.begin(), rows.end(), [](const auto& row) { return row.at("chain") == "A"; }));
  EXPECT_TRUE(
      std::any_of(rows.begin(), rows.end(), [](const auto& row) { return row.at("chain") == "\\t"; }));
}

TEST_F(QvProfile, StructureTheProgramCannotScoreFailsWithItsMessage) {
  writeFile(dir_.path() / "water.pdb",
            "HETATM    1  O   HOH A   1       0.000   0.000   0.000  1.00  0.00\n");
  // An atom whose pairs the sum would drop without a word.
  std::string pdb = qv::testing::awkwardPdbText(false);
  pdb.replace(pdb.find("\nATOM     14") + 1 + 30, 8, "     nan");
  writeFile(dir_.path() / "nan.pdb", pdb);
  const struct {
    const char* file;
    std::string err;
  } cases[] = {{"water.pdb", "qv: water.pdb: No atoms read from PDB file\n"},
               {"nan.pdb",
                "qv: nan.pdb: Unusable coordinate: x = nan of atom 14 (CB GLU A 1) in nan.pdb; "
                "a coordinate must be a finite number below 1e8 in magnitude\n"}};
  for (const auto& c : cases) {
    const ProgramRun run = qv({"profile", "--data", data_, c.file}, dir_.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, c.err);
  }
}

// A write that fails (here past a file size limit) leaves the old file as
// it was and no temporary beside it, and says why; a device named as the
// output is still written to.
TEST_F(QvProfile, FailedWriteLeavesTheOldFileAndSaysWhy) {
  // Its table and plot pass the limit of 1 KiB; the messages on standard
  // error, a file too, stay below it.
  writeFile(dir_.path() / "long.pdb", qv::testing::leucineHelix(0.0, 60));
  const struct {
    const char* file;
    std::string options;
  } cases[] = {{"old.tsv", "-o old.tsv"}, {"old.svg", "-o /dev/null --svg old.svg"}};
  for (const auto& c : cases) {
    const std::string old = std::string("the old ") + c.file + " of several lines\n\n";
    fs::create_directories(dir_.path() / "out");
    writeFile(dir_.path() / "out" / c.file, old);
    const ProgramRun run =
        qv::testing::runProgram("/bin/bash",
                                {"-c", std::string("cd out && ulimit -f 1 && exec ") + QV_TOOL_PATH +
                                           " profile --data " + data_ + " ../long.pdb " + c.options},
                                dir_.path());
    EXPECT_EQ(run.status, 1) << c.file;
    EXPECT_NE(run.err.find(c.file), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(std::strerror(EFBIG)), std::string::npos) << run.err;
    EXPECT_EQ(readFile(dir_.path() / "out" / c.file), old);
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(dir_.path() / "out"))
      left.push_back(entry.path().filename());
    EXPECT_EQ(left, std::vector<std::string>{c.file});
    fs::remove_all(dir_.path() / "out");
  }
}

// Two outputs that are one file would leave only the last written: refused
// before anything is read or written, however the paths spell the file.
TEST_F(QvProfile, OutputsNamingOneFileAreRefused) {
  fs::create_directories(dir_.path() / "sub");
  writeFile(dir_.path() / "old.tsv", "old\n");
  fs::create_symlink("old.tsv", dir_.path() / "link.tsv");
  fs::create_hard_link(dir_.path() / "old.tsv", dir_.path() / "hard.tsv");
  fs::create_symlink("sub/new.svg", dir_.path() / "ahead.svg");  // to a file not made yet
  const struct {
    std::vector<std::string> outputs;
    std::string named;
  } cases[] = {
      {{"-o", "f", "--svg", "f", "--write-structure", "f"}, "-o f and --svg f"},
      {{"--svg", "sub/../f", "--write-structure", "./f"}, "--svg sub/../f and --write-structure ./f"},
      {{"-o", "link.tsv", "--svg", "old.tsv"}, "-o link.tsv and --svg old.tsv"},
      {{"-o", "hard.tsv", "--write-structure", "old.tsv"}, "-o hard.tsv and --write-structure old.tsv"},
      {{"--svg", "ahead.svg", "--write-structure", "sub/new.svg"},
       "--svg ahead.svg and --write-structure sub/new.svg"},
      {{"-o", "-", "--svg", "-"}, "-o - and --svg -"},
      // Standard output by another name: here a pipe, the two would run together.
      {{"-o", "-", "--write-structure", "/dev/stdout"}, "-o - and --write-structure /dev/stdout"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"profile", "--data", data_, "pro.pdb"};
    args.insert(args.end(), c.outputs.begin(), c.outputs.end());
    const ProgramRun run = qv(args, dir_.path());
    EXPECT_EQ(run.status, 2) << c.named;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err,
              "qv profile: " + c.named + " name the same file; give each output a file of its own\n");
    EXPECT_FALSE(fs::exists(dir_.path() / "f"));
    EXPECT_FALSE(fs::exists(dir_.path() / "sub" / "new.svg"));
    EXPECT_EQ(readFile(dir_.path() / "old.tsv"), "old\n");
  }
  // Standard output sent to a file, where the structure written through
  // /dev/stdout would replace the table, is refused; sent to a device, which
  // is written to and never replaced, it may take both.
  const struct {
    const char* into;
    int status;
  } redirected[] = {{"out.txt", 2}, {"/dev/null", 0}};
  for (const auto& r : redirected) {
    const ProgramRun run =
        qv::testing::runProgram("/bin/bash",
                                {"-c", std::string("exec ") + QV_TOOL_PATH + " profile --data " + data_ +
                                           " pro.pdb -o - --write-structure /dev/stdout > " + r.into},
                                dir_.path());
    EXPECT_EQ(run.status, r.status) << r.into << ": " << run.err;
  }
  EXPECT_EQ(readFile(dir_.path() / "out.txt"), "");
  // A device is written to, never replaced: it may take every output.
  const ProgramRun devices =
      qv({"profile", "--data", data_, "pro.pdb", "-o", "/dev/null", "--svg", "/dev/null"}, dir_.path());
  EXPECT_EQ(devices.status, 0) << devices.err;
}

// An output named through a symbolic link replaces the file it leads to, as
// a shell's redirection writes it, and keeps that file's permissions.
TEST_F(QvProfile, OutputThroughALinkReplacesTheFileItLeadsTo) {
  fs::create_directories(dir_.path() / "real");
  writeFile(dir_.path() / "real" / "profile.tsv", "old\n");
  fs::permissions(dir_.path() / "real" / "profile.tsv",
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  fs::create_symlink("real/profile.tsv", dir_.path() / "link.tsv");
  const ProgramRun run = qv({"profile", "--data", data_, "pro.pdb", "-o", "link.tsv"}, dir_.path());
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(fs::is_symlink(dir_.path() / "link.tsv"));
  const auto rows = qv::testing::parseTsv(readFile(dir_.path() / "real" / "profile.tsv"));
  ASSERT_FALSE(rows.empty());
  EXPECT_TRUE(rows[0].count("total"));
  EXPECT_EQ(fs::status(dir_.path() / "real" / "profile.tsv").permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

}  // namespace

namespace {

// With natives beside the tables, the plot gains a panel: every native a
// dot, and the structure marked with the z that qv score gives it.
TEST_F(QvProfile, PlotShowsTheStructureAmongTheNatives) {
  if (std::string(QV_PYTHON).empty()) GTEST_SKIP() << "no python3 to parse the SVG with";
  const fs::path tables = dir_.path() / "tables";
  fs::create_directory(tables);
  for (const char* name : {"qv.dat", "data.dat", "scb.dat"})
    fs::create_symlink(fs::path(data_) / name, tables / name);
  // Natives count only beside the tables they name.
  std::string natives;
  for (const qv::TableDigest& table : qv::loadTableSet(tables, qv::Program::both).digests)
    natives += "# " + table.sha256 + "  " + table.name + '\n';
  natives += "name\tcalQV_Nres\tcalQV_total\tcalQVSCB4_Nres\tcalQVSCB4_total\n";
  for (int k = 0; k < 25; ++k) {
    const int N = 20 + 9 * k;
    const double e = -40 - 10 * std::log(N) + (k % 5 - 2) * 3;
    natives += std::string("n").append(std::to_string(k)) + '\t' + std::to_string(N) + '\t' +
               std::to_string(e * N) + '\t' + std::to_string(N) + '\t' + std::to_string((e - 5) * N) + '\n';
  }
  writeFile(tables / "natives.tsv", natives);
  const ProgramRun score = qv({"score", "--data", tables.string(), "pro.pdb"}, dir_.path());
  ASSERT_EQ(score.status, 0) << score.err;
  std::string header;
  std::istringstream out(score.out);
  std::getline(out, header);
  std::string row;
  std::getline(out, row);
  const std::string check =
      "import sys, xml.etree.ElementTree as ET\n"
      "ns = '{http://www.w3.org/2000/svg}'\n"
      "root = ET.parse(sys.argv[1]).getroot()\n"
      "header, row = sys.argv[2].split('\\t'), sys.argv[3].split('\\t')\n"
      "z = float(row[header.index(sys.argv[4] + '_z')])\n"
      "texts = [t.text or '' for t in root.iter(ns + 'text')]\n"
      "marked = [t for t in texts if t.startswith('this structure, z = ')]\n"
      "assert len(marked) == 1, texts\n"
      "assert abs(float(marked[0].split('= ')[1]) - z) <= 0.0051, (marked, z)\n"
      "assert any(t.startswith(sys.argv[4] + ' z = ') for t in texts), texts\n"
      // The natives' cloud, and the legend's dot.
      "assert len(list(root.iter(ns + 'circle'))) == 25 + 1\n"
      "frames = [r for r in root.iter(ns + 'rect') if r.get('fill') == 'none']\n"
      "assert len(frames) == 2\n"
      "print('ok')\n";
  writeFile(dir_.path() / "natives.py", check);
  for (const char* program : {"calQVSCB4", "calQV"}) {
    const ProgramRun run = qv({"profile", "--data", tables.string(), "pro.pdb", "--program", program, "--svg",
                               "plot.svg", "-o", "profile.tsv", "-q"},
                              dir_.path());
    ASSERT_EQ(run.status, 0) << run.err;
    // Natives without residue norms: said once, quiet or not.
    EXPECT_EQ(run.err, "qv profile: z and local_z of residues left empty: " + std::string(program) + ": " +
                           (tables / "residues.tsv").string() + " is not there\n");
    const ProgramRun parsed =
        qv::testing::runProgram(QV_PYTHON, {"natives.py", "plot.svg", header, row, program}, dir_.path());
    EXPECT_EQ(parsed.out, "ok\n") << program << ": " << parsed.err;
  }
  // Without natives the plot is the profile alone, and says so once.
  const ProgramRun bare = qv({"profile", "--data", data_, "pro.pdb", "--svg", "bare.svg", "-q"}, dir_.path());
  ASSERT_EQ(bare.status, 0) << bare.err;
  EXPECT_EQ(std::count(bare.err.begin(), bare.err.end(), '\n'), 1) << bare.err;
  EXPECT_NE(bare.err.find("natives.tsv"), std::string::npos) << bare.err;
}

}  // namespace

namespace {

// Files, folders and lists give one long table: each structure's rows of
// its own profile, in input order, after its path and the model profiled.
TEST_F(QvProfile, ManyStructuresGiveOneTableOfEachProfileRowForRow) {
  writeFile(dir_.path() / "two.pdb", qv::testing::awkwardPdbText(true));
  fs::create_directories(dir_.path() / "set" / "sub");
  writeFile(dir_.path() / "set" / "sub" / "b.pdb", qv::testing::awkwardPdbText(true));
  writeFile(dir_.path() / "set" / "a.pdb", qv::testing::awkwardPdbText(false));
  writeFile(dir_.path() / "list.txt", "# picked\ntwo.pdb\n\npro.pdb\n");
  const struct {
    std::vector<std::string> inputs, paths;
  } cases[] = {{{"pro.pdb", "two.pdb"}, {"pro.pdb", "two.pdb"}},
               {{"set"}, {"set/a.pdb", "set/sub/b.pdb"}},
               {{"@list.txt", "pro.pdb"}, {"two.pdb", "pro.pdb", "pro.pdb"}}};
  for (const auto& c : cases) {
    for (const std::string model : {"1", "2"}) {
      std::vector<std::string> args = {"profile", "--data", data_, "-j", "3", "--model", model};
      args.insert(args.end(), c.inputs.begin(), c.inputs.end());
      const ProgramRun run = qv(args, dir_.path());
      if (model == "2") {
        // No file has a second model: every structure fails, the header stays.
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_EQ(qv::testing::parseTsv(run.out).size(), 0u) << run.out;
        EXPECT_EQ(run.out.rfind("path\tmodel\tchain\tresidue\t", 0), 0u) << run.out;
        continue;
      }
      ASSERT_EQ(run.status, 0) << run.err;
      const qv::testing::TsvRows rows = qv::testing::parseTsv(run.out);
      EXPECT_EQ(run.out.rfind("path\tmodel\t", 0), 0u) << run.out;
      std::size_t next = 0;
      for (const std::string& path : c.paths) {
        const ProgramRun single = qv({"profile", "--data", data_, path}, dir_.path());
        ASSERT_EQ(single.status, 0) << single.err;
        const qv::testing::TsvRows own = qv::testing::parseTsv(single.out);
        ASSERT_FALSE(own.empty());
        for (const auto& row : own) {
          ASSERT_LT(next, rows.size()) << c.inputs.front();
          auto long_row = rows[next++];
          EXPECT_EQ(long_row.at("path"), path);
          EXPECT_EQ(long_row.at("model"), "1");
          long_row.erase("path"), long_row.erase("model");
          EXPECT_EQ(long_row, row) << path;
        }
      }
      EXPECT_EQ(next, rows.size()) << c.inputs.front();
    }
  }
}

// Each residue's confidence is its CA's B-factor on the scale the whole
// model is read on; B-factors that are no confidence leave the column empty
// and say why; without the option every byte is as before.
TEST_F(QvProfile, ConfidenceIsEachResiduesCABFactorAndChangesNoOtherColumn) {
  const std::string helix = qv::testing::leucineHelix(0.2, 16);
  const auto plddt = [](int residue, bool ca) { return ca ? 40.0 + 3 * residue : 10.0; };
  writeFile(dir_.path() / "percent.pdb", qv::testing::withBFactors(helix, plddt));
  writeFile(dir_.path() / "fraction.pdb",
            qv::testing::withBFactors(helix, [&](int r, bool ca) { return plddt(r, ca) / 100; }));
  writeFile(dir_.path() / "equal.pdb", helix);
  const std::vector<std::string> files = {"percent.pdb", "fraction.pdb", "equal.pdb"};
  const std::string plainHeader = "chain\tresidue\ticode\tname\tdistance\torientation\ttotal\tz\tlocal_z\n";
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    const ProgramRun plain = qv({"profile", "--data", data_, file}, dir_.path());
    const ProgramRun none = qv({"profile", "--data", data_, "--confidence", "none", file}, dir_.path());
    const ProgramRun asked = qv({"profile", "--data", data_, "--confidence", "b-factor", file}, dir_.path());
    ASSERT_EQ(plain.status, 0) << plain.err;
    ASSERT_EQ(asked.status, 0) << asked.err;
    EXPECT_EQ(plain.out.substr(0, plain.out.find('\n') + 1), plainHeader);
    EXPECT_EQ(none.out, plain.out);
    EXPECT_EQ(none.err, plain.err);
    const qv::testing::TsvRows rows = qv::testing::parseTsv(asked.out),
                               before = qv::testing::parseTsv(plain.out);
    ASSERT_EQ(rows.size(), 16u);
    ASSERT_EQ(before.size(), rows.size());
    const bool carries = file != "equal.pdb";
    for (std::size_t k = 0; k < rows.size(); ++k) {
      auto row = rows[k];
      if (carries)
        EXPECT_EQ(std::stod(row.at("confidence")), plddt(std::stoi(row.at("residue")) - 1, true)) << k;
      else
        EXPECT_EQ(row.at("confidence"), "") << k;
      row.erase("confidence");
      EXPECT_EQ(row, before[k]) << k;
    }
    const std::string note = file + ": no confidence: every B-factor is 20";
    EXPECT_EQ(asked.err.find(note) != std::string::npos, !carries) << asked.err;
  }
  // The long table: each file's rows with their own confidence, its note
  // on standard error.
  std::vector<std::string> args = {"profile", "--data", data_, "--confidence", "b-factor", "-j", "2"};
  args.insert(args.end(), files.begin(), files.end());
  const ProgramRun many = qv(args, dir_.path());
  ASSERT_EQ(many.status, 0) << many.err;
  const qv::testing::TsvRows rows = qv::testing::parseTsv(many.out);
  ASSERT_EQ(rows.size(), 48u);
  for (const auto& row : rows) {
    if (row.at("path") == "equal.pdb")
      EXPECT_EQ(row.at("confidence"), "");
    else
      EXPECT_EQ(std::stod(row.at("confidence")), plddt(std::stoi(row.at("residue")) - 1, true))
          << row.at("path");
  }
  EXPECT_NE(many.err.find("equal.pdb: no confidence: every B-factor is 20"), std::string::npos) << many.err;
  EXPECT_EQ(many.err.find("percent.pdb: no confidence"), std::string::npos) << many.err;
}

// The confidence track: one point a residue that has a confidence, under
// its column of the profile, higher for a higher pLDDT on a 0-100 axis of
// its own. None without the option.
TEST_F(QvProfile, PlotDrawsTheConfidenceBelowTheProfileOnTheResidueAxis) {
  if (std::string(QV_PYTHON).empty()) GTEST_SKIP() << "no python3 to parse the SVG with";
  writeFile(dir_.path() / "model.pdb",
            qv::testing::withBFactors(qv::testing::leucineHelix(0.2, 16),
                                      [](int r, bool ca) { return ca ? 40.0 + 3 * r : 10.0; }));
  writeFile(
      dir_.path() / "check.py",
      "import sys, xml.etree.ElementTree as ET\n"
      "ns = '{http://www.w3.org/2000/svg}'\n"
      "root = ET.parse(sys.argv[1]).getroot()\n"
      "tracks = root.findall('.//' + ns + \"g[@class='confidence-track']\")\n"
      "if sys.argv[2] == 'none':\n"
      "    assert not tracks and not root.findall('.//' + ns + \"polyline[@class='confidence']\")\n"
      "    print('ok'); sys.exit()\n"
      "assert len(tracks) == 1\n"
      "lines = tracks[0].findall(ns + \"polyline[@class='confidence']\")\n"
      "points = [tuple(map(float, p.split(','))) for line in lines for p in line.get('points').split()]\n"
      "columns = root.findall('.//' + ns + 'rect[@data-residue]')\n"
      "centres = [float(c.get('x')) + float(c.get('width')) / 2 for c in columns]\n"
      "assert len(points) == len(centres) == 16, (len(points), len(centres))\n"
      "assert all(abs(x - c) < 0.02 for (x, _), c in zip(points, centres))\n"
      "ys = [y for _, y in points]\n"
      "assert all(b < a for a, b in zip(ys, ys[1:])), ys\n"
      "frame = [r for r in tracks[0].iter(ns + 'rect') if r.get('fill') == 'none'][0]\n"
      "top, bottom = float(frame.get('y')), float(frame.get('y')) + float(frame.get('height'))\n"
      "for (_, y), r in zip(points, range(16)):\n"
      "    assert abs(y - (bottom - (40 + 3 * r) / 100 * (bottom - top))) < 0.02, (y, r)\n"
      "profile = [r for r in root.iter(ns + 'rect') if r.get('fill') == 'none'][0]\n"
      "assert top > float(profile.get('y')) + float(profile.get('height'))\n"
      "print('ok')\n");
  for (const std::string confidence : {"b-factor", "none"}) {
    const ProgramRun run = qv({"profile", "--data", data_, "--confidence", confidence, "model.pdb", "--svg",
                               "plot.svg", "-o", "p.tsv", "-q"},
                              dir_.path());
    ASSERT_EQ(run.status, 0) << run.err;
    const ProgramRun parsed =
        qv::testing::runProgram(QV_PYTHON, {"check.py", "plot.svg", confidence}, dir_.path());
    EXPECT_EQ(parsed.out, "ok\n") << confidence << ": " << parsed.err;
  }
}

// A structure that cannot be read costs its own rows, not the others'.
TEST_F(QvProfile, AFailedStructureAmongManyLosesOnlyItsRows) {
  const ProgramRun run = qv({"profile", "--data", data_, "missing.pdb", "pro.pdb"}, dir_.path());
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("missing.pdb"), std::string::npos) << run.err;
  const qv::testing::TsvRows rows = qv::testing::parseTsv(run.out);
  ASSERT_FALSE(rows.empty());
  for (const auto& row : rows) EXPECT_EQ(row.at("path"), "pro.pdb");
}

// The plot, the structure and the attribute file are of one structure: with
// several, they are refused before anything is read or written.
TEST_F(QvProfile, OneStructureOutputsAreRefusedWithSeveral) {
  fs::create_directory(dir_.path() / "set");
  writeFile(dir_.path() / "set" / "a.pdb", qv::testing::awkwardPdbText(false));
  for (const std::vector<std::string>& inputs :
       {std::vector<std::string>{"pro.pdb", "pro.pdb"}, std::vector<std::string>{"set"}})
    for (const std::string option : {"--svg", "--write-structure", "--write-attributes"}) {
      std::vector<std::string> args = {"profile", "--data", data_, "-o", "p.tsv", option, "out.x"};
      args.insert(args.end(), inputs.begin(), inputs.end());
      const ProgramRun run = qv(args, dir_.path());
      EXPECT_EQ(run.status, 2) << option;
      EXPECT_NE(run.err.find(option), std::string::npos) << run.err;
      EXPECT_FALSE(fs::exists(dir_.path() / "out.x")) << option;
      EXPECT_FALSE(fs::exists(dir_.path() / "p.tsv")) << option;
    }
}

}  // namespace
