// Internal: GIF through giflib, for CVyrImageFile (reading only). Reasons are
// phrases without the file name, which the caller adds.
#pragma once

#include <vyr/VyrImage.h>
#include <vyr/VyrPageFormat.h>
#include <vyr/VyrReadLimits.h>

#include <cstddef>
#include <string>
#include <vector>

/// "GIF87a" or "GIF89a".
bool VyrIsGifSignature(const unsigned char* bytes, std::size_t count) noexcept;

/// Reads what every frame of the GIF file at `path` declares into `*formats`
/// and, unless `pages` is null, every frame as composed on the logical
/// screen into `*pages`; either may be null. The whole file is walked, and
/// checked against `limits`, before any frame is decoded. False with
/// `*reason` on any failure; both are then untouched.
bool VyrReadGif(const std::string& path, const SVyrReadLimits& limits, std::vector<SVyrPageFormat>* formats,
                std::vector<CVyrImage>* pages, std::string* reason);
