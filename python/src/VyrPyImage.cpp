/*
 * Puts a CVyrImage on a numpy array's own memory when its strides allow, and on a C-ordered copy
 * otherwise. The constructor validates the array, chooses the strides, attaches the image, creates
 * the pixel lock for its byte range and records the layout of an uncopied array. CheckArray later
 * compares the live array with that record, and CheckCoefficients compares pixel digests so that
 * stale spline coefficients are dropped. Both matter only for wrapped arrays; a copy takes an
 * early exit. Work on Python objects needs the GIL, while the digest scan and the copy loops touch
 * raw memory.
 */
#include "VyrPyImage.h"

#include "VyrPyGil.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <shared_mutex>

namespace {

// Checking first keeps pybind11 from converting a list into a temporary array; the borrowed result
// is the caller's own object, not a copy.
py::array CheckIsArray(const py::object& array) {
  if (!py::isinstance<py::array>(array)) {
    throw py::type_error("Image takes a numpy array, got " + vyrpy::TypeName(array) +
                         "; convert it with numpy.asarray");
  }
  return py::reinterpret_borrow<py::array>(array);
}

// Checks the range before narrowing: 2147483647 passes, 2147483648 raises.
int CheckSize(py::ssize_t size, const char* what) {
  if (size < 1) {
    throw py::value_error(std::string("an image array must not be empty, its ") + what + " is 0");
  }
  if (size > std::numeric_limits<int>::max()) {
    throw py::value_error(std::string("an image array's ") + what + " must be below 2**31, got " +
                          std::to_string(size));
  }
  return static_cast<int>(size);
}

// The row and pixel strides in bytes when CVyrImage can describe the array
// as it is: the channels of a pixel adjacent, pixels and rows a positive
// whole number of samples apart (a pixel at least a pixel long), the first
// sample aligned. Such arrays include row ranges, column ranges and steps,
// one channel of an interleaved array and transposed arrays. {0, 0} when it
// cannot (negative or zero strides, channels apart). Strides of axes of
// length 1 do not matter.
struct SStrides {
  std::ptrdiff_t row;
  std::ptrdiff_t pixel;
};

// A row of 0 signals failure, since a valid row stride is positive. Rows may be closer together
// than pixels: a float32 array of shape (3, 4) has strides (16, 4), its transpose (4, 16), which
// gives row 4 and pixel 16. a[::-1] has a negative row stride and gives {0, 0}.
SStrides DescribableStrides(const py::array& a, int width, int height, int channels) {
  const py::ssize_t item = a.itemsize();
  const py::ssize_t pixelBytes = channels * item;
  // With the strides below all multiples of the item size, an aligned first sample makes every
  // sample aligned.
  if (reinterpret_cast<std::uintptr_t>(a.data()) % static_cast<std::uintptr_t>(item) != 0) {
    return {0, 0};
  }
  if (a.ndim() == 3 && channels > 1 && a.strides(2) != item) {
    return {0, 0};
  }
  // The stride of an axis of length 1 is never stepped over and may hold any value, so a packed
  // one takes its place.
  const py::ssize_t pixel = width > 1 ? a.strides(1) : pixelBytes;
  const py::ssize_t row = height > 1 ? a.strides(0) : static_cast<py::ssize_t>(width) * pixel;
  // A float32 field of 5-byte records has pixel stride 5, which is long enough but not a multiple
  // of 4, so it is refused.
  if (pixel < pixelBytes || pixel % item != 0 || row <= 0 || row % item != 0) {
    return {0, 0};
  }
  return {row, pixel};
}

std::string Tuple(const py::ssize_t* values, py::ssize_t count) {
  std::string text = "(";
  for (py::ssize_t i = 0; i < count; ++i) {
    text += (i > 0 ? ", " : "") + std::to_string(values[i]);
  }
  // A single value gets Python's trailing comma, as in (5,).
  return text + (count == 1 ? ",)" : ")");
}

// numpy refuses to resize an array that has weak references.
py::object WeakRef(const py::handle& array) {
  PyObject* ref = PyWeakref_NewRef(array.ptr(), nullptr);
  if (ref == nullptr) {
    PyErr_Clear(); // a type without weak references: nothing to hold
    return py::none();
  }
  // PyWeakref_NewRef returns a new reference; stealing it avoids an extra count that would leak.
  return py::reinterpret_steal<py::object>(ref);
}

// Gives direct access to the array's fields. The pointer is borrowed and valid only while the
// array lives.
const py::detail::PyArray_Proxy* Proxy(const py::handle& array) { return py::detail::array_proxy(array.ptr()); }

// The coefficient cache limit every image's profiler follows.
std::atomic<std::uint64_t> g_nCoefficientCacheLimit{CVyrProfiler::kDefaultCoefficientCacheLimit};

// A 64-bit digest of `bytes` bytes, eight independent lanes of
// multiply-xor so that the scan runs at memory speed; every bit of every
// byte reaches the result.
std::uint64_t Digest(const std::uint8_t* bytes, std::size_t count, std::uint64_t seed) noexcept {
  // The multiplier must be odd: such a multiplication is reversible modulo 2**64, so a changed
  // word always changes its lane at that step.
  constexpr std::uint64_t kMul = 0x9E3779B97F4A7C15ULL;
  std::uint64_t lane[8];
  std::uint64_t start = seed;
  for (std::uint64_t& v : lane) {
    v = start;
    start += std::uint64_t{0xD6E8FEB86659FD93};
  }
  std::size_t i = 0;
  // Takes whole 64-byte blocks, then single bytes. For 100 bytes the block loop covers 0 to 63 and
  // the tail loop 64 to 99. memcpy reads a word from any address without an alignment demand.
  for (; i + 64 <= count; i += 64) {
    for (std::size_t k = 0; k < 8; ++k) {
      std::uint64_t w;
      std::memcpy(&w, bytes + i + 8 * k, 8);
      lane[k] = (lane[k] ^ w) * kMul;
    }
  }
  for (; i < count; ++i) {
    lane[i % 8] = (lane[i % 8] ^ bytes[i]) * kMul;
  }
  // Starting from the count separates inputs of different length. The right shifts bring high bits
  // down, which multiplication alone cannot do because its carries only move up.
  std::uint64_t h = count;
  for (std::uint64_t v : lane) {
    h = (h ^ (v ^ (v >> 31))) * kMul;
    h ^= h >> 29;
  }
  return h;
}

} // namespace

