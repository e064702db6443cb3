// The public C++ API as a program that includes only <qv/qv.hpp> uses it:
// one table set shared by threads, structures from files and from memory,
// the numbers of the tool's rows.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <mutex>
#include <new>
#include <optional>
#include <qv/qv.hpp>
#include <set>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "support/failing_allocations.hpp"

namespace {

namespace fs = std::filesystem;

const fs::path kData = fs::path(QV_SOURCE_DIR) / "data";
const std::string kUbiquitin = (kData / "examples" / "1ubq.pdb").string();

std::string contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string gzipped(const std::string& text) {
  uLongf size = compressBound(static_cast<uLong>(text.size())) + 32;
  std::string out(size, '\0');
  z_stream stream{};
  deflateInit2(&stream, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  stream.avail_in = static_cast<uInt>(text.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

// An energy as the tool prints it, six decimals.
std::string energyText(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.6f", value);
  return text;
}

bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

void expectSame(const qv::Score& a, const qv::Score& b) {
  ASSERT_TRUE(a.ok && b.ok) << a.error << " / " << b.error;
  EXPECT_TRUE(sameBits(a.calQV->total, b.calQV->total));
  EXPECT_TRUE(sameBits(a.calQVSCB4->total, b.calQVSCB4->total));
  EXPECT_EQ(a.calQVSCB4->Nres, b.calQVSCB4->Nres);
}

TEST(PublicApi, FileTextGzipAndThreadsGiveTheSameBits) {
  const qv::Tables tables(kData.string());
  const qv::Score reference = tables.scoreFile(kUbiquitin).at(0);
  const std::string text = contents(kUbiquitin);
  expectSame(tables.scoreText(text).at(0), reference);
  expectSame(tables.scoreText(gzipped(text)).at(0), reference);
  // Copies share the set; each thread scores with a scorer of its own.
  std::vector<qv::Score> results(4);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < results.size(); ++t)
    threads.emplace_back([copy = tables, &results, t] {
      qv::Scorer scorer(copy);
      for (int k = 0; k < 3; ++k) results[t] = scorer.scoreFile(kUbiquitin).at(0);
    });
  for (std::thread& thread : threads) thread.join();
  for (const qv::Score& score : results) expectSame(score, reference);
}

TEST(PublicApi, ManyFilesComeBackInOrderWithFailedRows) {
  const qv::Tables tables(kData.string(), qv::Program::calQVSCB4);
  qv::Options options;
  options.program = qv::Program::calQVSCB4;
  const std::vector<std::string> paths = {kUbiquitin, "/nonexistent/x.pdb", kUbiquitin};
  const std::vector<qv::Score> rows = tables.scoreMany(paths, 2, options);
  ASSERT_EQ(rows.size(), 3u);
  for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i].path, paths[i]);
  EXPECT_TRUE(rows[0].ok && rows[2].ok);
  EXPECT_FALSE(rows[1].ok);
  EXPECT_EQ(rows[1].error, "Unable to open input file: /nonexistent/x.pdb");
  EXPECT_FALSE(rows[0].calQV.has_value());
  // calQV was not loaded: asking for it is an error, not a wrong number.
  EXPECT_THROW(tables.scoreFile(kUbiquitin), qv::Error);
  EXPECT_THROW(qv::Tables("/nonexistent/tables"), qv::Error);
}

TEST(PublicApi, ProfileAddsUpToTheTotal) {
  const qv::Tables tables(kData.string());
  const qv::Profile profile = tables.profile(kUbiquitin);
  ASSERT_TRUE(profile.program.ok);
  double sum = 0;
  for (const qv::ResidueScore& residue : profile.residues) sum += residue.total;
  EXPECT_NEAR(sum, profile.program.total, 1e-6 * static_cast<double>(profile.residues.size()));
  EXPECT_TRUE(sameBits(profile.program.total, tables.scoreFile(kUbiquitin).at(0).calQVSCB4->total));
  // A structure that cannot be read fails as a score does; a request the
  // tables cannot answer is an error.
  const qv::Profile missing = tables.profile("/nonexistent/x.pdb");
  EXPECT_FALSE(missing.program.ok);
  EXPECT_EQ(missing.program.error, "Unable to open input file: /nonexistent/x.pdb");
  EXPECT_TRUE(missing.residues.empty());
  EXPECT_THROW(tables.profile(kUbiquitin, qv::Program::both), qv::Error);
  EXPECT_THROW(tables.profile(kUbiquitin, qv::Program::calQVSCB4, 2), qv::Error);
}

// A stream gives each file's scores in the order pushed, as scoring it
// alone does, and refuses what the tables cannot answer at once.
TEST(PublicApi, StreamGivesScoresInTheOrderPushed) {
  const qv::Tables tables(kData.string());
  const std::vector<std::string> paths = {kUbiquitin, "/nonexistent/x.pdb", kUbiquitin, "/dev/null",
                                          kUbiquitin};
  for (const std::size_t threads : {1, 3}) {
    qv::ScoreStream stream(tables, threads);
    for (const std::string& path : paths) stream.push(path);
    EXPECT_EQ(stream.workers(), threads);
    EXPECT_EQ(stream.pending(), paths.size());
    for (const std::string& path : paths) {
      std::vector<qv::Score> scores;
      while (!stream.next(scores, 100)) {
      }
      ASSERT_EQ(scores.size(), 1u);
      const qv::Score alone = tables.scoreFile(path).at(0);
      EXPECT_EQ(scores[0].path, path);
      EXPECT_EQ(scores[0].ok, alone.ok);
      EXPECT_EQ(scores[0].error, alone.error);
      if (alone.ok) expectSame(scores[0], alone);
    }
    std::vector<qv::Score> none;
    EXPECT_THROW(stream.next(none, 0), qv::Error);
  }
  const qv::Tables calQVOnly(kData.string(), qv::Program::calQV);
  EXPECT_THROW(qv::ScoreStream(calQVOnly, 1, qv::Options{}), qv::Error);
  // The longest timeout waits for the scores; it once overflowed the clock
  // into a wait already over.
  qv::ScoreStream stream(tables, 1);
  stream.push(kUbiquitin);
  std::vector<qv::Score> scores;
  EXPECT_TRUE(stream.next(scores, std::numeric_limits<long>::max()));
  // Workers start as files come, no more than are pending: one file asked
  // of 64 threads runs on one.
  qv::ScoreStream wide(tables, 64);
  EXPECT_EQ(wide.workers(), 0u);
  wide.push(kUbiquitin);
  EXPECT_EQ(wide.workers(), 1u);
  EXPECT_TRUE(wide.next(scores, std::numeric_limits<long>::max()));
  EXPECT_EQ(wide.workers(), 1u);
}

// Memory running out while a file's scores are built loses that file's
// scores alone: the files after it still come with their own paths. The
// stream's paths once fell one behind the queue, labelling every later
// file with the path of the one before it.
TEST(PublicApi, StreamKeepsItsPathsWhenBuildingScoresFails) {
  const qv::Tables tables(kData.string());
  const std::vector<std::string> paths = {kUbiquitin, "/nonexistent/a.pdb", "/nonexistent/b.pdb"};
  qv::ScoreStream stream(tables, 1);
  for (const std::string& path : paths) stream.push(path);
  std::vector<qv::Score> scores;
  bool threw = false;
  {
    const qv::testing::FailingAllocations failing;
    try {
      stream.next(scores, 60000);
    } catch (const std::bad_alloc&) {
      threw = true;
    }
  }
  ASSERT_TRUE(threw);
  EXPECT_EQ(stream.pending(), 2u);
  for (std::size_t i = 1; i < paths.size(); ++i) {
    ASSERT_TRUE(stream.next(scores, 60000));
    ASSERT_EQ(scores.size(), 1u);
    EXPECT_EQ(scores[0].path, paths[i]);
    EXPECT_EQ(scores[0].error, "Unable to open input file: " + paths[i]);
  }
  EXPECT_THROW(stream.next(scores, 0), qv::Error);
}

// A profiled model is the profile profile() makes, bit for bit, and the
// table `qv profile` writes of the same file; written back, each atom's
// B-factor is its residue's value, and a failed profile writes nothing.
TEST(PublicApi, ProfiledModelIsTheToolsProfileAndWritesItsValuesBack) {
  const qv::Tables tables(kData.string());
  const qv::ProfiledModel model = tables.profileModel(kUbiquitin);
  const qv::Profile& profile = model.profile();
  const qv::Profile alone = tables.profile(kUbiquitin);
  ASSERT_TRUE(profile.program.ok) << profile.program.error;
  EXPECT_TRUE(sameBits(profile.program.total, tables.scoreFile(kUbiquitin).at(0).calQVSCB4->total));
  ASSERT_EQ(profile.residues.size(), alone.residues.size());
  for (std::size_t i = 0; i < profile.residues.size(); ++i) {
    const qv::ResidueScore &a = profile.residues[i], &b = alone.residues[i];
    EXPECT_TRUE(sameBits(a.total, b.total) && sameBits(a.distance, b.distance) && a.z == b.z &&
                a.localZ == b.localZ && a.residue == b.residue && a.name == b.name)
        << "row " << i;
  }
  EXPECT_TRUE(model.splitResidues().empty());

  // The rows of `qv profile`'s TSV, read back: the same residues, the same
  // energies to the six decimals it prints.
  const fs::path tsv = fs::temp_directory_path() / ("qv_api_profile_" + std::to_string(::getpid()) + ".tsv");
  const std::string command = std::string(QV_TOOL) + " profile --data " + kData.string() + " " + kUbiquitin +
                              " -o " + tsv.string() + " 2>/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::istringstream rows(contents(tsv.string()));
  fs::remove(tsv);
  std::string line;
  std::getline(rows, line);  // the header
  std::size_t row = 0;
  for (; std::getline(rows, line); ++row) {
    ASSERT_LT(row, profile.residues.size());
    std::istringstream fields(line);
    std::string chain, number, icode, name, distance, orientation, total;
    std::getline(fields, chain, '\t'), std::getline(fields, number, '\t'), std::getline(fields, icode, '\t');
    std::getline(fields, name, '\t'), std::getline(fields, distance, '\t');
    std::getline(fields, orientation, '\t'), std::getline(fields, total, '\t');
    const qv::ResidueScore& r = profile.residues[row];
    EXPECT_EQ(chain + ":" + number + icode + " " + name,
              r.chain + ":" + std::to_string(r.residue) + r.icode + " " + r.name);
    EXPECT_EQ(std::stod(total), std::stod(energyText(r.total))) << line;
    EXPECT_EQ(std::stod(orientation), std::stod(energyText(r.orientation))) << line;
  }
  EXPECT_EQ(row, profile.residues.size());

  // Written back with each residue's number as its value: every ATOM record
  // of the file is there, its B-factor (columns 61-66) its residue's number,
  // or 0 for a residue the program left out (1ubq's last four).
  std::vector<double> values;
  std::set<int> profiled;
  for (const qv::ResidueScore& r : profile.residues) {
    values.push_back(r.residue + 0.25);
    profiled.insert(r.residue);
  }
  ASSERT_LT(profiled.size(), 76u);
  std::istringstream pdb(model.structureText(values, qv::StructureFormat::pdb));
  std::size_t atoms = 0;
  while (std::getline(pdb, line)) {
    if (line.rfind("ATOM", 0) != 0) continue;
    ++atoms;
    const int residue = std::stoi(line.substr(22, 4));
    EXPECT_EQ(std::stod(line.substr(60, 6)), profiled.count(residue) ? residue + 0.25 : 0.0) << line;
  }
  std::istringstream original(contents(kUbiquitin));
  std::size_t read = 0;
  while (std::getline(original, line)) read += line.rfind("ATOM", 0) == 0;
  EXPECT_EQ(atoms, read);
  EXPECT_NE(model.structureText(values, qv::StructureFormat::mmcif).find("_atom_site."), std::string::npos);
  values.pop_back();
  EXPECT_THROW(model.structureText(values, qv::StructureFormat::pdb), qv::Error);
  const qv::ProfiledModel failed = tables.profileModel("/nonexistent/x.pdb");
  EXPECT_FALSE(failed.profile().program.ok);
  EXPECT_THROW(failed.structureText({}, qv::StructureFormat::pdb), qv::Error);
}

// profileEach makes what profileModel makes of each request, each index
// once, on several workers; what one structure cannot give fails it alone,
// and a request no structure could answer throws before any work.
TEST(PublicApi, ProfileEachIsProfileModelOfEachWithFailuresInPlace) {
  const qv::Tables tables(kData.string());
  const std::vector<qv::ProfileRequest> requests = {
      {kUbiquitin, qv::Program::calQVSCB4, 1}, {"/nonexistent/x.pdb", qv::Program::calQVSCB4, 1},
      {kUbiquitin, qv::Program::calQV, 1},     {kUbiquitin, qv::Program::calQVSCB4, 2},
      {"/dev/null", qv::Program::calQV, 1},    {kUbiquitin, qv::Program::calQV, 1},
  };
  std::mutex lock;
  std::vector<std::optional<qv::Profile>> made(requests.size());
  std::vector<int> times(requests.size());
  tables.profileEach(
      requests,
      [&](std::size_t i, qv::ProfiledModel& model) {
        const std::lock_guard<std::mutex> held(lock);
        ++times.at(i);
        made[i] = model.profile();
      },
      3);
  for (std::size_t i = 0; i < requests.size(); ++i) {
    EXPECT_EQ(times[i], 1) << i;
    ASSERT_TRUE(made[i]) << i;
    const qv::ProgramScore& got = made[i]->program;
    const bool ok = i == 0 || i == 2 || i == 5;
    EXPECT_EQ(got.ok, ok) << i << ": " << got.error;
    if (!ok) {
      EXPECT_FALSE(got.error.empty()) << i;
      EXPECT_TRUE(made[i]->residues.empty()) << i;
      continue;
    }
    const qv::Profile alone = tables.profileModel(requests[i].path, requests[i].program).profile();
    EXPECT_TRUE(sameBits(got.total, alone.program.total)) << i;
    ASSERT_EQ(made[i]->residues.size(), alone.residues.size()) << i;
    for (std::size_t k = 0; k < alone.residues.size(); ++k)
      EXPECT_TRUE(sameBits(made[i]->residues[k].total, alone.residues[k].total)) << i << " row " << k;
  }
  EXPECT_EQ(made[1]->program.error, "Unable to open input file: /nonexistent/x.pdb");
  EXPECT_NE(made[3]->program.error.find("model"), std::string::npos) << made[3]->program.error;

  for (const qv::ProfileRequest& bad : {qv::ProfileRequest{kUbiquitin, qv::Program::both, 1},
                                        qv::ProfileRequest{kUbiquitin, qv::Program::calQV, 0}}) {
    std::size_t delivered = 0;
    EXPECT_THROW(
        tables.profileEach({requests[0], bad}, [&](std::size_t, qv::ProfiledModel&) { ++delivered; }),
        qv::Error);
    EXPECT_EQ(delivered, 0u);
  }
  EXPECT_THROW(tables.profileEach(
                   requests, [](std::size_t, qv::ProfiledModel&) { throw std::runtime_error("stop"); }, 2),
               std::runtime_error);
}

// Memory running out on a worker shrinks profileEach to the caller alone,
// which makes what ran out and what was left once the others are done: with
// one allocation failing anywhere, each request still gives its profile
// exactly once, bit for bit, or the run throws before it delivers any.
TEST(PublicApi, ProfileEachGivesEveryProfileWhereverAnAllocationFails) {
  const qv::Tables tables(kData.string());
  const std::vector<qv::ProfileRequest> requests = {{kUbiquitin, qv::Program::calQVSCB4, 1},
                                                    {kUbiquitin, qv::Program::calQV, 1},
                                                    {kUbiquitin, qv::Program::calQVSCB4, 1}};
  const double alone[] = {tables.profileModel(kUbiquitin, qv::Program::calQVSCB4).profile().program.total,
                          tables.profileModel(kUbiquitin, qv::Program::calQV).profile().program.total};
  // Written while allocations fail, so made beforehand.
  std::mutex lock;
  std::vector<int> times(requests.size()), same(requests.size());
  const auto deliver = [&](std::size_t i, qv::ProfiledModel& model) {
    const qv::ProgramScore& got = model.profile().program;
    const std::lock_guard<std::mutex> held(lock);
    ++times[i];
    same[i] = got.ok && sameBits(got.total, alone[i % 2]);
  };
  std::size_t steps = 0;
  {
    const qv::testing::CountedFailures none(qv::testing::CountedFailures::kForever, 0);
    tables.profileEach(requests, deliver, 2);
    steps = none.counted();
  }
  std::printf("profiles of %zu requests on 2 threads allocate %zu times\n", requests.size(), steps);
  for (std::size_t first = 0; first <= steps; ++first) {
    std::fill(times.begin(), times.end(), 0);
    std::fill(same.begin(), same.end(), 0);
    bool threw = false;
    {
      const qv::testing::CountedFailures once(first, 1);
      try {
        tables.profileEach(requests, deliver, 2);
      } catch (const std::bad_alloc&) {
        threw = true;
      }
    }
    SCOPED_TRACE("allocation " + std::to_string(first) + " failing");
    if (threw) {
      ASSERT_EQ(std::count(times.begin(), times.end(), 0), static_cast<long>(times.size()));
      continue;
    }
    for (std::size_t i = 0; i < requests.size(); ++i) {
      ASSERT_EQ(times[i], 1) << i;
      ASSERT_TRUE(same[i]) << i;
    }
  }
}

// scoreAndProfileEach reads each file once for what scoreEach and
// profileModel make of it: the same score, bit for bit, and the profile of
// calQVSCB4, or of calQV where only calQV scores (HETATM records alone),
// none where neither does; each index once, on several workers. An atom
// with a coordinate a program cannot use fails that program alone: a water
// at NaN (a HETATM record, which calQVSCB4 does not read) leaves calQVSCB4
// scored and profiled; an ATOM record at NaN fails each program by name.
TEST(PublicApi, ScoreAndProfileEachIsScoreFileAndProfileModelFromOneReading) {
  const qv::Tables tables(kData.string());
  const fs::path folder = fs::temp_directory_path() / ("qv_api_one_reading_" + std::to_string(::getpid()));
  fs::create_directories(folder);
  const std::string hetatm = (folder / "hetatm.pdb").string();
  std::ofstream(hetatm) << "HETATM    1  N   ALA A   1       0.000   1.000   0.000  1.00 20.00\n"
                           "HETATM    2  CB  ALA A   1       0.000   0.000   0.000  1.00 20.00\n"
                           "HETATM    3  CA  GLY A   2       3.200   0.000   0.000  1.00 20.00\n";
  std::string ubiquitinAtoms;
  {
    std::ifstream in(kUbiquitin);
    for (std::string line; std::getline(in, line);)
      if (line.rfind("ATOM  ", 0) == 0) ubiquitinAtoms += line + '\n';
  }
  const std::string nanWater = (folder / "nan_water.pdb").string();
  std::ofstream(nanWater)
      << ubiquitinAtoms << "HETATM  661  O   HOH A  77         nan  30.000  40.000  1.00 20.00           O\n";
  const std::string nanAtom = (folder / "nan_atom.pdb").string();
  std::ofstream(nanAtom)
      << ubiquitinAtoms << "ATOM    661  CA  GLY A  77         nan  30.000  40.000  1.00 20.00           C\n";
  const std::vector<std::string> paths = {
      kUbiquitin, "/nonexistent/x.pdb", hetatm, "/dev/null", kUbiquitin, nanWater, nanAtom};
  const std::vector<std::optional<qv::Program>> profiled = {
      qv::Program::calQVSCB4, std::nullopt,           qv::Program::calQV, std::nullopt,
      qv::Program::calQVSCB4, qv::Program::calQVSCB4, std::nullopt};
  std::mutex lock;
  std::vector<std::optional<qv::ScoredModel>> made(paths.size());
  std::vector<int> times(paths.size());
  tables.scoreAndProfileEach(
      paths,
      [&](std::size_t i, qv::ScoredModel& model) {
        const std::lock_guard<std::mutex> held(lock);
        ++times.at(i);
        made[i] = std::move(model);
      },
      3);
  const auto sameScore = [](const std::optional<qv::ProgramScore>& a,
                            const std::optional<qv::ProgramScore>& b) {
    if (!a || !b) return !a && !b;
    return a->ok == b->ok && a->error == b->error && a->Nres == b->Nres && a->atoms == b->atoms &&
           sameBits(a->distance, b->distance) && sameBits(a->orientation, b->orientation) &&
           sameBits(a->total, b->total) && a->z.has_value() == b->z.has_value() &&
           (!a->z || sameBits(*a->z, *b->z));
  };
  for (std::size_t i = 0; i < paths.size(); ++i) {
    SCOPED_TRACE(paths[i]);
    EXPECT_EQ(times[i], 1);
    ASSERT_TRUE(made[i]);
    const qv::Score alone = tables.scoreFile(paths[i]).at(0);
    const qv::Score& got = made[i]->score;
    EXPECT_EQ(got.path, alone.path);
    EXPECT_EQ(got.model, alone.model);
    EXPECT_EQ(got.ok, alone.ok);
    EXPECT_EQ(got.error, alone.error);
    EXPECT_TRUE(sameScore(got.calQV, alone.calQV));
    EXPECT_TRUE(sameScore(got.calQVSCB4, alone.calQVSCB4));
    ASSERT_EQ(made[i]->profiled.has_value(), profiled[i].has_value());
    if (!profiled[i]) continue;
    EXPECT_EQ(made[i]->profiledProgram, *profiled[i]);
    const qv::ProfiledModel single = tables.profileModel(paths[i], *profiled[i]);
    const qv::Profile& want = single.profile();
    const qv::Profile& have = made[i]->profiled->profile();
    EXPECT_TRUE(sameScore(have.program, want.program));
    ASSERT_EQ(have.residues.size(), want.residues.size());
    std::vector<double> rows;
    for (std::size_t k = 0; k < want.residues.size(); ++k) {
      const qv::ResidueScore &h = have.residues[k], &w = want.residues[k];
      EXPECT_TRUE(h.chain == w.chain && h.name == w.name && h.residue == w.residue && h.icode == w.icode)
          << k;
      EXPECT_TRUE(sameBits(h.distance, w.distance) && sameBits(h.orientation, w.orientation) &&
                  sameBits(h.total, w.total))
          << k;
      EXPECT_EQ(h.z.has_value(), w.z.has_value()) << k;
      EXPECT_EQ(h.localZ.has_value(), w.localZ.has_value()) << k;
      if (h.localZ && w.localZ) {
        EXPECT_TRUE(sameBits(*h.localZ, *w.localZ)) << k;
      }
      rows.push_back(static_cast<double>(k + 1));
    }
    EXPECT_EQ(made[i]->profiled->structureText(rows, qv::StructureFormat::pdb),
              single.structureText(rows, qv::StructureFormat::pdb));
  }
  EXPECT_TRUE(made[2]->score.calQVSCB4 && !made[2]->score.calQVSCB4->ok) << "calQVSCB4 reads no HETATM";
  EXPECT_TRUE(made[5]->score.calQVSCB4 && made[5]->score.calQVSCB4->ok) << "calQVSCB4 reads no HETATM";
  EXPECT_TRUE(made[5]->score.calQV && !made[5]->score.calQV->ok);
  EXPECT_THROW(tables.scoreAndProfileEach(
                   paths, [](std::size_t, qv::ScoredModel&) { throw std::runtime_error("stop"); }, 2),
               std::runtime_error);
  fs::remove_all(folder);
}

// The ATOM records of 1UBQ as chain `chain`, moved `dx` along x: a copy
// far from the first shares no atom pair with it.
std::string ubiquitinCopy(char chain, double dx) {
  std::istringstream in(contents(kUbiquitin));
  std::string text;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("ATOM  ", 0) != 0) continue;
    char x[16];
    std::snprintf(x, sizeof x, "%8.3f", std::stod(line.substr(30, 8)) + dx);
    line[21] = chain;
    text += line.replace(30, 8, x) + '\n';
  }
  return text;
}

