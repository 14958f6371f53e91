/*
 * Implements the Python-side operations that regions share: reading their samples, extracting and
 * injecting pixel values, moving, copying and saving them. Work on the region runs inside Locked,
 * where the GIL may be released according to the amount of work. Failures met there are noted in
 * local variables and raised as Python exceptions only after Locked has returned. Pixel access
 * also takes the image's pixel lock, always inside the region's. Both copies and the saved state
 * start from one Snapshot of coordinates and stored samples.
 */
#include "VyrPyRegion.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <shared_mutex>
#include <vector>

namespace {

using vyrpy::DoubleArray;

// The samples as a new (N, 2) float64 array of x, y.
py::array ToArray(const TVyrPhsPointList& samples) {
  const auto count = static_cast<py::ssize_t>(samples.GetSize());
  // Creating the array needs the GIL, so it comes before the scope below, which touches only raw
  // doubles.
  py::array_t<double> xy({count, py::ssize_t{2}});
  double* out = xy.mutable_data();
  {
    CVyrPyGil gil;
    gil.ReleaseFor(samples.GetSize());
    for (const TVyrPhsPoint& s : samples) {
      *out++ = s.x;
      *out++ = s.y;
    }
  }
  return xy;
}

// An (N, 2) array of x, y as float64, checked; `count` receives N (0 for an
// empty array).
DoubleArray SampleArray(const py::handle& samples, unsigned int* count) {
  const py::module_ numpy = py::module_::import("numpy");
  DoubleArray xy = DoubleArray::ensure(numpy.attr("asarray")(samples, py::arg("dtype") = "float64"));
  if (!xy) {
    throw py::error_already_set();
  }
  // Both (0,) and (0, 2) count as empty, so a plain [] gives N = 0. A (0, 3) array is still
  // refused, and so is [1, 2], whose shape is (2,).
  const bool empty = xy.size() == 0 && (xy.ndim() == 1 || (xy.ndim() == 2 && xy.shape(1) == 2));
  if (!empty && (xy.ndim() != 2 || xy.shape(1) != 2)) {
    throw py::value_error("samples must be an (N, 2) array of x, y, got shape " + vyrpy::FormatShape(xy));
  }
  const py::ssize_t n = empty ? 0 : xy.shape(0);
  if (n > std::numeric_limits<unsigned int>::max()) {
    throw py::value_error("samples must number fewer than 2**32");
  }
  *count = static_cast<unsigned int>(n);
  return xy;
}

} // namespace

CVyrPyRegion::CVyrPyRegion(py::object image) : CVyrPySampled(std::move(image)) {}

CVyrPyRegion::~CVyrPyRegion() = default;

// Takes coordinates copied in the same Locked call that failed, so the message describes that
// attempt even if another thread has since moved the region.
void CVyrPyRegion::ThrowNoSamples(const CVyrRoiCoords& coords) const {
  throw py::value_error(std::string("cannot sample this ") + GetName() + ": " + WhyNoSamples(coords));
}

py::array CVyrPyRegion::Samples() {
  // A plain vector can be filled without the GIL, which a numpy array could not be created
  // without. The array made at the end takes over this buffer instead of copying it.
  auto xy = std::make_unique<std::vector<double>>();
  CVyrRoiCoords coords;
  const bool sampled = Locked([&](CVyrPyGil& gil) {
    gil.ReleaseFor(CountSamples());
    const TVyrPhsPointList* samples = EnsureSamples();
    if (samples == nullptr) {
      Rx().GetLogicalCoords(&coords);
      return false;
    }
    // The size_t factor widens the product: in 32 bits, 2**31 samples times 2 would wrap to 0.
    xy->reserve(std::size_t{2} * samples->GetSize());
    for (const TVyrPhsPoint& s : *samples) {
      xy->push_back(s.x);
      xy->push_back(s.y);
    }
    return true;
  });
  if (!sampled) {
    ThrowNoSamples(coords);
  }
  const auto count = static_cast<py::ssize_t>(xy->size() / 2);
  // The pointer is fetched before the call because argument order is unspecified and xy is null
  // once moved from. The move leaves the vector's buffer where it is, so the pointer stays valid.
  double* data = xy->data();
  return py::array_t<double>({count, py::ssize_t{2}}, data, vyrpy::Owner(std::move(xy)));
}