// m_Array is declared first, so its check runs before other members read it. The profiler keeps
// the address of m_Image, which holds because the class cannot be copied or moved.
CVyrPyImage::CVyrPyImage(const py::object& array, bool copy)
    : m_Array(CheckIsArray(array)), m_bChannelAxis(m_Array.ndim() == 3), m_bCopyAsked(copy), m_Profiler(&m_Image),
      m_nAppliedLimit(g_nCoefficientCacheLimit.load()) {
  m_Profiler.SetCoefficientCacheLimit(m_nAppliedLimit.load());
  // Rejecting unsupported dtypes first means the item size used as a divisor later is that of a
  // known pixel type.
  const EVyrPixelType type = vyrpy::PixelTypeOf(m_Array.dtype(), "an image");
  const py::ssize_t ndim = m_Array.ndim();
  if (ndim != 2 && ndim != 3) {
    throw py::value_error("an image array must be 2-D (height, width) or 3-D (height, width, channels), got " +
                          std::to_string(ndim) + "-D");
  }
  const py::ssize_t channelCount = ndim == 3 ? m_Array.shape(2) : 1;
  if (channelCount < 1 || channelCount > CVyrImage::kMaxChannels) {
    throw py::value_error("an image array must have 1 to " + std::to_string(CVyrImage::kMaxChannels) +
                          " channels, got " + std::to_string(channelCount));
  }
  const int channels = static_cast<int>(channelCount);
  const int height = CheckSize(m_Array.shape(0), "height");
  const int width = CheckSize(m_Array.shape(1), "width");

  py::array pixels = m_Array;
  SStrides strides = copy ? SStrides{0, 0} : DescribableStrides(m_Array, width, height, channels);
  if (copy) {
    m_Copied = "copy=True";
    // Order "C" packs the copy, so its strides follow from the width, channels and item size. A
    // non-empty m_Copied is what IsCopied tests.
    m_Copy = m_Array.attr("copy")("C");
    pixels = m_Copy;
    strides.pixel = static_cast<std::ptrdiff_t>(channels) * m_Copy.itemsize();
    strides.row = static_cast<std::ptrdiff_t>(width) * strides.pixel;
  } else if (strides.row == 0) {
    // CheckArray quotes this text when it refuses injection, for example: strides (-50, 1) of a
    // uint8 array of shape (40, 50).
    m_Copied = "strides " + Tuple(m_Array.strides(), ndim) + " of a " + vyrpy::Str(m_Array.dtype()) +
               " array of shape " + Tuple(m_Array.shape(), ndim);
    if (reinterpret_cast<std::uintptr_t>(m_Array.data()) % static_cast<std::uintptr_t>(m_Array.itemsize()) != 0) {
      m_Copied += ", not aligned to its dtype";
    }
    m_Copy = m_Array.attr("copy")("C");
    pixels = m_Copy;
    strides.pixel = static_cast<std::ptrdiff_t>(channels) * m_Copy.itemsize();
    strides.row = static_cast<std::ptrdiff_t>(width) * strides.pixel;
  }
  // Injection writes through the pointer; it refuses read-only arrays and
  // copies before it gets here. Packed rows take the block kernels.
  void* data = const_cast<void*>(pixels.data());
  const auto pixelBytes = static_cast<std::ptrdiff_t>(channels) * pixels.itemsize();
  m_nPixelBytes = static_cast<std::size_t>(pixelBytes);
  // Rows may have gaps, as in a cropped view, but must not overlap. A sliding-window view can have
  // adjacent pixels and a row stride of one sample; it goes to AttachStrided.
  const bool packed = strides.pixel == pixelBytes && strides.row >= static_cast<std::ptrdiff_t>(width) * pixelBytes;
  const CVyrImage::ERR_TYPE err =
      packed ? m_Image.Attach(data, width, height, strides.row, type, channels)
             : m_Image.AttachStrided(data, width, height, strides.row, strides.pixel, type, channels);
  switch (err) {
  case CVyrImage::ERR_NONE: break;
  case CVyrImage::ERR_SIZE_OVERFLOW: throw py::value_error("the image array is too large to address");
  default: throw py::value_error("the image array cannot be wrapped");
  }
  const auto first = reinterpret_cast<std::uintptr_t>(data);
  // The range is half open and ends after the last pixel, not after the last row stride. A uint16
  // crop 10 wide and 4 high with row stride 200 spans 3 * 200 + 9 * 2 + 2 = 620 bytes. Positive
  // strides make the first pixel the lowest address.
  m_pPixelLock = std::make_unique<CVyrPyPixelLock>(
      first, first + static_cast<std::uintptr_t>(height - 1) * static_cast<std::uintptr_t>(strides.row) +
                 static_cast<std::uintptr_t>(width - 1) * static_cast<std::uintptr_t>(strides.pixel) +
                 static_cast<std::uintptr_t>(pixelBytes));

  // A copy belongs to the image, so there is no outside layout to watch.
  if (!IsCopied()) {
    const py::detail::PyArray_Proxy* proxy = Proxy(m_Array);
    m_pData = proxy->data;
    m_Shape.assign(proxy->dimensions, proxy->dimensions + proxy->nd);
    m_Strides.assign(proxy->strides, proxy->strides + proxy->nd);
    const auto* descr = py::detail::array_descriptor_proxy(proxy->descr);
    m_nTypeNum = descr->type_num;
    m_cByteOrder = descr->byteorder;
    m_WeakRefs.push_back(WeakRef(m_Array));
    // numpy points a view at the array that owns the memory, or at the first
    // object that is not an array; walk the chain anyway.
    for (py::object owner = m_Array.base(); py::isinstance<py::array>(owner);
         owner = py::reinterpret_borrow<py::array>(owner).base()) {
      // The strong reference keeps the owner alive, so CheckArray can read its data pointer later
      // and notice moved memory even when the view's own pointer still has the old value.
      m_Owners.emplace_back(owner, Proxy(owner)->data);
      m_WeakRefs.push_back(WeakRef(owner));
    }
  }
}

