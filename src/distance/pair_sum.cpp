#include "distance/pair_sum.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#if defined(__x86_64__) || defined(__SSE2__)
#include <immintrin.h>
#endif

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
    typed.atom.push_back(static_cast<std::uint32_t>(&atom - atoms.data()));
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

// The atoms first .. first + count - 1 of a run (count at most RunBoxes::kRun)
// against atom p, two at a time: each distance is computed exactly as the
// plain sum computes it, d = sqrt(dx * dx + dy * dy + dz * dz) with the
// differences p - q; where d <= cut the atom's bit is set in the result and
// entry[k] is where its term lies in p's row of kbp: the column of its type
// plus its bin, the integer part of d / DELTA. DELTA is one half, so d / DELTA
// is d * 2 exactly, rounding included, and the product is the cheaper
// instruction by far. The arrays carry kRunPadding
// entries after the last atom.
std::uint32_t scoredPartners(const double* x, const double* y, const double* z, const std::uint32_t* column,
                             std::size_t first, std::size_t count, double px, double py, double pz,
                             double cut, std::uint32_t* entry) {
  std::uint32_t mask = 0;
#ifdef __SSE2__
  const __m128d PX = _mm_set1_pd(px), PY = _mm_set1_pd(py), PZ = _mm_set1_pd(pz);
  static_assert(DELTA == 0.5);
  const __m128d limit = _mm_set1_pd(cut), perBin = _mm_set1_pd(2.0);
  for (std::size_t k = 0; k < count; k += 2) {
    const __m128d dx = _mm_sub_pd(PX, _mm_loadu_pd(x + first + k));
    const __m128d dy = _mm_sub_pd(PY, _mm_loadu_pd(y + first + k));
    const __m128d dz = _mm_sub_pd(PZ, _mm_loadu_pd(z + first + k));
    const __m128d d =
        _mm_sqrt_pd(_mm_add_pd(_mm_add_pd(_mm_mul_pd(dx, dx), _mm_mul_pd(dy, dy)), _mm_mul_pd(dz, dz)));
    mask |= static_cast<std::uint32_t>(_mm_movemask_pd(_mm_cmple_pd(d, limit))) << k;
    // The bins of atoms beyond the cut-off are never used, whatever they hold.
    const __m128i bin = _mm_cvttpd_epi32(_mm_mul_pd(d, perBin));
    const __m128i columns = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(column + first + k));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(entry + k), _mm_add_epi32(columns, bin));
  }
#else
  for (std::size_t k = 0; k < count; ++k) {
    const double dx = px - x[first + k], dy = py - y[first + k], dz = pz - z[first + k];
    const double d = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (!(d <= cut)) continue;
    mask |= std::uint32_t{1} << k;
    entry[k] = column[first + k] + static_cast<std::uint32_t>(static_cast<std::int32_t>(d / DELTA));
  }
#endif
  return count >= 32 ? mask : mask & ((std::uint32_t{1} << count) - 1);
}

#ifdef __x86_64__
// scoredPartners four at a time, for processors with AVX2: the same IEEE
// operations on the same numbers (no fused multiply-add), so the same bits.
[[gnu::target("avx2")]] std::uint32_t scoredPartners4(const double* x, const double* y, const double* z,
                                                      const std::uint32_t* column, std::size_t first,
                                                      std::size_t count, double px, double py, double pz,
                                                      double cut, std::uint32_t* entry) {
  std::uint32_t mask = 0;
  const __m256d PX = _mm256_set1_pd(px), PY = _mm256_set1_pd(py), PZ = _mm256_set1_pd(pz);
  const __m256d limit = _mm256_set1_pd(cut), perBin = _mm256_set1_pd(2.0);
  for (std::size_t k = 0; k < count; k += 4) {
    const __m256d dx = _mm256_sub_pd(PX, _mm256_loadu_pd(x + first + k));
    const __m256d dy = _mm256_sub_pd(PY, _mm256_loadu_pd(y + first + k));
    const __m256d dz = _mm256_sub_pd(PZ, _mm256_loadu_pd(z + first + k));
    const __m256d d = _mm256_sqrt_pd(
        _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(dx, dx), _mm256_mul_pd(dy, dy)), _mm256_mul_pd(dz, dz)));
    mask |= static_cast<std::uint32_t>(_mm256_movemask_pd(_mm256_cmp_pd(d, limit, _CMP_LE_OQ))) << k;
    const __m128i bin = _mm256_cvttpd_epi32(_mm256_mul_pd(d, perBin));
    const __m128i columns = _mm_loadu_si128(reinterpret_cast<const __m128i*>(column + first + k));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(entry + k), _mm_add_epi32(columns, bin));
  }
  return count >= 32 ? mask : mask & ((std::uint32_t{1} << count) - 1);
}
#endif

