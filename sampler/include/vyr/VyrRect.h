// VyrRect.h: the platform's rectangle record, RECT.
//
// On Windows this is the system's RECT. Elsewhere it is a record of the same
// layout: four 32-bit signed integers left, top, right, bottom. The regions
// fill it inclusively: right and bottom are the largest coordinates
// themselves, not one past them.
#pragma once

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <cstdint>

struct RECT {
  std::int32_t left;
  std::int32_t top;
  std::int32_t right;
  std::int32_t bottom;
};
#endif

static_assert(sizeof(RECT) == 16, "RECT is four 32-bit integers");
