/*
 * Lays the band along a path out as an image, in ImageJ's way or the profile layer's, and turns
 * their failures into CVyrToolError. For the ImageJ layout the band is made first and then read
 * from a page.
 */
#include "VyrStraightened.h"

#include "VyrPathProfile.h"
#include "VyrToolError.h"

#include <vyr/VyrStraighten.h>

SVyrImageJBand VyrMakeImageJBand(const TVyrPhsPointList& vertices, int width) {
  SVyrImageJBand band;
  if (const CVyrProfilePath::ERR_TYPE err = VyrImageJBand(vertices, width, &band); err != CVyrProfilePath::ERR_NONE) {
    throw CVyrToolError(std::string("straighten: ") + CVyrProfilePath::Describe(err));
  }
  return band;
}

CVyrImage VyrStraightenImageJ(const CVyrImage& page, const SVyrImageJBand& band) {
  CVyrImage image;
  if (!VyrReadImageJBand(page, band, &image)) {
    throw CVyrToolError("straighten: the band cannot be read");
  }
  return image;
}

CVyrImage VyrStraightenPage(const CVyrImage& page, const CVyrProfilePath& path, const SVyrProfileOptions& options) {
  const CVyrProfiler profiler(&page);
  CVyrImage image;
  const CVyrProfiler::ERR_TYPE err = VyrStraighten(profiler, path, options, &image);
  if (err != CVyrProfiler::ERR_NONE) {
    // The profile layer's reading says why, in the tool's words.
    SVyrProfileOptions kept = options;
    // Straightening keeps every row, so the second reading must not reduce them either. Its result
    // is dropped; the general message below is reached only if it does not throw.
    kept.reduce = VYR_REDUCE_NONE;
    static_cast<void>(VyrReadPath(profiler, path, kept, "straighten: "));
    throw CVyrToolError("straighten: the band cannot be laid out as an image");
  }
  return image;
}
