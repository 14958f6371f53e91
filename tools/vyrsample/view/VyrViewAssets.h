// VyrViewAssets.h: the viewer's page (tools/vyrsample/view/), compiled into
// the tool at build time, so that serving the page never reads a file.
//
//   const SVyrViewAsset* asset = VyrFindViewAsset("/view.js");
//   if (asset != nullptr) reply(asset->data, asset->size, asset->type);
#pragma once

#include <cstddef>
#include <string_view>

struct SVyrViewAsset {
  /// The request path that names it: "/" for the page, "/view.js", ...
  const char* path;
  /// The media type, with its charset.
  const char* type;
  const unsigned char* data;
  std::size_t size;
};

/// The asset served at `path`, compared byte for byte; null for any other
/// path.
const SVyrViewAsset* VyrFindViewAsset(std::string_view path) noexcept;
