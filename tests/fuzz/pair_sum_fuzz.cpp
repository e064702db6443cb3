// Fuzzes the distance pair sum with arbitrary coordinates: the pruned sum
// must add the very terms of the plain one, in its order, bit for bit.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "distance/atom_types.hpp"
#include "distance/distance_state.hpp"
#include "distance/pair_sum.hpp"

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

// A coordinate near others (so that pairs fall within the cut-off, some on
// its very edge), or any double at all.
double coordinate(FuzzedDataProvider& input) {
  switch (input.ConsumeIntegralInRange(0, 3)) {
    case 0:
      return input.ConsumeIntegralInRange(-200, 200) * 0.125;
    case 1:
      return input.ConsumeIntegralInRange(-20000, 20000) * 0.001;
    case 2:
      return input.ConsumeFloatingPointInRange(-40.0, 40.0);
    default: {
      double any = 0;
      const std::uint64_t bits = input.ConsumeIntegral<std::uint64_t>();
      std::memcpy(&any, &bits, sizeof any);
      return any;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  qv::AtomList atoms;
  while (input.remaining_bytes() > 0 && atoms.size() < 128) {
    qv::PDBAtom& atom = atoms.emplace_back();
    atom.x = coordinate(input);
    atom.y = coordinate(input);
    atom.z = coordinate(input);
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
