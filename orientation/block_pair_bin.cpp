/*
 * Sorts the relative placement of two residue blocks into one integer bin. BlockPairBin builds a
 * plane normal for each block from its first three atoms, then derives two angles for the
 * direction to the other block as seen from each side, and one twist between them. BinNum turns
 * each direction into one of 26 cells, and the two cells and four twist sectors combine into the
 * bin. Pairs out of range or with undefined geometry give kNoBin.
 */
#include "orientation/block_pair_bin.hpp"

#include <cmath>

namespace qv {

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kInversePi = 0.3183098861837907;

struct Vec {
  double x, y, z;
};

Vec position(const PDBAtom* atom) { return {atom->x, atom->y, atom->z}; }
Vec operator-(Vec p, Vec q) { return {p.x - q.x, p.y - q.y, p.z - q.z}; }
double dot(Vec p, Vec q) { return p.x * q.x + p.y * q.y + p.z * q.z; }
Vec cross(Vec p, Vec q) { return {p.y * q.z - p.z * q.y, p.z * q.x - p.x * q.z, p.x * q.y - p.y * q.x}; }
double length(Vec p) { return std::sqrt(dot(p, p)); }

// Zero, infinite and NaN lengths all fail, so none becomes a divisor.
bool usableLength(double l) { return l > 0 && std::isfinite(l); }

// Rounding can push a cosine just past 1, where acos would return NaN.
double clampUnit(double c) {
  if (c > 1) c = 1;
  if (c < -1) c = -1;
  return c;
}

// The twist cosine stays strictly inside (-1, 1), so the twist never reaches
// 0 or pi.
double clampTwist(double c) {
  if (c >= 1) return 0.999999;
  if (c <= -1) return -0.999999;
  return c;
}

}  // namespace

// The caps within pi/6 of either pole are cells 0 and 25 whatever the azimuth; three bands of
// eight sectors between them take 1-8, 9-16 and 17-24. With theta = pi/2 and phi = 0, c is 3 and
// the cell 12.
std::int32_t BinNum(double theta, double phi) {
  // Sector 7 covers both ends of the circle; written as the complement so
  // that an azimuth that is not a number lands there too, never in a cast.
  std::int32_t c = 7;
  if (phi >= -(0.875 * kPi) && phi <= 0.875 * kPi) c = static_cast<std::int32_t>(phi * 4 * kInversePi + 3.5);
  if (theta < kPi / 6) return 0;
  if (theta < kPi / 3) return c + 1;
  if (theta < (2 * kPi) / 3) return c + 9;
  if (theta < (5 * kPi) / 6) return c + 17;
  return 25;
}

std::int32_t BlockPairBin(const ResidueBlock& A, const ResidueBlock& B) {
  const Vec A0 = position(A.atom[0]), B0 = position(B.atom[0]);
  const double d = std::sqrt((A0.x - B0.x) * (A0.x - B0.x) + (A0.y - B0.y) * (A0.y - B0.y) +
                             (A0.z - B0.z) * (A0.z - B0.z));
  if (d > 10) return kNoBin;
  if (d < 3) return kNoBin;
  if (!(d >= 3)) return kNoBin;  // not a number

  const Vec u = B0 - A0;
  // Each block measures towards the other, so swapping A and B swaps s and l.
  const Vec w = {-u.x, -u.y, -u.z};
  const Vec a1 = position(A.atom[1]) - A0, a2 = position(A.atom[2]) - A0;
  const Vec b1 = position(B.atom[1]) - B0, b2 = position(B.atom[2]) - B0;
  const Vec nA = cross(a1, a2), nB = cross(b1, b2);
  const Vec mA = cross(nA, u), mB = cross(nB, w);
  const double lnA = length(nA), lnB = length(nB), lmA = length(mA), lmB = length(mB);
  const double la1 = length(a1), lb1 = length(b1);
  // Coincident or collinear atoms leave a plane or a direction undefined.
  if (!usableLength(lnA) || !usableLength(lnB) || !usableLength(lmA) || !usableLength(lmB) ||
      !usableLength(la1) || !usableLength(lb1))
    return kNoBin;

  const double cosTheta1 = dot(u, nA) / (d * lnA);
  const double cosTheta2 = dot(w, nB) / (d * lnB);
  const double cosPhi1 = dot(mA, a1) / (la1 * lmA);
  const double cosPhi2 = dot(mB, b1) / (lb1 * lmB);
  const double cosOmega = dot(mA, mB) / (lmA * lmB);
  if (!std::isfinite(cosTheta1) || !std::isfinite(cosTheta2) || !std::isfinite(cosPhi1) ||
      !std::isfinite(cosPhi2) || !std::isfinite(cosOmega))
    return kNoBin;

  const double theta1 = std::acos(clampUnit(cosTheta1));
  const double theta2 = std::acos(clampUnit(cosTheta2));
  double phi1 = std::acos(clampUnit(cosPhi1));
  double phi2 = std::acos(clampUnit(cosPhi2));
  double omega = std::acos(clampTwist(cosOmega));
  // acos gives only 0 to pi; the sign of a dot product restores the half turn it loses.
  if (dot(u, a1) < 0) phi1 = -phi1;
  if (dot(w, b1) < 0) phi2 = -phi2;
  if (dot(nA, mB) < 0) omega = -omega;

  // Shifts omega by half a turn, staying within (-pi, pi): omega = pi/2 gives twist pi/2 and
  // sector 2, while sector 3 wraps around both ends.
  const double twist = omega > 0 ? kPi - omega : -(kPi + omega);
  std::int32_t o;
  if (twist < -(0.75 * kPi) || twist > 0.75 * kPi)
    o = 3;
  else
    o = static_cast<std::int32_t>((twist + twist) * kInversePi + 1.5);

  const std::int32_t s = BinNum(theta1, phi1);
  const std::int32_t l = BinNum(theta2, phi2);
  // Mixed radix, twist fastest: s = 4, l = 12, o = 2 gives 2 + 4 * 116 = 466.
  const std::int32_t bin = o + 4 * (26 * s + l);
  return bin >= 0 && bin < kOrientationBins ? bin : kNoBin;
}

}  // namespace qv
