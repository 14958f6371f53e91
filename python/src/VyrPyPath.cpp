/*
 * Turns a list of vertices on a Python image into sample points, then reads, writes or measures
 * the image at them. The constructor checks the vertices and computes the samples once;
 * extraction, injection and the bounding rectangle all work from that one list in m_Path. Pixel
 * access follows a fixed order: run whatever may call Python, check the array, let go of the GIL
 * for long work, take the pixel lock, and raise errors only after the locked block has ended.
 * Copies and pickles carry the vertices and shape, not the samples, which are computed again.
 */
#include "VyrPyPath.h"

#include "VyrPyGil.h"

#include <vyr/VyrNearestPixel.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>
#include <shared_mutex>
#include <vector>

namespace {

// A new (N, 2) float64 array of x, y.
py::array ToArray(const TVyrPhsPointList& points) {
  py::array_t<double> xy({static_cast<py::ssize_t>(points.GetSize()), py::ssize_t{2}});
  double* out = xy.mutable_data();
  // The output pointer is fetched before this, because the loop may run without the GIL and must
  // touch only raw memory. The array is new, so no other thread can see it yet.
  CVyrPyGil gil;
  gil.ReleaseFor(points.GetSize());
  for (const TVyrPhsPoint& p : points) {
    *out++ = p.x;
    *out++ = p.y;
  }
  return xy;
}

// The length of the polyline, a bound of its samples for the GIL's
// threshold (the samples number the length plus one per segment).
double Length(const TVyrPhsPointList& vertices) noexcept {
  double length = 0.0;
  // Written as i + 1 < size because the size is unsigned: size - 1 would wrap round for an empty
  // list. Vertices (0, 0), (3, 4) give 5 + 1 = 6; no vertices or a single one give 0.
  for (unsigned int i = 0; i + 1 < vertices.GetSize(); ++i) {
    length += std::hypot(vertices[i + 1].x - vertices[i].x, vertices[i + 1].y - vertices[i].y) + 1.0;
  }
  return length;
}

} // namespace

CVyrPyPath::CVyrPyPath(py::object image, TVyrPhsPointList vertices, const SShape& shape)
    : CVyrPyPath(std::move(image), std::move(vertices), "Path", shape) {}

CVyrPyPath::CVyrPyPath(py::object image, TVyrPhsPointList vertices, const char* name, const SShape& shape)
    : CVyrPySampled(std::move(image)), m_Vertices(std::move(vertices)), m_Shape(shape) {
  // The class's name, for messages: its virtual GetName is not yet in reach.
  const std::string what = std::string(name[0] == 'I' ? "an " : "a ") + name;
  // Compares the text, not the pointers. The two vertices of an InclusiveLine are reported as
  // start and end, those of other paths by index, such as points[2].
  const bool line = std::string(name) == "InclusiveLine";
  for (unsigned int i = 0; i < m_Vertices.GetSize(); ++i) {
    // Must come before Length, whose sum would turn NaN or infinite with such a vertex; here the
    // message can still name the one at fault.
    if (!std::isfinite(m_Vertices[i].x) || !std::isfinite(m_Vertices[i].y)) {
      const std::string where = line ? (i == 0 ? "start" : "end") : "points[" + std::to_string(i) + "]";
      throw py::value_error(what + "'s points must be finite, got " + vyrpy::Format(m_Vertices[i]) + " as " + where);
    }
  }
  CVyrProfilePath::ERR_TYPE err = CVyrProfilePath::ERR_NONE;
  {
    CVyrPyGil gil;
    const double length = Length(m_Vertices);
    // Finite vertices can still be so far apart that the length overflows to infinity, and
    // converting a double beyond the range of size_t is undefined. The comparison therefore comes
    // first, and anything at or above kMaxSamples counts as kMaxSamples.
    gil.ReleaseFor(length < static_cast<double>(CVyrProfilePath::kMaxSamples) ? static_cast<std::size_t>(length)
                                                                              : CVyrProfilePath::kMaxSamples);
    err =
        m_Shape.spline ? m_Path.SetSpline(m_Vertices) : m_Path.SetPolyline(m_Vertices, m_Shape.join, m_Shape.joinWidth);
  }
  // The two errors a caller is likeliest to cause get messages with their numbers; the rest take
  // the profile layer's description through ThrowPathError.
  switch (err) {
  case CVyrProfilePath::ERR_NONE: break;
  case CVyrProfilePath::ERR_TOO_FEW_POINTS:
    throw py::value_error(what + " needs at least two points, got " + std::to_string(m_Vertices.GetSize()));
  case CVyrProfilePath::ERR_TOO_LONG:
    throw py::value_error(what + " of these points would have more than " +
                          std::to_string(CVyrProfilePath::kMaxSamples) + " samples");
  default: vyrpy::ThrowPathError(name, err);
  }
}

