#include "orientation/block_pair_bin.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <random>

namespace qv {
namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

double below(double v) { return std::nextafter(v, -kInf); }
double above(double v) { return std::nextafter(v, kInf); }

struct Point {
  double x, y, z;
};

// A block that owns its three atom records (reference atom first).
class TestBlock {
 public:
  TestBlock(Point p0, Point p1, Point p2, std::int32_t type = 0) {
    const Point points[3] = {p0, p1, p2};
    for (int k = 0; k < 3; ++k) {
      atoms_[k].x = points[k].x;
      atoms_[k].y = points[k].y;
      atoms_[k].z = points[k].z;
      block_.atom[k] = &atoms_[k];
    }
    block_.type = type;
  }
  TestBlock(const TestBlock&) = delete;
  const ResidueBlock& operator*() const { return block_; }

 private:
  std::array<PDBAtom, 3> atoms_;
  ResidueBlock block_;
};

// The bin of the reverse pair: direction bins exchanged, twist kept.
std::int32_t swapped(std::int32_t bin) {
  const std::int32_t s = bin / 104, l = (bin / 4) % 26, o = bin % 4;
  return 104 * l + 4 * s + o;
}

TEST(BinNum, PolarBandsAndAzimuthSectorsAtTheirBoundaries) {
  struct Case {
    double theta, phi;
    std::int32_t bin;
  };
  // Thresholds as the bins define them: pi/6, pi/3, (2 pi)/3, (5 pi)/6 and
  // +-(0.875 pi). Sector of phi in the formula band: trunc(phi * 4 / pi + 3.5),
  // so phi = 0 is sector 3, pi/2 sector 5, -pi/2 sector 1, -pi/4 sector 2.
  const Case cases[] = {
      {below(kPi / 6), 0.0, 0},
      {kPi / 6, 0.0, 1 + 3},
      {below(kPi / 3), 0.0, 1 + 3},
      {kPi / 3, 0.0, 9 + 3},
      {kPi / 2, 0.0, 9 + 3},
      {below((2 * kPi) / 3), 0.0, 9 + 3},
      {(2 * kPi) / 3, 0.0, 17 + 3},
      {below((5 * kPi) / 6), 0.0, 17 + 3},
      {(5 * kPi) / 6, 0.0, 25},
      // Poles ignore the azimuth.
      {0.0, kPi, 0},
      {kPi, -kPi / 4, 25},
      // Sectors in the middle band.
      {kPi / 2, kPi / 2, 9 + 5},
      {kPi / 2, -kPi / 2, 9 + 1},
      {kPi / 4, -kPi / 4, 1 + 2},
      // Sector 7 covers both ends beyond +-0.875 pi.
      {kPi / 2, above(0.875 * kPi), 9 + 7},
      {kPi / 2, kPi, 9 + 7},
      {kPi / 2, below(-(0.875 * kPi)), 9 + 7},
      {kPi / 2, -kPi, 9 + 7},
      // Just inside the low end: sector 0, never -1.
      {kPi / 2, above(-(0.875 * kPi)), 9 + 0},
      {kPi / 2, -(0.875 * kPi), 9 + 0},
      {kPi / 4, above(-(0.875 * kPi)), 1 + 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(BinNum(c.theta, c.phi), c.bin) << "theta " << c.theta << " phi " << c.phi;
}

// Hand-derived geometries. Block A is always at the origin in the xy plane:
// a1 = (1,0,0), a2 = (0,1,0), so nA = (0,0,1).
TEST(BlockPairBinGeometry, HandDerivedPairsAndTheirReverse) {
  const TestBlock A({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
  struct Case {
    const char* label;
    Point b0, b1, b2;
    std::int32_t bin;
  };
  const Case cases[] = {
      // B beside A in the same plane, u = (0,5,0): theta1 = theta2 = pi/2.
      // mA = nA x u = (-5,0,0): cos phi1 = -1, phi1 = pi, sector 7, s = 16.
      // mB = nB x w = (5,0,0): phi2 = 0, sector 3, l = 12.
      // cos omega = -1 -> -0.999999, nA.mB = 0 keeps it positive, twist
      // pi - omega ~ 0.0014: o = trunc(0.0009 + 1.5) = 1.
      {"coplanar side by side", {0, 5, 0}, {1, 5, 0}, {0, 6, 0}, 104 * 16 + 4 * 12 + 1},
      // B parallel to A, stacked 4 above and shifted 3 along y: u = (0,3,4),
      // cos theta1 = 4/5 (theta1 = 36.9 deg, band 1..8); mA = (-3,0,0), phi1 = pi,
      // s = 1 + 7 = 8. cos theta2 = w.nB/5 = -4/5 (143.1 deg, band 17..24);
      // mB = (3,0,0), phi2 = 0, l = 17 + 3 = 20. Twist as above: o = 1.
      {"parallel planes, offset stack", {0, 3, 4}, {1, 3, 4}, {0, 4, 4}, 104 * 8 + 4 * 20 + 1},
      // Same place, B turned over: b1 = (0,1,0), b2 = (1,0,0), nB = (0,0,-1).
      // cos theta2 = 4/5, band 1..8. mB = nB x w = (-3,0,0) = mA: cos omega is
      // exactly 1 -> 0.999999, omega = 0.0014, twist = pi - omega, o = 3.
      // mB.b1 = 0 gives phi2 = pi/2, w.b1 = -3 < 0 makes it -pi/2: sector 1,
      // l = 2.
      {"turned over, twist cosine exactly 1", {0, 3, 4}, {0, 4, 4}, {1, 3, 4}, 104 * 8 + 4 * 2 + 3},
      // u = (0,5,0); B stands in the yz plane with nB = (1,0,0): b1 = (0,1,0),
      // b2 = (0,0,1). mB = nB x w = (0,0,-5) is perpendicular to mA = (-5,0,0):
      // omega = pi/2, negated since nA.mB = -5 < 0; twist = -(pi - pi/2) =
      // -pi/2, o = trunc(-1 + 1.5) = 0. theta2 = pi/2, mB.b1 = 0 and
      // w.b1 = -5 < 0 give phi2 = -pi/2, sector 1, l = 10; s = 16 as above.
      {"perpendicular, negative twist", {0, 5, 0}, {0, 6, 0}, {0, 5, 1}, 104 * 16 + 4 * 10 + 0},
      // As above with nB = (-1,0,0): b1 = (0,0,1), b2 = (0,1,0). mB = (0,0,5),
      // nA.mB = 5 > 0: twist = pi/2, o = trunc(1 + 1.5) = 2. cos phi2 =
      // mB.b1 / 5 = 1, phi2 = 0, sector 3, l = 12.
      {"perpendicular, positive twist", {0, 5, 0}, {0, 5, 1}, {0, 6, 0}, 104 * 16 + 4 * 12 + 2},
      // b1 = (0,1,0), b2 = (-1,0,-2): nB = (-2,0,1), w.nB = 0, theta2 = pi/2.
      // mB = nB x w = (5,0,10): cos omega = -25 / (5 sqrt 125) = -1/sqrt 5,
      // omega = 2.0344 (nA.mB = 10 > 0 keeps it), twist = pi - omega = 1.1071:
      // o = trunc(1.1071 * 2/pi + 1.5) = trunc(2.2048) = 2. mB.b1 = 0 and
      // w.b1 = -5 < 0: phi2 = -pi/2, l = 10.
      {"oblique, twist 63 deg", {0, 5, 0}, {0, 6, 0}, {-1, 5, -2}, 104 * 16 + 4 * 10 + 2},
      // Mirrored: b2 = (1,0,2), nB = (2,0,-1), mB = (-5,0,-10): omega =
      // arccos(1/sqrt 5) = 1.1071, negated (nA.mB = -10); twist = -(pi - 1.1071)
      // = -2.0344: o = trunc(-1.2952 + 1.5) = 0. l = 10 as above.
      {"oblique, twist -117 deg", {0, 5, 0}, {0, 6, 0}, {1, 5, 2}, 104 * 16 + 4 * 10 + 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const TestBlock B(c.b0, c.b1, c.b2);
    EXPECT_EQ(BlockPairBin(*A, *B), c.bin);
    EXPECT_EQ(BlockPairBin(*B, *A), swapped(c.bin));
  }
}

TEST(BlockPairBinGeometry, DistanceWindowIncludesBothLimits) {
  const TestBlock A({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
  // The coplanar arrangement: bin 104 * 16 + 4 * 12 + 1 at any distance.
  const std::int32_t coplanar = 104 * 16 + 4 * 12 + 1;
  struct Case {
    double d;
    std::int32_t bin;
  };
  const Case cases[] = {
      {below(3.0), kNoBin},  {3.0, coplanar}, {10.0, coplanar},
      {above(10.0), kNoBin}, {0.5, kNoBin},   {25, kNoBin},
  };
  for (const Case& c : cases) {
    const TestBlock B({0, c.d, 0}, {1, c.d, 0}, {0, c.d + 1, 0});
    EXPECT_EQ(BlockPairBin(*A, *B), c.bin) << "d = " << c.d;
  }
  EXPECT_EQ(BlockPairBin(*A, *A), kNoBin);
}

TEST(BlockPairBinGeometry, DegenerateBlocksHaveNoBin) {
  const TestBlock good({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
  struct Case {
    const char* label;
    Point p0, p1, p2;
  };
  // Each block lies 5 A from `good`, within the window.
  const Case cases[] = {
      {"collinear atoms", {0, 3, 4}, {1, 3, 4}, {2, 3, 4}},
      {"second atom on the reference atom", {0, 3, 4}, {0, 3, 4}, {0, 4, 4}},
      {"third atom on the reference atom", {0, 3, 4}, {1, 3, 4}, {0, 3, 4}},
      // Normal (0,0,1) along u = (0,0,5): no in-plane direction towards the other block.
      {"stacked straight along the normal", {0, 0, 5}, {1, 0, 5}, {0, 1, 5}},
      {"NaN in a side atom", {0, 3, 4}, {1, 3, 4}, {0, kNaN, 4}},
      {"infinity in a side atom", {0, 3, 4}, {kInf, 3, 4}, {0, 4, 4}},
      {"NaN in the reference atom", {0, kNaN, 4}, {1, 3, 4}, {0, 4, 4}},
      {"infinity in the reference atom", {0, 3, -kInf}, {1, 3, 4}, {0, 4, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const TestBlock bad(c.p0, c.p1, c.p2);
    EXPECT_EQ(BlockPairBin(*good, *bad), kNoBin);
    EXPECT_EQ(BlockPairBin(*bad, *good), kNoBin);
  }
}

// Random pairs, many of them near-degenerate or non-finite on purpose: a bin,
// when there is one, always indexes the table.
TEST(BlockPairBinGeometry, NeverYieldsABinOutsideTheTable) {
  std::mt19937 random(20240611);
  std::uniform_real_distribution<double> coordinate(-6.0, 6.0);
  std::uniform_int_distribution<int> kind(0, 7);
  const double specials[] = {kNaN, kInf, -kInf, 1e-170, 1e160, 0.0};
  auto point = [&] { return Point{coordinate(random), coordinate(random), coordinate(random)}; };
  int binned = 0;
  for (int trial = 0; trial < 20000; ++trial) {
    Point p[6];
    for (Point& q : p) q = point();
    switch (kind(random)) {
      case 0:  // collinear first block
        p[2] = {2 * p[1].x - p[0].x, 2 * p[1].y - p[0].y, 2 * p[1].z - p[0].z};
        break;
      case 1:  // coincident atoms in the second block
        p[4] = p[3];
        break;
      case 2:  // tiny side vectors whose cross product underflows
        p[1] = {p[0].x + 1e-170, p[0].y, p[0].z};
        p[2] = {p[0].x, p[0].y + 1e-170, p[0].z};
        break;
      case 3: {  // a special value in a random coordinate
        Point& q = p[trial % 6];
        double* parts[3] = {&q.x, &q.y, &q.z};
        *parts[trial % 3] = specials[(trial / 18) % 6];
        break;
      }
      default:
        break;
    }
    const TestBlock A(p[0], p[1], p[2]), B(p[3], p[4], p[5]);
    for (const std::int32_t bin : {BlockPairBin(*A, *B), BlockPairBin(*B, *A)}) {
      if (bin == kNoBin) continue;
      ++binned;
      ASSERT_GE(bin, 0) << "trial " << trial;
      ASSERT_LT(bin, kOrientationBins) << "trial " << trial;
    }
  }
  EXPECT_GT(binned, 1000);  // the sweep reaches the binning, not only the window test
}

// Binning from the cosines must give the bin the angles give. Small whole
// coordinates produce cosines exactly on bin boundaries (0.5 at pi/3, for
// one), where the angles must be worked out; real coordinates cover the rest.
TEST(BlockPairBinGeometry, CosinesGiveTheBinsTheAnglesGive) {
  std::mt19937 random(5);
  std::uniform_real_distribution<double> real(-6.0, 6.0);
  std::uniform_int_distribution<int> whole(-3, 3);
  int binned = 0;
  for (int trial = 0; trial < 200000; ++trial) {
    const bool grid = trial % 2 == 0;
    auto point = [&] {
      return grid ? Point{double(whole(random)), double(whole(random)), double(whole(random))}
                  : Point{real(random), real(random), real(random)};
    };
    const Point p0 = point(), p1 = point(), p2 = point(), p3 = point(), p4 = point(), p5 = point();
    const TestBlock A(p0, p1, p2), B(p3, p4, p5);
    const std::int32_t bin = BlockPairBin(*A, *B);
    ASSERT_EQ(bin, BlockPairBinPlain(*A, *B)) << "trial " << trial;
    if (bin != kNoBin) ++binned;
  }
  EXPECT_GT(binned, 20000);
}

}  // namespace
}  // namespace qv
