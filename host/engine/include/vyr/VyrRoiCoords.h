// VyrRoiCoords.h: the logical coordinates of a region.
//
// A list of integer pixel points (the points that define a region: two end
// points of a line, centre and rim point of a circle, three points of an arc)
// with two attributes that travel with the points:
//   - the thickness, a double: how wide the host draws or measures the path,
//     in pixels; 1.0 after default construction;
//   - the label, an int: an identifier the host gives the region; 0 after
//     default construction.
// The region classes copy both attributes with the points and never interpret
// them; their Reset sets both to zero.
//
//   CVyrRoiCoords coords{{0, 0}, {9, 0}};
//   coords.SetLabel(7);
#pragma once

#include <vyr/VyrEngineExport.h>
#include <vyr/VyrVector.h>

#include <initializer_list>

class VYRENGINE_EXPORT CVyrRoiCoords : public TVyrVector<TVyrPoint<int, 5>, 4101> {
public:
  using PointList = TVyrVector<TVyrPoint<int, 5>, 4101>;

  /// No points, thickness 1.0, label 0.
  CVyrRoiCoords();
  /// The given points, thickness 1.0, label 0.
  CVyrRoiCoords(std::initializer_list<TVyrPoint<int, 5>> points);
  CVyrRoiCoords(const CVyrRoiCoords& other);
  /// Takes over the other's points and copies its attributes.
  CVyrRoiCoords(CVyrRoiCoords&& other) noexcept;
  ~CVyrRoiCoords() override;

  /// Copies the points and both attributes; returns this object.
  const CVyrRoiCoords& operator=(const CVyrRoiCoords& other);
  /// Takes over the other's points and copies its attributes; cannot fail.
  const CVyrRoiCoords& operator=(CVyrRoiCoords&& other) noexcept;
  /// Replaces the points only; both attributes keep their values.
  using PointList::operator=;

  double GetThickness() const noexcept { return m_dThickness; }
  void SetThickness(double thickness) noexcept { m_dThickness = thickness; }
  int GetLabel() const noexcept { return m_nLabel; }
  void SetLabel(int label) noexcept { m_nLabel = label; }

  /// Equal when the points and both attributes are equal.
  friend VYRENGINE_EXPORT bool operator==(const CVyrRoiCoords& a, const CVyrRoiCoords& b);

private:
  double m_dThickness;
  int m_nLabel;
};
