// The images that the end-to-end tests run vyrsample on, written once per
// test program into a scratch folder:
//   coord.tif    40 x 30 float32, value 1000 y + x
//   coord16.png  40 x 30 16-bit gray, value 1000 y + x
//   stack.tif    3 pages of 32 x 8 float32, value 1000 y + x + 100000 page
//   rgb.png      20 x 10 8-bit RGB: red 10 x, green 20 y, blue 7
//   gray.png     64 x 48 8-bit gray, value (3 x + 5 y) mod 256
//   other.png    64 x 48 8-bit gray, value (11 x + 2 y) mod 256
#pragma once

#include "VyrIoTestSupport.h"

#include <string>

/// The value of the coordinate-encoding images at pixel (x, y) of `page`.
double VyrCoordinateValue(double x, double y, int page = 0);

/// The scratch folder with the fixtures.
const CVyrTempDir& VyrFixtureDir();
/// The path of fixture `name`.
std::string VyrFixture(const std::string& name);
