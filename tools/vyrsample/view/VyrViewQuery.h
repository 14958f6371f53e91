// VyrViewQuery.h: the viewer's requests for a profile, read from the query
// parameters of an HTTP request into the SVyrProfileRequest that the command
// line would make, and that request written back as a command line.
//
//   SVyrProfileRequest request = VyrReadViewQuery(params, image, page, 4096, 4096);
//   std::string command = VyrViewCommandLine(request);  // "vyrsample line a.png 1 2 3 4"
//
// The parameters spell the command line's: kind (line, circle, arc, path),
// pts (the coordinates, comma-separated), nearest=1, order, width, reduce,
// mode, cval, spacing=inclusive, pixels=1 (--pixels), spline=1 and join=round (for a path). A parameter left
// out takes the command
// line's default, so a request and its command line give the same bytes.
#pragma once

#include "VyrProfileRequest.h"
#include "VyrViewRefusal.h"

#include <map>
#include <string>
#include <vector>

/// Bounds of one request, checked before any work.
struct SVyrViewLimits {
  /// Most vertices of a path.
  static constexpr int kMaxPathPoints = 4000;
  /// Widest band.
  static constexpr int kMaxWidth = 255;
  /// Most samples along a path, and most values (samples times rows) in one
  /// profile.
  static constexpr unsigned int kMaxSamples = 1u << 18;
  /// Most points (samples times width) one profile reads.
  static constexpr unsigned int kMaxPoints = 1u << 22;
};

/// The query parameters as the HTTP library hands them over.
using TVyrViewParams = std::multimap<std::string, std::string>;

/// The profile request of `params` on page `page` of `image` (width x
/// height pixels). `ignored` parameters (the token, a download's format) are
/// skipped. Throws CVyrViewRefusal (400) naming the parameter for an unknown
/// or repeated one, a malformed number, a wrong count of coordinates, a
/// coordinate farther than the image's larger side beyond it, a path longer
/// than the limits, or options that contradict each other.
SVyrProfileRequest VyrReadViewQuery(const TVyrViewParams& params, const std::string& image, int page, int width,
                                    int height, const std::vector<std::string>& ignored = {});

/// The arguments of the vyrsample command that makes `request`'s profile,
/// after the program's name: the region, the image, its coordinates and the
/// options it sets, "--page N" for a page other than 0.
std::vector<std::string> VyrViewArguments(const SVyrProfileRequest& request);

/// The same as one line for a POSIX shell: "vyrsample " and the arguments,
/// quoted where they need it.
std::string VyrViewCommandLine(const SVyrProfileRequest& request);

/// `text` quoted for a POSIX shell, unchanged when it needs no quotes.
std::string VyrShellQuote(const std::string& text);
