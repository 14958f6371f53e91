// Fuzz target: sequences of operations on lines and arcs.
//
// The input is decoded into operations on three line and three arc slots
// bound to three small images of any pixel type and channel count. Beside
// each region the target keeps what it expects the region to hold (bound
// image, the image size recorded at construction, logical points and
// attributes, installed samples), and checks every result against it:
//   - a line's samples match a plain implementation of the documented line
//     rule (VyrRxLine.h, modelled in VyrRegionFuzzModel.h) bit for bit; an arc's are those of CVyrCircleCalc for
//     the same points; installed samples are used as they are;
//   - a failed GetPhysicalCoords leaves the caller's list as it was;
//   - ExtractImg writes one destination pixel per sample, with the nearest
//     pixel's value (0 outside the image) when not interpolating;
//   - InjectImg changes no pixel that is not the nearest pixel of a sample,
//     writes the last sample's value into each pixel it hits, and changes
//     nothing when it fails;
//   - the bounding rectangles follow the documented rules.
// Coordinates and sizes are capped so that every input runs in bounded time:
// image sides up to 24 (and now and then a gray image up to 256 a side, so
// that lines reach samples of larger magnitude), installed lists up to 2^14
// samples, arcs up to 2^14 samples (larger curves are not set).
#include "VyrFuzzImage.h"
#include "VyrFuzzInput.h"
#include "VyrRegionFuzzModel.h"

#include <vyr/VyrCircleCalc.h>
#include <vyr/VyrRxArc.h>
#include <vyr/VyrRxLine.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

namespace {

constexpr int kMaxSide = 24;
constexpr int kMaxLargeSide = 256;
constexpr unsigned int kMaxInstalled = 1u << 14;
constexpr unsigned int kMaxArcSamples = 1u << 14;
constexpr unsigned int kSlots = 3;
constexpr unsigned int kImages = 3;

using Samples = TVyrFuzzSamples;
using SModel = SVyrFuzzRegionModel;

bool SameSamples(const TVyrPhsPointList& list, const Samples& expected) {
  if (list.GetSize() != expected.size()) {
    return false;
  }
  const TVyrPhsPoint* p = list.GetStorage();
  for (std::size_t i = 0; i < expected.size(); ++i) {
    if (!VyrFuzzSameDouble(p[i].x, expected[i].x) || !VyrFuzzSameDouble(p[i].y, expected[i].y)) {
      return false;
    }
  }
  return true;
}

/// An arc's points are kept only while the curve stays small enough to run fast.
bool ArcWithinCap(const std::vector<TVyrLogPoint>& points) {
  const TVyrLogPointList list = VyrFuzzToList(points);
  CVyrCircleCalc calc;
  if (list.GetSize() == 3) {
    static_cast<void>(calc.Set3ArcPts(list));
  } else if (list.GetSize() == 2) {
    static_cast<void>(calc.Set2CirclePts(list));
  }
  return calc.GetSampleCount() <= kMaxArcSamples;
}

struct SLineKind {
  using Region = CVyrRxLine;
  static std::optional<Samples> Computed(const SModel& m) { return VyrFuzzLineSamples(m); }
  static bool Accepts(const std::vector<TVyrLogPoint>&) { return true; }
  static int Coordinate(CVyrFuzzInput& in) {
    return in.Pick(4) == 0 ? in.LogicalCoordinate(-2, kMaxLargeSide + 2) : in.LogicalCoordinate(-2, kMaxSide + 2);
  }
  static RECT Rect(const SModel& m, const std::optional<Samples>&) { return VyrFuzzLineRect(m); }
};

struct SArcKind {
  using Region = CVyrRxArc;
  static std::optional<Samples> Computed(const SModel& m) { return VyrFuzzArcSamples(m); }
  static bool Accepts(const std::vector<TVyrLogPoint>& points) { return ArcWithinCap(points); }
  static int Coordinate(CVyrFuzzInput& in) { return in.LogicalCoordinate(-kMaxSide, 2 * kMaxSide); }
  static RECT Rect(const SModel&, const std::optional<Samples>& samples) { return VyrFuzzArcRect(samples); }
};

template <class Kind> struct SSlot {
  std::unique_ptr<typename Kind::Region> region;
  SModel model;
};

class CRun {
public:
  explicit CRun(CVyrFuzzInput& in) : m_In(in) {
    for (CVyrImage& image : m_Images) {
      VyrFuzzCreate(m_In, image, kMaxSide);
    }
  }

