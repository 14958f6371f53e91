// Internal: TIFF through libtiff, the TIFF entry of VyrImageCodecs().
#pragma once

#include "VyrImageCodec.h"

/// The four bytes a classic or big TIFF file starts with, in either byte
/// order.
bool VyrIsTiffSignature(const unsigned char* bytes, std::size_t count) noexcept;

/// Every directory's declaration, each checked against the limits before any
/// page is decoded (SVyrImageCodec::readInfo).
bool VyrReadTiffInfo(const std::string& path, const SVyrReadLimits& limits, std::vector<SVyrPageFormat>* formats,
                     std::string* reason);
/// The pages the sink asks for, each decoded only when its turn comes
/// (SVyrImageCodec::read).
bool VyrReadTiff(const std::string& path, const SVyrReadLimits& limits, std::vector<SVyrPageFormat>* formats,
                 const SVyrPageSink& sink, std::string* reason);

/// Writes `pages`, one directory each, uncompressed (SVyrImageCodec::write).
bool VyrWriteTiff(CVyrOutputFile* out, const std::vector<CVyrImage>& pages, std::string* reason);