// What every atom's pairs need, set up once.
struct PairData {
  const double *xs, *ys, *zs;
  const std::int32_t *resids, *types;
  const std::uint32_t* column;
  const RunBoxes* boxes;
  const RealTable3D* kbp;
  double cut, bound;
};

// Where the terms go besides the sum: nowhere for a score.
struct NoShares {
  static constexpr bool kSharing = false;
};

// Half of each pair's term to the group of each of its atoms, for a profile.
struct GroupShares {
  static constexpr bool kSharing = true;
  const std::uint32_t* group;  // per typed atom
  double* shares;
};

// Adds the terms at `at[0]` .. `at[count - 1]` of `table` to `sum`, in order,
// and shares each out to the groups `groups[2 i]` and `groups[2 i + 1]`.
// The loads depend on nothing before them, so they run ahead of the chain of
// additions, which sets the pace.
template <typename Shares>
[[gnu::always_inline]] inline double addTerms(double sum, const double* table, const std::uint32_t* at,
                                              const std::uint32_t* groups, std::size_t count,
                                              const Shares& out) {
  for (std::size_t i = 0; i < count; ++i) {
    const double term = table[at[i]];
    sum = sum + term;
    if constexpr (Shares::kSharing) {
      out.shares[groups[2 * i]] += 0.5 * term;
      out.shares[groups[2 * i + 1]] += 0.5 * term;
    }
  }
  return sum;
}

// The sum over the pairs, with `partners` the function that takes one run.
// Where each scored pair's term lies in kbp is noted first, in the order of
// the sum, and the terms of a batch are then added in that order: added
// where they are found, each term's load would wait behind the branches of
// the search (a mispredicted one discards every load after it), and the sum
// behind the load. With shares, each term's two groups are noted with it.
template <typename Partners, typename Shares>
[[gnu::always_inline]] inline double sumRuns(const PairData& data, Partners partners, double start,
                                             const Shares& out) {
  const RunBoxes& boxes = *data.boxes;
  std::uint32_t entry[RunBoxes::kRun];
  constexpr std::size_t kBatch = 2048;
  std::uint32_t terms[kBatch + RunBoxes::kRun];
  std::uint32_t groups[Shares::kSharing ? 2 * (kBatch + RunBoxes::kRun) : 1];
  std::size_t held = 0;
  const double* table = data.kbp->row(0, 0);
  double sum = start;
  std::vector<std::uint32_t> near;
  for (std::size_t own = 0; own < boxes.runs(); ++own) {
    // The runs near p's own run, from that run on.
    boxes.neighbours(own, near);
    for (std::size_t p = boxes.begin(own); p < boxes.end(own); ++p) {
      const double px = data.xs[p], py = data.ys[p], pz = data.zs[p];
      const std::int32_t rp = data.resids[p];
      const auto row =
          static_cast<std::uint32_t>(data.kbp->row(static_cast<std::size_t>(data.types[p]), 0) - table);
      for (const std::uint32_t r : near) {
        if (boxes.beyond(r, px, py, pz, data.bound)) continue;
        const std::size_t first = std::max(p + 1, boxes.begin(r));
        const std::size_t count = boxes.end(r) - first;
        std::uint32_t pairs =
            partners(data.xs, data.ys, data.zs, data.column, first, count, px, py, pz, data.cut, entry) &
            ~equalMask(data.resids + first, count, rp);
        for (; pairs != 0; pairs &= pairs - 1) {
          const auto k = static_cast<std::size_t>(std::countr_zero(pairs));
          const std::uint32_t at = row + entry[k];
          // Fetched while the search goes on; a batch of terms fits the
          // second-level cache many times over.
          __builtin_prefetch(table + at, 0, 2);
          if constexpr (Shares::kSharing) {
            groups[2 * held] = out.group[p];
            groups[2 * held + 1] = out.group[first + k];
          }
          terms[held++] = at;
        }
        if (held >= kBatch) {
          sum = addTerms(sum, table, terms, groups, held, out);
          held = 0;
        }
      }
    }
  }
  return addTerms(sum, table, terms, groups, held, out);
}

