// Internal: TIFF through libtiff, for CVyrImageFile. Reasons are phrases
// without the file name, which the caller adds.
#pragma once

#include <vyr/VyrImage.h>
#include <vyr/VyrPageFormat.h>
#include <vyr/VyrReadLimits.h>

#include <cstddef>
#include <string>
#include <vector>

/// The four bytes a classic or big TIFF file starts with, in either byte
/// order.
bool VyrIsTiffSignature(const unsigned char* bytes, std::size_t count) noexcept;

/// Reads what every page of the TIFF file at `path` declares into `*formats`
/// and, unless `pages` is null, decodes every page into `*pages`; either may
/// be null. Every declaration is checked against `limits` before any page is
/// decoded. False with `*reason` on any failure; both are then untouched.
bool VyrReadTiff(const std::string& path, const SVyrReadLimits& limits, std::vector<SVyrPageFormat>* formats,
                 std::vector<CVyrImage>* pages, std::string* reason);

/// Writes `pages`, one directory each, to the file at `path`.
bool VyrWriteTiff(const std::string& path, const std::vector<CVyrImage>& pages, std::string* reason);
