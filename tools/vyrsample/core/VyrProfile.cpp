/*
 * Reads the values along a region and turns sample positions into running distances, in pixels or
 * calibrated units. Distances depend only on the samples and the scale, so a new scale is applied
 * without reading the image again.
 */
#include "VyrProfile.h"

#include "VyrToolError.h"

#include <vyr/VyrNearestPixel.h>

#include <cmath>

namespace {

// The image's rule for reading a point: inside when its nearest pixel is.
bool IsInside(const TVyrPhsPoint& p, const CVyrImage& image) {
  // Rounding comes before the bounds test: at width 10, x = 9.4 rounds to 9 and is inside, while
  // 9.6 rounds to 10 and is outside.
  const double x = VyrNearestPixel(p.x);
  const double y = VyrNearestPixel(p.y);
  return x >= 0.0 && x < image.GetWidth() && y >= 0.0 && y < image.GetHeight();
}

} // namespace

SVyrProfile VyrMeasureProfile(CVyrRxUnidim& region, const CVyrImage& image, bool bilinear) {
  SVyrProfile profile;
  if (!region.GetPhysicalCoords(&profile.samples) || profile.samples.IsEmpty()) {
    throw CVyrToolError("the region has no samples");
  }
  CVyrImage values;
  // Fixing the format as F64 is what lets the data be read as doubles below.
  values.SetEmpty(VYR_PIXEL_F64, image.GetChannels());
  if (!region.ExtractImg(&values, bilinear)) {
    throw CVyrToolError("the values along the region cannot be read");
  }
  profile.channels = values.GetChannels();
  const auto* first = static_cast<const double*>(values.GetData());
  const std::size_t count = profile.samples.GetSize();
  profile.values.assign(first, first + count * static_cast<std::size_t>(profile.channels));
  profile.inside.reserve(count);
  for (const TVyrPhsPoint& p : profile.samples) {
    profile.inside.push_back(IsInside(p, image) ? 1 : 0);
  }
  VyrMeasureDistances(profile);
  return profile;
}

void VyrMeasureDistances(SVyrProfile& profile) {
  profile.distance.clear();
  profile.distance.reserve(profile.samples.GetSize());
  const SVyrProfileScale& scale = profile.scale;
  const double w = scale.pixelWidth;
  const double h = scale.pixelHeight;
  // Square pixels (and pixels themselves) scale the pixel distance: a
  // calibrated distance is then exactly the pixel distance times the size.
  const bool square = !scale.InUnits() || w == h;
  double along = 0.0;
  const TVyrPhsPoint* previous = nullptr;
  for (const TVyrPhsPoint& p : profile.samples) {
    if (previous != nullptr) {
      const double dx = p.x - previous->x;
      const double dy = p.y - previous->y;
      // Unequal pixel sides are weighted per axis: a step of (3, 2) with w = 1 and h = 2 adds
      // sqrt(9 + 16) = 5.
      along += square ? std::hypot(dx, dy) : std::sqrt((dx * w) * (dx * w) + (dy * h) * (dy * h));
    }
    // For square pixels the sum stays in pixels and is scaled only here; otherwise it is already
    // in units.
    profile.distance.push_back(square && scale.InUnits() ? along * w : along);
    previous = &p;
  }
}

void VyrApplyScale(SVyrProfile& profile, const SVyrProfileScale& scale) {
  // The scale must be stored first, because the distances are rebuilt from it; applying another
  // one later therefore does not compound.
  profile.scale = scale;
  VyrMeasureDistances(profile);
}

std::vector<std::string> VyrChannelNames(int channels) {
  switch (channels) {
  case 2: return {"value", "alpha"};
  case 3: return {"red", "green", "blue"};
  case 4: return {"red", "green", "blue", "alpha"};
  default: return {"value"};
  }
}