  void Step() {
    if (m_In.Bool()) {
      StepOn<SLineKind>(m_Lines);
    } else {
      StepOn<SArcKind>(m_Arcs);
    }
  }

private:
  template <class Kind> std::optional<Samples> Expected(const SModel& m) {
    if (!m.installed.empty()) {
      return m.installed;
    }
    return Kind::Computed(m);
  }

  template <class Kind> std::vector<TVyrLogPoint> DecodePoints() {
    static constexpr unsigned int kCounts[] = {2, 2, 2, 3, 3, 0, 1, 4, 5};
    const unsigned int count = kCounts[m_In.Pick(sizeof(kCounts) / sizeof(kCounts[0]))];
    std::vector<TVyrLogPoint> points;
    for (unsigned int i = 0; i < count; ++i) {
      const int x = Kind::Coordinate(m_In);
      const int y = Kind::Coordinate(m_In);
      points.emplace_back(x, y);
    }
    return points;
  }

  double DecodeThickness() { return m_In.Bool() ? static_cast<double>(m_In.Byte()) / 4.0 : m_In.RawDouble(); }

  template <class Kind> void StepOn(std::array<SSlot<Kind>, kSlots>& slots) {
    using Region = typename Kind::Region;
    SSlot<Kind>& slot = slots[m_In.Pick(kSlots)];
    const unsigned int op = m_In.Pick(14);
    if (op == 0) {
      Construct<Kind>(slot);
      return;
    }
    if (op == 1 || op == 2) {
      // Copy construction or assignment from any slot, itself included.
      SSlot<Kind>& from = slots[m_In.Pick(kSlots)];
      if (!from.region) {
        return;
      }
      if (op == 1) {
        slot.region = std::make_unique<Region>(*from.region);
      } else if (slot.region) {
        *slot.region = *from.region;
      } else {
        return;
      }
      slot.model = from.model;
      return;
    }
    if (op == 12) {
      RecreateImage();
      return;
    }
    if (!slot.region) {
      return;
    }
    Region& region = *slot.region;
    SModel& model = slot.model;
    switch (op) {
    case 3: {
      std::vector<TVyrLogPoint> points = DecodePoints<Kind>();
      if (!Kind::Accepts(points)) {
        return;
      }
      VYR_FUZZ_CHECK(region.SetLogicalCoords(VyrFuzzToList(points)));
      model.points = std::move(points);
      model.installed.clear();
      break;
    }
    case 4: {
      std::vector<TVyrLogPoint> points = DecodePoints<Kind>();
      if (!Kind::Accepts(points)) {
        return;
      }
      CVyrRoiCoords coords;
      static_cast<TVyrLogPointList&>(coords) = VyrFuzzToList(points);
      coords.SetThickness(DecodeThickness());
      coords.SetLabel(static_cast<int>(m_In.U32()));
      VYR_FUZZ_CHECK(region.SetLogicalCoords(coords));
      model.points = std::move(points);
      model.thickness = coords.GetThickness();
      model.label = coords.GetLabel();
      model.installed.clear();
      break;
    }
    case 5: Install(region, model); break;
    case 6: CheckPhysical<Kind>(region, model); break;
    case 7: CheckExtract<Kind>(region, model); break;
    case 8: CheckInject<Kind>(region, model); break;
    case 9: {
      const std::optional<Samples> samples = Expected<Kind>(model);
      RECT rect{-7, -7, -7, -7};
      region.GetBoundingRect(&rect);
      const RECT want = Kind::Rect(model, samples);
      VYR_FUZZ_CHECK(rect.left == want.left && rect.top == want.top && rect.right == want.right &&
                     rect.bottom == want.bottom);
      break;
    }
    case 10:
      region.Reset();
      model.points.clear();
      model.thickness = 0.0;
      model.label = 0;
      model.installed.clear();
      break;
    case 11: {
      CVyrRoiCoords out{{9, 9}, {9, 9}, {9, 9}};
      out.SetThickness(-3.0);
      out.SetLabel(-3);
      VYR_FUZZ_CHECK(region.GetLogicalCoords(&out));
      VYR_FUZZ_CHECK(out.GetSize() == model.points.size());
      for (unsigned int i = 0; i < out.GetSize(); ++i) {
        VYR_FUZZ_CHECK(out[i] == model.points[i]);
      }
      VYR_FUZZ_CHECK(VyrFuzzSameDouble(out.GetThickness(), model.thickness));
      VYR_FUZZ_CHECK(out.GetLabel() == model.label);
      break;
    }
    default: slot.region.reset(); break;
    }
  }

