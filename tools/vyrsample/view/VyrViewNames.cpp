/*
 * Derives download names from the image and region, and quotes the image's path for commands.
 */
#include "VyrViewNames.h"

#include "VyrJsonText.h"
#include "VyrViewQuery.h"

#include <cctype>
#include <filesystem>
#include <vector>

std::string VyrViewRegionStem(const SVyrProfileRequest& request) {
  std::string stem;
  for (const char c : std::filesystem::path(request.image).stem().string()) {
    // The whole chain of || is the condition of the ?:. The cast matters because isalnum is
    // undefined for a negative char.
    stem += std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-' || c == '_' || c == '.' ? c : '_';
  }
  if (stem.empty()) {
    stem = "image";
  }
  stem += '-';
  stem += VyrRegionKindName(request.region.kind);
  const std::vector<int>& coords = request.region.coords;
  // A long path is named by its first point and its count of points.
  const std::size_t named = coords.size() > 8 ? 2 : coords.size();
  for (std::size_t i = 0; i < named; ++i) {
    stem += '-';
    stem += std::to_string(coords[i]);
  }
  if (named < coords.size()) {
    stem += '-';
    stem += std::to_string(coords.size() / 2);
    stem += "-points";
  }
  return stem;
}

std::string VyrViewDownloadName(const SVyrProfileRequest& request, const std::string& what) {
  std::string name = VyrViewRegionStem(request);
  const std::string table = "profile.";
  // rfind from position 0 tests for a prefix: "profile.csv" becomes STEM.csv, while "plot.png"
  // becomes STEM-plot.png.
  if (what.rfind(table, 0) == 0) {
    name += '.';
    name.append(what, table.size());
  } else {
    name += '-';
    name += what;
  }
  return name;
}

std::string VyrViewPathsJson(const std::string& image) {
  std::error_code error;
  std::filesystem::path absolute = std::filesystem::absolute(image, error);
  // Normalising works on the text alone, so symbolic links are not followed; if no absolute path
  // can be had, the path as given is used.
  const std::string full = error ? image : absolute.lexically_normal().string();
  return "{\"quoted\": " + VyrJsonString(VyrShellQuote(image)) +
         ", \"absolute\": " + VyrJsonString(VyrShellQuote(full)) + "}\n";
}
