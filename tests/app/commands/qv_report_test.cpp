// qv report run as a process: the page's data, parsed from the page as the
// page's own script reads it, agrees with qv score and qv profile, and each
// model's packed structure unpacks to the model with its energies.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <zlib.h>

#include <atomic>
#include <fstream>
#include <gemmi/pdb.hpp>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "support/count_files.hpp"
#include "support/pdb_records.hpp"
#include "support/run_program.hpp"
#include "support/sanitized.hpp"
#include "support/table_folder.hpp"
#include "support/tsv_rows.hpp"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using qv::testing::ProgramRun;
using qv::testing::readFile;
using qv::testing::TempDir;
using qv::testing::writeFile;

ProgramRun qv(const std::vector<std::string>& args, const fs::path& cwd,
              const std::vector<std::string>& environment = {}) {
  return qv::testing::runProgram(QV_TOOL_PATH, args, cwd, "", std::chrono::seconds(300), environment);
}

// The text of the element with this id, as the page's script takes it.
std::string elementText(const std::string& page, const std::string& id) {
  const std::size_t open = page.find("id=\"" + id + "\">");
  if (open == std::string::npos) return "";
  const std::size_t begin = page.find('>', open) + 1;
  return page.substr(begin, page.find("</script>", begin) - begin);
}

std::string unpack(const std::string& packed) {
  static const std::string digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string bytes;
  unsigned value = 0;
  int bits = 0;
  for (const char c : packed) {
    if (c == '=') break;
    value = value << 6 | static_cast<unsigned>(digits.find(c));
    if ((bits += 6) >= 8) bytes += static_cast<char>((value >> (bits -= 8)) & 0xff);
  }
  z_stream stream{};
  inflateInit2(&stream, 15 + 16);
  stream.next_in = reinterpret_cast<Bytef*>(bytes.data());
  stream.avail_in = static_cast<uInt>(bytes.size());
  std::string text(1 << 22, '\0');
  stream.next_out = reinterpret_cast<Bytef*>(text.data());
  stream.avail_out = static_cast<uInt>(text.size());
  EXPECT_EQ(inflate(&stream, Z_FINISH), Z_STREAM_END);
  text.resize(stream.total_out);
  inflateEnd(&stream);
  return text;
}

class QvReport : public ::testing::Test {
 protected:
  void SetUp() override {
    writeFile(dir_.path() / "a_1.pdb", qv::testing::awkwardPdbText(false));
    writeFile(dir_.path() / "b_2.pdb", qv::testing::leucineHelix(0, 14));
    writeFile(dir_.path() / "c_3.pdb", qv::testing::leucineHelix(0.3, 9));
    writeFile(dir_.path() / "water.pdb",
              "HETATM    1  O   HOH A   1       0.000   0.000   0.000  1.00  0.00\n");
    writeFile(dir_.path() / "list.txt", "a_1.pdb\nb_2.pdb\nwater.pdb\nc_3.pdb\n");
  }
  TempDir dir_;
  std::string data_ = qv::testing::tableFolder().string();
};

