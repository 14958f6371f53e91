// Helpers shared by the io tests and the tool's end-to-end tests: whole-file
// reads and writes, crafted PNG and TIFF files, images with a known content
// and reads under an address-space limit (and the scratch folder,
// CVyrTempDir).
#pragma once

#include "VyrTempDir.h"

#include <vyr/VyrImage.h>
#include <vyr/VyrImageFormat.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

std::string VyrReadBytes(const std::string& path);
void VyrWriteBytes(const std::string& path, const std::string& bytes);

/// A width x height image whose samples all differ within the type's range:
/// integer types hold (7 x + 13 y + 29 c + seed) times 1 (U8) or 251 (U16)
/// modulo their range, float
/// types 1000 y + x + c / 4 + seed.
CVyrImage VyrMakePattern(int width, int height, EVyrPixelType type, int channels, int seed = 0);

/// A PNG chunk: length, type, data and checksum.
std::string VyrPngChunk(const std::string& type, const std::string& data);
/// A PNG file written byte by byte: `rows` are the raw scanlines, each with
/// its filter byte, exactly as they are stored; `chunks` go between the
/// header and the data. Nothing is checked, so any header can be declared.
std::string VyrCraftPng(std::uint32_t width, std::uint32_t height, int bitDepth, int colorType, const std::string& rows,
                        const std::string& chunks = "", int interlace = 0);

/// A tag of a crafted TIFF directory with one value: LONG for sizes,
/// offsets and byte counts, SHORT for the others.
struct SVyrTiffTag {
  std::uint16_t tag;
  std::uint32_t value;
};
/// A little-endian classic TIFF written byte by byte: `data` at offset 8
/// (where offset tags can point), then one directory per entry of `pages`.
/// Nothing is checked, so any page can be declared.
std::string VyrCraftTiff(const std::vector<std::vector<SVyrTiffTag>>& pages, const std::string& data);

/// False where an address-space limit cannot show memory use: under
/// AddressSanitizer or valgrind, which reserve far more than they use.
bool VyrCanLimitAddressSpace();
/// Runs `body` in a forked child whose address space may grow by at most
/// `extraBytes` beyond its size at the fork (RLIMIT_AS), so that an
/// allocation beyond it fails. Gives body's result as the child's exit code,
/// 125 for an escaped exception, or 128 + the signal that ended the child.
int VyrRunWithAddressSpaceLimit(std::uint64_t extraBytes, const std::function<int()>& body);

/// Every page of the image file at `path`; a read that fails, or one of
/// another format than `expected` (unless VYR_FORMAT_NONE), fails the test.
std::vector<CVyrImage> VyrReadPages(const std::string& path, EVyrImageFormat expected = VYR_FORMAT_NONE);

/// Checks that reading `path` fails with an error that starts with the path
/// and holds `message`, leaving the caller's pages as they were.
void VyrExpectReadError(const std::string& path, const std::string& message);

/// Equal type, size, channels and every sample (compared exactly).
::testing::AssertionResult VyrSameImage(const CVyrImage& expected, const CVyrImage& actual);
