/*
 * Serves the Python calls on a region. A call converts and checks its Python arguments while it
 * holds the GIL, does the region's work in a lambda run by Locked, and builds the Python result or
 * exception once Locked has returned. The lambda may run without the GIL, so a failure leaves it
 * as a status, an error code or copied coordinates. Copying, deep copying and pickling all start
 * from Snapshot, and Rebuild makes the copies from it. The shape classes supply sample counts and
 * failure reasons, and the helpers at the end pass values between numpy arrays and one-row images.
 */
#include "VyrPyRegion.h"

#include "VyrLineBounds.h"

#include <vyr/VyrCircleCalc.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <shared_mutex>
#include <vector>

namespace {

using DoubleArray = py::array_t<double, py::array::c_style | py::array::forcecast>;

// Follows Python's way of writing a tuple: one dimension keeps its trailing comma, as in (5,), two
// give (5, 2), and a zero-dimensional array gives ().
std::string FormatShape(const py::array& array) {
  std::string text = "(";
  for (py::ssize_t i = 0; i < array.ndim(); ++i) {
    text += (i > 0 ? ", " : "") + std::to_string(array.shape(i));
  }
  return text + (array.ndim() == 1 ? ",)" : ")");
}

std::string FormatPoints(const TVyrLogPointList& points) {
  std::string text;
  for (const TVyrLogPoint& p : points) {
    text += (text.empty() ? "" : ", ") + vyrpy::Format(p);
  }
  return text;
}

// Hands a heap object to numpy: the array's base owns it and deletes it with
// the last view.
template <class T> py::capsule Owner(std::unique_ptr<T> object) {
  // The capsule is made before the unique_ptr lets go: if making it throws, the unique_ptr still
  // deletes the object. Afterwards the release keeps the object from being deleted twice.
  py::capsule owner(object.get(), [](void* p) { delete static_cast<T*>(p); });
  static_cast<void>(object.release());
  return owner;
}

// The samples as a new (N, 2) float64 array of x, y.
py::array ToArray(const TVyrPhsPointList& samples) {
  const auto count = static_cast<py::ssize_t>(samples.GetSize());
  py::array_t<double> xy({count, py::ssize_t{2}});
  // The array and its pointer are obtained with the GIL held, since the loop below may run without
  // it. The inner scope ends before the return, so the GIL is back by the time the array is handed
  // on.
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
  // Conversion goes through numpy, so lists and other dtypes are accepted as well. The c_style
  // array type then guarantees contiguous rows, which lets FillSamples walk the data as x, y, x,
  // y.
  const py::module_ numpy = py::module_::import("numpy");
  DoubleArray xy = DoubleArray::ensure(numpy.attr("asarray")(samples, py::arg("dtype") = "float64"));
  if (!xy) {
    throw py::error_already_set();
  }
  // An empty list becomes shape (0,), which has no second dimension to check, so it is accepted
  // next to (0, 2). Shape (0, 3) is still refused.
  const bool empty = xy.size() == 0 && (xy.ndim() == 1 || (xy.ndim() == 2 && xy.shape(1) == 2));
  if (!empty && (xy.ndim() != 2 || xy.shape(1) != 2)) {
    throw py::value_error("samples must be an (N, 2) array of x, y, got shape " + FormatShape(xy));
  }
  const py::ssize_t n = empty ? 0 : xy.shape(0);
  // Tested before the cast to unsigned int, which would wrap: 2**32 + 5 rows would be counted as
  // 5.
  if (n > std::numeric_limits<unsigned int>::max()) {
    throw py::value_error("samples must number fewer than 2**32");
  }
  *count = static_cast<unsigned int>(n);
  return xy;
}

// Runs the circle calculator on the points and returns 0 when it refuses them. Whatever is not two
// points is treated as an arc, so callers must pass two or three.
std::size_t CountOfCurve(const CVyrRoiCoords& coords) {
  CVyrCircleCalc calc;
  const bool accepted = coords.GetSize() == 2 ? calc.Set2CirclePts(coords) : calc.Set3ArcPts(coords);
  return accepted ? calc.GetSampleCount() : 0;
}

} // namespace