TEST_F(QvReport, PageDataAgreesWithScoreAndProfile) {
  const ProgramRun run = qv({"report", "--data", data_, "@list.txt", "-o", "page.html"}, dir_.path());
  EXPECT_EQ(run.status, 1) << run.err;  // the water cannot be scored; the page lists it
  const std::string page = readFile(dir_.path() / "page.html");
  const json data = json::parse(elementText(page, "qv-data"));
  const ProgramRun score = qv({"score", "--data", data_, "@list.txt"}, dir_.path());
  const qv::testing::TsvRows rows = qv::testing::parseTsv(score.out);
  ASSERT_EQ(data.at("models").size(), rows.size());
  EXPECT_EQ(data.at("qv").get<std::string>().empty(), false);
  EXPECT_EQ(data.at("tables").at("fingerprint").get<std::string>().size(), 64u);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const json& m = data["models"][i];
    SCOPED_TRACE(rows[i].at("path"));
    EXPECT_EQ(m.at("path"), rows[i].at("path"));
    EXPECT_EQ(m.at("ok").get<bool>(), rows[i].at("status") == "ok");
    if (!m.at("ok").get<bool>()) {
      // The water: calQV scores it and calQVSCB4 does not, so its profile is calQV's.
      EXPECT_EQ(m.at("calQVSCB4").at("ok"), false);
      EXPECT_EQ(m.at("profile").at("program"), "calQV");
      continue;
    }
    for (const char* program : {"calQV", "calQVSCB4"})
      EXPECT_DOUBLE_EQ(m.at(program).at("total").get<double>(),
                       std::stod(rows[i].at(std::string(program) + "_total")));
    EXPECT_EQ(m.at("target"), rows[i].at("path").substr(0, 1));

    // The profile is qv profile's, with its running mean; each atom of the
    // structure carries the number of its residue's row (1 for the first),
    // by which the page colours it.
    const ProgramRun profile = qv({"profile", "--data", data_, rows[i].at("path")}, dir_.path());
    const qv::testing::TsvRows residues = qv::testing::parseTsv(profile.out);
    // The residues come as named columns of one length.
    const json& shown = m.at("profile").at("residues");
    for (const char* column :
         {"chain", "number", "icode", "name", "total", "mean", "z", "localZ", "chainEnd"})
      ASSERT_EQ(shown.at(column).size(), residues.size()) << column;
    std::map<std::tuple<std::string, int, std::string>, double> rowNumbers;
    for (std::size_t r = 0; r < residues.size(); ++r) {
      const std::string chain = shown["chain"][r], icode = shown["icode"][r];
      const int number = shown["number"][r];
      EXPECT_EQ(chain, residues[r].at("chain"));
      EXPECT_EQ(number, std::stoi(residues[r].at("residue")));
      EXPECT_EQ(shown["name"][r], residues[r].at("name"));
      EXPECT_NEAR(shown["total"][r].get<double>(), std::stod(residues[r].at("total")), 5e-4);
      if (residues[r].at("local_z").empty())
        EXPECT_TRUE(shown["localZ"][r].is_null());
      else
        EXPECT_NEAR(shown["localZ"][r].get<double>(), std::stod(residues[r].at("local_z")), 5e-4);
      rowNumbers[{chain, number, icode}] = static_cast<double>(r + 1);
    }
    const gemmi::Structure structure = gemmi::read_pdb_string(unpack(m.at("structure")), "packed");
    std::size_t atoms = 0;
    int previousNumber = 0;
    double previousValue = 0;
    for (const gemmi::Chain& chain : structure.models.at(0).chains)
      for (const gemmi::Residue& residue : chain.residues) {
        const std::string icode = residue.seqid.icode == ' ' ? "" : std::string(1, residue.seqid.icode);
        const auto found = rowNumbers.find({chain.name, *residue.seqid.num, icode});
        // A residue of the number of the one before it is part of it, as
        // the profile counts it (VAL 52A after SER 52, LYS B53 after PHE A53).
        const double value = found != rowNumbers.end()              ? found->second
                             : *residue.seqid.num == previousNumber ? previousValue
                                                                    : 0;
        previousNumber = *residue.seqid.num, previousValue = value;
        for (const gemmi::Atom& atom : residue.atoms) {
          ++atoms;
          EXPECT_EQ(atom.b_iso, value) << residue.seqid.str();
        }
      }
    EXPECT_GT(atoms, 0u);
  }
}

