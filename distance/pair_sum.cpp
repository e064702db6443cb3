#include "distance/pair_sum.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "distance/atom_types.hpp"
#include "distance/run_boxes.hpp"

namespace qv {

namespace {

// Typed atoms only, in list order: untyped atoms never score, and dropping
// them keeps the order of the remaining pairs.
struct TypedAtoms {
  std::vector<double> x, y, z;
  std::vector<std::int32_t> resid, type;
};

TypedAtoms typedAtoms(const AtomList& atoms) {
  TypedAtoms typed;
  for (const PDBAtom& atom : atoms) {
    const std::int32_t type = atomtype(atom.resname, atom.atomname);
    if (type > 159) continue;
    typed.x.push_back(atom.x);
    typed.y.push_back(atom.y);
    typed.z.push_back(atom.z);
    typed.resid.push_back(atom.resid);
    typed.type.push_back(type);
  }
  return typed;
}

double pairEnergy(const DistanceState& state, std::int32_t ti, std::int32_t tj, double d) {
  const auto bin = static_cast<std::size_t>(d / DELTA);
  return state.kbp(static_cast<std::size_t>(ti), static_cast<std::size_t>(tj), bin);
}

}  // namespace

// Two shortcuts keep the quadratic loop cheap without touching its result:
// - A run of consecutive atoms whose bounding box is beyond the cut-off from
//   atom p holds no partner of p and is skipped whole.
// - Within a run, squared distances are computed in a loop the compiler
//   vectorises, with the same IEEE operations in the same order as the plain
//   formula, and only pairs under a bound a little above CUT squared go on to
//   the exact test.
// Pairs are still added one by one in list order (p outer, q inner), so the
// sum is bit for bit the plain one.
double sumPairPotential(const DistanceState& state, const AtomList& atoms, double start) {
  const TypedAtoms typed = typedAtoms(atoms);
  const std::size_t n = typed.type.size();
  const double bound = (state.CUT + 1e-6) * (state.CUT + 1e-6);
  const double* xs = typed.x.data();
  const double* ys = typed.y.data();
  const double* zs = typed.z.data();
  const RunBoxes boxes(xs, ys, zs, n);

  double squared[RunBoxes::kRun];
  double sum = start;
  for (std::size_t p = 0; p < n; ++p) {
    const double px = xs[p], py = ys[p], pz = zs[p];
    const std::int32_t rp = typed.resid[p], tp = typed.type[p];
    for (std::size_t r = RunBoxes::runOf(p + 1); r < boxes.runs(); ++r) {
      if (boxes.beyond(r, px, py, pz, bound)) continue;
      const std::size_t first = std::max(p + 1, boxes.begin(r));
      const std::size_t last = boxes.end(r);
      for (std::size_t q = first; q < last; ++q) {
        const double dx = px - xs[q], dy = py - ys[q], dz = pz - zs[q];
        squared[q - first] = dx * dx + dy * dy + dz * dz;
      }
      for (std::size_t q = first; q < last; ++q) {
        const double s = squared[q - first];
        if (!(s <= bound) || typed.resid[q] == rp) continue;
        const double d = std::sqrt(s);
        if (!(d <= state.CUT)) continue;
        sum = sum + pairEnergy(state, tp, typed.type[q], d);
      }
    }
  }
  return sum;
}

double sumPairPotentialPlain(const DistanceState& state, const AtomList& atoms, double start) {
  double sum = start;
  for (std::size_t p = 0; p < atoms.size(); ++p)
    for (std::size_t q = p + 1; q < atoms.size(); ++q) {
      const PDBAtom& a = atoms[p];
      const PDBAtom& b = atoms[q];
      if (a.resid == b.resid) continue;
      const double d =
          std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
      if (!(d <= state.CUT)) continue;  // also drops a distance that is not a number
      const std::int32_t ti = atomtype(a.resname, a.atomname);
      const std::int32_t tj = atomtype(b.resname, b.atomname);
      if (ti > 159 || tj > 159) continue;
      sum = sum + pairEnergy(state, ti, tj, d);
    }
  return sum;
}

}  // namespace qv
