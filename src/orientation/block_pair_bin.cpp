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

bool usableLength(double l) { return l > 0 && std::isfinite(l); }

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

namespace {

// What decides a pair's bin: the five cosines, unclamped, and the signs.
struct PairCosines {
  double theta1, theta2, phi1, phi2, omega;
  bool phi1Negative, phi2Negative, omegaNegative;
};

Vec vec(const double (&v)[3]) { return {v[0], v[1], v[2]}; }

}  // namespace

BlockFrame blockFrame(const ResidueBlock& block) {
  const Vec A0 = position(block.atom[0]);
  const Vec a1 = position(block.atom[1]) - A0, a2 = position(block.atom[2]) - A0;
  const Vec nA = cross(a1, a2);
  BlockFrame frame = {{A0.x, A0.y, A0.z}, {a1.x, a1.y, a1.z}, {nA.x, nA.y, nA.z},
                      length(a1),         length(nA),         false};
  frame.usable = usableLength(frame.sideLength) && usableLength(frame.normalLength);
  return frame;
}

namespace {

// False when the pair has no bin: outside the distance window, or degenerate.
bool pairCosines(const BlockFrame& A, const BlockFrame& B, PairCosines& c) {
  const Vec A0 = vec(A.origin), B0 = vec(B.origin);
  const double d = std::sqrt((A0.x - B0.x) * (A0.x - B0.x) + (A0.y - B0.y) * (A0.y - B0.y) +
                             (A0.z - B0.z) * (A0.z - B0.z));
  if (d > 10) return false;
  if (d < 3) return false;
  if (!(d >= 3)) return false;  // not a number
  // Coincident or collinear atoms leave a plane or a direction undefined.
  if (!A.usable || !B.usable) return false;

  const Vec u = B0 - A0;
  const Vec w = {-u.x, -u.y, -u.z};
  const Vec a1 = vec(A.side), b1 = vec(B.side);
  const Vec nA = vec(A.normal), nB = vec(B.normal);
  const Vec mA = cross(nA, u), mB = cross(nB, w);
  const double lnA = A.normalLength, lnB = B.normalLength, lmA = length(mA), lmB = length(mB);
  const double la1 = A.sideLength, lb1 = B.sideLength;
  if (!usableLength(lmA) || !usableLength(lmB)) return false;

  c.theta1 = dot(u, nA) / (d * lnA);
  c.theta2 = dot(w, nB) / (d * lnB);
  c.phi1 = dot(mA, a1) / (la1 * lmA);
  c.phi2 = dot(mB, b1) / (lb1 * lmB);
  c.omega = dot(mA, mB) / (lmA * lmB);
  if (!std::isfinite(c.theta1) || !std::isfinite(c.theta2) || !std::isfinite(c.phi1) ||
      !std::isfinite(c.phi2) || !std::isfinite(c.omega))
    return false;
  c.phi1Negative = dot(u, a1) < 0;
  c.phi2Negative = dot(w, b1) < 0;
  c.omegaNegative = dot(nA, mB) < 0;
  return true;
}

std::int32_t checkedBin(std::int32_t o, std::int32_t s, std::int32_t l) {
  const std::int32_t bin = o + 4 * (26 * s + l);
  return bin >= 0 && bin < kOrientationBins ? bin : kNoBin;
}

// The angles by arc cosine and the bins by their formulas.
std::int32_t binFromAngles(const PairCosines& c) {
  const double theta1 = std::acos(clampUnit(c.theta1));
  const double theta2 = std::acos(clampUnit(c.theta2));
  double phi1 = std::acos(clampUnit(c.phi1));
  double phi2 = std::acos(clampUnit(c.phi2));
  double omega = std::acos(clampTwist(c.omega));
  if (c.phi1Negative) phi1 = -phi1;
  if (c.phi2Negative) phi2 = -phi2;
  if (c.omegaNegative) omega = -omega;

  const double twist = omega > 0 ? kPi - omega : -(kPi + omega);
  std::int32_t o;
  if (twist < -(0.75 * kPi) || twist > 0.75 * kPi)
    o = 3;
  else
    o = static_cast<std::int32_t>((twist + twist) * kInversePi + 1.5);
  return checkedBin(o, BinNum(theta1, phi1), BinNum(theta2, phi2));
}

// Every bin boundary is an angle, and the arc cosine falls as its argument
// rises, so which side of a boundary an angle lies on can be read from its
// cosine, unless the cosine is within kMargin of the boundary's cosine. The
// margin is far wider than the rounding of the arc cosine, of the cosines of
// the boundaries and of the bin formulas, so outside it the answer is the one
// the angles give; inside it (almost never) the angles are worked out.
constexpr double kMargin = 1e-9;

struct Boundaries {
  double theta[4];  // pi/6, pi/3, 2pi/3, 5pi/6
  double phi[4];    // |phi| at pi/8, 3pi/8, 5pi/8, 7pi/8: the azimuth sectors
  double omega[2];  // |omega| at pi/4, 3pi/4: the twist bins
};

const Boundaries& boundaries() {
  static const Boundaries cosines = {
      {std::cos(kPi / 6), std::cos(kPi / 3), std::cos((2 * kPi) / 3), std::cos((5 * kPi) / 6)},
      {std::cos(kPi / 8), std::cos(3 * kPi / 8), std::cos(5 * kPi / 8), std::cos(7 * kPi / 8)},
      {std::cos(kPi / 4), std::cos(3 * kPi / 4)}};
  return cosines;
}

// How many of the boundaries (given by their falling cosines) the angle
// arccos(c) has reached, or -1 when c is too close to one of them to tell.
template <std::size_t N>
int boundariesReached(double c, const double (&cosines)[N]) {
  int reached = 0;
  for (double boundary : cosines) {
    if (c > boundary + kMargin) break;
    if (c >= boundary - kMargin) return -1;
    ++reached;
  }
  return reached;
}

// Direction bin from the polar and azimuth cosines, or -1.
std::int32_t directionBin(double cosTheta, double cosPhi, bool phiNegative) {
  const int band = boundariesReached(cosTheta, boundaries().theta);
  if (band < 0) return -1;
  if (band == 0) return 0;
  if (band == 4) return 25;
  const int quarter = boundariesReached(cosPhi, boundaries().phi);
  if (quarter < 0) return -1;
  // Sectors run from 3 (around 0) up for positive and down for negative
  // azimuths; beyond 7pi/8 either way lies sector 7.
  const std::int32_t sector = quarter == 4 ? 7 : phiNegative ? 3 - quarter : 3 + quarter;
  return sector + (band == 1 ? 1 : band == 2 ? 9 : 17);
}

// The bin from the cosines alone, or kNoBin when one lies on a boundary.
std::int32_t binFromCosines(const PairCosines& c) {
  const std::int32_t s = directionBin(c.theta1, c.phi1, c.phi1Negative);
  const std::int32_t l = directionBin(c.theta2, c.phi2, c.phi2Negative);
  const int twist = boundariesReached(clampTwist(c.omega), boundaries().omega);
  if (s < 0 || l < 0 || twist < 0) return kNoBin;
  // |twist| = pi - |omega|, with the sign of omega.
  const std::int32_t o = twist == 0 ? 3 : twist == 2 ? 1 : c.omegaNegative ? 0 : 2;
  return checkedBin(o, s, l);
}

}  // namespace

std::int32_t BlockPairBin(const BlockFrame& A, const BlockFrame& B) {
  PairCosines cosines;
  if (!pairCosines(A, B, cosines)) return kNoBin;
  const std::int32_t bin = binFromCosines(cosines);
  return bin != kNoBin ? bin : binFromAngles(cosines);
}

std::int32_t BlockPairBin(const ResidueBlock& A, const ResidueBlock& B) {
  return BlockPairBin(blockFrame(A), blockFrame(B));
}

std::int32_t BlockPairBinPlain(const ResidueBlock& A, const ResidueBlock& B) {
  PairCosines cosines;
  if (!pairCosines(blockFrame(A), blockFrame(B), cosines)) return kNoBin;
  return binFromAngles(cosines);
}

}  // namespace qv
