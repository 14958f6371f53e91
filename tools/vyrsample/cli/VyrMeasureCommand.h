// VyrMeasureCommand.h: `vyrsample measure IMAGE... --rois FILE`: every region
// of a ROI file profiled on every image, into one table.
#pragma once

#include "VyrMeasureRequest.h"

#include <CLI/CLI.hpp>

#include <string>

/// The options of `measure` as text, read into the request by
/// VyrReadMeasureText once the arguments are parsed.
struct SVyrMeasureText {
  std::string width, reduce, order, mode, cval, compat, format, pixelSize, unit;
  int page = -1;
};

/// Adds the `measure` subcommand to `app`, its arguments kept in `*request`
/// and `*text`.
CLI::App* VyrAddMeasureCommand(CLI::App& app, SVyrMeasureRequest* request, SVyrMeasureText* text);

/// Fills `*request` from `text`; throws CVyrToolError (exit 2) for options
/// that contradict each other or hold no value.
void VyrReadMeasureText(const SVyrMeasureText& text, SVyrMeasureRequest* request);

/// Runs the request: 0 when every image and region was measured, 1 when any
/// was refused (each reported in one line on standard error, the others
/// measured and the table written all the same). Throws CVyrToolError when
/// the ROI file cannot be read or an output cannot be written.
int VyrRunMeasure(const SVyrMeasureRequest& request);