CVyrPyPath::~CVyrPyPath() = default;

py::array CVyrPyPath::Vertices() const { return ToArray(m_Vertices); }

py::array CVyrPyPath::Samples() { return ToArray(m_Path.GetSamples()); }

py::object CVyrPyPath::Extract(bool interpolate, const py::object& dtype, const vyrpy::SProfileRequest& request) {
  const EVyrPixelType type = vyrpy::ExtractType(dtype, m_pImage->GetPixelType());
  // Comes after the dtype is resolved, since that conversion may run Python code that changes the
  // array.
  m_pImage->CheckArray(false, "cannot extract from this ", GetName());
  const TVyrPhsPointList& samples = m_Path.GetSamples();
  if (request.m_bProfile) {
    CVyrProfileValues values;
    CVyrProfiler::ERR_TYPE err = CVyrProfiler::ERR_NONE;
    {
      CVyrPyGil gil;
      // The work is samples times band width, so 100 samples at width 5 count as 500; a cubic read
      // adds the image's pixel count. ReadProfile takes the pixel lock itself, so none is held
      // here.
      gil.ReleaseFor(vyrpy::ProfileWork(samples.GetSize(), request.m_Options, *m_pImage));
      err = vyrpy::ReadProfile(*m_pImage, m_Path, request.m_Options, gil, &values);
    }
    if (err != CVyrProfiler::ERR_NONE) {
      vyrpy::ThrowProfileError(GetName(), err);
    }
    return vyrpy::ProfileResult(values, request.m_Options, m_pImage->HasChannelAxis(), type, request.m_bReturnInside);
  }

  auto profile = std::make_unique<CVyrImage>();
  static_cast<void>(profile->SetEmpty(type, m_pImage->GetChannels()));
  std::vector<std::uint8_t> inside;
  CVyrImage::ERR_TYPE err = CVyrImage::ERR_NONE;
  {
    CVyrPyGil gil;
    gil.ReleaseFor(samples.GetSize());
    // Needs only the samples and the image's size, so it runs before the pixel lock is taken and
    // keeps writers waiting no longer than necessary.
    if (request.m_bReturnInside) {
      inside = vyrpy::NearestInside(samples, m_pImage->GetWidth(), m_pImage->GetHeight());
    }
    // Deferred, so that gil.Acquire does the locking. Declared after gil, it is destroyed first:
    // the pixels are unlocked before gil's own destructor runs.
    std::shared_lock<CVyrPyPixelLock> reading(m_pImage->GetPixelLock(), std::defer_lock);
    gil.Acquire(reading);
    err = static_cast<const CVyrImage*>(m_pImage->GetImage())->GetPixelSet(samples, profile.get(), interpolate);
  }
  if (err != CVyrImage::ERR_NONE) {
    throw py::value_error(std::string("cannot extract this ") + GetName() + ": the image refused the samples");
  }
  py::array values = vyrpy::ProfileArray(std::move(profile), m_pImage->HasChannelAxis());
  if (!request.m_bReturnInside) {
    return values;
  }
  return py::make_tuple(values, vyrpy::InsideArray(inside));
}

void CVyrPyPath::Inject(const py::object& values) {
  m_pImage->CheckArray(true, "cannot inject into this ", GetName());
  const TVyrPhsPointList& samples = m_Path.GetSamples();
  const auto source = vyrpy::FitValues(values, samples.GetSize(), *m_pImage, GetName());
  // The values are laid out as a one-row image before any lock is taken, which leaves only the
  // pixel write inside the exclusive section.
  const CVyrImage row = vyrpy::ValueRow(source, samples.GetSize(), m_pImage->GetChannels());
  // Converting the values ran Python code, which may have changed the array.
  m_pImage->CheckArray(true, "cannot inject into this ", GetName());
  CVyrImage::ERR_TYPE err = CVyrImage::ERR_NONE;
  {
    CVyrPyGil gil;
    gil.ReleaseFor(samples.GetSize());
    std::unique_lock<CVyrPyPixelLock> writing(m_pImage->GetPixelLock(), std::defer_lock);
    gil.Acquire(writing);
    err = m_pImage->GetImage()->SetPixelSet(samples, &row);
  }
  if (err != CVyrImage::ERR_NONE) {
    throw py::value_error(std::string("cannot inject into this ") + GetName() + ": the image refused the values");
  }
}

