// Plain geometry values shared by the whole engine: points, boxes and
// 2-D affine matrices.
#pragma once

#include <cmath>

namespace qs {

struct Point {
  double x = 0;
  double y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

// An axis-aligned box given by its top-left corner and its size.
struct Box {
  double left = 0;
  double top = 0;
  double width = 0;
  double height = 0;
  friend bool operator==(const Box&, const Box&) = default;
  double right() const { return left + width; }
  double bottom() const { return top + height; }
  Point center() const { return {left + width / 2, top + height / 2}; }
};

// An affine matrix [a, b, c, d, e, f] mapping (x, y) to
// (a*x + c*y + e, b*x + d*y + f), the convention of the 2-D canvas context.
struct Matrix {
  double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
  friend bool operator==(const Matrix&, const Matrix&) = default;

  static Matrix identity() { return {}; }
  static Matrix translation(double x, double y) { return {1, 0, 0, 1, x, y}; }
  static Matrix scaling(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
  // Rotation by `degrees`, clockwise on a screen whose y grows downwards.
  static Matrix rotation(double degrees);

  Point apply(Point p) const { return {a * p.x + c * p.y + e, b * p.x + d * p.y + f}; }
  // Applies only the linear part (for directions and sizes).
  Point applyLinear(Point p) const { return {a * p.x + c * p.y, b * p.x + d * p.y}; }
  double determinant() const { return a * d - b * c; }
  // The inverse; a singular matrix gives the identity.
  Matrix inverted() const;
};

// The product m * n: n is applied first, then m.
Matrix multiply(const Matrix& m, const Matrix& n);

// The point at parameter t of the cubic Bezier curve p0..p3.
inline Point cubicPoint(Point p0, Point p1, Point p2, Point p3, double t) {
  const double v = 1 - t;
  const double a = v * v * v, b = 3 * v * v * t, c = 3 * v * t * t, d = t * t * t;
  return {a * p0.x + b * p1.x + c * p2.x + d * p3.x, a * p0.y + b * p1.y + c * p2.y + d * p3.y};
}

// The point at parameter t of the quadratic Bezier curve p0..p2.
inline Point quadPoint(Point p0, Point p1, Point p2, double t) {
  const double v = 1 - t;
  return {v * v * p0.x + 2 * v * t * p1.x + t * t * p2.x, v * v * p0.y + 2 * v * t * p1.y + t * t * p2.y};
}

inline double degreesToRadians(double degrees) { return degrees * M_PI / 180.0; }
inline double radiansToDegrees(double radians) { return radians * 180.0 / M_PI; }

// Grows `box` to take in `p`; an empty box (negative width) takes p alone.
struct BoundsBuilder {
  double minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
  void add(Point p) {
    if (p.x < minX) minX = p.x;
    if (p.y < minY) minY = p.y;
    if (p.x > maxX) maxX = p.x;
    if (p.y > maxY) maxY = p.y;
  }
  bool empty() const { return !(minX <= maxX); }
  Box box() const { return empty() ? Box{} : Box{minX, minY, maxX - minX, maxY - minY}; }
};

}  // namespace qs
