// VyrPoint.h: a two-dimensional point of pixel coordinates.
//
// x runs along the image width, y along the image height. The second template
// argument is a type identifier that belongs to the type: 5 for a logical
// point of 32-bit integers, 6 for a physical (sample) point of doubles.
//
//   TVyrLogPoint corner(3, 4);
//   TVyrPhsPoint sample(0.5, 1.25);
#pragma once

template <class T, int id> class TVyrPoint {
public:
  using value_type = T;
  static constexpr int kTypeId = id;

  /// The point (0, 0).
  constexpr TVyrPoint() noexcept : x(), y() {}
  /// The point (x, y).
  constexpr TVyrPoint(T xValue, T yValue) noexcept : x(xValue), y(yValue) {}
  constexpr TVyrPoint(const TVyrPoint&) noexcept = default;
  constexpr TVyrPoint& operator=(const TVyrPoint&) noexcept = default;
  virtual ~TVyrPoint() = default;

  /// Points are equal when both coordinates compare equal.
  friend constexpr bool operator==(const TVyrPoint& a, const TVyrPoint& b) noexcept { return a.x == b.x && a.y == b.y; }

  T x;
  T y;
};

/// A logical point: the integer pixel points that define a region.
using TVyrLogPoint = TVyrPoint<int, 5>;
/// A physical point: a double-precision sample point along a path.
using TVyrPhsPoint = TVyrPoint<double, 6>;
