// VyrBandRequest.h: SVyrBandRequest, the profile layer's options as a
// request gives them, each unset until given.
#pragma once

#include <vyr/VyrProfileChoices.h>

/// The profile layer's options as the command line gives them; unset ones
/// take the defaults of SVyrProfileOptions (order 0 with --nearest).
using SVyrBandRequest = SVyrProfileChoices;
