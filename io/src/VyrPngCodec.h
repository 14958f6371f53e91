// Internal: PNG through libpng, the PNG entry of VyrImageCodecs().
#pragma once

#include "VyrImageCodec.h"

/// The eight bytes every PNG file starts with.
bool VyrIsPngSignature(const unsigned char* bytes, std::size_t count) noexcept;

/// The one page's declaration (SVyrImageCodec::readInfo).
bool VyrReadPngInfo(const std::string& path, const SVyrReadLimits& limits, std::vector<SVyrPageFormat>* formats,
                    std::string* reason);
/// The one page: 8 or 16 bits, 1 to 4 channels (SVyrImageCodec::read).
bool VyrReadPng(const std::string& path, const SVyrReadLimits& limits, std::vector<SVyrPageFormat>* formats,
                const SVyrPageSink& sink, std::string* reason);

/// Writes one U8 or U16 page of 1 to 4 channels (SVyrImageCodec::write).
bool VyrWritePng(CVyrOutputFile* out, const std::vector<CVyrImage>& pages, std::string* reason);
