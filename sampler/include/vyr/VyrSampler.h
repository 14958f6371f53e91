// VyrSampler.h: every public header of the library and its host libraries.
#pragma once

#include <vyr/VyrCircleCalc.h>
#include <vyr/VyrImage.h>
#include <vyr/VyrImageInfo.h>
#include <vyr/VyrPixelType.h>
#include <vyr/VyrPoint.h>
#include <vyr/VyrRect.h>
#include <vyr/VyrRoiCoords.h>
#include <vyr/VyrRx.h>
#include <vyr/VyrRxArc.h>
#include <vyr/VyrRxBidim.h>
#include <vyr/VyrRxLine.h>
#include <vyr/VyrRxUnidim.h>
#include <vyr/VyrVector.h>
