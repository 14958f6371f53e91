// VyrCommandLine.h: CVyrCommandLine, vyrsample's subcommands and options
// (CLI11), and the run of the one the arguments name.
//
//   int main(int argc, char** argv) { return CVyrCommandLine().Run(argc, argv); }
#pragma once

#include "VyrInfoRequest.h"
#include "VyrInjectRequest.h"
#include "VyrMeasureCommand.h"
#include "VyrProfileRequest.h"
#include "VyrStraightenCommand.h"
#include "VyrViewCommand.h"
#include "VyrVolumeCommand.h"

#include <CLI/CLI.hpp>

#include <array>
#include <string>
#include <vector>

class CVyrCommandLine {
public:
  CVyrCommandLine();

  /// Parses the arguments and runs the subcommand they name. --help and
  /// --version print to standard output. Returns the exit code: 0 done,
  /// 1 bad input (files, regions, pages), 2 bad usage; every error is one line
  /// on standard error.
  int Run(int argc, char** argv);

private:
  struct SRegionCommand {
    CLI::App* app;
    EVyrRegionKind kind;
  };

  void AddRegionArguments(CLI::App* app, EVyrRegionKind kind);
  void AddProfileCommand(EVyrRegionKind kind, const std::string& help, const std::string& examples);
  // --pages, --all-frames, --all-slices, --channel, --slice, --frame and
  // --workers of a profile command, beside its --page, --all-pages and
  // --kymograph.
  void AddStackOptions(CLI::App* app, CLI::Option* page, CLI::Option* all, CLI::Option* kymo);
  // Throws a usage error for a kymograph without rows, or workers without one.
  void CheckStackOptions() const;
  void AddInjectCommand();
  void AddInfoCommand();
  int Dispatch();
  // The profile's arguments that CLI11 keeps as text, into m_Profile; throws
  // a usage error (exit 2) for arguments that contradict each other.
  void ReadProfileText();
  void ReadLineText();
  void ReadPathText();
  void ReadScaleText();
  // Curves and tracks (VyrCommandLineCurves.cpp): the options --spline,
  // --join, --track and --track-regions of `app`; their reading, true when
  // --track gives the coordinates (none may then be given), else after
  // checking that they were; a spline's or round join's vertices refused
  // where two in a row are equal.
  void AddCurveOptions(CLI::App* app, EVyrRegionKind kind, CLI::Option* allPages);
  bool ReadCurveText();
  void CheckCurveVertices() const;
  // Empty when `word` names a subcommand; otherwise the one-line usage error,
  // naming the closest subcommand when one is a slip away.
  std::string SubcommandProblem(const std::string& word) const;
  SVyrRegionShape ParsedRegion(const std::vector<SRegionCommand>& commands) const;

  CLI::App m_App;
  std::vector<SRegionCommand> m_ProfileCommands;
  std::vector<SRegionCommand> m_InjectRegions;
  CLI::App* m_pInject;
  CLI::App* m_pInfo;
  SVyrProfileRequest m_Profile;
  SVyrInjectRequest m_Inject;
  SVyrInfoRequest m_Info;
  CLI::App* m_pView = nullptr;
  SVyrViewRequest m_View;
  CLI::App* m_pVolume = nullptr;
  SVyrVolumeRequest m_Volume;
  CLI::App* m_pStraighten = nullptr;
  SVyrStraightenRequest m_Straighten;
  std::string m_JoinText;
  CLI::App* m_pMeasure = nullptr;
  SVyrMeasureRequest m_Measure;
  SVyrMeasureText m_MeasureText;
  std::array<int, 6> m_Coords;
  // A line's end points and a path's vertices as given, and the profile
  // options as given (empty when absent).
  std::array<std::string, 4> m_LineText;
  std::vector<std::string> m_PathText;
  struct SProfileText {
    std::string width, reduce, order, mode, cval, spacing, workers, format, overlayScale, stretch, pixelSize, unit,
        frameInterval, timeUnit, compat;
  } m_Text;
};
