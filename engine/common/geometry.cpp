#include "common/geometry.h"

namespace qs {

Matrix Matrix::rotation(double degrees) {
  // Whole quarter turns are exact: cos 90° computed from radians is 6e-17,
  // which would give every upright element a sliver of shear.
  const double turns = degrees / 90;
  if (std::isfinite(turns) && turns == std::floor(turns) && std::fabs(turns) < 1e15) {
    static constexpr double kCos[4] = {1, 0, -1, 0};
    static constexpr double kSin[4] = {0, 1, 0, -1};
    const auto k = static_cast<int>(std::fmod(std::fmod(turns, 4) + 4, 4));
    return {kCos[k], kSin[k], -kSin[k], kCos[k], 0, 0};
  }
  const double t = degreesToRadians(degrees);
  const double cs = std::cos(t);
  const double sn = std::sin(t);
  return {cs, sn, -sn, cs, 0, 0};
}

Matrix Matrix::inverted() const {
  const double det = determinant();
  if (det == 0 || !std::isfinite(det)) return {};
  const double r = 1 / det;
  return {d * r, -b * r, -c * r, a * r, (c * f - d * e) * r, (b * e - a * f) * r};
}

Matrix multiply(const Matrix& m, const Matrix& n) {
  return {m.a * n.a + m.c * n.b,       m.b * n.a + m.d * n.b,
          m.a * n.c + m.c * n.d,       m.b * n.c + m.d * n.d,
          m.a * n.e + m.c * n.f + m.e, m.b * n.e + m.d * n.f + m.f};
}

}  // namespace qs
