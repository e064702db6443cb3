// Time of each phase of a scoring run, on the count tables and structure in
// the working directory (qv.dat, scb.dat) and the structure named by
// QV_BENCH_STRUCTURE.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

#include "distance/distance_counts.hpp"
#include "distance/distance_potential.hpp"
#include "distance/pair_sum.hpp"
#include "orientation/orientation_counts.hpp"
#include "orientation/orientation_potential.hpp"
#include "structure/structure_reader.hpp"

namespace {

const char* structurePath() {
  const char* path = std::getenv("QV_BENCH_STRUCTURE");
  return path ? path : "structure.pdb";
}

// A file that cannot be opened gives an empty list and leaves Nres as it was.
qv::AtomList readAtoms(qv::RecordFilter filter, std::int32_t& Nres) {
  std::FILE* file = std::fopen(structurePath(), "r");
  if (!file) return {};
  std::int32_t count = 0;
  qv::AtomList atoms = qv::ReadPDB(file, count, filter, Nres);
  std::fclose(file);
  return atoms;
}

// One structure with its tables, ready for the sums. The atoms are read before BuildRefState so
// that Nres is set by then, and the counts are read before the potentials are built from them.
struct Loaded {
  qv::DistanceState distance;
  qv::OrientationState orientation;
  qv::AtomList atoms;
  Loaded() {
    qv::setupDistanceTables(distance);
    atoms = readAtoms(qv::RecordFilter::AtomOnly, distance.Nres);
    qv::AllocateMemory(orientation);
    qv::BuildRefState(distance);
    qv::readDistanceCounts(distance, "qv.dat");
    qv::readOrientationCounts(orientation, "scb.dat");
    qv::BuildKBP(distance);
    qv::BuildSCB(orientation);
  }
};

// Built on the first call and kept until the program ends, so the phases that call it share one
// set of tables and atoms.
Loaded& loaded() {
  static Loaded instance;
  return instance;
}

// Opening and closing the file are part of the time.
void ReadStructure(benchmark::State& state) {
  for (auto _ : state) {
    std::int32_t Nres = 0;
    benchmark::DoNotOptimize(readAtoms(qv::RecordFilter::AtomOnly, Nres));
  }
}

// Setting up the tables is timed along with the reading, and each iteration fills the same state
// again.
void ReadDistanceCounts(benchmark::State& state) {
  qv::DistanceState distance;
  for (auto _ : state) {
    qv::setupDistanceTables(distance);
    qv::readDistanceCounts(distance, "qv.dat");
  }
}

void ReadOrientationCounts(benchmark::State& state) {
  qv::OrientationState orientation;
  for (auto _ : state) {
    qv::AllocateMemory(orientation);
    qv::readOrientationCounts(orientation, "scb.dat");
  }
}

// The counts stay in memory after loading, so kbp can be rebuilt from them in each iteration.
void BuildKbp(benchmark::State& state) {
  for (auto _ : state) qv::BuildKBP(loaded().distance);
}

void BuildScb(benchmark::State& state) {
  for (auto _ : state) qv::BuildSCB(loaded().orientation);
}

void PairSum(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(qv::sumPairPotential(loaded().distance, loaded().atoms, 0.0));
}

// Takes the same atoms, tables and starting value as PairSum, so the two times can be compared
// directly.
void PairSumPlain(benchmark::State& state) {
  for (auto _ : state)
    benchmark::DoNotOptimize(qv::sumPairPotentialPlain(loaded().distance, loaded().atoms, 0.0));
}

void OrientationSum(benchmark::State& state) {
  for (auto _ : state) {
    // Each iteration starts from zero, as a scoring run does, instead of carrying over the last
    // sum.
    loaded().orientation.SCBP = 0.0;
    qv::calSCB(loaded().orientation, loaded().atoms);
  }
}

}  // namespace

// Benchmarks run in the order they are registered here, which follows the phases: reading,
// building, then summing.
BENCHMARK(ReadStructure)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadDistanceCounts)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadOrientationCounts)->Unit(benchmark::kMillisecond);
BENCHMARK(BuildKbp)->Unit(benchmark::kMillisecond);
BENCHMARK(BuildScb)->Unit(benchmark::kMillisecond);
BENCHMARK(PairSum)->Unit(benchmark::kMillisecond);
BENCHMARK(PairSumPlain)->Unit(benchmark::kMillisecond);
BENCHMARK(OrientationSum)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
