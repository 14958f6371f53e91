// VyrProfilePath.h: CVyrProfilePath, the base path of a profile: its sample
// points in order and, at each, the unit normal along which a band of
// parallel paths is laid.
//
//   CVyrProfilePath path;
//   path.SetLine(10.5, 20.0, 200.0, 120.25);    // both end points included
//   CVyrProfilePath ring;
//   ring.SetRegion(circle);                       // the circle's own samples
//
// Four kinds of path:
//   - a region's samples (a CVyrRxLine, or a CVyrRxArc's circle or arc),
//     exactly as the region computes them. The normal of a line is its
//     perpendicular; that of a circle or arc points from the centre outward
//     at each sample, so a band is a set of concentric paths;
//   - an inclusive line between two points given in doubles:
//     n = ceil(hypot(dx, dy) + 1) samples evenly spaced from the first point
//     to the second, both included (sample i = start + i * (delta / (n - 1)),
//     the last one the end point itself);
//   - a polyline of two or more vertices, each segment sampled as an
//     inclusive line, a shared vertex once (with the normal of the segment it
//     ends). With JOIN_ROUND the band bends through each vertex instead: the
//     vertex is repeated with normals turned in equal steps from the normal
//     of the segment it ends to that of the next, a fan of perpendiculars
//     like a round line join, as many steps as keep the band's outer path
//     within one pixel a step (ceil((width - 1) / 2 * angle)), so that the
//     band covers the thick polyline's outer corner (the fan's inner halves
//     cross at the vertex, so they read the inner corner again, as every
//     set of perpendiculars turning about a point does);
//   - a spline through two or more vertices: the natural cubic spline of x
//     and of y over the knots t0 = 0, t(i+1) = t(i) + sqrt(|v(i+1) - v(i)|)
//     (the curve of ImageJ's Fit Spline), sampled at one-pixel steps of arc
//     length from the first vertex, the last sample on the last vertex
//     itself (the last step between 1e-6 and 1 + 1e-6 pixels), with the
//     normal of the curve's own tangent at each sample.
// A line's normal is (dy, -dx) / length: with y running down the image, it
// points to the left of the direction of travel as seen on the screen.
#pragma once

#include <vyr/VyrProfileExport.h>
#include <vyr/VyrVector.h>

class CVyrRxUnidim;

class VYRPROFILE_EXPORT CVyrProfilePath {
public:
  enum ERR_TYPE : int {
    ERR_NONE = 0,
    ERR_NO_SAMPLES = 1,     ///< the region cannot be sampled (its own rules refuse it)
    ERR_TOO_FEW_POINTS = 2, ///< a polyline of fewer than two vertices
    ERR_NOT_FINITE = 3,     ///< a NaN or infinite coordinate
    ERR_TOO_LONG = 4,       ///< more than kMaxSamples samples
    ERR_REPEATED_POINT = 5, ///< two consecutive vertices equal (a spline or a round join)
    ERR_BAD_JOIN = 6,       ///< an unknown join, or a band width below 1
  };

  /// How the band of a polyline passes its vertices.
  enum JOIN_TYPE : int {
    JOIN_SEGMENT = 0, ///< each segment's own normal, a shared vertex once
    JOIN_ROUND = 1,   ///< a fan of normals through each vertex's angle
  };

  /// Most samples a path may have (2^24).
  static constexpr unsigned int kMaxSamples = 1u << 24;

  /// An empty path.
  CVyrProfilePath() = default;

  /// The samples of `region` (computed when it has none yet); normals as
  /// above for a CVyrRxLine or a CVyrRxArc whose points the circle
  /// calculator accepts, none otherwise (installed samples of another shape:
  /// such a path can only be read with width 1). On failure the path is
  /// empty.
  ERR_TYPE SetRegion(CVyrRxUnidim& region);
  /// The inclusive line from (x0, y0) to (x1, y1). On failure the path is
  /// empty.
  ERR_TYPE SetLine(double x0, double y0, double x1, double y1);
  /// The same line with `count` samples in place of ceil(length + 1) and
  /// `normal` at each in place of its own, for a caller that counts the
  /// samples and takes the line's direction its own way (numpy's hypot may
  /// count a length within a rounding of a whole number one sample apart
  /// from the square root here; scikit-image lays the band across it by
  /// arctan2, sine and cosine). The samples are spaced as above; `normal`
  /// is taken as it is (the caller makes it a unit vector). ERR_NOT_FINITE
  /// for a coordinate or normal that is not finite, ERR_TOO_LONG for a count
  /// of 0 or above kMaxSamples. On failure the path is empty.
  ERR_TYPE SetLine(double x0, double y0, double x1, double y1, unsigned int count, const TVyrPhsPoint& normal);
  /// The polyline through `vertices`, in order. On failure the path is empty.
  ERR_TYPE SetPolyline(const TVyrPhsPointList& vertices);
  /// The polyline through `vertices` with the band's `join`; JOIN_ROUND fans
  /// its normals densely enough for a band of `width` (or narrower), and
  /// refuses consecutive equal vertices. JOIN_SEGMENT is SetPolyline above.
  /// On failure the path is empty.
  ERR_TYPE SetPolyline(const TVyrPhsPointList& vertices, JOIN_TYPE join, int width);
  /// The spline through `vertices`, in order, sampled at one-pixel steps of
  /// its arc length. Refuses consecutive equal vertices. On failure the path
  /// is empty.
  ERR_TYPE SetSpline(const TVyrPhsPointList& vertices);
  /// Empties the path.
  void Clear() noexcept;

  const TVyrPhsPointList& GetSamples() const noexcept { return m_Samples; }
  /// The unit normal at each sample, as a point (x, y). A line of one point
  /// (or a segment of length 0) takes the direction +x, so its normal is
  /// (0, -1); a sample at a circle's centre has (0, 0). Empty when the path
  /// has no normals.
  const TVyrPhsPointList& GetNormals() const noexcept { return m_Normals; }
  unsigned int GetSampleCount() const noexcept { return m_Samples.GetSize(); }
  bool HasNormals() const noexcept { return m_Normals.GetSize() == m_Samples.GetSize(); }
  static const char* Describe(ERR_TYPE err) noexcept;

private:
  TVyrPhsPointList m_Samples;
  TVyrPhsPointList m_Normals;
};
