// VyrPyImage.h: CVyrPyImage, the Python Image: a CVyrImage attached to the
// pixels of a numpy array, without copying.
//
//   CVyrPyImage image(array);           // (h, w) or (h, w, channels)
//   CVyrImage* pixels = image.GetImage();
//
// The image holds a reference to the array, so the pixels live as long as the
// image does, and numpy refuses to resize the array meanwhile.
#pragma once

#include "VyrPyConvert.h"

#include <vyr/VyrImage.h>

#include <shared_mutex>

class CVyrPyImage {
public:
  /// Wraps `array`: a C-contiguous numpy array of 2 dimensions (height,
  /// width) or 3 (height, width, channels 1 to 4) of uint8, uint16, float32
  /// or float64. TypeError for another object, dtype, a non-contiguous or
  /// unaligned array; ValueError for another shape or an empty array.
  explicit CVyrPyImage(const py::object& array);
  CVyrPyImage(const CVyrPyImage&) = delete;
  CVyrPyImage& operator=(const CVyrPyImage&) = delete;

  /// The image the regions are bound to; its address never changes.
  CVyrImage* GetImage() noexcept { return &m_Image; }
  const py::array& GetArray() const noexcept { return m_Array; }
  int GetWidth() const noexcept { return m_Image.GetWidth(); }
  int GetHeight() const noexcept { return m_Image.GetHeight(); }
  int GetChannels() const noexcept { return m_Image.GetChannels(); }
  EVyrPixelType GetPixelType() const noexcept { return m_Image.GetPixelType(); }
  /// True for a 3-D array: profiles then have a channel axis too.
  bool HasChannelAxis() const noexcept { return m_bChannelAxis; }
  bool IsWriteable() const noexcept { return m_bWriteable; }
  /// Extractions hold it shared, injections exclusively, so that regions on
  /// one image in several threads never read pixels while one is written.
  std::shared_mutex& GetPixelLock() noexcept { return m_PixelLock; }

private:
  py::array m_Array;
  CVyrImage m_Image;
  bool m_bChannelAxis;
  bool m_bWriteable;
  std::shared_mutex m_PixelLock;
};