  template <class Kind> void Construct(SSlot<Kind>& slot) {
    using Region = typename Kind::Region;
    SModel model;
    model.image = m_In.Pick(kImages);
    CVyrImage* image = &m_Images[model.image];
    model.width = image->GetWidth();
    model.height = image->GetHeight();
    const unsigned int form = m_In.Pick(3);
    if (form == 0) {
      slot.region = std::make_unique<Region>(image);
    } else {
      model.points = DecodePoints<Kind>();
      if (!Kind::Accepts(model.points)) {
        return;
      }
      if (form == 1) {
        CVyrRoiCoords coords;
        static_cast<TVyrLogPointList&>(coords) = VyrFuzzToList(model.points);
        coords.SetThickness(DecodeThickness());
        coords.SetLabel(static_cast<int>(m_In.U32()));
        model.thickness = coords.GetThickness();
        model.label = coords.GetLabel();
        slot.region = std::make_unique<Region>(image, coords);
      } else {
        slot.region = std::make_unique<Region>(image, VyrFuzzToList(model.points));
      }
    }
    slot.model = std::move(model);
  }

  // A list of any doubles: a few decoded points, or up to kMaxInstalled
  // points repeating a decoded pattern with a decoded step.
  void Install(CVyrRx& region, SModel& model) {
    const CVyrImage& image = m_Images[model.image];
    TVyrPhsPointList list;
    if (m_In.Pick(8) != 0) {
      const unsigned int count = m_In.Pick(17);
      for (unsigned int i = 0; i < count; ++i) {
        const double x = m_In.Coordinate(image.GetWidth());
        const double y = m_In.Coordinate(image.GetHeight());
        list.Add(TVyrPhsPoint(x, y));
      }
    } else {
      const unsigned int count = m_In.U16() % (kMaxInstalled + 1);
      const double x = m_In.Coordinate(image.GetWidth());
      const double y = m_In.Coordinate(image.GetHeight());
      const double step = m_In.Coordinate(4);
      list.SetSize(count);
      TVyrPhsPoint* p = list.GetStorage();
      for (unsigned int i = 0; i < count; ++i) {
        const double k = static_cast<double>(i % 97u);
        p[i] = TVyrPhsPoint(x + k * step, y - k * step);
      }
    }
    VYR_FUZZ_CHECK(region.SetPhysicalCoords(list));
    model.installed.assign(list.begin(), list.end());
  }

  template <class Kind> void CheckPhysical(CVyrRx& region, const SModel& model) {
    const std::optional<Samples> expected = Expected<Kind>(model);
    TVyrPhsPointList out;
    const unsigned int before = m_In.Pick(3);
    for (unsigned int i = 0; i < before; ++i) {
      out.Add(TVyrPhsPoint(-5.0, static_cast<double>(i)));
    }
    const TVyrPhsPointList original = out;
    const bool ok = region.GetPhysicalCoords(&out);
    VYR_FUZZ_CHECK(ok == expected.has_value());
    if (ok) {
      VYR_FUZZ_CHECK(SameSamples(out, *expected));
    } else {
      VYR_FUZZ_CHECK(out == original);
    }
  }

