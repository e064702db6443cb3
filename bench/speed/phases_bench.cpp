// Time of each phase of a calQVSCB4 run, on the count tables in the working
// directory (qv.dat, scb.dat) and the structures named on the command line:
//   phases_bench [--benchmark_... flags] a.pdb b.pdb ...
// The count files are parsed alone (bytes per second, at both vector widths)
// and read into their tables once per phase; every other phase runs once per
// structure, named after the structure's file.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/count_lines.hpp"
#include "structure/program_description.hpp"
#include "distance/atom_types.hpp"
#include "distance/distance_counts.hpp"
#include "distance/distance_potential.hpp"
#include "orientation/block_pair_bin.hpp"
#include "orientation/block_table.hpp"
#include "orientation/orientation_counts.hpp"
#include "orientation/orientation_potential.hpp"
#include "structure/structure_reader.hpp"

namespace {

constexpr double kMinSeconds = 0.2;

constexpr const qv::ProgramDescription& calQVSCB4 = qv::describe(qv::Program::calQVSCB4);
const std::string kDistanceTable = calQVSCB4.tables()[0], kOrientationTable = calQVSCB4.tables()[1];

qv::AtomList readAtoms(const std::string& path, std::int32_t& Nres) {
  std::FILE* file = std::fopen(path.c_str(), "r");
  if (!file) return {};
  std::int32_t count = 0;
  qv::AtomList atoms = qv::ReadPDB(file, count, calQVSCB4.records, Nres);
  std::fclose(file);
  return atoms;
}

// One structure with the tables of a run, made up to the phase being timed.
struct Loaded {
  qv::DistanceState distance;
  qv::OrientationState orientation;
  qv::AtomList atoms;
  explicit Loaded(const std::string& path) {
    qv::setupDistanceTables(distance);
    atoms = readAtoms(path, distance.Nres);
    qv::AllocateMemory(orientation);
    qv::BuildRefState(distance);
    qv::readDistanceCounts(distance, kDistanceTable);
    qv::readOrientationCounts(orientation, kOrientationTable);
    qv::BuildKBP(distance, atoms);
    qv::BuildSCB(orientation);
  }
};

void registerTables() {
  benchmark::RegisterBenchmark(("read " + kDistanceTable + " (tables set up)").c_str(),
                               [](benchmark::State& state) {
                                 for (auto _ : state) {
                                   qv::DistanceState distance;
                                   qv::setupDistanceTables(distance);
                                   qv::readDistanceCounts(distance, kDistanceTable);
                                 }
                               })
      ->Unit(benchmark::kMillisecond)
      ->MinTime(kMinSeconds);
  benchmark::RegisterBenchmark(("read " + kOrientationTable + " (tables set up)").c_str(),
                               [](benchmark::State& state) {
                                 for (auto _ : state) {
                                   qv::OrientationState orientation;
                                   qv::AllocateMemory(orientation);
                                   qv::readOrientationCounts(orientation, kOrientationTable);
                                 }
                               })
      ->Unit(benchmark::kMillisecond)
      ->MinTime(kMinSeconds);
}

// Parsing alone, from the page cache: every line of a count file through the
// line reader at one vector width, the values of a line into one line's
// room; reported in bytes per second.
void registerParsing(const std::string& file, std::size_t blocks, std::size_t fields, qv::VectorWidth width) {
  const std::string name =
      "parse " + file + (width == qv::VectorWidth::Widest ? " (widest vectors)" : " (baseline)");
  benchmark::RegisterBenchmark(
      name.c_str(),
      [=](benchmark::State& state) {
        std::vector<std::int32_t> values(fields);
        for (auto _ : state) {
          qv::CountLineReader lines(file);
          for (std::size_t b = 0; b < blocks; ++b) {
            lines.skip();
            for (std::size_t j = 0; j < fields; ++j) lines.readCounts(fields, values.data(), width);
            lines.skip();
          }
          benchmark::DoNotOptimize(values.data());
        }
        state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                                static_cast<std::int64_t>(std::filesystem::file_size(file)));
      })
      ->Unit(benchmark::kMillisecond)
      ->MinTime(kMinSeconds);
}

void registerStructure(const std::string& path, std::vector<std::shared_ptr<Loaded>>& keep) {
  const std::string name = std::filesystem::path(path).stem().string();
  auto loaded = std::make_shared<Loaded>(path);
  keep.push_back(loaded);
  const auto add = [&](const std::string& phase, auto body) {
    benchmark::RegisterBenchmark((phase + "/" + name).c_str(), body)
        ->Unit(benchmark::kMillisecond)
        ->MinTime(kMinSeconds);
  };
  add("ReadPDB", [path](benchmark::State& state) {
    for (auto _ : state) {
      std::int32_t Nres = 0;
      benchmark::DoNotOptimize(readAtoms(path, Nres));
    }
  });
  add("BuildRefState", [loaded](benchmark::State& state) {
    for (auto _ : state) qv::BuildRefState(loaded->distance);
  });
  add("BuildKBP", [loaded](benchmark::State& state) {
    for (auto _ : state) qv::BuildKBP(loaded->distance, loaded->atoms);
  });
  add("calKBP", [loaded](benchmark::State& state) {
    for (auto _ : state) {
      loaded->distance.KBpotential = 0.0;
      qv::calKBP(loaded->distance, loaded->atoms);
    }
  });
  add("BuildSCB", [loaded](benchmark::State& state) {
    for (auto _ : state) qv::BuildSCB(loaded->orientation);
  });
  add("calSCB", [loaded](benchmark::State& state) {
    for (auto _ : state) {
      loaded->orientation.SCBP = 0.0;
      qv::calSCB(loaded->orientation, loaded->atoms);
    }
  });
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  std::vector<std::shared_ptr<Loaded>> keep;
  try {
    for (const qv::VectorWidth width : {qv::VectorWidth::Widest, qv::VectorWidth::Baseline}) {
      registerParsing(kDistanceTable, qv::kDistanceBins, qv::kAtomTypes, width);
      registerParsing(kOrientationTable, qv::kOrientationBins, qv::kBlockTypes, width);
    }
    registerTables();
    for (int i = 1; i < argc; ++i) registerStructure(argv[i], keep);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
