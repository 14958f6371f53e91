// VyrVector.h: an ordered list of points stored contiguously.
//
// The points lie in one array in list order, so a pointer to position 0
// (GetStorage) reaches positions 0 to GetSize() - 1 as an array. Resizing may
// move them: a storage pointer holds only until the next SetSize. Copies are
// independent lists. Allocation failures throw std::bad_alloc; more points
// than the address space can hold (on 32-bit targets) std::length_error, as
// std::vector does.
//
//   TVyrPhsPointList samples;
//   samples.SetSize(3);                       // three points, not yet written
//   TVyrPhsPoint* p = samples.GetStorage();
//   p[1].x = 0.5;
//   for (const TVyrPhsPoint& s : samples) { ... }
//
// The list never calls a point's virtual destructor through the virtual
// table: it destroys points by a qualified call, and not at all when
// destroying them has no effect (kVyrDestroysNothing in VyrPoint.h), so
// emptying or dropping a list of points does not walk them. Points that
// SetSize or RemoveAll drop stay constructed in the memory the list keeps,
// and a later SetSize takes them back as they are.
#pragma once

#include <vyr/VyrObjectVisibility.h>
#include <vyr/VyrPoint.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <new>
#include <stdexcept>
#include <type_traits>

template <class P, int id> class VYROBJECT_VISIBLE TVyrVector {
  static_assert(std::is_nothrow_default_constructible_v<P> && std::is_nothrow_copy_constructible_v<P> &&
                    std::is_nothrow_copy_assignable_v<P> && std::is_nothrow_destructible_v<P>,
                "the list holds plain values whose copies cannot fail");

public:
  using value_type = P;
  using size_type = unsigned int;
  using iterator = P*;
  using const_iterator = const P*;
  static constexpr int kTypeId = id;

  /// An empty list; allocates nothing.
  TVyrVector() noexcept = default;
  /// A list of the given points, in order.
  TVyrVector(std::initializer_list<P> points) { Assign(points.begin(), CountOf(points.size())); }
  TVyrVector(const TVyrVector& other) { Assign(other.m_pData, other.m_nSize); }
  /// Takes over the other list's points; the other list is left empty.
  TVyrVector(TVyrVector&& other) noexcept
      : m_pData(other.m_pData), m_nSize(other.m_nSize), m_nCapacity(other.m_nCapacity),
        m_nConstructed(other.m_nConstructed) {
    other.Forget();
  }
  virtual ~TVyrVector() { Release(); }

  /// Replaces the points by copies of the other list's, in one pass, in the
  /// memory this list has when it is large enough; returns this list.
  const TVyrVector& operator=(const TVyrVector& other) {
    if (this != &other) {
      Assign(other.m_pData, other.m_nSize);
    }
    return *this;
  }
  /// Takes over the other list's points; the other list is left empty.
  const TVyrVector& operator=(TVyrVector&& other) noexcept {
    if (this != &other) {
      Release();
      m_pData = other.m_pData;
      m_nSize = other.m_nSize;
      m_nCapacity = other.m_nCapacity;
      m_nConstructed = other.m_nConstructed;
      other.Forget();
    }
    return *this;
  }

  /// Makes the list hold exactly `count` points. Points below both the old and
  /// the new count keep their values; what an added point holds is left open
  /// (the caller writes it): neither zeroed nor copied, though it may still
  /// hold what a dropped point held.
  virtual void SetSize(size_type count) {
    if (count > m_nCapacity) {
      Reallocate(std::max(count, Grown()), m_nSize);
    }
    if (count > m_nConstructed) {
      ConstructUnset(m_pData + m_nConstructed, m_pData + count);
      m_nConstructed = count;
    }
    Drop(count);
  }
  /// The number of points.
  virtual size_type GetSize() const noexcept { return m_nSize; }
  /// Removes every point. The memory is kept for the next SetSize.
  virtual void RemoveAll() noexcept { Drop(0); }

  /// Appends a point (which may be one of this list's).
  void Add(const P& point) {
    if (m_nSize == m_nCapacity) {
      // Copy the point into the new memory before the old is let go.
      const size_type capacity = std::max(CountOf(std::size_t{m_nSize} + 1), Grown());
      P* fresh = Allocate(capacity);
      ::new (static_cast<void*>(fresh + m_nSize)) P(point);
      Adopt(fresh, capacity, m_nSize);
      m_nConstructed = m_nSize + 1;
    } else if (m_nSize < m_nConstructed) {
      m_pData[m_nSize] = point;
    } else {
      ::new (static_cast<void*>(m_pData + m_nSize)) P(point);
      ++m_nConstructed;
    }
    ++m_nSize;
  }
  /// Reserves room for `count` points without changing the list.
  void Reserve(size_type count) {
    if (count > m_nCapacity) {
      Reallocate(count, m_nSize);
    }
  }

  /// Pointer to position 0, or null when the list is empty.
  P* GetStorage() noexcept { return m_nSize == 0 ? nullptr : m_pData; }
  const P* GetStorage() const noexcept { return m_nSize == 0 ? nullptr : m_pData; }

  /// The point at `index`. Throws std::out_of_range for an index not below
  /// GetSize(): the list never reads or writes outside its points.
  P& operator[](size_type index) { return m_pData[Checked(index)]; }
  const P& operator[](size_type index) const { return m_pData[Checked(index)]; }

  bool IsEmpty() const noexcept { return m_nSize == 0; }
  iterator begin() noexcept { return m_pData; }
  iterator end() noexcept { return m_pData + m_nSize; }
  const_iterator begin() const noexcept { return m_pData; }
  const_iterator end() const noexcept { return m_pData + m_nSize; }

  /// Lists are equal when they hold equal points in the same order.
  friend bool operator==(const TVyrVector& a, const TVyrVector& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
  }

private:
  static constexpr std::size_t kMaxCount =
      std::min<std::size_t>(std::numeric_limits<size_type>::max(),
                            static_cast<std::size_t>(std::numeric_limits<std::ptrdiff_t>::max()) / sizeof(P));

  static size_type CountOf(std::size_t count) {
    if (count > kMaxCount) {
      throw std::length_error("TVyrVector: more points than memory can address");
    }
    return static_cast<size_type>(count);
  }
  static P* Allocate(size_type count) {
    return static_cast<P*>(::operator new (sizeof(P) * std::size_t{CountOf(count)}));
  }
  // Destroys by a qualified call: the points' own type is P (the list made
  // them), so the virtual call would reach the same destructor.
  static void Destroy(P* first, P* last) noexcept {
    if constexpr (!kVyrDestroysNothing<P>) {
      for (; first != last; ++first) {
        first->P::~P();
      }
    }
  }
  static void ConstructUnset(P* first, P* last) noexcept {
    for (; first != last; ++first) {
      if constexpr (requires { P(typename P::SUnset{}); }) {
        ::new (static_cast<void*>(first)) P(typename P::SUnset{});
      } else {
        ::new (static_cast<void*>(first)) P();
      }
    }
  }
  static void CopyConstruct(const P* first, const P* last, P* out) noexcept {
    for (; first != last; ++first, ++out) {
      ::new (static_cast<void*>(out)) P(*first);
#if defined(__GNUC__) && !defined(__clang__)
      // An empty barrier: without it GCC splits the loop into one pass per
      // member (the virtual table pointer, x, y), reading and writing the
      // points three times over.
      __asm__ volatile("" : : "r"(out) : "memory");
#endif
    }
  }

  // The capacity a growing list asks for at least: twice its points.
  size_type Grown() const noexcept {
    return static_cast<size_type>(std::min<std::size_t>(kMaxCount, std::size_t{2} * m_nSize));
  }
  size_type Checked(size_type index) const {
    if (index >= m_nSize) {
      throw std::out_of_range("TVyrVector: index not below the point count");
    }
    return index;
  }
  // Ends the points from `count` on: kept constructed when that costs
  // nothing, destroyed otherwise.
  void Drop(size_type count) noexcept {
    if constexpr (!kVyrDestroysNothing<P>) {
      Destroy(m_pData + count, m_pData + m_nConstructed);
      m_nConstructed = std::min(m_nConstructed, count);
    }
    m_nSize = count;
  }
  // Moves to new memory of `capacity` points, keeping the first `keep`.
  void Reallocate(size_type capacity, size_type keep) { Adopt(Allocate(capacity), capacity, keep); }
  // Copies the first `keep` points into `fresh`, of `capacity` points, and
  // lets the old memory go.
  void Adopt(P* fresh, size_type capacity, size_type keep) noexcept {
    CopyConstruct(m_pData, m_pData + keep, fresh);
    Release();
    m_pData = fresh;
    m_nCapacity = capacity;
    m_nConstructed = keep;
  }
  void Assign(const P* source, size_type count) {
    if (count > m_nCapacity) {
      P* fresh = Allocate(count);
      CopyConstruct(source, source + count, fresh);
      Release();
      m_pData = fresh;
      m_nCapacity = count;
      m_nConstructed = count;
    } else {
      const size_type live = std::min(count, m_nConstructed);
      std::copy(source, source + live, m_pData);
      CopyConstruct(source + live, source + count, m_pData + live);
      m_nConstructed = std::max(m_nConstructed, count);
    }
    Drop(count);
  }
  void Release() noexcept {
    Destroy(m_pData, m_pData + m_nConstructed);
    ::operator delete(m_pData);
  }
  void Forget() noexcept {
    m_pData = nullptr;
    m_nSize = 0;
    m_nCapacity = 0;
    m_nConstructed = 0;
  }

  P* m_pData = nullptr;
  size_type m_nSize = 0;     // the points of the list
  size_type m_nCapacity = 0; // the points the memory holds
  // The points constructed from position 0 on: at least m_nSize, more when
  // dropped points are kept.
  size_type m_nConstructed = 0;
};

/// A list of logical (integer) points.
using TVyrLogPointList = TVyrVector<TVyrLogPoint, 4101>;
/// A list of physical (sample) points: the physical coordinates of a region.
using TVyrPhsPointList = TVyrVector<TVyrPhsPoint, 4100>;
