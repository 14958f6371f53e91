// Internal: TIFF through libtiff, for CVyrImageFile. Reasons are phrases
// without the file name, which the caller adds.
#pragma once

#include <vyr/VyrImage.h>
#include <vyr/VyrReadLimits.h>

#include <cstddef>
#include <string>
#include <vector>

/// The four bytes a classic or big TIFF file starts with, in either byte
/// order.
bool VyrIsTiffSignature(const unsigned char* bytes, std::size_t count) noexcept;

/// Reads every page of the TIFF file at `path`. False with `*reason` on any
/// failure; `*pages` is then untouched.
bool VyrReadTiff(const std::string& path, const SVyrReadLimits& limits, std::vector<CVyrImage>* pages,
                 std::string* reason);

/// Writes `pages`, one directory each, to the file at `path`.
bool VyrWriteTiff(const std::string& path, const std::vector<CVyrImage>& pages, std::string* reason);
