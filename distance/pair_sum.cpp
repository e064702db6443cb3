#include "distance/pair_sum.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include "distance/atom_types.hpp"
#include "distance/run_boxes.hpp"

namespace qv {

TypedAtoms typedAtoms(const AtomList& atoms) {
  TypedAtoms typed;
  for (const PDBAtom& atom : atoms) {
    if (!std::isfinite(atom.x) || !std::isfinite(atom.y) || !std::isfinite(atom.z)) continue;
    const std::int32_t type = atomtype(atom);
    if (type > 159) continue;
    typed.x.push_back(atom.x);
    typed.y.push_back(atom.y);
    typed.z.push_back(atom.z);
    typed.resid.push_back(atom.resid);
    typed.type.push_back(type);
  }
  for (std::size_t k = 0; k < kRunPadding; ++k) {
    typed.x.push_back(0);
    typed.y.push_back(0);
    typed.z.push_back(0);
    typed.resid.push_back(0);
  }
  return typed;
}

namespace {

// Runs of atoms at most this wide along each axis: about two residues of a
// chain. Narrower runs hold fewer atoms beyond the cut-off but are more to
// test; on structures of 100 to 30,000 atoms this width costs least.
constexpr double kRunExtent = 8.0;

}  // namespace

// The pairs are found in three steps for each atom p, in list order:
// - the runs near p's own run, from that run on, are taken in list order, and
//   each whose box is beyond the cut-off from p is skipped whole;
// - within a run, squared distances to p are computed a vector at a time,
//   with the IEEE operations of the plain formula in its order, and compared
//   with a bound a little above CUT squared, and residue keys with p's: one
//   bit for each atom q > p near p and of another residue;
// - the atoms of the set bits, in list order, are then tested and added one
//   by one as the plain sum does: distance, cut-off, bin, one rounded
//   addition.
// So the terms and the order of the additions are the plain sum's.
double sumPairPotential(const DistanceState& state, const AtomList& atoms, double start) {
  const TypedAtoms typed = typedAtoms(atoms);
  const std::size_t n = typed.type.size();
  const double* xs = typed.x.data();
  const double* ys = typed.y.data();
  const double* zs = typed.z.data();
  const std::int32_t* resids = typed.resid.data();
  // Where the entries of atom q's type begin in a row kbp(tp, ., .).
  const auto bins = static_cast<std::size_t>(state.BIN);
  std::vector<std::uint32_t> column(n);
  for (std::size_t q = 0; q < n; ++q) column[q] = static_cast<std::uint32_t>(typed.type[q] * bins);
  const double cut = state.CUT;
  // Any computed squared distance whose square root is within CUT is within
  // this bound; the exact test follows.
  const double bound = (cut + 1e-6) * (cut + 1e-6);
  RunBoxes boxes(xs, ys, zs, n, kRunExtent);
  boxes.findNeighbours(bound);

  double squared[RunBoxes::kRun];
  double sum = start;
  for (std::size_t own = 0; own < boxes.runs(); ++own) {
    const std::span<const std::uint32_t> near = boxes.neighbours(own);
    const std::uint32_t* const from = std::lower_bound(near.data(), near.data() + near.size(), own);
    const std::uint32_t* const to = near.data() + near.size();
    for (std::size_t p = boxes.begin(own); p < boxes.end(own); ++p) {
      const double px = xs[p], py = ys[p], pz = zs[p];
      const std::int32_t rp = resids[p];
      const double* row = state.kbp.row(static_cast<std::size_t>(typed.type[p]), 0);
      for (const std::uint32_t* r = from; r < to; ++r) {
        if (boxes.beyond(*r, px, py, pz, bound)) continue;
        const std::size_t first = std::max(p + 1, boxes.begin(*r));
        const std::size_t count = boxes.end(*r) - first;
        std::uint32_t pairs = squaredDistances(xs, ys, zs, first, count, px, py, pz, 0.0, bound, squared) &
                              ~equalMask(resids + first, count, rp);
        for (; pairs != 0; pairs &= pairs - 1) {
          const auto k = static_cast<std::size_t>(std::countr_zero(pairs));
          const double d = std::sqrt(squared[k]);
          if (!(d <= cut)) continue;
          // d / DELTA lies in [0, 31): its integer part is the same in any integer type.
          sum = sum + row[column[first + k] + static_cast<std::uint32_t>(static_cast<std::int32_t>(d / DELTA))];
        }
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
      sum = sum + state.kbp(static_cast<std::size_t>(ti), static_cast<std::size_t>(tj),
                            static_cast<std::size_t>(d / DELTA));
    }
  return sum;
}

}  // namespace qv
