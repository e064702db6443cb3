#include "distance/pair_sum.hpp"

#include <cmath>
#include <cstdint>
#include <vector>

#include "distance/atom_types.hpp"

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

// Squared distances of one atom to all later ones are computed in a loop the
// compiler vectorises; they are the same IEEE operations in the same order as
// the scalar formula, so the distances are bit for bit those of the plain sum.
// A pair goes on to the exact test only when its squared distance is below a
// bound a little above CUT squared, which no scored pair can exceed.
double sumPairPotential(const DistanceState& state, const AtomList& atoms, double start) {
  const TypedAtoms typed = typedAtoms(atoms);
  const std::size_t n = typed.type.size();
  const double bound = (state.CUT + 1e-6) * (state.CUT + 1e-6);
  std::vector<double> squared(n);
  double sum = start;
  for (std::size_t p = 0; p < n; ++p) {
    const double px = typed.x[p], py = typed.y[p], pz = typed.z[p];
    const double* xs = typed.x.data();
    const double* ys = typed.y.data();
    const double* zs = typed.z.data();
    double* s = squared.data();
    for (std::size_t q = p + 1; q < n; ++q) {
      const double dx = px - xs[q], dy = py - ys[q], dz = pz - zs[q];
      s[q] = dx * dx + dy * dy + dz * dz;
    }
    const std::int32_t rp = typed.resid[p], tp = typed.type[p];
    for (std::size_t q = p + 1; q < n; ++q) {
      if (!(s[q] <= bound) || typed.resid[q] == rp) continue;
      const double d = std::sqrt(s[q]);
      if (!(d <= state.CUT)) continue;
      sum = sum + pairEnergy(state, tp, typed.type[q], d);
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
      const double d = std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
      if (!(d <= state.CUT)) continue;  // also drops a distance that is not a number
      const std::int32_t ti = atomtype(a.resname, a.atomname);
      const std::int32_t tj = atomtype(b.resname, b.atomname);
      if (ti > 159 || tj > 159) continue;
      sum = sum + pairEnergy(state, ti, tj, d);
    }
  return sum;
}

}  // namespace qv
