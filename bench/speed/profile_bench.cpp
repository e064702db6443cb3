// A residue profile's time against a plain score's, per structure and program,
// on the count tables of a folder:
//   profile_bench TABLES_FOLDER RUNS a.pdb[.gz] b.pdb ...
// Structures are read once; each run times the program's score, then the
// profile (which includes the program's result), on one scorer whose
// potentials are built before the first run. Medians and minimums in ms.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "scoring/residue_profile.hpp"
#include "scoring/structure_scorer.hpp"
#include "scoring/table_set.hpp"
#include "structure/program_description.hpp"
#include "structure/structure_file.hpp"

namespace {

using Clock = std::chrono::steady_clock;

template <class Work>
double milliseconds(Work&& work) {
  const Clock::time_point start = Clock::now();
  work();
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> times) {
  std::sort(times.begin(), times.end());
  const std::size_t n = times.size();
  return n % 2 == 1 ? times[n / 2] : 0.5 * (times[n / 2 - 1] + times[n / 2]);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: profile_bench TABLES_FOLDER RUNS STRUCTURE...\n");
    return 2;
  }
  const qv::TableSet tables = qv::loadTableSet(argv[1], qv::Program::both);
  const int runs = std::max(1, std::atoi(argv[2]));
  std::printf("%-28s %-10s %7s %10s %10s %10s %10s %8s\n", "structure", "program", "atoms", "score med",
              "score min", "profile med", "profile min", "ratio");
  for (int s = 3; s < argc; ++s) {
    const qv::StructureFile file = qv::loadStructureFile(argv[s]);
    for (const qv::Program program : {qv::Program::calQV, qv::Program::calQVSCB4}) {
      std::int32_t Nres = 0;
      const qv::AtomList atoms = file.readModel(1, qv::describe(program).records, Nres);
      qv::StructureScorer scorer(tables);
      (void)scorer.potential(program, Nres);
      std::vector<double> score, profile;
      double sink = 0;
      for (int r = 0; r < runs; ++r) {
        score.push_back(milliseconds([&] {
          sink += program == qv::Program::calQV ? scorer.scoreCalQVAtoms(atoms, Nres).total
                                                : scorer.scoreCalQVSCB4Atoms(atoms, Nres).total;
        }));
        profile.push_back(
            milliseconds([&] { sink += qv::profileResidues(scorer, atoms, Nres, program).program.total; }));
      }
      std::string name = argv[s];
      name = name.substr(name.find_last_of('/') + 1);
      std::printf("%-28s %-10s %7zu %10.2f %10.2f %10.2f %10.2f %8.2f\n", name.c_str(),
                  qv::programName(program), atoms.size(), median(score),
                  *std::min_element(score.begin(), score.end()), median(profile),
                  *std::min_element(profile.begin(), profile.end()), median(profile) / median(score));
      if (sink == 0.123456789) std::printf(" ");  // keeps the work
    }
  }
  return 0;
}
