// VyrPoint.h: a two-dimensional point of pixel coordinates.
//
// x runs along the image width, y along the image height. The second template
// argument is a type identifier that belongs to the type: 5 for a logical
// point of 32-bit integers, 6 for a physical (sample) point of doubles.
//
//   TVyrLogPoint corner(3, 4);
//   TVyrPhsPoint sample(0.5, 1.25);
#pragma once

#include <vyr/VyrObjectVisibility.h>

#include <type_traits>

template <class T, int id> class VYROBJECT_VISIBLE TVyrPoint {
public:
  using value_type = T;
  static constexpr int kTypeId = id;

  /// The tag of the constructor that leaves the coordinates unset.
  struct SUnset {
    explicit SUnset() = default;
  };

  /// The point (0, 0).
  constexpr TVyrPoint() noexcept : x(), y() {}
  /// The point (x, y).
  constexpr TVyrPoint(T xValue, T yValue) noexcept : x(xValue), y(yValue) {}
  /// A point whose x and y are left as they are (default-initialised): for a
  /// container that writes them next. Reading them before they are written
  /// is the caller's fault.
  explicit TVyrPoint(SUnset) noexcept {}
  constexpr TVyrPoint(const TVyrPoint&) noexcept = default;
  constexpr TVyrPoint& operator=(const TVyrPoint&) noexcept = default;
  /// Does nothing beyond destroying x and y (see kVyrDestroysNothing): keep
  /// it defaulted.
  virtual ~TVyrPoint() = default;

  /// Points are equal when both coordinates compare equal.
  friend constexpr bool operator==(const TVyrPoint& a, const TVyrPoint& b) noexcept { return a.x == b.x && a.y == b.y; }

  T x;
  T y;
};

/// Whether destroying an object of type P has no effect anyone can observe,
/// so that a container may end its points' lifetimes by reusing or releasing
/// their memory without calling their destructors. True for trivially
/// destructible types and, although their destructor is virtual, for points
/// of them: the point's destructor is defaulted and the point has no other
/// member.
template <class P> inline constexpr bool kVyrDestroysNothing = std::is_trivially_destructible_v<P>;
template <class T, int id>
inline constexpr bool kVyrDestroysNothing<TVyrPoint<T, id>> = std::is_trivially_destructible_v<T>;

/// A logical point: the integer pixel points that define a region.
using TVyrLogPoint = TVyrPoint<int, 5>;
/// A physical point: a double-precision sample point along a path.
using TVyrPhsPoint = TVyrPoint<double, 6>;
