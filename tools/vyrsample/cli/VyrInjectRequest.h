// VyrInjectRequest.h: SVyrInjectRequest, what `vyrsample inject` asks for,
// filled by CVyrCommandLine and carried out by VyrRunInject.
#pragma once

#include "VyrRegionShape.h"

#include <optional>
#include <string>

/// vyrsample inject IMAGE line|circle|arc COORDS... (--values CSV | --value V) -o OUT
struct SVyrInjectRequest {
  std::string image;
  SVyrRegionShape region;
  std::string valuesFile;
  std::optional<double> value;
  std::string output;
  int page = 0;
};