// m_pImage is borrowed from the Python object that m_ImageObject keeps alive. It is read from the
// member, not from the moved-from parameter, which relies on m_ImageObject being declared first.
CVyrPyRegion::CVyrPyRegion(py::object image)
    : m_ImageObject(std::move(image)), m_pImage(m_ImageObject.cast<CVyrPyImage*>()) {}

CVyrPyRegion::~CVyrPyRegion() = default;

// Takes the coordinates as copied under the region's lock, so the message describes the points
// that failed even if another thread has replaced them since. It builds a Python exception, so it
// must be called after Locked has returned.
void CVyrPyRegion::ThrowNoSamples(const CVyrRoiCoords& coords) const {
  throw py::value_error(std::string("cannot sample this ") + GetName() + ": " + WhyNoSamples(coords));
}

// Copies the samples into a heap vector under the lock, because a numpy array cannot be created
// without the GIL. The vector's buffer then becomes the array's memory without a second copy.
py::array CVyrPyRegion::Samples() {
  auto xy = std::make_unique<std::vector<double>>();
  CVyrRoiCoords coords;
  const bool sampled = Locked([&](CVyrPyGil& gil) {
    gil.ReleaseFor(CountSamples());
    const TVyrPhsPointList* samples = EnsureSamples();
    if (samples == nullptr) {
      Rx().GetLogicalCoords(&coords);
      return false;
    }
    // The factor is a std::size_t so that doubling a large 32-bit count cannot wrap.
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
  // Count and data pointer are read before xy is moved into Owner, because the order in which
  // arguments are evaluated is not fixed. Moving the unique_ptr leaves the vector where it is, so
  // the pointer stays valid.
  const auto count = static_cast<py::ssize_t>(xy->size() / 2);
  double* data = xy->data();
  return py::array_t<double>({count, py::ssize_t{2}}, data, Owner(std::move(xy)));
}

py::object CVyrPyRegion::Extract(bool interpolate, const py::object& dtype, const vyrpy::SProfileRequest& request) {
  if (request.m_bProfile) {
    return ExtractProfile(dtype, request);
  }
  const EVyrPixelType type = vyrpy::ExtractType(dtype, m_pImage->GetPixelType());
  m_pImage->CheckArray(false, "cannot extract from this ", GetName());
  auto profile = std::make_unique<CVyrImage>();
  // ProfileArray later takes the array's dtype and channel count from this image, so both are set
  // before extraction.
  static_cast<void>(profile->SetEmpty(type, m_pImage->GetChannels()));
  std::vector<std::uint8_t> inside;
  CVyrRoiCoords coords;
  // Records the outcome inside the lambda, where no Python exception may be built; it is turned
  // into one after Locked returns.
  enum { kDone, kNoSamples, kRefused } status = kDone;
  Locked([&](CVyrPyGil& gil) {
    gil.ReleaseFor(CountSamples());
    const TVyrPhsPointList* samples = EnsureSamples();
    if (samples == nullptr) {
      Rx().GetLogicalCoords(&coords);
      status = kNoSamples;
      return;
    }
    // The flags need only the image's size, so they are computed before the pixel lock is taken.
    // Doing it under the region's lock ties them to the same samples that ExtractImg reads.
    if (request.m_bReturnInside) {
      inside = vyrpy::NearestInside(*samples, m_pImage->GetWidth(), m_pImage->GetHeight());
    }
    // The region's lock is already held, and the pixel lock comes second, the same order as in
    // Inject. Opposite orders could deadlock two threads. The lock is deferred so that gil does
    // the waiting.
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

// Makes the path from the region under its lock and lets ReadProfile take the pixel lock, so none
// is taken here. Two error codes come out: one for building the path, one for reading along it.
py::object CVyrPyRegion::ExtractProfile(const py::object& dtype, const vyrpy::SProfileRequest& request) {
  const EVyrPixelType type = vyrpy::ExtractType(dtype, m_pImage->GetPixelType());
  m_pImage->CheckArray(false, "cannot extract from this ", GetName());
  CVyrProfileValues values;
  CVyrRoiCoords coords;
  CVyrProfilePath::ERR_TYPE pathErr = CVyrProfilePath::ERR_NONE;
  CVyrProfiler::ERR_TYPE err = CVyrProfiler::ERR_NONE;
  Locked([&](CVyrPyGil& gil) {
    gil.ReleaseFor(vyrpy::ProfileWork(CountSamples(), request.m_Options, *m_pImage));
    CVyrProfilePath path;
    pathErr = path.SetRegion(Rx());
    // Only this error is explained from the points, so only here are the coordinates copied; other
    // path errors go to ThrowPathError.
    if (pathErr == CVyrProfilePath::ERR_NO_SAMPLES) {
      Rx().GetLogicalCoords(&coords);
    }
    if (pathErr == CVyrProfilePath::ERR_NONE) {
      err = vyrpy::ReadProfile(*m_pImage, path, request.m_Options, gil, &values);
    }
  });
  // Path errors are tested first: when the path fails, nothing is read, values stays empty and err
  // is still ERR_NONE.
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

// Works in two locked steps: the first counts the samples, the second writes. The region is
// unlocked in between because converting the values needs Python, so its samples may change before
// the write, and a false result from InjectImg is reported as that.
void CVyrPyRegion::Inject(const py::object& values) {
  // Refused explicitly because numpy converts None to NaN when asked for float64, which would
  // otherwise be accepted as a scalar.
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
    count = samples->GetSize();
    return true;
  });
  if (!sampled) {
    ThrowNoSamples(coords);
  }
  const auto source = vyrpy::FitValues(values, count, *m_pImage, GetName());
  // The row only points into source, so source has to stay alive until the second locked step is
  // done.
  CVyrImage row = vyrpy::ValueRow(source, count, m_pImage->GetChannels());
  // Converting the values ran Python code, which may have changed the array.
  m_pImage->CheckArray(true, "cannot inject into this ", GetName());
  const bool written = Locked([&](CVyrPyGil& gil) {
    gil.ReleaseFor(count);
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

// The rectangle is filled in a plain RECT under the lock and becomes a tuple only once the GIL is
// certainly held again.
py::tuple CVyrPyRegion::BoundingRect() {
  RECT rect{0, 0, 0, 0};
  Locked([&](CVyrPyGil& gil) {
    gil.ReleaseFor(CountBoundingSamples());
    Rx().GetBoundingRect(&rect);
  });
  return py::make_tuple(rect.left, rect.top, rect.right, rect.bottom);
}

// Returns a copy, so the caller keeps no reference to coordinates that another thread may change
// once the lock is released.
CVyrRoiCoords CVyrPyRegion::GetLogicalCoords() {
  CVyrRoiCoords coords;
  Locked([&](CVyrPyGil&) { Rx().GetLogicalCoords(&coords); });
  return coords;
}

// Both branches finish with the Python object before locking. The RoiCoords is copied first
// because Locked may give up the GIL while it waits, and another thread could then alter the
// original.
void CVyrPyRegion::SetLogicalCoords(const py::object& coords) {
  if (py::isinstance<CVyrRoiCoords>(coords)) {
    const CVyrRoiCoords copy = coords.cast<CVyrRoiCoords>();
    Locked([&](CVyrPyGil&) { Rx().SetLogicalCoords(copy); });
  } else {
    const TVyrLogPointList points = vyrpy::ToPoints(coords);
    Locked([&](CVyrPyGil&) { Rx().SetLogicalCoords(points); });
  }
}

void CVyrPyRegion::Reset() {
  Locked([&](CVyrPyGil&) { Rx().Reset(); });
}

// The local array keeps the buffer alive while FillSamples reads its raw pointer, possibly without
// the GIL. With a count of 0 the stored list becomes empty, and the next EnsureSamples computes
// the samples from the points again.
void CVyrPyRegion::SetSamples(const py::object& samples) {
  unsigned int count = 0;
  const DoubleArray xy = SampleArray(samples, &count);
  Locked([&](CVyrPyGil& gil) {
    gil.ReleaseFor(count);
    FillSamples(xy.data(), count);
  });
}

// Coordinates and samples are copied under one lock, so they belong together. The samples are
// taken as stored and not computed: a region that has not been sampled yet gives an empty list.
CVyrPyRegion::SSnapshot CVyrPyRegion::Snapshot() {
  return Locked([&](CVyrPyGil& gil) {
    gil.ReleaseFor(GetStoredSamples().GetSize());
    SSnapshot snapshot;
    Rx().GetLogicalCoords(&snapshot.m_Coords);
    snapshot.m_Samples = GetStoredSamples();
    return snapshot;
  });
}

// Create is virtual, so the result has the same shape class as this region. The new region is not
// shared with any thread yet, so its samples are installed without locking.
std::unique_ptr<CVyrPyRegion> CVyrPyRegion::Rebuild(py::object image, SSnapshot&& snapshot) const {
  std::unique_ptr<CVyrPyRegion> region = Create(std::move(image), snapshot.m_Coords);
  region->InstallSamples(std::move(snapshot.m_Samples));
  return region;
}

// The copy refers to the same Python image object, so both regions read and write the same pixels.
std::unique_ptr<CVyrPyRegion> CVyrPyRegion::Copy() { return Rebuild(m_ImageObject, Snapshot()); }

// The snapshot comes first because deepcopy runs Python code, during which other threads may
// change the region. Passing memo on lets an image shared by several regions be copied once within
// one deepcopy.
std::unique_ptr<CVyrPyRegion> CVyrPyRegion::DeepCopy(const py::dict& memo) {
  SSnapshot snapshot = Snapshot();
  py::object image = py::module_::import("copy").attr("deepcopy")(m_ImageObject, memo);
  return Rebuild(std::move(image), std::move(snapshot));
}

py::tuple CVyrPyRegion::GetState() {
  const SSnapshot snapshot = Snapshot();
  const py::object samples = snapshot.m_Samples.GetSize() == 0 ? py::object(py::none()) : ToArray(snapshot.m_Samples);
  return py::make_tuple(m_ImageObject, snapshot.m_Coords, samples);
}

// Takes no region lock, so it suits only a region that no other thread can reach yet. None leaves
// the samples to be computed from the points when first needed.
void CVyrPyRegion::SetState(const py::handle& samples) {
  if (!samples.is_none()) {
    unsigned int count = 0;
    const DoubleArray xy = SampleArray(samples, &count);
    CVyrPyGil gil;
    gil.ReleaseFor(count);
    FillSamples(xy.data(), count);
  }
}

// GetLogicalCoords takes the region's lock itself, and the mutex is not recursive, so this must
// not be called from inside Locked. The size is written width first, with the channels added for a
// 3-D image, as in 640 x 480 x 3.
std::string CVyrPyRegion::Repr() {
  const CVyrRoiCoords coords = GetLogicalCoords();
  std::string text = std::string("<vyrsampler.") + GetName() + " [" + FormatPoints(coords) + "] on a " +
                     std::to_string(m_pImage->GetWidth()) + " x " + std::to_string(m_pImage->GetHeight());
  if (m_pImage->HasChannelAxis()) {
    text += " x " + std::to_string(m_pImage->GetChannels());
  }
  return text + " " + vyrpy::Str(vyrpy::DtypeOf(m_pImage->GetPixelType())) + " image>";
}

std::unique_ptr<CVyrPyRegion> CVyrPyLine::Create(py::object image, const CVyrRoiCoords& coords) const {
  return std::make_unique<CVyrPyLine>(std::move(image), coords);
}

// An estimate from the end points alone, used to decide about the GIL. It ignores the image, so a
// line outside it can have a nonzero count and still yield no samples.
std::size_t CVyrPyLine::CountFromPoints(const CVyrRoiCoords& coords) const {
  if (coords.GetSize() < 2) {
    return 0;
  }
  // Widened before subtracting, since the difference may not fit 32 bits: 2000000000 minus
  // -2000000000 is 4000000000.
  const std::int64_t dx = std::llabs(std::int64_t{coords[1].x} - coords[0].x);
  const std::int64_t dy = std::llabs(std::int64_t{coords[1].y} - coords[0].y);
  // A horizontal or vertical line has one sample per pixel, both ends included: (0, 0) to (9, 0)
  // gives 10. An oblique one from (0, 0) to (3, 4) gives hypot(4, 5) = 6.4, cut to 6, plus 1 = 7.
  // A whole-number hypotenuse comes out one too high.
  if (dx == 0 || dy == 0) {
    return static_cast<std::size_t>(std::max(dx, dy) + 1);
  }
  // ceil(hypot(|dx| + 1, |dy| + 1)), near enough for a decision.
  return static_cast<std::size_t>(std::hypot(static_cast<double>(dx + 1), static_cast<double>(dy + 1))) + 1;
}

// Once two points are present, the failure is put down to the line missing the image, and the
// bounds are worked out again from the same points and size to word the reason.
std::string CVyrPyLine::WhyNoSamples(const CVyrRoiCoords& coords) const {
  if (coords.GetSize() < 2) {
    return "a line needs two end points, this one has " + std::to_string(coords.GetSize());
  }
  const TVyrLogPoint& a = coords[0];
  const TVyrLogPoint& b = coords[1];
  const int width = m_pImage->GetWidth();
  const int height = m_pImage->GetHeight();
  return "the line from " + vyrpy::Format(a) + " to " + vyrpy::Format(b) + " lies outside the " +
         std::to_string(width) + " x " + std::to_string(height) +
         " image: " + vyr::line::Bounds(a, b, width, height).Describe();
}

std::unique_ptr<CVyrPyRegion> CVyrPyArc::Create(py::object image, const CVyrRoiCoords& coords) const {
  return std::make_unique<CVyrPyArc>(std::move(image), coords);
}

// CountOfCurve would take any count other than two for an arc, so other counts are stopped here
// and give 0.
std::size_t CVyrPyArc::CountFromPoints(const CVyrRoiCoords& coords) const {
  const unsigned int count = coords.GetSize();
  return count == 2 || count == 3 ? CountOfCurve(coords) : 0;
}

std::string CVyrPyArc::WhyNoSamples(const CVyrRoiCoords& coords) const {
  const unsigned int count = coords.GetSize();
  if (count != 2 && count != 3) {
    return "a circle needs 2 points (centre, point on the circle) and an arc 3 (start, through, end), this one has " +
           std::to_string(count);
  }
  // The same calculator the region uses, asked for its reason.
  CVyrCircleCalc calc;
  const bool accepted = count == 2 ? calc.Set2CirclePts(coords) : calc.Set3ArcPts(coords);
  const std::string points = FormatPoints(coords);
  const char* shape = count == 2 ? "circle" : "arc";
  // An accepted curve is mapped to REFUSAL_NONE and so reaches the general message of the default
  // case.
  switch (accepted ? CVyrCircleCalc::REFUSAL_NONE : calc.GetRefusal()) {
  case CVyrCircleCalc::REFUSAL_COINCIDENT:
    return count == 2 ? "the centre and the point on the circle are the same pixel " + vyrpy::Format(coords[0])
                      : "two of the arc's points " + points + " are the same pixel";
  case CVyrCircleCalc::REFUSAL_COLLINEAR: return "the arc's points " + points + " lie on one straight line";
  case CVyrCircleCalc::REFUSAL_TOO_LARGE:
    return std::string("the ") + shape + " through " + points + " would need more than " +
           std::to_string(CVyrCircleCalc::kMaxSamples) + " samples";
  default: return std::string("the ") + shape + " through " + points + " cannot be sampled";
  }
}

// Overridden so that a copied Circle remains a Circle; the inherited version would make an Arc.
std::unique_ptr<CVyrPyRegion> CVyrPyCircle::Create(py::object image, const CVyrRoiCoords& coords) const {
  return std::make_unique<CVyrPyCircle>(std::move(image), coords);
}

namespace vyrpy {

// Wraps the image's pixels without copying them. The strides step over whole pixels, then over
// channels: three float32 channels give strides of 12 and 4 bytes.
py::array ProfileArray(std::unique_ptr<CVyrImage> profile, bool channelAxis) {
  const py::dtype outType = DtypeOf(profile->GetPixelType());
  const py::ssize_t item = outType.itemsize();
  const py::ssize_t channels = profile->GetChannels();
  const py::ssize_t count = profile->GetWidth();
  std::vector<py::ssize_t> shape{count};
  std::vector<py::ssize_t> strides{channels * item};
  if (channelAxis) {
    shape.push_back(channels);
    strides.push_back(item);
  }
  // An empty profile has no pixels to wrap, so numpy allocates an array of shape (0,) or (0,
  // channels), and the image is freed on return.
  if (count == 0) {
    return py::array(outType, shape, strides);
  }
  // Fetched before profile is moved into Owner, which may be evaluated before the other arguments.
  void* data = profile->GetData();
  return py::array(outType, shape, strides, data, Owner(std::move(profile)));
}

DoubleArray FitValues(const py::object& values, unsigned int count, const CVyrPyImage& image, const char* name) {
  if (values.is_none()) {
    throw py::type_error(std::string("cannot inject into this ") + name + ": values must be numbers, got None");
  }
  // ValueRow passes the count to Attach as an int, so a larger one must be refused before it gets
  // there.
  if (count > static_cast<unsigned int>(std::numeric_limits<int>::max())) {
    throw py::value_error(std::string("cannot inject into this ") + name + ": it has more than 2**31 - 1 samples");
  }
  // The values as float64 (exact for every pixel type), in the profile's
  // shape.
  const int channels = image.GetChannels();
  py::tuple shape = image.HasChannelAxis() ? py::make_tuple(count, channels) : py::make_tuple(count);
  const py::module_ numpy = py::module_::import("numpy");
  const py::array given = numpy.attr("asarray")(values, py::arg("dtype") = "float64");
  py::object fitted;
  try {
    // Shapes are matched from the last dimension. For 10 samples of 3 channels the target is (10,
    // 3): a scalar, (3,), (10, 1) and (10, 3) fit, while (10,) does not, because 10 is compared
    // with 3.
    fitted = numpy.attr("broadcast_to")(given, shape);
  } catch (py::error_already_set& e) {
    // Only the ValueError of a shape mismatch is reworded; other exceptions pass through
    // unchanged.
    if (!e.matches(PyExc_ValueError)) {
      throw;
    }
    throw py::value_error("values of shape " + FormatShape(given) + " do not fit the " + std::to_string(count) +
                          " samples of this " + name + ": give shape " + Str(shape) + " or one that broadcasts to it");
  }
  // broadcast_to returns a view that repeats elements through zero strides. This step makes it a
  // contiguous array, which ValueRow needs.
  DoubleArray source = DoubleArray::ensure(fitted);
  if (!source) {
    throw py::error_already_set();
  }
  return source;
}

// The image borrows the array's memory and does not keep it alive, so values must outlive the
// returned row. Its row length in bytes is computed in ptrdiff_t to avoid int overflow: 10 samples
// of 3 channels take 10 * 3 * 8 = 240.
CVyrImage ValueRow(const DoubleArray& values, unsigned int count, int channels) {
  CVyrImage row;
  // Read only: SetPixelSet takes its source as const.
  if (row.Attach(const_cast<double*>(values.data()), static_cast<int>(count), 1,
                 static_cast<std::ptrdiff_t>(count) * channels * static_cast<std::ptrdiff_t>(sizeof(double)),
                 VYR_PIXEL_F64, channels) != CVyrImage::ERR_NONE) {
    throw py::value_error("the values cannot be read");
  }
  return row;
}

} // namespace vyrpy