CVyrPyImage::~CVyrPyImage() = default;

// Only stores the number; each image applies it at its next GetProfiler call.
void CVyrPyImage::SetCoefficientCacheLimit(std::uint64_t bytes) noexcept { g_nCoefficientCacheLimit = bytes; }

std::uint64_t CVyrPyImage::GetCoefficientCacheLimit() noexcept { return g_nCoefficientCacheLimit; }

const CVyrProfiler& CVyrPyImage::GetProfiler() noexcept {
  const std::uint64_t limit = g_nCoefficientCacheLimit;
  // exchange stores the new limit and returns the old one in one step, so when several threads
  // meet the same change, one of them applies it.
  if (m_nAppliedLimit.exchange(limit) != limit) {
    m_Profiler.SetCoefficientCacheLimit(limit);
  }
  return m_Profiler;
}

// The first call on a wrapped array only records a digest; later calls can drop coefficients.
void CVyrPyImage::CheckCoefficients() noexcept {
  if (IsCopied()) {
    return;
  }
  const CVyrImage& image = m_Image;
  const auto* first = static_cast<const std::uint8_t*>(image.GetData());
  const std::size_t pixelBytes = m_nPixelBytes;
  // Runs from the first to the last pixel of a row, gaps between pixels included. One channel of a
  // uint8 RGB image 4 wide gives 3 * 3 + 1 = 10 bytes, so a change in another channel can also
  // cause a drop, which costs time but not correctness.
  const auto rowBytes =
      static_cast<std::size_t>(image.GetWidth() - 1) * static_cast<std::size_t>(image.GetPixelStride()) + pixelBytes;
  std::uint64_t digest = 0;
  for (int y = 0; y < image.GetHeight(); ++y) {
    // Each row's digest seeds the next, so the order of rows counts, while bytes between rows are
    // left out.
    digest = Digest(first + static_cast<std::ptrdiff_t>(y) * image.GetStride(), rowBytes, digest);
  }
  // The scan runs before this lock, so threads can scan at the same time; the lock covers just the
  // comparison and the update.
  std::lock_guard<std::mutex> guard(m_DigestLock);
  if (m_bDigestKnown && digest != m_nDigest) {
    m_Profiler.ReleaseCoefficients();
    ++m_nDrops;
  }
  m_nDigest = digest;
  m_bDigestKnown = true;
}

