// Internal: where a line's end points may lie. CVyrRxLine applies the rule;
// the tool's argument checks and the Python bindings' messages take it from
// here, so that all three accept the same lines and describe the rule in the
// same words. Header-only, so that they need no symbol of the library.
//
//   const vyr::line::SBounds bounds = vyr::line::Bounds(a, b, width, height);
//   if (!bounds.Contains(a) || !bounds.Contains(b)) {
//     throw Error("... lies outside the image: " + bounds.Describe());
//   }
#pragma once

#include <vyr/VyrPoint.h>

#include <cstdint>
#include <string>

namespace vyr::line {

/// The rectangle 0 <= x <= maxX, 0 <= y <= maxY that both end points of a
/// line must lie in.
struct SBounds {
  bool axis;         ///< horizontal, vertical or a single point
  std::int64_t maxX; ///< width, or width - 1 for a diagonal line
  std::int64_t maxY; ///< height, or height - 1 for a diagonal line

  /// Whether p lies in the rectangle.
  bool Contains(const TVyrPoint<int, 5>& p) const noexcept {
    return p.x >= 0 && p.x <= maxX && p.y >= 0 && p.y <= maxY;
  }

  /// The rule in words, for messages: "a diagonal line must lie within
  /// 0 <= x <= 39 and 0 <= y <= 29".
  std::string Describe() const {
    return std::string(axis ? "a horizontal or vertical line" : "a diagonal line") +
           " must lie within 0 <= x <= " + std::to_string(maxX) + " and 0 <= y <= " + std::to_string(maxY);
  }
};

/// The bounds of the line from a to b on an image of width x height:
/// horizontal and vertical lines (and single points) may touch x = width and
/// y = height; diagonal ones must stay on the pixels. 64-bit arithmetic keeps
/// width - 1 defined for any recorded width.
inline SBounds Bounds(const TVyrPoint<int, 5>& a, const TVyrPoint<int, 5>& b, std::int64_t width,
                      std::int64_t height) noexcept {
  const bool axis = a.x == b.x || a.y == b.y;
  return SBounds{axis, axis ? width : width - 1, axis ? height : height - 1};
}

} // namespace vyr::line
