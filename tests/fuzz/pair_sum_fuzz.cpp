// Fuzzes the distance pair sum with arbitrary coordinates: the pruned sum
// must add the very terms of the plain one, in its order, bit for bit.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "distance/atom_types.hpp"
#include "distance/distance_state.hpp"
#include "distance/pair_sum.hpp"
#include "fuzz_coordinates.hpp"

namespace {

// A potential whose every entry differs, so that a wrong pair, bin or order
// changes the sum.
const qv::DistanceState& state() {
  static const qv::DistanceState* built = [] {
    auto* s = new qv::DistanceState;
    qv::setupDistanceTables(*s);
    for (std::size_t i = 0; i < qv::kTypeSlots; ++i)
      for (std::size_t j = 0; j < qv::kTypeSlots; ++j)
        for (std::size_t b = 0; b < static_cast<std::size_t>(s->BIN); ++b)
          s->kbp(i, j, b) = 1.0 / static_cast<double>(1 + i * 7 + j * 1301 + b * 211) - 0.3;
    return s;
  }();
  return *built;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  qv::AtomList atoms;
  while (input.remaining_bytes() > 0 && atoms.size() < 128) {
    qv::PDBAtom& atom = atoms.emplace_back();
    atom.x = qv::fuzz::coordinate(input, 0.125, 200, 20.0);
    atom.y = qv::fuzz::coordinate(input, 0.125, 200, 20.0);
    atom.z = qv::fuzz::coordinate(input, 0.125, 200, 20.0);
    atom.resid = input.ConsumeIntegralInRange(0, 12);
    // Mostly typed atoms; some names that no table knows.
    const int residue = input.ConsumeIntegralInRange(0, qv::kResidueNames);
    const int name = input.ConsumeIntegralInRange(0, qv::kAtomNames);
    std::memcpy(atom.resname, residue < qv::kResidueNames ? qv::sTab3[residue] : "XXX ", 5);
    std::memcpy(atom.atomname, name < qv::kAtomNames ? qv::sTab4[name] : "Q   ", 5);
  }
  const double fast = qv::sumPairPotential(state(), atoms, 0.25);
  const double plain = qv::sumPairPotentialPlain(state(), atoms, 0.25);
  if (std::memcmp(&fast, &plain, sizeof fast) != 0) std::abort();
  return 0;
}