py::object CVyrPyRegion::Extract(bool interpolate, const py::object& dtype, const vyrpy::SProfileRequest& request) {
  if (request.m_bProfile) {
    return ExtractProfile(dtype, request);
  }
  // The dtype and the array are checked while the GIL is still held and before any sampling is
  // done.
  const EVyrPixelType type = vyrpy::ExtractType(dtype, m_pImage->GetPixelType());
  m_pImage->CheckArray(false, "cannot extract from this ", GetName());
  auto profile = std::make_unique<CVyrImage>();
  static_cast<void>(profile->SetEmpty(type, m_pImage->GetChannels()));
  std::vector<std::uint8_t> inside;
  CVyrRoiCoords coords;
  enum { kDone, kNoSamples, kRefused } status = kDone;
  Locked([&](CVyrPyGil& gil) {
    gil.ReleaseFor(CountSamples());
    const TVyrPhsPointList* samples = EnsureSamples();
    if (samples == nullptr) {
      Rx().GetLogicalCoords(&coords);
      status = kNoSamples;
      return;
    }
    // The flags come from the same samples as the values, within one Locked call, so the two
    // results match entry by entry. They need only positions and the image's size, hence no pixel
    // lock yet.
    if (request.m_bReturnInside) {
      inside = vyrpy::NearestInside(*samples, m_pImage->GetWidth(), m_pImage->GetHeight());
    }
    // Built unlocked so that gil.Acquire does the waiting; blocking here with the GIL held could
    // stall a lock holder that needs it. Shared mode lets other readers continue.
    std::shared_lock<CVyrPyPixelLock> reading(m_pImage->GetPixelLock(), std::defer_lock);
    gil.Acquire(reading);
    if (!Rx().ExtractImg(profile.get(), interpolate)) {
      status = kRefused;
    }
  });
  if (status == kNoSamples) {
    ThrowNoSamples(coords);
  }
  if (status == kRefused) {
    throw py::value_error(std::string("cannot extract this ") + GetName() + ": it has more than 2**31 - 1 samples");
  }
  py::array values = vyrpy::ProfileArray(std::move(profile), m_pImage->HasChannelAxis());
  if (!request.m_bReturnInside) {
    return values;
  }
  return py::make_tuple(values, vyrpy::InsideArray(inside));
}

py::object CVyrPyRegion::ExtractProfile(const py::object& dtype, const vyrpy::SProfileRequest& request) {
  const EVyrPixelType type = vyrpy::ExtractType(dtype, m_pImage->GetPixelType());
  m_pImage->CheckArray(false, "cannot extract from this ", GetName());
  CVyrProfileValues values;
  CVyrRoiCoords coords;
  CVyrProfilePath::ERR_TYPE pathErr = CVyrProfilePath::ERR_NONE;
  CVyrProfiler::ERR_TYPE err = CVyrProfiler::ERR_NONE;
  Locked([&](CVyrPyGil& gil) {
    // For example, 100 samples at width 5 count as 500; a cubic reading of a 1000 x 1000 image
    // adds 1,000,000.
    gil.ReleaseFor(vyrpy::ProfileWork(CountSamples(), request.m_Options, *m_pImage));
    CVyrProfilePath path;
    pathErr = path.SetRegion(Rx());
    if (pathErr == CVyrProfilePath::ERR_NO_SAMPLES) {
      Rx().GetLogicalCoords(&coords);
    }
    if (pathErr == CVyrProfilePath::ERR_NONE) {
      err = vyrpy::ReadProfile(*m_pImage, path, request.m_Options, gil, &values);
    }
  });
  // The path's error is tested first: when the path fails nothing is read, and err still says
  // ERR_NONE.
  if (pathErr == CVyrProfilePath::ERR_NO_SAMPLES) {
    ThrowNoSamples(coords);
  }
  if (pathErr != CVyrProfilePath::ERR_NONE) {
    vyrpy::ThrowPathError(GetName(), pathErr);
  }
  if (err != CVyrProfiler::ERR_NONE) {
    vyrpy::ThrowProfileError(GetName(), err);
  }
  return vyrpy::ProfileResult(values, request.m_Options, m_pImage->HasChannelAxis(), type, request.m_bReturnInside);
}

