// VyrViewDownload.h: the viewer's downloads, made in its own process by the
// writers of the command line, so that each is byte for byte the file that
// the page's "copy command" writes.
//
//   const SVyrViewDownload* d = VyrFindViewDownload("plot.svg");
//   std::string bytes = VyrMakeViewDownload(*d, profile, request, page, pages.size());
#pragma once

#include "VyrProfile.h"
#include "VyrProfileRequest.h"

#include <vyr/VyrImage.h>

#include <cstddef>
#include <string>

/// A download: its name in the request, the file it becomes, its media
/// type.
struct SVyrViewDownload {
  const char* what;
  const char* fileName;
  const char* type;
};

/// The download called `what` (csv, json, plot.png, plot.svg,
/// overlay.png), or null.
const SVyrViewDownload* VyrFindViewDownload(const std::string& what);

/// The bytes of `download` for `profile`, made from `request` on `page` of a
/// file of `pages` pages: the table (CSV or JSON), the plot or the overlay as
/// `vyrsample` writes them for the same request. Throws CVyrToolError when a
/// writer fails (Cairo out of memory).
std::string VyrMakeViewDownload(const SVyrViewDownload& download, const SVyrProfile& profile,
                                const SVyrProfileRequest& request, const CVyrImage& page, std::size_t pages);