// With the models' confidence read, the page carries each model's mean and
// zconf as qv score prints them and each residue's as qv profile does; the
// models rank by zconf, which here reverses their order by z.
TEST_F(QvReport, ConfidenceRidesWithEachModelAndRanksByZconf) {
  const std::string shipped = QV_SHIPPED_TABLES;  // with natives: a z to combine
  const std::vector<std::pair<std::string, double>> made = {{"t_1.pdb", 0}, {"t_2.pdb", 0.4}};
  for (const auto& [name, shift] : made) {
    // The more strained helix the more confident, by far.
    const double base = shift == 0 ? 90 : 30;
    writeFile(dir_.path() / name,
              qv::testing::withBFactors(qv::testing::leucineHelix(shift, 16),
                                        [&](int r, bool ca) { return ca ? base + 0.5 * r : 5.0; }));
  }
  writeFile(dir_.path() / "t_3.pdb", qv::testing::leucineHelix(0.2, 16));  // B-factors all 20: no confidence
  const std::vector<std::string> inputs = {"t_1.pdb", "t_2.pdb", "t_3.pdb"};
  std::vector<std::string> args = {"report",   "--data", shipped,    "--confidence",
                                   "b-factor", "-o",     "page.html"};
  args.insert(args.end(), inputs.begin(), inputs.end());
  const ProgramRun run = qv(args, dir_.path());
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("t_3.pdb: no confidence: every B-factor is 20"), std::string::npos) << run.err;
  const json data = json::parse(elementText(readFile(dir_.path() / "page.html"), "qv-data"));
  EXPECT_EQ(data.at("confidence"), true);
  std::vector<std::string> scoreArgs = {"score", "--data", shipped, "--confidence", "b-factor", "-q"};
  scoreArgs.insert(scoreArgs.end(), inputs.begin(), inputs.end());
  const qv::testing::TsvRows rows = qv::testing::parseTsv(qv(scoreArgs, dir_.path()).out);
  ASSERT_EQ(rows.size(), 3u);
  const json& models = data.at("models");
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const json& m = models.at(i);
    SCOPED_TRACE(rows[i].at("path"));
    const std::string mean = rows[i].at("confidence");
    if (mean.empty()) {
      EXPECT_TRUE(m.at("confidence").is_null());
      EXPECT_EQ(m.at("confidenceNote"), rows[i].at("confidence_note"));
      EXPECT_EQ(m.at("calQVSCB4").at("zconf"), m.at("calQVSCB4").at("z"));
    } else {
      EXPECT_NEAR(m.at("confidence").get<double>(), std::stod(mean), 1e-9);
      EXPECT_EQ(m.at("confidenceNote"), "");
    }
    EXPECT_NEAR(m.at("calQVSCB4").at("zconf").get<double>(), std::stod(rows[i].at("calQVSCB4_zconf")),
                5.01e-4);
    // Per residue, the profile's own column.
    const qv::testing::TsvRows profile = qv::testing::parseTsv(
        qv({"profile", "--data", shipped, "--confidence", "b-factor", "-q", inputs[i]}, dir_.path()).out);
    const json& residues = m.at("profile").at("residues").at("confidence");
    ASSERT_EQ(residues.size(), profile.size());
    for (std::size_t k = 0; k < profile.size(); ++k) {
      if (profile[k].at("confidence").empty())
        EXPECT_TRUE(residues[k].is_null()) << k;
      else
        EXPECT_NEAR(residues[k].get<double>(), std::stod(profile[k].at("confidence")), 1e-9) << k;
    }
  }
  // The two confident models: z ranks t_2 first, zconf t_1.
  const auto z = [&](std::size_t i, const char* field) {
    return models.at(i).at("calQVSCB4").at(field).get<double>();
  };
  EXPECT_GT(z(0, "z"), z(1, "z"));
  EXPECT_LT(z(0, "zconf"), z(1, "zconf"));

  // Without the option, none of it.
  const ProgramRun plain = qv({"report", "--data", shipped, "-o", "plain.html", "t_1.pdb"}, dir_.path());
  ASSERT_EQ(plain.status, 0) << plain.err;
  const json without = json::parse(elementText(readFile(dir_.path() / "plain.html"), "qv-data"));
  EXPECT_EQ(without.at("confidence"), false);
  const json& only = without.at("models").at(0);
  EXPECT_FALSE(only.contains("confidence"));
  EXPECT_FALSE(only.at("calQVSCB4").contains("zconf"));
  EXPECT_FALSE(only.at("profile").at("residues").contains("confidence"));
}