// Works in two Locked steps, counting and then writing, because fitting the values in between runs
// Python code. The region can therefore change between the steps, which the final test of
// `written` reports.
void CVyrPyRegion::Inject(const py::object& values) {
  if (values.is_none()) {
    throw py::type_error(std::string("cannot inject into this ") + GetName() + ": values must be numbers, got None");
  }
  m_pImage->CheckArray(true, "cannot inject into this ", GetName());
  unsigned int count = 0;
  CVyrRoiCoords coords;
  const bool sampled = Locked([&](CVyrPyGil& gil) {
    gil.ReleaseFor(CountSamples());
    const TVyrPhsPointList* samples = EnsureSamples();
    if (samples == nullptr) {
      Rx().GetLogicalCoords(&coords);
      return false;
    }
    // Only the number leaves the lock; the sample list itself may be replaced once it is released.
    count = samples->GetSize();
    return true;
  });
  if (!sampled) {
    ThrowNoSamples(coords);
  }
  const auto source = vyrpy::FitValues(values, count, *m_pImage, GetName());
  CVyrImage row = vyrpy::ValueRow(source, count, m_pImage->GetChannels());
  // Converting the values ran Python code, which may have changed the array.
  m_pImage->CheckArray(true, "cannot inject into this ", GetName());
  const bool written = Locked([&](CVyrPyGil& gil) {
    gil.ReleaseFor(count);
    // Exclusive, since this writes pixels: readers must be out before InjectImg starts.
    std::unique_lock<CVyrPyPixelLock> writing(m_pImage->GetPixelLock(), std::defer_lock);
    gil.Acquire(writing);
    return Rx().InjectImg(&row);
  });
  if (!written) {
    // Another thread changed the region since its samples were counted.
    throw py::value_error(std::string("cannot inject into this ") + GetName() +
                          ": its samples changed in another thread during the call");
  }
}

py::tuple CVyrPyRegion::BoundingRect() {
  RECT rect{0, 0, 0, 0};
  Locked([&](CVyrPyGil& gil) {
    gil.ReleaseFor(CountBoundingSamples());
    Rx().GetBoundingRect(&rect);
  });
  return py::make_tuple(rect.left, rect.top, rect.right, rect.bottom);
}

CVyrRoiCoords CVyrPyRegion::GetLogicalCoords() {
  CVyrRoiCoords coords;
  Locked([&](CVyrPyGil&) { Rx().GetLogicalCoords(&coords); });
  return coords;
}

void CVyrPyRegion::SetLogicalCoords(const py::object& coords) {
  if (py::isinstance<CVyrRoiCoords>(coords)) {
    const CVyrRoiCoords copy = coords.cast<CVyrRoiCoords>();
    Locked([&](CVyrPyGil&) { Rx().SetLogicalCoords(copy); });
  } else {
    // Converting the Python object comes first, so that Locked covers only the assignment.
    const TVyrLogPointList points = vyrpy::ToPoints(coords);
    Locked([&](CVyrPyGil&) { Rx().SetLogicalCoords(points); });
  }
}

