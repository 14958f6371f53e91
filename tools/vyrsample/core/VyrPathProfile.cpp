/*
 * Turns a profile request into a sampled path and reads an image along it into the profile table.
 * The band options and the path both come from the same request; the measuring overloads then read
 * through VyrReadPath, regroup the values by sample and compute distances last. A path that cannot
 * be built or read ends in a CVyrToolError, so no half-filled profile is returned.
 */
#include "VyrPathProfile.h"

#include "VyrBandText.h"
#include "VyrRegionFactory.h"
#include "VyrToolError.h"

#include <cstdint>

SVyrProfileOptions VyrProfileOptionsOf(const SVyrProfileRequest& request) {
  return request.band.Resolve(request.nearest);
}

CVyrProfilePath VyrMakeProfilePath(const SVyrProfileRequest& request, CVyrImage* page) {
  CVyrProfilePath path;
  CVyrProfilePath::ERR_TYPE err = CVyrProfilePath::ERR_NONE;
  const std::vector<double>& v = request.vertices;
  if (request.region.kind == VYR_REGION_PATH) {
    TVyrPhsPointList vertices;
    // Coordinates are taken in x, y pairs and an unpaired last number is left out: five numbers
    // give two vertices.
    for (std::size_t i = 0; i + 1 < v.size(); i += 2) {
      vertices.Add({v[i], v[i + 1]});
    }
    // The spline takes precedence when roundJoin is set as well. Only the round join needs the
    // band's width while the path is being built.
    if (request.spline) {
      err = path.SetSpline(vertices);
    } else if (request.roundJoin) {
      err = path.SetPolyline(vertices, CVyrProfilePath::JOIN_ROUND, VyrProfileOptionsOf(request).width);
    } else {
      err = path.SetPolyline(vertices);
    }
  } else if (request.inclusive) {
    err = v.size() == 4 ? path.SetLine(v[0], v[1], v[2], v[3]) : CVyrProfilePath::ERR_TOO_FEW_POINTS;
  } else {
    const auto region = VyrMakeRegion(request.region, page, request.image);
    err = path.SetRegion(*region);
  }
  if (err != CVyrProfilePath::ERR_NONE) {
    throw CVyrToolError(std::string(VyrRegionKindName(request.region.kind)) + ": " + CVyrProfilePath::Describe(err));
  }
  return path;
}

CVyrProfileValues VyrReadPath(const CVyrProfiler& profiler, const CVyrProfilePath& path,
                              const SVyrProfileOptions& options, const std::string& where) {
  CVyrProfileValues values;
  const CVyrProfiler::ERR_TYPE err = profiler.Profile(path, options, &values);
  if (err == CVyrProfiler::ERR_NONE) {
    return values;
  }
  // One error code covers two causes, and the point count tells them apart. It is widened before
  // multiplying so that a large product does not wrap at 32 bits: 100000 samples times width 50000
  // is 5000000000.
  const std::uint64_t points = std::uint64_t{path.GetSampleCount()} * static_cast<std::uint64_t>(options.width);
  if (err == CVyrProfiler::ERR_TOO_LARGE && points > CVyrProfiler::kMaxPoints) {
    throw CVyrToolError(where + "--width " + std::to_string(options.width) + ": a band of " +
                        std::to_string(options.width) + " paths of " + std::to_string(path.GetSampleCount()) +
                        " samples would read more than " + std::to_string(CVyrProfiler::kMaxPoints) + " points");
  }
  if (err == CVyrProfiler::ERR_TOO_LARGE) {
    throw CVyrToolError(where + "--order 3: the image's spline coefficients would take more memory than allowed");
  }
  throw CVyrToolError(where + "the profile cannot be read: " + CVyrProfiler::Describe(err));
}

SVyrProfile VyrMeasurePathProfile(const CVyrProfilePath& path, const CVyrImage& page,
                                  const SVyrProfileOptions& options) {
  // This profiler lasts for one call, so its spline coefficients are not reused; for several paths
  // on a page, keep one and call the other overload.
  const CVyrProfiler profiler(&page);
  return VyrMeasurePathProfile(profiler, path, options);
}

SVyrProfile VyrMeasurePathProfile(const CVyrProfiler& profiler, const CVyrProfilePath& path,
                                  const SVyrProfileOptions& options) {
  const CVyrProfileValues read = VyrReadPath(profiler, path, options);
  SVyrProfile profile;
  profile.samples = path.GetSamples();
  profile.channels = read.GetChannels();
  profile.rows = read.GetRows();
  profile.gaps = true;
  const unsigned int n = read.GetSampleCount();
  const auto rows = static_cast<std::size_t>(profile.rows);
  const auto channels = static_cast<std::size_t>(profile.channels);
  // The profiler keeps row after row; the table wants sample after sample.
  profile.values.resize(n * rows * channels);
  profile.inside.resize(n * rows);
  // With 3 rows and 2 channels, sample 1, row 2, channel 1 goes to value (1 * 3 + 2) * 2 + 1 = 11,
  // and its inside flag to 1 * 3 + 2 = 5.
  for (unsigned int i = 0; i < n; ++i) {
    for (std::size_t r = 0; r < rows; ++r) {
      const int row = static_cast<int>(r);
      profile.inside[i * rows + r] = read.IsInside(row, i) ? 1 : 0;
      for (std::size_t c = 0; c < channels; ++c) {
        profile.values[(i * rows + r) * channels + c] = read.GetValue(row, i, static_cast<int>(c));
      }
    }
  }
  if (profile.rows > 1) {
    for (int r = 0; r < profile.rows; ++r) {
      profile.offsets.push_back(VyrBandOffset(options.width, r));
    }
  }
  // This tests the width, not the rows: a band reduced to one row has no offsets but still gets
  // its outer paths. The points lie path after path, so with width 5 and 100 samples the last path
  // starts at 400.
  if (options.width > 1) {
    const TVyrPhsPoint* points = read.GetPoints().GetStorage();
    const std::size_t last = static_cast<std::size_t>(options.width - 1) * n;
    for (unsigned int i = 0; i < n; ++i) {
      profile.bandFirst.Add(points[i]);
      profile.bandLast.Add(points[last + i]);
    }
  }
  VyrMeasureDistances(profile);
  return profile;
}
