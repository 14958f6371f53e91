// VyrPyImage.h: CVyrPyImage, the Python Image: a CVyrImage on the pixels of
// a numpy array, without copying them whenever CVyrImage can describe the
// array's layout.
//
//   CVyrPyImage image(array);           // (h, w) or (h, w, channels)
//   image.CheckArray(false, "cannot extract from this ", "Line");
//   CVyrImage* pixels = image.GetImage();
//
// CVyrImage describes rows of adjacent pixels of adjacent channels, the rows
// a positive row stride apart: C-contiguous arrays and views that cut rows
// and columns out of them (a[10:20, 5:30]). Any other layout (a channel
// plane rgb[..., 0], a[:, ::2], a.T, a[::-1]) is copied once when the image
// is made: the image then reads that copy and refuses injection.
//
// The image holds the array, and a weak reference to it and to every array
// it is a view of, so numpy refuses to resize them even without refcheck.
// Every call checks the array again (CheckArray): memory, shape, strides or
// dtype changed under the image raise ValueError instead of reading memory
// the array no longer owns.
//
// The image keeps the cubic spline coefficients of its profiles (its
// profiler's bounded cache, SetCoefficientCacheLimit). Writes through the
// image give it a new stamp, which drops them; writes through the numpy
// array are not seen by the stamp, so before a cubic read of a wrapped array
// the pixels' digest is compared with the one the coefficients were made of
// (CheckCoefficients). An image that reads a copy (copy=True, or a layout it
// cannot describe) skips that scan: nothing but the image writes its copy.
#pragma once

#include "VyrPyConvert.h"
#include "VyrPyPixelLock.h"

#include <vyr/VyrImage.h>
#include <vyr/VyrProfiler.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

class CVyrPyImage {
public:
  /// Wraps `array`: a numpy array of 2 dimensions (height, width) or 3
  /// (height, width, channels 1 to 4) of uint8, uint16, float32 or float64 in
  /// the machine's byte order. TypeError for another object or dtype;
  /// ValueError for another shape or an empty array.
  /// `copy` reads a C-contiguous copy taken now, whatever the layout.
  explicit CVyrPyImage(const py::object& array, bool copy = false);
  CVyrPyImage(const CVyrPyImage&) = delete;
  CVyrPyImage& operator=(const CVyrPyImage&) = delete;
  ~CVyrPyImage();

  /// The image the regions are bound to; its address never changes.
  CVyrImage* GetImage() noexcept { return &m_Image; }
  /// The array the image was made of.
  const py::array& GetArray() const noexcept { return m_Array; }
  int GetWidth() const noexcept { return m_Image.GetWidth(); }
  int GetHeight() const noexcept { return m_Image.GetHeight(); }
  int GetChannels() const noexcept { return m_Image.GetChannels(); }
  EVyrPixelType GetPixelType() const noexcept { return m_Image.GetPixelType(); }
  /// True for a 3-D array: profiles then have a channel axis too.
  bool HasChannelAxis() const noexcept { return m_bChannelAxis; }
  /// True when the image reads a copy of the array taken when it was made.
  bool IsCopied() const noexcept { return !m_Copied.empty(); }
  /// True when the image was made with copy=True.
  bool IsCopyAsked() const noexcept { return m_bCopyAsked; }

  /// Raises ValueError, with a message that begins `prefix` `name` (as in
  /// "cannot inject into this " "Line"), unless the array has the memory,
  /// shape, strides and dtype it had when it was wrapped; for `writing`, also
  /// unless it is writeable now and the image does not read a copy. With the
  /// GIL held.
  void CheckArray(bool writing, const char* prefix, const char* name) const;

  /// Extractions hold it shared, injections exclusively; it is shared with
  /// every image on the same memory.
  CVyrPyPixelLock& GetPixelLock() noexcept { return *m_pPixelLock; }

  /// The profiler of the image's profiles, which keeps their cubic
  /// coefficients; its cache limit follows SetCoefficientCacheLimit.
  const CVyrProfiler& GetProfiler() noexcept;
  /// Before a cubic read, with the pixel lock held shared: drops the kept
  /// coefficients unless the pixels have the digest they had at the last
  /// cubic read (scanned for a wrapped array, not for a copy). Needs no GIL.
  void CheckCoefficients() noexcept;
  /// Bytes of the cubic coefficients kept now.
  std::uint64_t GetCoefficientBytes() const noexcept { return m_Profiler.GetCoefficientCacheBytes(); }
  /// How many times CheckCoefficients found the pixels changed.
  std::uint64_t GetCoefficientDrops() const noexcept { return m_nDrops; }

  /// Bytes every image's profiler may keep of cubic coefficients (the
  /// profile layer's coefficient cache limit; by default its own).
  static void SetCoefficientCacheLimit(std::uint64_t bytes) noexcept;
  static std::uint64_t GetCoefficientCacheLimit() noexcept;

  /// A new C-contiguous array of the pixels the image reads, copied under
  /// the pixel lock, so no injection in another thread is half in it.
  py::array CopyPixels();

private:
  py::array m_Array;
  /// Why the image reads a copy (the array's layout), or empty.
  std::string m_Copied;
  /// The copy it reads, when it does.
  py::array m_Copy;
  CVyrImage m_Image;
  bool m_bChannelAxis;
  bool m_bCopyAsked;
  std::unique_ptr<CVyrPyPixelLock> m_pPixelLock;
  CVyrProfiler m_Profiler;
  std::atomic<std::uint64_t> m_nAppliedLimit;
  // The digest of the pixels at the last cubic read of a wrapped array.
  std::mutex m_DigestLock;
  std::uint64_t m_nDigest = 0;
  bool m_bDigestKnown = false;
  std::atomic<std::uint64_t> m_nDrops{0};
  std::size_t m_nPixelBytes = 0;

  // The wrapped array as it was: CheckArray compares.
  const void* m_pData = nullptr;
  std::vector<py::ssize_t> m_Shape;
  std::vector<py::ssize_t> m_Strides;
  int m_nTypeNum = 0;
  char m_cByteOrder = 0;
  /// The arrays the wrapped one is a view of, with the data pointer each had.
  std::vector<std::pair<py::object, const void*>> m_Owners;
  std::vector<py::object> m_WeakRefs;
};

namespace vyrpy {

/// `value` when it is an Image, a new Image of it when it is a numpy array;
/// TypeError naming `what` for anything else.
py::object ToImageObject(const py::object& value, const char* what);

} // namespace vyrpy