void CVyrPyImage::CheckArray(bool writing, const char* prefix, const char* name) const {
  if (IsCopied()) {
    if (writing) {
      throw py::value_error(std::string(prefix) + name + ": the image reads a copy of its array, whose layout (" +
                            m_Copied +
                            ") it cannot describe; inject into an array whose rows hold adjacent pixels of adjacent "
                            "channels, such as a C-contiguous array or a[y0:y1, x0:x1] of one");
    }
    return;
  }
  const py::detail::PyArray_Proxy* proxy = Proxy(m_Array);
  const auto* descr = py::detail::array_descriptor_proxy(proxy->descr);
  // The dimension count is compared before the lists: std::equal reads as many entries from the
  // array as were recorded, and && stops before that when the counts differ.
  bool same = proxy->data == m_pData && static_cast<std::size_t>(proxy->nd) == m_Shape.size() &&
              descr->type_num == m_nTypeNum && descr->byteorder == m_cByteOrder &&
              std::equal(m_Shape.begin(), m_Shape.end(), proxy->dimensions) &&
              std::equal(m_Strides.begin(), m_Strides.end(), proxy->strides);
  for (const auto& [owner, data] : m_Owners) {
    same = same && Proxy(owner)->data == data;
  }
  if (!same) {
    throw py::value_error(std::string(prefix) + name +
                          ": the image's array changed since it was wrapped (its memory, shape, strides or dtype, "
                          "or the memory of the array it is a view of); wrap the array again");
  }
  // Asked anew at each writing call, because numpy code can change the flag after wrapping.
  if (writing && !m_Array.writeable()) {
    throw py::value_error(std::string(prefix) + name + ": the image's array is read-only");
  }
}

