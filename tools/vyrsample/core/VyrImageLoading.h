// VyrImageLoading.h: the tool's image files in, with errors as CVyrToolError.
#pragma once

#include <vyr/VyrImage.h>
#include <vyr/VyrImageFormat.h>
#include <vyr/VyrPageFormat.h>

#include <string>
#include <vector>

/// Every page of the image file at `path`; throws CVyrToolError with the
/// reader's one-line message, which names the file.
std::vector<CVyrImage> VyrLoadPages(const std::string& path, EVyrImageFormat* format = nullptr);

/// Page `page` of the image file at `path`, the other pages not kept, and
/// how many the file has into `*pageCount`; throws CVyrToolError as
/// VyrLoadPages does, and as VyrSelectPage when the file has no such page.
CVyrImage VyrLoadPage(const std::string& path, int page, int* pageCount);

/// What every page of the image file at `path` declares, without decoding
/// any pixel; throws CVyrToolError as VyrLoadPages does.
std::vector<SVyrPageFormat> VyrLoadPageFormats(const std::string& path, EVyrImageFormat* format = nullptr);

/// Page `page` of `pages` (read from `path`); throws CVyrToolError when the
/// stack has no such page.
CVyrImage& VyrSelectPage(std::vector<CVyrImage>& pages, int page, const std::string& path);