// Two copies of a chain in one file: a TER record or a new chain ID ends
// the first copy's run, so that no window of local_z reaches across; copies
// under one chain ID with nothing between them are one run.
TEST(PublicApi, WindowsEndWhereTheRecordsEndAChain) {
  const qv::Tables tables(kData.string());
  const std::string first = ubiquitinCopy('A', 0);
  const struct {
    std::string text;
    bool twoRuns;
  } cases[] = {
      {first + "TER\n" + ubiquitinCopy('A', 500), true},
      {first + "TER\n" + ubiquitinCopy('B', 500), true},
      {first + ubiquitinCopy('B', 500), true},
      {first + ubiquitinCopy('A', 500), false},
  };
  std::optional<std::vector<double>> separate;  // local_z of two runs, the same whichever way they end
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.substr(c.text.size() - 60));
    const qv::Profile profile = tables.profileText(c.text, qv::Program::calQVSCB4);
    ASSERT_TRUE(profile.program.ok) << profile.program.error;
    // The residues of one copy the program profiles, and of the other alike.
    const std::size_t n = profile.residues.size() / 2;
    ASSERT_TRUE(n > 10 && profile.residues.size() == 2 * n);
    std::vector<double> z, localZ;
    for (std::size_t i = 0; i < profile.residues.size(); ++i) {
      const qv::ResidueScore& r = profile.residues[i];
      ASSERT_TRUE(r.z && r.localZ);
      EXPECT_EQ(r.chainRun, c.twoRuns && i >= n ? 1 : 0) << "row " << i;
      z.push_back(*r.z), localZ.push_back(*r.localZ);
    }
    // The public window mean over the runs is the profile's localZ.
    EXPECT_EQ(qv::windowMeans(qv::chainRuns(profile.residues), z, 9), localZ);
    // The last residue of the first copy: its own z and four before, or
    // across the join into the second copy's first four.
    double sum = 0;
    for (std::size_t k = n - 5; k <= (c.twoRuns ? n - 1 : n + 3); ++k) sum += z[k];
    EXPECT_NEAR(localZ[n - 1], sum / (c.twoRuns ? 5 : 9), 1e-12);
    if (!c.twoRuns) continue;
    if (!separate) separate = localZ;
    for (std::size_t i = 0; i < localZ.size(); ++i)
      EXPECT_NEAR(localZ[i], (*separate)[i], 1e-9) << "row " << i;
    // Both copies alike: the first copy's residues as the second's.
    for (std::size_t i = 0; i < n; ++i) EXPECT_NEAR(localZ[i], localZ[i + n], 1e-9) << "row " << i;
  }
}