py::array CVyrPyImage::CopyPixels() {
  CheckArray(false, "cannot copy this ", "Image");
  const int width = m_Image.GetWidth();
  const int height = m_Image.GetHeight();
  const int channels = m_Image.GetChannels();
  std::vector<py::ssize_t> shape{height, width};
  // A 3-D array with one channel keeps its last axis, so (h, w, 1) does not come back as (h, w).
  if (m_bChannelAxis) {
    shape.push_back(channels);
  }
  // The array is created, and its pointer taken, while the GIL is still held.
  py::array out(vyrpy::DtypeOf(m_Image.GetPixelType()), shape);
  auto* dst = static_cast<std::uint8_t*>(out.mutable_data());
  const CVyrImage& image = m_Image;
  const auto* src = static_cast<const std::uint8_t*>(image.GetData());
  const std::ptrdiff_t stride = image.GetStride();
  const std::ptrdiff_t pixelStride = image.GetPixelStride();
  const auto pixelBytes = static_cast<std::size_t>(channels) * static_cast<std::size_t>(out.itemsize());
  const auto rowBytes = static_cast<std::size_t>(width) * pixelBytes;
  {
    // Declared before the lock, so that on leaving the block the pixel lock is released first and
    // the GIL taken back after.
    CVyrPyGil gil;
    std::shared_lock<CVyrPyPixelLock> reading(*m_pPixelLock, std::defer_lock);
    // Counts pixels, not bytes: 100 by 30 reaches a threshold of 3000. Once the GIL is released
    // here, Acquire goes straight to a blocking lock.
    gil.ReleaseFor(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    gil.Acquire(reading);
    for (int y = 0; y < height; ++y) {
      std::uint8_t* to = dst + static_cast<std::size_t>(y) * rowBytes;
      const std::uint8_t* from = src + y * stride;
      // Adjacent pixels allow one memcpy per row, even when the source has gaps between rows,
      // since `from` advances by the source stride.
      if (pixelStride == static_cast<std::ptrdiff_t>(pixelBytes)) {
        std::memcpy(to, from, rowBytes);
        continue;
      }
      // A strided view: pixel by pixel.
      for (int x = 0; x < width; ++x) {
        std::memcpy(to + static_cast<std::size_t>(x) * pixelBytes, from + x * pixelStride, pixelBytes);
      }
    }
  }
  return out;
}

namespace vyrpy {

// An existing Image comes back as the same object with its kept coefficients. An array gets a new
// Image that starts with none, owned by the returned Python object.
py::object ToImageObject(const py::object& value, const char* what) {
  if (py::isinstance<CVyrPyImage>(value)) {
    return value;
  }
  if (py::isinstance<py::array>(value)) {
    return py::cast(std::make_unique<CVyrPyImage>(value));
  }
  throw py::type_error(std::string(what) + " must be a vyrsampler.Image or a numpy array, got " + TypeName(value) +
                       "; convert it with numpy.asarray");
}

} // namespace vyrpy
