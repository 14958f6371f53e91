/*
 * Looks up a built-in page asset by a linear scan of the table, returning a pointer into it or
 * null.
 */
#include "VyrViewAssets.h"

// The table, generated from tools/vyrsample/view/ (EmbedViewAssets.cmake).
extern const SVyrViewAsset kVyrViewAssets[];
extern const std::size_t kVyrViewAssetCount;

const SVyrViewAsset* VyrFindViewAsset(std::string_view path) noexcept {
  for (std::size_t i = 0; i < kVyrViewAssetCount; ++i) {
    if (path == kVyrViewAssets[i].path) {
      return &kVyrViewAssets[i];
    }
  }
  return nullptr;
}