TEST(PublicApi, ProgramNamesRoundTrip) {
  for (const qv::Program program : {qv::Program::calQV, qv::Program::calQVSCB4, qv::Program::both})
    EXPECT_EQ(qv::programNamed(qv::programName(program)), program);
  for (const char* name : {"", "calqv", "Both", "calQV "}) EXPECT_FALSE(qv::programNamed(name)) << name;
}

// The fingerprint names the set as coreutils would, and natives of other
// tables give no z, with a note, rather than a wrong one.
TEST(PublicApi, TablesNameTheirSetAndRefuseOtherTablesNatives) {
  const fs::path folder = fs::temp_directory_path() / ("qv_api_natives_" + std::to_string(::getpid()));
  fs::create_directories(folder);
  for (const char* name : {"data.dat", "qv.dat", "scb.dat", "natives.tsv"})
    fs::copy_file(kData / name, folder / name, fs::copy_options::overwrite_existing);
  const qv::Tables tables(folder.string());
  const std::string command = "cd '" + folder.string() + "' && sha256sum data.dat qv.dat scb.dat | sha256sum";
  std::string listing(200, '\0');
  FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  listing.resize(std::fread(listing.data(), 1, listing.size(), pipe));
  ::pclose(pipe);
  EXPECT_EQ(tables.fingerprint() + "  -\n", listing);
  EXPECT_EQ(tables.nativesNote(), "");
  EXPECT_EQ(tables.foundAs(), "folder");
  const qv::Score scored = tables.scoreFile(kUbiquitin).at(0);
  EXPECT_TRUE(scored.calQV->z.has_value());
  // The natives z is measured against give the same z.
  const std::optional<qv::Natives> natives = tables.natives(qv::Program::calQVSCB4);
  ASSERT_TRUE(natives.has_value());
  EXPECT_GT(natives->scores().size(), 0u);
  EXPECT_TRUE(sameBits(natives->z(scored.calQVSCB4->Nres, scored.calQVSCB4->total), *scored.calQVSCB4->z));

  // scb.dat no longer the one the natives were scored with.
  std::string scb = contents((folder / "scb.dat").string());
  scb.back() = ' ';
  std::ofstream(folder / "scb.dat", std::ios::binary) << scb << '\n';
  const qv::Tables changed(folder.string());
  EXPECT_NE(changed.fingerprint(), tables.fingerprint());
  EXPECT_NE(changed.nativesNote().find("scb.dat differs"), std::string::npos) << changed.nativesNote();
  const qv::Score score = changed.scoreFile(kUbiquitin).at(0);
  EXPECT_TRUE(score.calQV->z.has_value());
  EXPECT_FALSE(score.calQVSCB4->z.has_value());
  EXPECT_FALSE(changed.natives(qv::Program::calQVSCB4).has_value());
  EXPECT_TRUE(changed.natives(qv::Program::calQV).has_value());
  fs::remove_all(folder);
}

