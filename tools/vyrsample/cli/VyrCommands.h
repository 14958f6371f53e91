// VyrCommands.h: the subcommands of vyrsample. Each returns the exit code and
// throws CVyrToolError for bad input.
#pragma once

#include "VyrInfoRequest.h"
#include "VyrInjectRequest.h"
#include "VyrProfileRequest.h"

/// Profiles a region: table, plot, overlay and kymograph.
int VyrRunProfile(const SVyrProfileRequest& request);
/// Writes values along a region into a copy of the image.
int VyrRunInject(const SVyrInjectRequest& request);
/// Prints size, pixel type, channels and pages.
int VyrRunInfo(const SVyrInfoRequest& request);