TEST_F(QvReport, WithoutAViewerThePageSaysSoAndHasNoScript) {
  const struct {
    std::string viewer;
    bool has3d;
  } cases[] = {{"", false},
               {(dir_.path() / "missing.js").string(), false},
               {(dir_.path() / "viewer.js").string(), true}};
  writeFile(dir_.path() / "viewer.js",
            "window.$3Dmol = {};\n// </script> in a viewer must not end its element\n");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.viewer);
    const ProgramRun run = qv({"report", "--data", data_, "b_2.pdb", "-o", "page.html"}, dir_.path(),
                              {"QV_REPORT_VIEWER=" + c.viewer});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err.find("without 3D") != std::string::npos, !c.has3d) << run.err;
    const std::string page = readFile(dir_.path() / "page.html");
    const json data = json::parse(elementText(page, "qv-data"));
    EXPECT_EQ(data.at("viewer").is_null(), !c.has3d);
    EXPECT_EQ(data.at("viewerNote").get<std::string>().empty(), c.has3d);
    const std::string script = elementText(page, "qv-viewer-script");
    EXPECT_EQ(script.find("window.$3Dmol") != std::string::npos, c.has3d);
  }
}

TEST_F(QvReport, ADeviceOrPipeNamedAsTheOutputIsWrittenToNotReplaced) {
  // /dev/stdout leads to the pipe the run's output is captured through; a
  // device node stands for /dev/null, which a run as root once replaced.
  const fs::path device = dir_.path() / "null";
  const bool haveDevice = ::mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
  for (const std::string& output : {std::string("/dev/stdout"), device.string()}) {
    SCOPED_TRACE(output);
    if (output == device.string() && !haveDevice) continue;  // making a device needs root
    const ProgramRun run = qv({"report", "--data", data_, "b_2.pdb", "-o", output}, dir_.path());
    ASSERT_EQ(run.status, 0) << run.err;
    if (output == "/dev/stdout")
      EXPECT_EQ(json::parse(elementText(run.out, "qv-data")).at("models").size(), 1u);
    else
      EXPECT_TRUE(fs::is_character_file(device));
  }
}

TEST_F(QvReport, AModelGoneAfterItIsReadKeepsItsProfile) {
  // Each file is read once for its score, profile and structure, so a model
  // deleted as soon as it is read (a pipeline cleaning up) keeps them all.
  // Two million empty gzip members: a second model slow to read, so that a
  // second reading of the first, after the others are scored, would find it
  // gone.
  {
    const std::string empty("\x1f\x8b\x08\0\0\0\0\0\x02\x03\x03\0\0\0\0\0\0\0\0\0", 20);
    std::string block;
    for (int i = 0; i < 50000; ++i) block += empty;
    std::ofstream out(dir_.path() / "slow.pdb.gz", std::ios::binary);
    for (int i = 0; i < 40; ++i) out << block;
  }
  const int watch = ::inotify_init1(0);
  ASSERT_GE(watch, 0);
  ASSERT_GE(::inotify_add_watch(watch, dir_.path().c_str(), IN_CLOSE_NOWRITE), 0);
  std::atomic<bool> finished{false};
  // Deletes b_2.pdb as soon as it is first closed after reading.
  std::thread remover([&] {
    alignas(inotify_event) char buffer[1 << 12];
    for (bool removed = false; !removed && !finished;) {
      pollfd ready{watch, POLLIN, 0};
      if (::poll(&ready, 1, 50) <= 0) continue;
      const ssize_t got = ::read(watch, buffer, sizeof buffer);
      for (char* at = buffer; at < buffer + got && !removed;) {
        const auto* event = reinterpret_cast<const inotify_event*>(at);
        if (event->len > 0 && std::string(event->name) == "b_2.pdb")
          removed = fs::remove(dir_.path() / "b_2.pdb");
        at += sizeof(inotify_event) + event->len;
      }
    }
  });
  const ProgramRun run =
      qv({"report", "-j", "1", "--data", data_, "b_2.pdb", "slow.pdb.gz", "-o", "page.html"}, dir_.path());
  finished = true;
  remover.join();
  ::close(watch);
  EXPECT_EQ(run.status, 1) << run.err;  // the slow file holds no atoms
  EXPECT_FALSE(fs::exists(dir_.path() / "b_2.pdb"));
  EXPECT_EQ(run.err.find("no profile"), std::string::npos) << run.err;
  const json data = json::parse(elementText(readFile(dir_.path() / "page.html"), "qv-data"));
  ASSERT_EQ(data.at("models").size(), 2u);
  const json& gone = data["models"][0];
  EXPECT_EQ(gone.at("path"), "b_2.pdb");
  EXPECT_TRUE(gone.at("ok").get<bool>());
  ASSERT_TRUE(gone.at("profile").is_object()) << gone.dump().substr(0, 200);
  EXPECT_FALSE(gone.at("profile").at("residues").empty());
  EXPECT_FALSE(gone.at("structure").get<std::string>().empty());
  EXPECT_TRUE(data["models"][1].at("profile").is_null());
}