// The files of a folder opened so far, and those closed again after reading,
// as inotify reports them: what a worker has started and finished reading.
class OpenedFiles {
 public:
  explicit OpenedFiles(const fs::path& folder) : fd_(::inotify_init1(IN_NONBLOCK)) {
    EXPECT_GE(fd_, 0);
    EXPECT_GE(::inotify_add_watch(fd_, folder.c_str(), IN_OPEN | IN_CLOSE_NOWRITE), 0);
  }
  ~OpenedFiles() { ::close(fd_); }
  // Reads the events that have come; returns the names opened so far.
  const std::set<std::string>& opened() {
    alignas(inotify_event) char buffer[1 << 16];
    for (ssize_t got; (got = ::read(fd_, buffer, sizeof buffer)) > 0;)
      for (char* at = buffer; at < buffer + got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(at);
        if (event->len > 0) ((event->mask & IN_OPEN) ? opened_ : closed_).insert(event->name);
        at += sizeof(inotify_event) + event->len;
      }
    return opened_;
  }
  bool closed(const std::string& name) {
    opened();
    return closed_.count(name) != 0;
  }

 private:
  int fd_;
  std::set<std::string> opened_, closed_;
};

struct TempFolder {
  fs::path path = fs::temp_directory_path() / ("qv_api_stream_" + std::to_string(::getpid()));
  TempFolder() { fs::create_directories(path); }
  ~TempFolder() { fs::remove_all(path); }
};

