// VyrPyPath.h: CVyrPyPath, the Python Path: a polyline of double vertices on
// an image, sampled by the profile layer (CVyrProfilePath::SetPolyline):
// every segment an inclusive line of ceil(length + 1) evenly spaced samples,
// a shared vertex once. CVyrPyInclusiveLine is the path of two vertices.
//
//   CVyrPyPath path(imageObject, vertices);          // ValueError if refused
//   py::object values = path.Extract(true, py::none(), request);
//
// A path is immutable: its vertices and samples are fixed when it is made,
// so calls need no lock of their own. Reading holds the image's pixel lock
// shared, injection exclusively, with the GIL rules of the regions.
#pragma once

#include "VyrPySampled.h"

#include <vyr/VyrProfilePath.h>

#include <memory>
#include <string>

/// How a path runs through its vertices: straight segments, their band
/// bending through each vertex with JOIN_ROUND (densely enough for a band of
/// `joinWidth`), or the spline through them.
struct SVyrPyPathShape {
  bool spline = false;
  CVyrProfilePath::JOIN_TYPE join = CVyrProfilePath::JOIN_SEGMENT;
  int joinWidth = 1;
};

class CVyrPyPath : public CVyrPySampled {
public:
  using SShape = SVyrPyPathShape;

  /// The path through `vertices` (x, y) on `image`, an Image object.
  /// ValueError when the profile layer refuses them (fewer than two, not
  /// finite, too many samples, two equal in a row for a spline or a round
  /// join).
  CVyrPyPath(py::object image, TVyrPhsPointList vertices, const SShape& shape = SShape());
  ~CVyrPyPath() override;

  const TVyrPhsPointList& GetVertices() const noexcept { return m_Vertices; }
  /// The vertices as a new (K, 2) float64 array of x, y.
  py::array Vertices() const;
  /// The samples as a new (N, 2) float64 array of x, y.
  py::array Samples() override;
  /// As CVyrPyRegion::Extract: without a profile request the values the
  /// regions read at these samples, with one the profile layer's.
  py::object Extract(bool interpolate, const py::object& dtype, const vyrpy::SProfileRequest& request) override;
  /// Writes `values` to the nearest pixels of the samples, as the regions do.
  void Inject(const py::object& values) override;
  /// (left, top, right, bottom), inclusive: the rectangle of the samples'
  /// nearest pixels.
  py::tuple BoundingRect() override;
  /// A path of the same class and vertices on the same image.
  std::unique_ptr<CVyrPySampled> Copy() override;
  /// The same on copy.deepcopy(image, memo).
  std::unique_ptr<CVyrPySampled> DeepCopy(const py::dict& memo) override;
  const SShape& GetShape() const noexcept { return m_Shape; }
  /// What a pickle keeps: (image, (K, 2) float64 vertices), and for a spline
  /// or a round join also (spline, join name, join width).
  py::tuple GetState() const;
  std::string Repr() override;

protected:
  /// As above; `name` is the class's, for the messages.
  CVyrPyPath(py::object image, TVyrPhsPointList vertices, const char* name, const SShape& shape = SShape());

  virtual const char* GetName() const noexcept { return "Path"; }
  virtual std::unique_ptr<CVyrPyPath> Create(py::object image, TVyrPhsPointList vertices) const;
  std::string ImageText() const;

  TVyrPhsPointList m_Vertices;
  SShape m_Shape;
  CVyrProfilePath m_Path;
};
