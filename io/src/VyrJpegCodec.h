// Internal: JPEG through libjpeg, for CVyrImageFile (reading only). Reasons
// are phrases without the file name, which the caller adds.
#pragma once

#include <vyr/VyrImage.h>
#include <vyr/VyrPageFormat.h>
#include <vyr/VyrReadLimits.h>

#include <cstddef>
#include <cstdio>
#include <string>

/// The start-of-image marker every JPEG file opens with.
bool VyrIsJpegSignature(const unsigned char* bytes, std::size_t count) noexcept;

/// Reads the JPEG file `file` from its start: its declaration into `*format`
/// and, unless `image` is null, its pixels into `*image` (8-bit gray or RGB).
/// False with `*reason` on any failure, a warning of corrupt data included;
/// both are then untouched.
bool VyrReadJpeg(std::FILE* file, const SVyrReadLimits& limits, SVyrPageFormat* format, CVyrImage* image,
                 std::string* reason);
