// VyrProfiles.h: the profile layer in one include: paths, options, the
// profiler and its results, volumes and their profiler.
#pragma once

#include <vyr/VyrImageJStraighten.h>
#include <vyr/VyrProfileChoices.h>
#include <vyr/VyrProfileNames.h>
#include <vyr/VyrProfileOptions.h>
#include <vyr/VyrProfilePath.h>
#include <vyr/VyrProfileValues.h>
#include <vyr/VyrProfiler.h>
#include <vyr/VyrStraighten.h>
#include <vyr/VyrVolume.h>
#include <vyr/VyrVolumeProfiler.h>
#include <vyr/VyrVolumeSpline.h>
