// Internal: PNG through libpng, for CVyrImageFile. Reasons are phrases
// without the file name, which the caller adds.
#pragma once

#include <vyr/VyrImage.h>
#include <vyr/VyrPageFormat.h>
#include <vyr/VyrReadLimits.h>

#include <cstdio>
#include <string>

/// The eight bytes every PNG file starts with.
bool VyrIsPngSignature(const unsigned char* bytes, std::size_t count) noexcept;

/// Reads the PNG whose first eight bytes (the signature) `file` has already
/// consumed: its declaration into `*format` and, unless `image` is null, its
/// pixels into `*image`. False with `*reason` on any failure; both are then
/// untouched.
bool VyrReadPng(std::FILE* file, const SVyrReadLimits& limits, SVyrPageFormat* format, CVyrImage* image,
                std::string* reason);

/// Writes one U8 or U16 image of 1 to 4 channels to `file`.
bool VyrWritePng(std::FILE* file, const CVyrImage& image, std::string* reason);