// Under an address-space limit, asking for many threads costs no model its
// profile: the report runs no more threads than the limit holds, and one
// that runs out of memory leaves what it had to the calling thread alone.
TEST_F(QvReport, ManyThreadsUnderAnAddressSpaceLimitLeaveNoModelOut) {
  if (qv::testing::kSanitized) GTEST_SKIP() << "sanitizers need more address space than the limit leaves";
  std::vector<std::string> args = {"-c",         "ulimit -v 1000000 || exit 77; exec \"$0\" \"$@\"",
                                   QV_TOOL_PATH, "report",
                                   "-j",         "64",
                                   "--data",     data_,
                                   "-o",         "many.html"};
  // Many residue counts: a potential each.
  for (int residues = 8; residues <= 60; ++residues) {
    const std::string name = "h" + std::to_string(residues) + ".pdb";
    writeFile(dir_.path() / name, qv::testing::leucineHelix(0, residues));
    args.push_back(name);
  }
  const ProgramRun run = qv::testing::runProgram("/bin/sh", args, dir_.path());
  if (run.status == 77) GTEST_SKIP() << "the limit cannot be set here";
  ASSERT_EQ(run.status, 0) << run.err;
  const json models = json::parse(elementText(readFile(dir_.path() / "many.html"), "qv-data")).at("models");
  ASSERT_EQ(models.size(), args.size() - 10);
  for (const json& model : models) {
    EXPECT_TRUE(model.at("ok").get<bool>()) << model.at("path");
    EXPECT_FALSE(model.at("profile").is_null()) << model.at("path");
  }
}

// A label file's columns beside the scores: each line matched to the model
// it names by its whole path or an end of it at a '/', numbers sent as
// numbers and words as words; a line naming no model is said on standard
// error. A file that names one model twice, or a model ambiguously, stops
// the run before anything is scored or written.
TEST_F(QvReport, LabelFileColumnsJoinTheirModels) {
  for (const char* folder : {"P1", "P2"}) {
    fs::create_directories(dir_.path() / folder);
    fs::copy_file(dir_.path() / "b_2.pdb", dir_.path() / folder / "t1.pdb");
  }
  writeFile(dir_.path() / "labels.tsv",
            "\xEF\xBB\xBFtm_score\tmodel\tnote\r\n"
            "0.91\tP1/t1.pdb\tbest of\tthree\r\n"  // too many fields
            "0.5\tc_3.pdb\t\n"
            "0.25\t./P2/t1.pdb\tn/a\n"
            "0.7\tP9/t1.pdb\tgone\n");
  ProgramRun run = qv({"report", "--data", data_, "--labels", "labels.tsv", "P1/t1.pdb", "P2/t1.pdb",
                       "c_3.pdb", "-o", "page.html"},
                      dir_.path());
  EXPECT_NE(run.status, 0);
  EXPECT_NE(run.err.find("label file line 2: more fields than the header names"), std::string::npos)
      << run.err;
  EXPECT_FALSE(fs::exists(dir_.path() / "page.html"));

  writeFile(dir_.path() / "labels.tsv",
            "tm_score\tmodel\tnote\n"
            "0.91\tP1/t1.pdb\tbest\n"
            "0.5\tc_3.pdb\t\n"
            "2e-1\tP2/t1.pdb\tn/a\n"
            "0.7\tP9/t1.pdb\tgone\n");
  run = qv({"report", "--data", data_, "--labels", "labels.tsv", "./P1/t1.pdb", "P2/t1.pdb", "c_3.pdb",
            "b_2.pdb", "-o", "page.html"},
           dir_.path());
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("labels.tsv names 1 model not on the page (the first: P9/t1.pdb)"),
            std::string::npos)
      << run.err;
  const json data = json::parse(elementText(readFile(dir_.path() / "page.html"), "qv-data"));
  EXPECT_EQ(data.at("labels"), json::parse(R"(["tm_score", "note"])"));
  const json want = json::parse(R"([[0.91, "best"], [0.2, "n/a"], [0.5, null], [null, null]])");
  ASSERT_EQ(data.at("models").size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(data["models"][i].at("labels"), want[i]) << i;

  // No --labels: no columns.
  run = qv({"report", "--data", data_, "c_3.pdb", "-o", "plain.html"}, dir_.path());
  ASSERT_EQ(run.status, 0) << run.err;
  const json plain = json::parse(elementText(readFile(dir_.path() / "plain.html"), "qv-data"));
  EXPECT_EQ(plain.at("labels"), json::array());
  EXPECT_FALSE(plain["models"][0].contains("labels"));

  const struct {
    std::string file, error;
  } refused[] = {
      {"model\tx\nt1.pdb\t1\n", "label file line 2: 't1.pdb' names 2 models: P1/t1.pdb and P2/t1.pdb"},
      {"model\tx\nc_3.pdb\t1\nc_3.pdb\t2\n", "label file line 3: c_3.pdb is named on line 2 too"},
      {"name\tx\nc_3.pdb\t1\n", "label file has no 'model' column"},
      {"", "label file is empty"}};
  for (const auto& c : refused) {
    writeFile(dir_.path() / "bad.tsv", c.file);
    run = qv({"report", "--data", data_, "--labels", "bad.tsv", "P1/t1.pdb", "P2/t1.pdb", "c_3.pdb", "-o",
              "bad.html"},
             dir_.path());
    EXPECT_NE(run.status, 0) << c.error;
    EXPECT_NE(run.err.find(c.error), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(dir_.path() / "bad.html")) << c.error;
  }
}