// A caller that says stop after k files stops the workers: they finish the
// files they hold, open no other, and are gone when the call returns.
TEST(PublicApi, ScoreEachStopsWhenTheCallerSaysSo) {
  const qv::Tables tables(kData.string());
  TempFolder folder;
  const std::string text = contents(kUbiquitin);
  std::vector<std::string> paths;
  for (int i = 0; i < 200; ++i) {
    paths.push_back((folder.path / std::string("m").append(std::to_string(i)).append(".pdb")).string());
    std::ofstream(paths.back(), std::ios::binary) << text;
  }
  for (const std::size_t threads : {1, 2, 4}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    OpenedFiles files(folder.path);
    const std::size_t k = 3;
    std::size_t delivered = 0;
    tables.scoreEach(
        paths,
        [&](std::size_t index, std::vector<qv::Score>& scores) {
          EXPECT_EQ(index, delivered);
          EXPECT_TRUE(scores.at(0).ok) << scores.at(0).error;
          return ++delivered < k;
        },
        threads);
    EXPECT_EQ(delivered, k);
    const std::size_t opened = files.opened().size();
    // Only the files in flight when it stopped were opened past the k-th.
    EXPECT_GE(opened, k);
    EXPECT_LT(opened, paths.size() / 2);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(files.opened().size(), opened) << "a worker opened a file after the call returned";
  }
}