void CVyrPyRegion::Reset() {
  Locked([&](CVyrPyGil&) { Rx().Reset(); });
}

void CVyrPyRegion::SetSamples(const py::object& samples) {
  unsigned int count = 0;
  // This local keeps the buffer alive while FillSamples reads it through a raw pointer, possibly
  // without the GIL.
  const DoubleArray xy = SampleArray(samples, &count);
  Locked([&](CVyrPyGil& gil) {
    gil.ReleaseFor(count);
    FillSamples(xy.data(), count);
  });
}

// Copies coordinates and samples in one Locked call so that they belong together. It takes the
// stored samples as they are, without EnsureSamples, so the list may be empty.
CVyrPyRegion::SSnapshot CVyrPyRegion::Snapshot() {
  return Locked([&](CVyrPyGil& gil) {
    gil.ReleaseFor(GetStoredSamples().GetSize());
    SSnapshot snapshot;
    Rx().GetLogicalCoords(&snapshot.m_Coords);
    snapshot.m_Samples = GetStoredSamples();
    return snapshot;
  });
}

std::unique_ptr<CVyrPyRegion> CVyrPyRegion::Rebuild(py::object image, SSnapshot&& snapshot) const {
  std::unique_ptr<CVyrPyRegion> region = Create(std::move(image), snapshot.m_Coords);
  region->InstallSamples(std::move(snapshot.m_Samples));
  return region;
}

// The copy shares the image object; DeepCopy duplicates that too.
std::unique_ptr<CVyrPySampled> CVyrPyRegion::Copy() { return Rebuild(m_ImageObject, Snapshot()); }

std::unique_ptr<CVyrPySampled> CVyrPyRegion::DeepCopy(const py::dict& memo) {
  // Taken before deepcopy, which runs Python code that could change the region. Passing memo on
  // lets regions sharing an image still share its single copy.
  SSnapshot snapshot = Snapshot();
  py::object image = py::module_::import("copy").attr("deepcopy")(m_ImageObject, memo);
  return Rebuild(std::move(image), std::move(snapshot));
}

py::tuple CVyrPyRegion::GetState() {
  const SSnapshot snapshot = Snapshot();
  // None stands for an empty list, and SetState then leaves the region's samples alone.
  const py::object samples = snapshot.m_Samples.GetSize() == 0 ? py::object(py::none()) : ToArray(snapshot.m_Samples);
  return py::make_tuple(m_ImageObject, snapshot.m_Coords, samples);
}

// Fills the samples without Locked, unlike SetSamples, so no other thread may be using the region
// yet.
void CVyrPyRegion::SetState(const py::handle& samples) {
  if (!samples.is_none()) {
    unsigned int count = 0;
    const DoubleArray xy = SampleArray(samples, &count);
    CVyrPyGil gil;
    gil.ReleaseFor(count);
    FillSamples(xy.data(), count);
  }
}

std::string CVyrPyRegion::Repr() {
  const CVyrRoiCoords coords = GetLogicalCoords();
  std::string text = std::string("<vyrsampler.") + GetName() + " [" + vyrpy::FormatPoints(coords) + "] on a " +
                     std::to_string(m_pImage->GetWidth()) + " x " + std::to_string(m_pImage->GetHeight());
  // The axis decides, not the channel count: a 640 x 480 image with a channel axis of length 1
  // prints as "640 x 480 x 1".
  if (m_pImage->HasChannelAxis()) {
    text += " x " + std::to_string(m_pImage->GetChannels());
  }
  return text + " " + vyrpy::Str(vyrpy::DtypeOf(m_pImage->GetPixelType())) + " image>";
}

namespace vyrpy {

std::string FormatPoints(const TVyrLogPointList& points) {
  std::string text;
  for (const TVyrLogPoint& p : points) {
    text += (text.empty() ? "" : ", ") + vyrpy::Format(p);
  }
  return text;
}

} // namespace vyrpy
