// VyrViewNames.h: the names the viewer gives its downloads, from the image
// and the region: "sample-line-16-16-240-240.csv".
#pragma once

#include "VyrProfileRequest.h"

#include <string>

/// "NAME-KIND-X0-Y0-X1-Y1...": the image's file name without its extension
/// (characters other than letters, digits, '-', '_' and '.' as '_'), the
/// region's kind and its points; a path of more than four points by its
/// first point and "-N-points".
std::string VyrViewRegionStem(const SVyrProfileRequest& request);

/// The download's name for `what` of VyrViewDownload's "profile.csv",
/// "plot.png", ...: the stem then ".csv", "-plot.png", ...
std::string VyrViewDownloadName(const SVyrProfileRequest& request, const std::string& what);

/// {"quoted", "absolute"}: the image's path as commands quote it
/// (VyrShellQuote), and its absolute path quoted the same way, for a command
/// copied to run elsewhere.
std::string VyrViewPathsJson(const std::string& image);