// Each file's scores come as soon as it and the files before it are done:
// the first is delivered while the second, slow to read, is still being read.
TEST(PublicApi, ScoreEachDeliversInOrderWhileLaterFilesRun) {
  const qv::Tables tables(kData.string());
  TempFolder folder;
  const std::string first = (folder.path / "first.pdb").string();
  std::ofstream(first, std::ios::binary) << contents(kUbiquitin);
  // Millions of empty gzip members: long to read, nothing to hold.
  const std::string slow = (folder.path / "slow.pdb.gz").string();
  {
    const std::string empty = gzipped("");
    std::string block;
    for (int i = 0; i < 50000; ++i) block += empty;
    std::ofstream out(slow, std::ios::binary);
    for (int i = 0; i < 40; ++i) out << block;
  }
  const std::vector<std::string> paths = {first, slow, first};
  OpenedFiles files(folder.path);
  std::vector<std::size_t> order;
  bool slowStillRead = false;
  tables.scoreEach(
      paths,
      [&](std::size_t index, std::vector<qv::Score>& scores) {
        order.push_back(index);
        EXPECT_EQ(scores.at(0).path, paths[index]);
        if (index == 0) {
          // The other worker has the slow file; wait for it to be opened.
          for (int wait = 0; wait < 1000 && files.opened().count("slow.pdb.gz") == 0; ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
          slowStillRead = files.opened().count("slow.pdb.gz") != 0 && !files.closed("slow.pdb.gz");
        }
        return true;
      },
      2);
  EXPECT_EQ(order, (std::vector<std::size_t>{0, 1, 2}));
  EXPECT_TRUE(slowStillRead) << "the first file waited for the slow one";
}

}  // namespace