// Models of many predictors, each named after its target: each labelled by
// the shortest end of its path that no other model shares, grouped by the
// target its file name gives. Names that differ only in bytes that are not
// UTF-8 keep apart (they were both shown with U+FFFD).
TEST_F(QvReport, ModelsAreLabelledApartAndKnowTheirTarget) {
  const struct {
    std::string path, label, target;
    std::string shown = "";  // the path the page shows, when not `path`
  } cases[] = {{"P1/t1.pdb", "P1/t1.pdb", "t1"},
               {"P2/t1.pdb", "P2/t1.pdb", "t1"},
               {"P2/t2.pdb", "t2.pdb", "t2"},
               {"deep/P1/t1.pdb", "deep/P1/t1.pdb", "t1"},
               {"x/T0860D1_s026m1.pdb", "T0860D1_s026m1.pdb", "T0860D1"},
               {"./twice.pdb", "./twice.pdb", "twice"},
               {"./twice.pdb", "./twice.pdb", "twice"},
               {"b\xff/odd\xff.pdb", "odd\\xff.pdb", "odd\\xff", "b\\xff/odd\\xff.pdb"},
               {"b\xff/odd\xfe.pdb", "odd\\xfe.pdb", "odd\\xfe", "b\\xff/odd\\xfe.pdb"},
               {"a\\b\xe9.pdb", "a\\\\b\\xe9.pdb", "a\\\\b\\xe9", "a\\\\b\\xe9.pdb"}};
  std::vector<std::string> args = {"report", "--data", data_, "-o", "page.html"};
  for (const auto& c : cases) {
    fs::create_directories((dir_.path() / c.path).parent_path());
    writeFile(dir_.path() / c.path, qv::testing::leucineHelix(0.1 * static_cast<double>(args.size()), 9));
    args.push_back(c.path);
  }
  const ProgramRun run = qv(args, dir_.path());
  ASSERT_EQ(run.status, 0) << run.err;
  const json models = json::parse(elementText(readFile(dir_.path() / "page.html"), "qv-data")).at("models");
  ASSERT_EQ(models.size(), std::size(cases));
  for (std::size_t i = 0; i < models.size(); ++i) {
    SCOPED_TRACE(cases[i].path);
    EXPECT_EQ(models[i].at("path"), cases[i].shown.empty() ? cases[i].path : cases[i].shown);
    EXPECT_EQ(models[i].at("label"), cases[i].label);
    EXPECT_EQ(models[i].at("target"), cases[i].target);
  }
}

