// calQV: the distance-dependent atom-pair energy of one structure.
#include "structure/program_description.hpp"
#include "distance/distance_counts.hpp"
#include "distance/distance_potential.hpp"
#include "scorers/front.hpp"

int main(int argc, char** argv) {
  constexpr const qv::ProgramDescription& calQV = qv::describe(qv::Program::calQV);
  return qv::runGuarded([&] {
    qv::DistanceState state;
    std::optional<qv::AtomList> atoms = qv::loadStructure(argc, argv, calQV.records, state);
    if (!atoms) return 1;
    qv::BuildRefState(state);
    qv::readDistanceCounts(state, calQV.tables()[0]);
    {
      // kbp for the atom types of the structure: all that calKBP reads. With
      // two threads, each builds half of the entries.
      qv::SideWork otherHalf([&] { qv::BuildKBPHalf(state, *atoms, 1); }, qv::scorerThreads());
      qv::BuildKBPHalf(state, *atoms, 0);
      otherHalf.join();
    }
    // Nothing reads the counts again: their memory goes before the sums need theirs.
    state.countptr = qv::IntTable3D();
    state.KBpotential = 0.0;
    qv::calKBP(state, *atoms);
    return qv::printPotential(state.KBpotential);
  });
}
