// VyrInfoRequest.h: SVyrInfoRequest, what `vyrsample info` asks for.
#pragma once

#include <string>

/// vyrsample info IMAGE
struct SVyrInfoRequest {
  std::string image;
};
