// calQVSCB4: the distance-dependent atom-pair energy plus 0.1 times the
// block-orientation energy of one structure.
#include <exception>

#include "distance/distance_counts.hpp"
#include "distance/distance_potential.hpp"
#include "orientation/orientation_counts.hpp"
#include "orientation/orientation_potential.hpp"
#include "programs/front.hpp"

int main(int argc, char** argv) {
  return qv::runGuarded([&] {
    qv::DistanceState distance;
    qv::OrientationState orientation;
    orientation.allocated = 0;
    std::optional<qv::AtomList> atoms = qv::loadStructure(argc, argv, qv::RecordFilter::AtomOnly, distance);
    if (!atoms) return 1;
    if (orientation.allocated == 0) qv::AllocateMemory(orientation);
    qv::BuildRefState(distance);
    // The two energies share nothing but the atoms, so with two threads the
    // orientation side (scb.dat, then its sum) runs beside the distance side
    // (qv.dat, then its sum). What fails is told as one thread would meet
    // it: the structure, then qv.dat, then scb.dat, then the sums.
    std::exception_ptr readingOrientation, orientationSum;
    qv::SideWork orientationSide(
        [&] {
          try {
            qv::readOrientationCounts(orientation, "scb.dat");
          } catch (...) {
            readingOrientation = std::current_exception();
            return;
          }
          try {
            qv::BuildSCB(orientation);
            orientation.SCBP = 0.0;
            qv::calSCB(orientation, *atoms);
          } catch (...) {
            orientationSum = std::current_exception();
          }
        },
        qv::scorerThreads());
    qv::readDistanceCounts(distance, "qv.dat");
    std::exception_ptr distanceSum;
    try {
      // kbp for the atom types of the structure: all that calKBP reads.
      qv::BuildKBP(distance, *atoms);
      // Nothing reads the counts again: their memory goes before the sums need theirs.
      distance.countptr = qv::IntTable3D();
      distance.KBpotential = 0.0;
      qv::calKBP(distance, *atoms);
    } catch (...) {
      distanceSum = std::current_exception();
    }
    orientationSide.join();
    for (const std::exception_ptr& failure : {readingOrientation, distanceSum, orientationSum})
      if (failure) std::rethrow_exception(failure);
    const int status = qv::report(distance.KBpotential + 0.1 * orientation.SCBP);
    qv::FreeMemory(orientation);
    return status;
  });
}
