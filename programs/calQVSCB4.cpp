// calQVSCB4: the distance-dependent atom-pair energy plus 0.1 times the
// block-orientation energy of one structure.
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
    // The distance file is read and closed before the orientation file is opened.
    qv::readDistanceCounts(distance, "qv.dat");
    qv::readOrientationCounts(orientation, "scb.dat");
    // kbp for the atom types of the structure: all that calKBP reads.
    qv::BuildKBP(distance, *atoms);
    // Nothing reads the counts again: their memory goes before the sums need theirs.
    distance.countptr = qv::IntTable3D();
    distance.KBpotential = 0.0;
    qv::calKBP(distance, *atoms);
    qv::BuildSCB(orientation);
    orientation.SCBP = 0.0;
    qv::calSCB(orientation, *atoms);
    const int status = qv::report(distance.KBpotential + 0.1 * orientation.SCBP);
    qv::FreeMemory(orientation);
    return status;
  });
}