  // The destination: a fresh untyped image, a typed empty one, one of any
  // shape, one already of the result's shape, or one of the three images
  // (the bound one included, which the image service refuses).
  CVyrImage* PickDestination(CVyrImage& scratch, const CVyrImage& bound, unsigned int count) {
    switch (m_In.Pick(5)) {
    case 0: return &scratch;
    case 1: VYR_FUZZ_CHECK(scratch.SetEmpty(VyrFuzzPixelType(m_In), m_In.Range(1, 4)) == CVyrImage::ERR_NONE); break;
    case 2: VyrFuzzCreate(m_In, scratch, kMaxSide); break;
    case 3:
      if (count > 0) {
        VYR_FUZZ_CHECK(scratch.Create(static_cast<int>(count), 1, VyrFuzzPixelType(m_In), bound.GetChannels()) ==
                       CVyrImage::ERR_NONE);
      }
      break;
    default: return &m_Images[m_In.Pick(kImages)];
    }
    return &scratch;
  }

  template <class Kind> void CheckExtract(CVyrRx& region, const SModel& model) {
    CVyrImage& bound = m_Images[model.image];
    const std::optional<Samples> expected = Expected<Kind>(model);
    const auto count = expected ? static_cast<unsigned int>(expected->size()) : 0u;
    CVyrImage scratch;
    CVyrImage* dst = PickDestination(scratch, bound, count);
    const bool bilinear = m_In.Bool();
    const SVyrFuzzImageState before(*dst);
    // Only read: the bound image itself is refused as the destination.
    const CVyrImage& source = bound;
    const bool ok = region.ExtractImg(dst, bilinear);
    if (!expected || dst == &bound) {
      VYR_FUZZ_CHECK(!ok);
      VYR_FUZZ_CHECK(before.Matches(*dst));
      return;
    }
    VYR_FUZZ_CHECK(ok);
    EVyrPixelType type = before.type;
    if (type == VYR_PIXEL_NONE) {
      type = source.GetPixelType() != VYR_PIXEL_NONE ? source.GetPixelType() : VYR_PIXEL_F32;
    }
    VYR_FUZZ_CHECK(dst->GetPixelType() == type);
    VYR_FUZZ_CHECK(dst->GetChannels() == source.GetChannels());
    if (count == 0) {
      VYR_FUZZ_CHECK(dst->IsEmpty());
      return;
    }
    // One destination pixel per sample.
    VYR_FUZZ_CHECK(dst->GetWidth() == static_cast<int>(count) && dst->GetHeight() == 1);
    for (unsigned int i = 0; i < count; ++i) {
      int px = 0;
      int py = 0;
      const bool inside =
          VyrFuzzNearest((*expected)[i].x, (*expected)[i].y, source.GetWidth(), source.GetHeight(), px, py);
      if (bilinear && inside) {
        continue;
      }
      for (int c = 0; c < source.GetChannels(); ++c) {
        const double want = inside ? VyrFuzzStored(VyrFuzzRead(source, px, py, c), type) : 0.0;
        VYR_FUZZ_CHECK(VyrFuzzSameDouble(VyrFuzzRead(*dst, static_cast<int>(i), 0, c), want));
      }
    }
  }