// Two copies of a helix under one chain ID with TER between: the page
// tags the residues near each copy's ends, the join included, as it does
// for copies of two chain IDs.
TEST_F(QvReport, ChainEndsAreTaggedWhereTheRecordsEndAChain) {
  std::string helix = qv::testing::leucineHelix(0, 14);
  helix.erase(helix.rfind("END\n"));
  // The second copy 300 A along z, chain `chain`.
  const auto moved = [&](char chain) {
    std::istringstream in(helix);
    std::string text;
    for (std::string line; std::getline(in, line);) {
      char z[16];
      std::snprintf(z, sizeof z, "%8.3f", std::stod(line.substr(46, 8)) + 300);
      line[21] = chain;
      text += line.replace(46, 8, z) + '\n';
    }
    return text;
  };
  writeFile(dir_.path() / "ter.pdb", helix + "TER\n" + moved('A') + "END\n");
  writeFile(dir_.path() / "two.pdb", helix + moved('B') + "END\n");
  const ProgramRun run =
      qv({"report", "--data", data_, "ter.pdb", "two.pdb", "-o", "page.html"}, dir_.path());
  ASSERT_EQ(run.status, 0) << run.err;
  const json data = json::parse(elementText(readFile(dir_.path() / "page.html"), "qv-data"));
  const std::size_t reach = data.at("chainEndReach").get<std::size_t>();
  ASSERT_EQ(data.at("models").size(), 2u);
  for (const json& model : data.at("models")) {
    SCOPED_TRACE(model.at("path").get<std::string>());
    const json& ends = model.at("profile").at("residues").at("chainEnd");
    ASSERT_EQ(ends.size(), 28u);
    for (std::size_t i = 0; i < ends.size(); ++i) {
      const std::size_t inCopy = i % 14;
      EXPECT_EQ(ends[i].get<bool>(), inCopy < reach || 13 - inCopy < reach) << "row " << i;
    }
  }
}

// The first N of a residue after the next residue's records: the scores
// keep the file's order and the page names the residue; two copies of a
// chain are no pieces, nor is a residue around a water that the profile's
// program skips (calQVSCB4 reads one row of it, calQV three).
TEST_F(QvReport, ResiduesInSeveralPiecesAreNamed) {
  const std::string helix = qv::testing::leucineHelix(0, 9);
  // Eight records a residue: the first, residue 1's N, after residue 2.
  std::vector<std::size_t> starts = {0};
  for (std::size_t at = helix.find('\n'); at != std::string::npos; at = helix.find('\n', at + 1))
    starts.push_back(at + 1);
  const std::string scrambled =
      helix.substr(starts[1], starts[16] - starts[1]) + helix.substr(0, starts[1]) + helix.substr(starts[16]);
  writeFile(dir_.path() / "scrambled.pdb", scrambled);
  writeFile(dir_.path() / "copies.pdb",
            helix.substr(0, helix.size() - 4) + "TER\n" + qv::testing::leucineHelix(8, 9));
  writeFile(dir_.path() / "around_water.pdb",
            helix.substr(0, starts[4]) +
                qv::testing::atomRecord("HETATM", 99, " O", "HOH", 'A', 500, 9, 9, 9) +
                helix.substr(starts[4]));
  const struct {
    std::string file;
    json split;       // on the page and in qv profile's note, of calQVSCB4
    bool calQVSplit;  // qv profile --program calQV notes LEU A:1 in 2 pieces
  } cases[] = {{"scrambled.pdb", json::array({json::array({"LEU A:1", 2})}), true},
               {"copies.pdb", json::array(), false},
               {"around_water.pdb", json::array(), true},
               {"b_2.pdb", json::array(), false}};
  std::vector<std::string> args = {"report", "--data", data_, "-o", "page.html"};
  for (const auto& c : cases) args.push_back(c.file);
  const ProgramRun run = qv(args, dir_.path());
  ASSERT_EQ(run.status, 0) << run.err;
  const json models = json::parse(elementText(readFile(dir_.path() / "page.html"), "qv-data")).at("models");
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].file);
    EXPECT_EQ(models.at(i).at("split"), cases[i].split);
    const ProgramRun profile = qv({"profile", "--data", data_, cases[i].file}, dir_.path());
    ASSERT_EQ(profile.status, 0) << profile.err;
    EXPECT_EQ(profile.err.find("several pieces") != std::string::npos, !cases[i].split.empty())
        << profile.err;
    EXPECT_EQ(profile.err.find("LEU A:1 (2 pieces)") != std::string::npos, !cases[i].split.empty())
        << profile.err;
    const ProgramRun calQV =
        qv({"profile", "--data", data_, "--program", "calQV", cases[i].file}, dir_.path());
    ASSERT_EQ(calQV.status, 0) << calQV.err;
    EXPECT_EQ(calQV.err.find("LEU A:1 (2 pieces)") != std::string::npos, cases[i].calQVSplit) << calQV.err;
  }
  // The scores follow the records' order: the piece is a residue of its own.
  const ProgramRun profile = qv({"profile", "--data", data_, "scrambled.pdb"}, dir_.path());
  EXPECT_EQ(qv::testing::parseTsv(profile.out).size(), 10u);
}

