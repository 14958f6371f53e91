// VyrVector.h: an ordered list of points stored contiguously.
//
// The points lie in one array in list order, so a pointer to position 0
// (GetStorage) reaches positions 0 to GetSize() - 1 as an array. Resizing may
// move them: a storage pointer holds only until the next SetSize. Copies are
// independent lists. Allocation failures throw std::bad_alloc.
//
//   TVyrPhsPointList samples;
//   samples.SetSize(3);                       // three points (0, 0)
//   TVyrPhsPoint* p = samples.GetStorage();
//   p[1].x = 0.5;
//   for (const TVyrPhsPoint& s : samples) { ... }
#pragma once

#include <vyr/VyrPoint.h>

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <stdexcept>
#include <utility>
#include <vector>

template <class P, int id> class TVyrVector {
public:
  using value_type = P;
  using size_type = unsigned int;
  using iterator = P*;
  using const_iterator = const P*;
  static constexpr int kTypeId = id;

  /// An empty list.
  TVyrVector() = default;
  /// A list of the given points, in order.
  TVyrVector(std::initializer_list<P> points) : m_Points(points) {}
  TVyrVector(const TVyrVector&) = default;
  TVyrVector(TVyrVector&& other) noexcept : m_Points(std::move(other.m_Points)) {}
  virtual ~TVyrVector() = default;

  /// Replaces the points by copies of the other list's; returns this list.
  const TVyrVector& operator=(const TVyrVector& other) {
    m_Points = other.m_Points;
    return *this;
  }
  /// Takes over the other list's points; the other list is left empty.
  const TVyrVector& operator=(TVyrVector&& other) noexcept {
    m_Points = std::move(other.m_Points);
    other.m_Points.clear();
    return *this;
  }

  /// Makes the list hold exactly `count` points. Points below both the old and
  /// the new count keep their values; added points are (0, 0).
  virtual void SetSize(size_type count) { m_Points.resize(count); }
  /// The number of points.
  virtual size_type GetSize() const noexcept { return static_cast<size_type>(m_Points.size()); }
  /// Removes every point. The memory is kept for the next SetSize.
  virtual void RemoveAll() noexcept { m_Points.clear(); }

  /// Appends a point.
  void Add(const P& point) { m_Points.push_back(point); }
  /// Reserves room for `count` points without changing the list.
  void Reserve(size_type count) { m_Points.reserve(count); }

  /// Pointer to position 0, or null when the list is empty.
  P* GetStorage() noexcept { return m_Points.empty() ? nullptr : m_Points.data(); }
  const P* GetStorage() const noexcept { return m_Points.empty() ? nullptr : m_Points.data(); }

  /// The point at `index`. Throws std::out_of_range for an index not below
  /// GetSize(): the list never reads or writes outside its points.
  P& operator[](size_type index) { return m_Points.at(index); }
  const P& operator[](size_type index) const { return m_Points.at(index); }

  bool IsEmpty() const noexcept { return m_Points.empty(); }
  iterator begin() noexcept { return m_Points.data(); }
  iterator end() noexcept { return m_Points.data() + m_Points.size(); }
  const_iterator begin() const noexcept { return m_Points.data(); }
  const_iterator end() const noexcept { return m_Points.data() + m_Points.size(); }

  /// Lists are equal when they hold equal points in the same order.
  friend bool operator==(const TVyrVector& a, const TVyrVector& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
  }

private:
  std::vector<P> m_Points;
};

/// A list of logical (integer) points.
using TVyrLogPointList = TVyrVector<TVyrLogPoint, 4101>;
/// A list of physical (sample) points: the physical coordinates of a region.
using TVyrPhsPointList = TVyrVector<TVyrPhsPoint, 4100>;