  // The source: an image of any format and size, one of exactly one pixel
  // per sample or one pixel short, or one of the three images (the bound one
  // included, which the image service refuses).
  CVyrImage* PickSource(CVyrImage& scratch, const CVyrImage& bound, unsigned int count) {
    switch (m_In.Pick(4)) {
    case 0: VyrFuzzCreate(m_In, scratch, kMaxSide); break;
    case 1:
    case 2: {
      const int width = static_cast<int>(count) - (m_In.Pick(4) == 0 ? 1 : 0);
      const int channels = m_In.Pick(8) == 0 ? m_In.Range(1, 4) : bound.GetChannels();
      if (width >= 1) {
        VYR_FUZZ_CHECK(scratch.Create(width, 1, VyrFuzzPixelType(m_In), channels) == CVyrImage::ERR_NONE);
        VyrFuzzFill(m_In, scratch);
      }
      break;
    }
    default: return &m_Images[m_In.Pick(kImages)];
    }
    return &scratch;
  }

  template <class Kind> void CheckInject(CVyrRx& region, const SModel& model) {
    CVyrImage& bound = m_Images[model.image];
    const std::optional<Samples> expected = Expected<Kind>(model);
    const auto count = expected ? static_cast<unsigned int>(expected->size()) : 0u;
    CVyrImage scratch;
    CVyrImage* src = PickSource(scratch, bound, count);
    const SVyrFuzzImageState before(bound);
    const bool ok = region.InjectImg(src);
    const bool fits =
        src != &bound &&
        (count == 0 ||
         (static_cast<std::uint64_t>(src->GetWidth()) * static_cast<std::uint64_t>(src->GetHeight()) >= count &&
          src->GetChannels() == bound.GetChannels()));
    VYR_FUZZ_CHECK(ok == (expected.has_value() && fits));
    if (!ok) {
      VYR_FUZZ_CHECK(before.Matches(bound));
      return;
    }
    // Replay the injection on the samples taken before: value i goes to the
    // nearest pixel of sample i, the later sample winning; nothing else moves.
    std::vector<double> want = before.samples;
    const int width = before.width;
    const int channels = before.channels;
    for (unsigned int i = 0; i < count; ++i) {
      int px = 0;
      int py = 0;
      if (!VyrFuzzNearest((*expected)[i].x, (*expected)[i].y, width, before.height, px, py)) {
        continue;
      }
      const int sx = static_cast<int>(i % static_cast<unsigned int>(src->GetWidth()));
      const int sy = static_cast<int>(i / static_cast<unsigned int>(src->GetWidth()));
      for (int c = 0; c < channels; ++c) {
        const auto at =
            (static_cast<std::size_t>(py) * static_cast<std::size_t>(width) + static_cast<std::size_t>(px)) *
                static_cast<std::size_t>(channels) +
            static_cast<std::size_t>(c);
        want[at] = VyrFuzzStored(VyrFuzzRead(*src, sx, sy, c), before.type);
      }
    }
    VYR_FUZZ_CHECK(VyrFuzzSameSamples(VyrFuzzSamples(bound), want));
  }

  // Gives an image another format and size, or empties it. The regions bound
  // to it keep the size they recorded.
  void RecreateImage() {
    CVyrImage& image = m_Images[m_In.Pick(kImages)];
    switch (m_In.Pick(6)) {
    case 0: image.Release(); break;
    case 1: VYR_FUZZ_CHECK(image.SetEmpty(VyrFuzzPixelType(m_In), m_In.Range(1, 4)) == CVyrImage::ERR_NONE); break;
    case 2: {
      const int width = m_In.Range(kMaxSide, kMaxLargeSide);
      const int height = m_In.Range(kMaxSide, kMaxLargeSide);
      VYR_FUZZ_CHECK(image.Create(width, height, VYR_PIXEL_U8) == CVyrImage::ERR_NONE);
      VyrFuzzFill(m_In, image);
      break;
    }
    default: VyrFuzzCreate(m_In, image, kMaxSide); break;
    }
  }

  CVyrFuzzInput& m_In;
  // Declared before the regions, so that they outlive them.
  std::array<CVyrImage, kImages> m_Images;
  std::array<SSlot<SLineKind>, kSlots> m_Lines;
  std::array<SSlot<SArcKind>, kSlots> m_Arcs;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CVyrFuzzInput in(data, size);
  CRun run(in);
  while (!in.IsEmpty()) {
    run.Step();
  }
  return 0;
}