py::tuple CVyrPyPath::BoundingRect() {
  // Starting from inverted infinities lets the first sample set all four sides. The constructor
  // refuses fewer than two vertices, so there are samples to replace them. A path from (0, 0) to
  // (3, 4) gives (0, 0, 3, 4).
  double left = std::numeric_limits<double>::infinity();
  double top = left;
  double right = -left;
  double bottom = -left;
  {
    CVyrPyGil gil;
    gil.ReleaseFor(m_Path.GetSampleCount());
    for (const TVyrPhsPoint& s : m_Path.GetSamples()) {
      const double x = VyrNearestPixel(s.x);
      const double y = VyrNearestPixel(s.y);
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  // Python integers: the vertices may lie far beyond the 32-bit range.
  const auto integer = [](double v) { return py::reinterpret_steal<py::int_>(PyLong_FromDouble(v)); };
  return py::make_tuple(integer(left), integer(top), integer(right), integer(bottom));
}

// The new path refers to the same image object, so injecting through either one changes the same
// pixels. Create is virtual, which lets a derived class return its own type.
std::unique_ptr<CVyrPySampled> CVyrPyPath::Copy() { return Create(m_ImageObject, m_Vertices); }

std::unique_ptr<CVyrPySampled> CVyrPyPath::DeepCopy(const py::dict& memo) {
  // Passing memo on keeps identity within one deepcopy call: paths that share an image still share
  // its single copy afterwards.
  py::object image = py::module_::import("copy").attr("deepcopy")(m_ImageObject, memo);
  return Create(std::move(image), m_Vertices);
}

py::tuple CVyrPyPath::GetState() const {
  // A plain polyline has a state of two items, any other shape one of five, so code that restores
  // a path must accept both lengths.
  if (!m_Shape.spline && m_Shape.join == CVyrProfilePath::JOIN_SEGMENT) {
    return py::make_tuple(m_ImageObject, Vertices()); // as before the shapes
  }
  return py::make_tuple(m_ImageObject, Vertices(), m_Shape.spline,
                        m_Shape.join == CVyrProfilePath::JOIN_ROUND ? "round" : "segment", m_Shape.joinWidth);
}

std::string CVyrPyPath::ImageText() const {
  std::string text = "on a " + std::to_string(m_pImage->GetWidth()) + " x " + std::to_string(m_pImage->GetHeight());
  if (m_pImage->HasChannelAxis()) {
    text += " x " + std::to_string(m_pImage->GetChannels());
  }
  return text + " " + vyrpy::Str(vyrpy::DtypeOf(m_pImage->GetPixelType())) + " image";
}

std::string CVyrPyPath::Repr() {
  std::string text = "<vyrsampler.Path [";
  const unsigned int count = m_Vertices.GetSize();
  for (unsigned int i = 0; i < count; ++i) {
    // More than six vertices are shortened to the first three and last three. With 10, indices 0
    // to 2 are printed, then "(4 more)", and i jumps to 7 for the rest. The jump lands above 3, so
    // this branch runs once.
    if (count > 6 && i == 3) {
      text += ", ... (" + std::to_string(count - 6) + " more)";
      i = count - 3;
    }
    text += (i > 0 ? ", " : "") + vyrpy::Format(m_Vertices[i]);
  }
  if (m_Shape.spline) {
    text += "], spline";
  } else if (m_Shape.join == CVyrProfilePath::JOIN_ROUND) {
    text += "], round join for width " + std::to_string(m_Shape.joinWidth);
  } else {
    text += "]";
  }
  return text + ", " + std::to_string(m_Path.GetSampleCount()) + " samples " + ImageText() + ">";
}

std::unique_ptr<CVyrPyPath> CVyrPyPath::Create(py::object image, TVyrPhsPointList vertices) const {
  // Goes through the public constructor, so the vertices are checked and sampled again with this
  // path's shape, and messages call the result a Path.
  return std::make_unique<CVyrPyPath>(std::move(image), std::move(vertices), m_Shape);
}
