// calQVSCB4: the distance-dependent atom-pair energy plus a tenth of the
// block-orientation energy of one structure.
#include <exception>
#include <future>

#include "structure/program_description.hpp"
#include "distance/distance_counts.hpp"
#include "distance/distance_potential.hpp"
#include "orientation/orientation_counts.hpp"
#include "orientation/orientation_potential.hpp"
#include "scorers/front.hpp"

namespace {

constexpr const qv::ProgramDescription& calQVSCB4 = qv::describe(qv::Program::calQVSCB4);
constexpr const char* kDistanceTable = calQVSCB4.tables()[0];
constexpr const char* kOrientationTable = calQVSCB4.tables()[1];

// One thread: qv.dat, scb.dat, then the sums.
double scoreInOneThread(qv::DistanceState& distance, qv::OrientationState& orientation,
                        const qv::AtomList& atoms) {
  // The distance file is read and closed before the orientation file is opened.
  qv::readDistanceCounts(distance, kDistanceTable);
  qv::readOrientationCounts(orientation, kOrientationTable);
  // kbp for the atom types of the structure: all that calKBP reads.
  qv::BuildKBP(distance, atoms);
  // Nothing reads the counts again: their memory goes before the sums need theirs.
  distance.countptr = qv::IntTable3D();
  distance.KBpotential = 0.0;
  qv::calKBP(distance, atoms);
  qv::BuildSCB(orientation);
  orientation.SCBP = 0.0;
  qv::calSCB(orientation, atoms);
  return calQVSCB4.total(distance.KBpotential, orientation.SCBP);
}

}  // namespace

int main(int argc, char** argv) {
  return qv::runGuarded([&] {
    qv::DistanceState distance;
    qv::OrientationState orientation;
    orientation.allocated = 0;
    std::optional<qv::AtomList> atoms = qv::loadStructure(argc, argv, calQVSCB4.records, distance);
    if (!atoms) return 1;
    if (orientation.allocated == 0) qv::AllocateMemory(orientation);
    qv::BuildRefState(distance);
    // With two threads, the two energies, which share nothing but the atoms,
    // go on side by side: this thread reads qv.dat and sums the distance
    // energy, the other reads scb.dat and sums the orientation energy, and
    // each builds half of kbp in between. What fails is told as one thread
    // would meet it: the structure, then qv.dat, then scb.dat, then the sums.
    std::exception_ptr readingOrientation, orientationSum;
    std::promise<bool> countsRead;  // qv.dat read (or refused)
    std::promise<void> halfBuilt;   // the other thread's half of kbp built
    qv::SideWork orientationSide(
        [&] {
          try {
            qv::readOrientationCounts(orientation, kOrientationTable);
          } catch (...) {
            readingOrientation = std::current_exception();
          }
          const bool read = countsRead.get_future().get();
          if (read) qv::BuildKBPHalf(distance, *atoms, 1);
          halfBuilt.set_value();
          if (!read || readingOrientation) return;
          try {
            qv::BuildSCB(orientation);
            orientation.SCBP = 0.0;
            qv::calSCB(orientation, *atoms);
          } catch (...) {
            orientationSum = std::current_exception();
          }
        },
        qv::scorerThreads());
    if (!orientationSide.concurrent()) return qv::printPotential(scoreInOneThread(distance, orientation, *atoms));
    try {
      qv::readDistanceCounts(distance, kDistanceTable);
    } catch (...) {
      countsRead.set_value(false);
      throw;
    }
    countsRead.set_value(true);
    qv::BuildKBPHalf(distance, *atoms, 0);
    halfBuilt.get_future().wait();
    std::exception_ptr distanceSum;
    try {
      distance.countptr = qv::IntTable3D();
      distance.KBpotential = 0.0;
      qv::calKBP(distance, *atoms);
    } catch (...) {
      distanceSum = std::current_exception();
    }
    orientationSide.join();
    for (const std::exception_ptr& failure : {readingOrientation, distanceSum, orientationSum})
      if (failure) std::rethrow_exception(failure);
    const int status = qv::printPotential(calQVSCB4.total(distance.KBpotential, orientation.SCBP));
    qv::FreeMemory(orientation);
    return status;
  });
}