// Every subcommand that writes files ends with one line saying what it
// wrote and how large, but with -q.
TEST_F(QvReport, EachWriterSaysWhatItWroteUnlessQuiet) {
  writeFile(dir_.path() / "labels.tsv", "model\ttarget\ttm_score\nb_2.pdb\tT\t0.9\nc_3.pdb\tT\t0.5\n");
  const struct {
    std::vector<std::string> args;
    std::string what;
    std::vector<std::string> files;
  } cases[] = {
      {{"report", "a_1.pdb", "water.pdb", "-o", "page.html"},
       "qv: wrote page.html: 2 models, 1 without a score, ",
       {"page.html"}},
      {{"profile", "b_2.pdb", "--svg", "b.svg"}, "qv: wrote b.svg: 14 residues, ", {"b.svg"}},
      {{"profile", "b_2.pdb", "-o", "b.tsv", "--svg", "b.svg", "--write-structure", "b.pdb.gz"},
       "qv: wrote b.tsv, b.pdb.gz and b.svg: 14 residues, ",
       {"b.tsv", "b.pdb.gz", "b.svg"}},
      {{"eval", "--labels", "labels.tsv", "--models", ".", "--svg", "plots"},
       "qv: wrote 2 figures into plots: 1 target, ",
       {"plots/overview.svg", "plots/T.svg"}},
      {{"train", "a_1.pdb", "b_2.pdb", "-o", "trained"},
       "qv: wrote 6 files into trained: 2 structures counted, 2 natives, ",
       {"trained/qv.dat", "trained/data.dat", "trained/scb.dat", "trained/natives.tsv",
        "trained/natives_fit.tsv", "trained/residues.tsv"}},
  };
  for (const auto& c : cases) {
    for (const bool quiet : {false, true}) {
      SCOPED_TRACE(c.what + (quiet ? " -q" : ""));
      std::vector<std::string> args = c.args;
      if (args[0] != "train") args.insert(args.begin() + 1, {"--data", data_});
      if (quiet) args.push_back("-q");
      const ProgramRun run = qv(args, dir_.path());
      std::uintmax_t bytes = 0;
      for (const std::string& file : c.files) bytes += fs::file_size(dir_.path() / file);
      const std::size_t at = run.err.find("qv: wrote");
      if (quiet) {
        EXPECT_EQ(at, std::string::npos) << run.err;
        continue;
      }
      ASSERT_NE(at, std::string::npos) << run.err;
      const std::string said = run.err.substr(at, run.err.find('\n', at) - at);
      EXPECT_EQ(said.rfind(c.what, 0), 0u) << said;
      // The size as a reader takes it: "812 bytes", "4.1 kB", "13 MB".
      std::istringstream size(said.substr(c.what.size()));
      double value = 0;
      std::string unit;
      size >> value >> unit;
      const std::map<std::string, double> units = {{"bytes", 1}, {"kB", 1e3}, {"MB", 1e6}};
      ASSERT_TRUE(units.count(unit)) << said;
      EXPECT_NEAR(value * units.at(unit), static_cast<double>(bytes), 0.051 * static_cast<double>(bytes))
          << said;
    }
  }
}

}  // namespace
