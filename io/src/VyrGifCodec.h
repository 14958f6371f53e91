// Internal: GIF through giflib, the GIF entry of VyrImageCodecs() (reading
// only).
#pragma once

#include "VyrImageCodec.h"

/// "GIF87a" or "GIF89a".
bool VyrIsGifSignature(const unsigned char* bytes, std::size_t count) noexcept;

/// What every frame declares, as composed on the logical screen; the whole
/// file is walked and checked against the limits (SVyrImageCodec::readInfo).
bool VyrReadGifInfo(const std::string& path, const SVyrReadLimits& limits, std::vector<SVyrPageFormat>* formats,
                    std::string* reason);
/// The frames the sink asks for, composed one after the other on one
/// screen: a page is handed over as soon as it is composed, and the frames
/// after the last page asked for are not decoded (SVyrImageCodec::read).
bool VyrReadGif(const std::string& path, const SVyrReadLimits& limits, std::vector<SVyrPageFormat>* formats,
                const SVyrPageSink& sink, std::string* reason);
