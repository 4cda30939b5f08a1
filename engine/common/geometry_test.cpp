/*
 * Checks that rotation matrices are exact at multiples of 90 degrees, negative angles and more
 * than one turn included, and follow std::cos and std::sin elsewhere.
 */
#include "common/geometry.h"

#include <gtest/gtest.h>

namespace qs {
namespace {

TEST(Matrix, RotationIsExactAtQuarterTurns) {
  struct Case {
    double degrees;
    double cs, sn;
  };
  for (const Case c : {Case{0, 1, 0}, Case{90, 0, 1}, Case{180, -1, 0}, Case{270, 0, -1}, Case{-90, 0, -1},
                       Case{360, 1, 0}, Case{450, 0, 1}, Case{-540, -1, 0}}) {
    const Matrix m = Matrix::rotation(c.degrees);
    // Compared without tolerance, because std::cos of a rounded quarter turn gives about 6e-17
    // instead of 0.
    EXPECT_EQ(m.a, c.cs) << c.degrees;
    EXPECT_EQ(m.b, c.sn) << c.degrees;
    EXPECT_EQ(m.c, -c.sn) << c.degrees;
    EXPECT_EQ(m.d, c.cs) << c.degrees;
    EXPECT_EQ(m.e, 0);
    EXPECT_EQ(m.f, 0);
  }
  // Other angles keep their cosine and sine.
  const Matrix m = Matrix::rotation(30);
  EXPECT_DOUBLE_EQ(m.a, std::cos(degreesToRadians(30)));
  EXPECT_DOUBLE_EQ(m.b, std::sin(degreesToRadians(30)));
  EXPECT_DOUBLE_EQ(Matrix::rotation(90.5).a, std::cos(degreesToRadians(90.5)));
  // NaN must come through as NaN.
  EXPECT_TRUE(std::isnan(Matrix::rotation(std::nan("")).a));
}

}  // namespace
}  // namespace qs
