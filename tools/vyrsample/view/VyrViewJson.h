// VyrViewJson.h: the viewer's JSON answers: what the image is, a pixel's
// values, and a profile with its command line and the plot's axes.
//
//   res.set_content(VyrViewInfoJson(image, page, pages.size(), 0, limits), "application/json");
#pragma once

#include "VyrProfile.h"
#include "VyrProfileRequest.h"
#include "VyrViewQuery.h"

#include <vyr/VyrImage.h>

#include <cstddef>
#include <string>

/// The image's path and file name, its size, channel names, pixel type,
/// pages and the page shown, the reductions and border modes the page may
/// offer, the limits of a request, and "calibration": the file's scale
/// ({unit, pixel_width, pixel_height, source}), or null in pixels.
std::string VyrViewInfoJson(const std::string& image, const CVyrImage& page, std::size_t pages, int pageIndex,
                            const SVyrProfileScale& scale = {});

/// {"x", "y", "values"} of the pixel that `params` name (x and y, once each,
/// integers within the page); non-finite values are null. Throws
/// CVyrViewRefusal (400) naming x or y.
std::string VyrViewPixelJson(const TVyrViewParams& params, const CVyrImage& page);

/// {"command", "axes", "profile"}: the command line that makes the profile,
/// the axes the plot draws ("distance" and "value", each with its low and
/// high ends, ticks, tick labels and label), and the profile as the command
/// line's --format json --stats writes it (the statistics included, the
/// command without them).
std::string VyrViewProfileJson(const SVyrProfile& profile, const SVyrProfileRequest& request);

/// The same profile as arrays, for the page: a 4-byte little-endian length
/// N, then N bytes of JSON (padded with spaces to a multiple of 8 bytes
/// from the start), then little-endian float64 arrays of the n samples'
/// distances, x, y and values (n x rows x channels, sample by sample, then
/// row, then channel; NaN and infinities as they are), then n x rows bytes,
/// 1 where a value saw the image. The JSON is VyrViewProfileJson's without
/// the profile's "samples", with "samples": n and "rows" beside "command".
std::string VyrViewProfileArrays(const SVyrProfile& profile, const SVyrProfileRequest& request);
