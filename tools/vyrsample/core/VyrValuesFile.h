// VyrValuesFile.h: the values to inject, read from a CSV file.
//
// Either the table that vyrsample writes (a header "index,distance,x,y,...,
// inside": the columns between y and inside are the channels), a table with
// a header of the user's own (the channel columns found by name: value;
// value, alpha; red, green, blue[, alpha]; or else, with one column per
// channel, by position), or plain rows of one number per channel. One row
// per sample, in path order; blank lines are skipped. Reading stops one row
// past the samples, and at a line longer than 64 KiB.
#pragma once

#include <vyr/VyrImage.h>

#include <string>

/// The values of `path` as a 1-row double image of `samples` pixels and
/// `channels` channels, ready for InjectImg. Throws CVyrToolError naming the
/// file and line for a missing file, a field that is not a number, a row of
/// another channel count or a row count other than `samples`.
CVyrImage VyrReadValuesFile(const std::string& path, unsigned int samples, int channels);

/// `samples` pixels of `channels` channels, every sample `value`.
CVyrImage VyrConstantValues(double value, unsigned int samples, int channels);
