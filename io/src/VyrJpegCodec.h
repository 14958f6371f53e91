// Internal: JPEG through libjpeg, the JPEG entry of VyrImageCodecs()
// (reading only).
#pragma once

#include "VyrImageCodec.h"

/// The start-of-image marker every JPEG file opens with.
bool VyrIsJpegSignature(const unsigned char* bytes, std::size_t count) noexcept;

/// The one page's declaration (SVyrImageCodec::readInfo).
bool VyrReadJpegInfo(const std::string& path, const SVyrReadLimits& limits, std::vector<SVyrPageFormat>* formats,
                     std::string* reason);
/// The one page, 8-bit gray or RGB (SVyrImageCodec::read). A warning of
/// corrupt data fails the read.
bool VyrReadJpeg(const std::string& path, const SVyrReadLimits& limits, std::vector<SVyrPageFormat>* formats,
                 const SVyrPageSink& sink, std::string* reason);