template <typename Shares>
double sumRunsBaseline(const PairData& data, double start, const Shares& out) {
  return sumRuns(data, scoredPartners, start, out);
}

#ifdef __x86_64__
template <typename Shares>
[[gnu::target("avx2")]] double sumRunsAvx2(const PairData& data, double start, const Shares& out) {
  return sumRuns(data, scoredPartners4, start, out);
}
#endif

template <typename Shares>
double sumWith(const PairData& data, double start, VectorWidth width, const Shares& out) {
#ifdef __x86_64__
  if (hasAvx2() && width == VectorWidth::Widest) return sumRunsAvx2(data, start, out);
#else
  (void)width;
#endif
  return sumRunsBaseline(data, start, out);
}

}  // namespace

// The pairs are found in three steps for each atom p, in list order:
// - the runs near p's own run, from that run on, are taken in list order, and
//   each whose box is beyond the cut-off from p is skipped whole;
// - within a run, the distances to p are computed a vector at a time, with
//   the IEEE operations of the plain formula in its order, and compared with
//   CUT, and residue keys with p's: one bit for each atom q > p within CUT and
//   of another residue, with its entry of kbp;
// - the terms of the set bits are added in list order, one rounded addition
//   each, as the plain sum adds them.
// So the terms and the order of the additions are the plain sum's.
double sumPairPotential(const DistanceState& state, const AtomList& atoms, double start, VectorWidth width,
                        const EnergyShares* shares) {
  const TypedAtoms typed = typedAtoms(atoms);
  const std::size_t n = typed.type.size();
  // Where the entries of atom q's type begin in a row kbp(tp, ., .).
  const auto bins = static_cast<std::size_t>(state.BIN);
  std::vector<std::uint32_t> column(n + kRunPadding, 0);
  for (std::size_t q = 0; q < n; ++q) column[q] = static_cast<std::uint32_t>(typed.type[q] * bins);
  // Every computed squared distance whose square root is within CUT lies
  // within this bound, which skips runs and finds near runs.
  const double bound = (state.CUT + 1e-6) * (state.CUT + 1e-6);
  RunBoxes boxes(typed.x.data(), typed.y.data(), typed.z.data(), n, kRunExtent);
  boxes.prepareNeighbours(bound, true);
  const PairData data = {typed.x.data(),    typed.y.data(), typed.z.data(), typed.resid.data(),
                         typed.type.data(), column.data(),  &boxes,         &state.kbp,
                         state.CUT,         bound};
  if (shares == nullptr) return sumWith(data, start, width, NoShares{});
  std::vector<std::uint32_t> group(n);
  for (std::size_t q = 0; q < n; ++q) group[q] = shares->groupOf[typed.atom[q]];
  return sumWith(data, start, width, GroupShares{group.data(), shares->shares});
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
