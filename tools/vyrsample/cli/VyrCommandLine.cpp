/*
 * Turns the arguments of a process into filled request structures and runs the one subcommand they
 * name. The constructor registers the subcommands and binds their options to members; Run then
 * parses argv, and Dispatch hands the request of the parsed subcommand to its run function, whose
 * result becomes the exit code. Profile options that depend on one another, or whose absence
 * matters, are held as text during the parse and converted afterwards by ReadProfileText and the
 * readers it calls. Those readers report a bad combination by throwing, and Run turns what is
 * thrown into a message on standard error and an exit code.
 */
#include "VyrCommandLine.h"

#include "VyrArgumentChecks.h"
#include "VyrBandText.h"
#include "VyrCommands.h"
#include "VyrToolError.h"

#include "VyrViewCommand.h"
#include <vyr/VyrImageFile.h>

#include <vyr/VyrCalibration.h>
#include <vyr/VyrProfiler.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>

namespace {

// Exit code for bad usage, documented in kOverview. Run returns it for parser errors and unknown
// subcommands, and UsageError puts it into the exceptions thrown after the parse, so both stages
// end alike.
constexpr int kUsageError = 2;

// Footer of the main help. It states the exit codes that Run returns, so a change to either must
// be made in both.
const char* const kOverview = R"(Examples:
  vyrsample line cells.png 10 20 200 120                 profile as CSV on standard output
  vyrsample circle cells.png 128 128 208 128 --plot out/ring.svg
  vyrsample arc cells.png 20 200 128 40 236 200 --format json -o out/arc.json
  vyrsample line cells.png 10 20 200 120 --width 5 --reduce median
  vyrsample path cells.png 10.5 20 80 64.25 200 120 --order 3 --mode reflect
  vyrsample line stack.tif 0 32 63 32 --all-pages --kymograph out/kymo.tif --workers 4
  vyrsample line movie.tif 0 32 63 32 --all-frames --slice 2 --kymograph out/time.tif
  vyrsample inject cells.png line 10 20 200 120 --value 255 -o out/marked.png
  vyrsample straighten cells.png 10 20 80 64.5 200 120 --width 21 --spline -o out/straight.tif
  vyrsample info stack.tif
  vyrsample view cells.png                                draw regions in a browser

Coordinates of lines, circles and arcs are whole pixels; a path, and a line
with --spacing inclusive, take fractions. x runs along the width, y along the
height, the centre of pixel (i, j) at (i, j). Exit codes: 0 done, 1 bad input
(files, regions, pages), 2 bad usage.)";

// Added to the footer of each profile command. The text opens with a line break, which together
// with the "\n" that AddProfileCommand puts before it leaves a blank line after the examples.
const char* const kProfileOutputs = R"(
The table has the columns index, distance (along the path, 0 at the first
sample), x, y, one per channel (value; value, alpha; red, green, blue[, alpha])
and inside (0 where the sample lies outside the image). Values are the exact
interpolated doubles, printed with the fewest digits that read back to the
same number. With --reduce none there is a value column per offset across
the band and channel (value@-1, value@0, value@+1; red@-1, green@-1, ...) and
an inside column per offset (inside@-1, ...).

--width, --reduce, --order, --mode and --cval read the profile through the
profile layer (defaults: width 1, mean, order 1 or 0 with --nearest, mode
constant, cval 0): samples whose band saw no pixel of the image are then gaps
in the plot. Without them the region reads its own values: bilinear or
nearest, 0 outside the image.

Distances (the distance column, the plot's axis, length and max_at) are in
the file's calibration when it has one (info prints it), each step between
samples sqrt((dx w)^2 + (dy h)^2) for pixels of w x h; --pixel-size and
--unit give one of your own, --pixels measures in pixels. --width counts
pixels whatever the calibration.

--stats follows the table with the profile's statistics per channel: length,
count, mean, sample standard deviation (n - 1), min, max and max_at (the
distance of the first maximum); in CSV a second table after a blank line
(page,unit,length,count,mean,sd,min,max,max_at), in JSON "stats". --stats-only
writes them alone. With --all-pages there is a row (JSON "page_stats") per
page.)";

// Only builds the exception; the caller throws it. Run catches it, prints the message and returns
// the code it carries.
CVyrToolError UsageError(const std::string& message) { return CVyrToolError(message, kUsageError); }

// The separator goes before each part but the first, so an empty list gives an empty text and a
// single part stands alone.
std::string Joined(const std::vector<std::string>& parts, const char* separator) {
  std::string text;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    text += (i == 0 ? "" : separator) + parts[i];
  }
  return text;
}

// One of the profile layer's options judged by the layer's own rule
// (CVyrProfiler::Check): `read` puts the text into the options (a value the
// rule refuses where the text names none) or returns the reason it is no
// value at all; a refusal reads "'x' is not <noun> (<list>)".
using TVyrOptionReader = std::string (*)(const std::string& text, SVyrProfileOptions& options);
// The reader's own reason wins over the layer's rule, which is asked only when the reader returned
// none. For --order abc the reader stores -1 and returns no reason, so the layer's refusal gives
// "'abc' is not an interpolation order (0, 1, 3)".
CLI::Validator ProfileOptionCheck(TVyrOptionReader read, const std::string& noun, const std::string& list,
                                  const std::string& typeName) {
  // The lambda takes its own copies of noun and list because the validator stays with the option
  // and runs during the parse, long after this call has returned.
  return CLI::Validator(
      [read, noun, list](std::string& text) {
        // Fresh options for each check: only the field under test differs from the defaults, so a
        // refusal can be blamed on this text. Rules between several options are therefore not
        // covered here; ReadProfileText applies those.
        SVyrProfileOptions options;
        std::string problem = read(text, options);
        if (problem.empty() && CVyrProfiler::Check(options) != CVyrProfiler::ERR_NONE) {
          problem = "'" + text + "' is not " + noun + " (" + list + ")";
        }
        return problem;
      },
      typeName);
}

// Gives a reason only for text that is no integer. An integer outside the allowed range is stored
// as it is and left to CVyrProfiler::Check.
std::string ReadWidth(const std::string& text, SVyrProfileOptions& options) {
  return VyrIntegerProblem(text, &options.width);
}

// Returns no reason even for text that is no number: the -1 it stores is what makes the layer
// refuse, and ProfileOptionCheck then words the message with the list of orders.
std::string ReadOrder(const std::string& text, SVyrProfileOptions& options) {
  // Spelt exactly: "01" and "+1" are no orders.
  int order = 0;
  // Writing the parsed number back and comparing catches other spellings: were "01" read as 1,
  // to_string would give "1", the texts would differ and -1 would be stored.
  options.order = VyrIntegerProblem(text, &order).empty() && std::to_string(order) == text ? order : -1;
  return {};
}

// An unknown name is stored as -1, a value outside the named reductions, so that the layer's rule
// refuses it and the message can list the valid names.
std::string ReadReduce(const std::string& text, SVyrProfileOptions& options) {
  if (!VyrReduceFromName(text, &options.reduce)) {
    options.reduce = static_cast<EVyrReduce>(-1);
  }
  return {};
}

// Works like ReadReduce: the -1 stands for an unknown name, and the empty result leaves the
// wording to ProfileOptionCheck.
std::string ReadMode(const std::string& text, SVyrProfileOptions& options) {
  if (!VyrBorderModeFromName(text, &options.mode)) {
    options.mode = static_cast<EVyrBorderMode>(-1);
  }
  return {};
}

} // namespace

// The options keep references to members of this object, so it must stay alive and in place until
// the parse is over. The order of registration is also the order in which SubcommandProblem
// compares and lists the names.
CVyrCommandLine::CVyrCommandLine()
    : m_App("vyrsample: profiles of PNG, TIFF, JPEG and GIF images along lines, circles, arcs and paths", "vyrsample"),
      m_pInject(nullptr), m_pInfo(nullptr), m_Coords{} {
  m_App.set_version_flag("--version", "vyrsample " VYR_VERSION);
  // Exactly one subcommand must be given. Dispatch relies on this when it takes a profile command
  // for granted after its other tests have failed.
  m_App.require_subcommand(1);
  m_App.footer(kOverview);
  AddProfileCommand(VYR_REGION_LINE, "Profile along the straight line from (X0, Y0) to (X1, Y1)",
                    "  vyrsample line cells.png 10 20 200 120\n"
                    "  vyrsample line cells.png 10 20 200 120 --nearest -o out/line.csv --plot out/line.png\n"
                    "  vyrsample line stack.tif 0 32 63 32 --page 2 --overlay out/line-overlay.png\n"
                    "  vyrsample line cells.png 10 20 200 120 --width 7 --reduce max --plot out/band.png\n"
                    "  vyrsample line cells.png -4.5 20 200.25 120 --spacing inclusive --order 3\n"
                    "\nA horizontal or vertical line may reach x = width and y = height; a diagonal\n"
                    "one must lie within 0..width-1 x 0..height-1. With --spacing inclusive the end\n"
                    "points may be fractions and lie anywhere: n = ceil(length + 1) samples, evenly\n"
                    "spaced, both end points included.");
  AddProfileCommand(VYR_REGION_CIRCLE, "Profile around the full circle about (CX, CY) through (PX, PY)",
                    "  vyrsample circle cells.png 128 128 208 128\n"
                    "  vyrsample circle cells.png 128 128 208 128 --plot out/ring.svg --overlay out/ring.png\n"
                    "  vyrsample circle cells.png 128 128 208 128 --width 9 --reduce none -o out/rings.csv\n"
                    "\nThe samples start at (PX, PY) and run once around, at most a pixel apart;\n"
                    "samples outside the image read 0 (or what --mode gives). A band of --width\n"
                    "is a set of concentric circles one pixel apart.");
  AddProfileCommand(VYR_REGION_ARC, "Profile along the arc from (X0, Y0) through (X1, Y1) to (X2, Y2)",
                    "  vyrsample arc cells.png 20 200 128 40 236 200\n"
                    "  vyrsample arc cells.png 20 200 128 40 236 200 --format json -o out/arc.json\n"
                    "\nThe three points must differ and must not lie on one straight line.");
  AddProfileCommand(VYR_REGION_PATH, "Profile along the polyline through (X0, Y0), (X1, Y1), ...",
                    "  vyrsample path cells.png 10 20 200 120 200 10\n"
                    "  vyrsample path cells.png 10.5 20 80 64.25 200 120 --width 5 --plot out/path.svg\n"
                    "  vyrsample path cells.png 10 20 80 64 200 120 --spline --width 9\n"
                    "  vyrsample path stack.tif --track drift.csv --all-pages --kymograph out/kymo.tif\n"
                    "\nTwo or more points, in doubles, anywhere. Each segment is sampled like a line\n"
                    "with --spacing inclusive; a shared vertex is sampled once.");
  AddInjectCommand();
  AddInfoCommand();
  // These helpers add the options of their command, bound to the request passed in, and return the
  // subcommand so that Dispatch can ask whether it was parsed.
  m_pView = VyrAddViewCommand(m_App, &m_View);
  m_pVolume = VyrAddVolumeCommand(m_App, &m_Volume);
  m_pStraighten = VyrAddStraightenCommand(m_App, &m_Straighten);
  m_pMeasure = VyrAddMeasureCommand(m_App, &m_Measure, &m_MeasureText);
}

// All commands registered here share the slots of m_Coords. That works because a run parses only
// one region, and ParsedRegion copies just as many slots as that region has names. m_Coords must
// be at least as long as the longest list of names.
void CVyrCommandLine::AddRegionArguments(CLI::App* app, EVyrRegionKind kind) {
  const std::vector<std::string> names = VyrRegionArgumentNames(kind);
  for (std::size_t i = 0; i < names.size(); ++i) {
    app->add_option(names[i], m_Coords[i], "integer pixel coordinate")->required()->check(VyrIntegerCheck());
  }
}

// Registers one region kind as a command of its own. The commands share m_Profile and m_Text,
// since only one of them can be parsed in a run. An option kept in m_Text stays empty when it is
// not given, which ReadProfileText uses to tell "absent" from a value equal to the default.
void CVyrCommandLine::AddProfileCommand(EVyrRegionKind kind, const std::string& help, const std::string& examples) {
  CLI::App* app = m_App.add_subcommand(VyrRegionKindName(kind), help);
  app->footer("Examples:\n" + examples + "\n" + kProfileOutputs);
  app->add_option("IMAGE", m_Profile.image, CVyrImageFile::FormatNames() + " file")->required();
  if (kind == VYR_REGION_LINE) {
    // Numbers here; whether they must be integers depends on --spacing.
    const std::vector<std::string> names = VyrRegionArgumentNames(kind);
    for (std::size_t i = 0; i < names.size(); ++i) {
      // Required unless --track gives them (ReadCurveText).
      app->add_option(names[i], m_LineText[i], "pixel coordinate (a fraction with --spacing inclusive)")
          ->type_name("FLOAT")
          ->check(VyrNumberCheck());
    }
    app->add_option("--spacing", m_Text.spacing, "inclusive: both end points sampled, fractions and any position")
        ->check(VyrChoiceCheck({"inclusive"}, "a spacing"));
  } else if (kind == VYR_REGION_PATH) {
    // Taken without a check: ReadPathText reads the points after the parse, where it can name the
    // faulty coordinate, such as Y1, and see whether the count is even.
    app->add_option("COORDS", m_PathText, "X0 Y0 X1 Y1 [X2 Y2 ...]: two or more points, in pixels");
  } else {
    AddRegionArguments(app, kind);
  }
  app->add_flag("--nearest", m_Profile.nearest, "read the nearest pixel instead of interpolating bilinearly");
  app->add_option(
         "--width", m_Text.width,
         "parallel paths read one pixel apart across the path (default 1; in pixels, whatever the calibration)")
      ->type_name("INT")
      ->check(ProfileOptionCheck(ReadWidth, "a width", "1, 2, 3, ...", "N"));
  app->add_option("--reduce", m_Text.reduce, "what becomes of the values across the band (default mean)")
      ->check(ProfileOptionCheck(ReadReduce, "a reduction", Joined(VyrReduceNames(), ", "),
                                 "{" + Joined(VyrReduceNames(), ",") + "}"));
  app->add_option("--order", m_Text.order, "interpolation: 0 nearest, 1 linear, 3 cubic B-spline (default 1)")
      ->check(ProfileOptionCheck(ReadOrder, "an interpolation order", "0, 1, 3", "{0,1,3}"));
  app->add_option("--mode", m_Text.mode, "what lies beyond the border (default constant)")
      ->check(ProfileOptionCheck(ReadMode, "a border mode", Joined(VyrBorderModeNames(), ", "),
                                 "{" + Joined(VyrBorderModeNames(), ",") + "}"));
  app->add_option("--cval", m_Text.cval, "the value beyond the border for --mode constant (default 0)")
      ->type_name("FLOAT")
      ->check(VyrNumberCheck());
  app->add_option("--format", m_Text.format, "table format (default json for -o *.json, csv otherwise)")
      ->check(CLI::IsMember({"csv", "json"}));
  app->add_option("-o,--output", m_Profile.output, "table file instead of standard output ('-')");
  app->add_option("--plot", m_Profile.plot, "plot of the profile against the distance (.png or .svg)")
      ->check(VyrExtensionCheck({"png", "svg"}));
  // Kept in a variable because --overlay-scale and --stretch below make sense only with an overlay
  // and are refused without one.
  CLI::Option* overlay = app->add_option("--overlay", m_Profile.overlay, "the image with the path drawn over it (.png)")
                             ->check(VyrExtensionCheck({"png"}));
  app->add_option("--overlay-scale", m_Text.overlayScale,
                  "overlay pixels per image pixel, nearest pixel (default: fit within 4096 a side, small images "
                  "enlarged to at least 512; at most 8192 a side)")
      ->type_name("FLOAT")
      ->check(VyrNumberCheck())
      ->needs(overlay);
  app->add_option("--stretch", m_Text.stretch,
                  "how the overlay shows 16-bit and float images: auto saturates 0.35 % of the samples, minmax "
                  "spans the smallest to the largest (default auto; 8-bit images are shown as they are)")
      ->check(CLI::IsMember({"auto", "minmax"}))
      ->needs(overlay);
  // Excludes --pixel-size and --frame-interval below: a request to ignore calibration cannot be
  // combined with one that supplies it.
  CLI::Option* pixels =
      app->add_flag("--pixels", m_Profile.scale.pixels, "distances in pixels, whatever calibration the file has");
  CLI::Option* size = app->add_option("--pixel-size", m_Text.pixelSize,
                                      "the size of a pixel, W or W,H (x and y), in --unit, instead of the file's");
  size->type_name("W[,H]")->excludes(pixels);
  CLI::Option* unit = app->add_option("--unit", m_Text.unit, "the length unit of --pixel-size (nm, um, mm, cm, m, in)");
  // The two options need each other, so a size without a unit and a unit without a size are both
  // refused during the parse.
  unit->needs(size);
  size->needs(unit);
  CLI::Option* interval =
      app->add_option("--frame-interval", m_Text.frameInterval, "the time between pages, for --kymograph's rows")
          ->type_name("T")
          ->excludes(pixels);
  app->add_option("--time-unit", m_Text.timeUnit, "the unit of --frame-interval (s, ms, min; default s)")
      ->needs(interval);
  CLI::Option* stats = app->add_flag("--stats", m_Profile.stats,
                                     "add the profile's statistics: length, mean, sd, min, max, max_at per channel");
  // An exclusion in CLI11 works both ways, so declaring it on one of the two options is enough.
  app->add_flag("--stats-only", m_Profile.statsOnly, "write the statistics without the profile")->excludes(stats);
  CLI::Option* page =
      app->add_option("--page", m_Profile.page, "page of a TIFF stack, from 0 (default 0)")->check(VyrPageCheck());
  CLI::Option* all = app->add_flag("--all-pages", m_Profile.allPages, "profile every page, for --kymograph");
  CLI::Option* kymo = app->add_option("--kymograph", m_Profile.kymograph,
                                      "float32 TIFF, one row per page: the profile through the stack (.tif, .tiff)");
  kymo->check(VyrExtensionCheck({"tif", "tiff"}));
  // Covers one direction only: --all-pages needs --kymograph. The reverse can be met by any of
  // four options, which needs() cannot express, so CheckStackOptions tests it after the parse.
  all->needs(kymo);
  AddStackOptions(app, page, all, kymo);
  if (kind == VYR_REGION_LINE || kind == VYR_REGION_PATH) {
    AddCurveOptions(app, kind, all);
    app->add_option("--compat", m_Text.compat, "imagej: ImageJ's Plot Profile samples, values and distances")
        ->check(VyrChoiceCheck({"imagej"}, "a compatibility"));
  }
  app->add_option("--save-roi", m_Profile.saveRoi,
                  "write the region to a ROI file: .roi, .zip (a set of this region alone) or .geojson")
      ->check(VyrExtensionCheck({"roi", "zip", "geojson", "json"}));
  // Remembers which kind belongs to which subcommand; ParsedRegion searches this list for the one
  // that was parsed.
  m_ProfileCommands.push_back({app, kind});
}

// Adds the options that choose pages and planes and ties them to the caller's --page, --all-pages
// and --kymograph, which must already exist. What cannot be said as a rule between two options is
// left to CheckStackOptions.
void CVyrCommandLine::AddStackOptions(CLI::App* app, CLI::Option* page, CLI::Option* all, CLI::Option* kymo) {
  // The pages of a kymograph: every page, a range of pages, or a hyperstack's
  // frames or slices through one plane; the pages are read one at a time.
  CLI::Option* pages =
      app->add_option("--pages", m_Profile.pages, "pages A, A + STEP, ... below B, for --kymograph (A:B or A:B:STEP)")
          ->type_name("A:B[:STEP]");
  CLI::Option* frames = app->add_flag("--all-frames", m_Profile.allFrames,
                                      "every frame of a hyperstack at one channel and slice, for --kymograph");
  CLI::Option* slices = app->add_flag("--all-slices", m_Profile.allSlices,
                                      "every slice of a hyperstack at one channel and frame, for --kymograph");
  const std::vector<CLI::Option*> rows = {all, pages, frames, slices};
  // At most one option may choose the rows of the kymograph. The inner loop starts at i + 1
  // because an exclusion holds both ways, so the four options need six declarations.
  for (std::size_t i = 0; i < rows.size(); ++i) {
    for (std::size_t j = i + 1; j < rows.size(); ++j) {
      rows[i]->excludes(rows[j]);
    }
  }
  pages->needs(kymo);
  frames->needs(kymo);
  slices->needs(kymo);
  // Their plane is given by --channel, --slice and --frame.
  frames->excludes(page);
  // --page already names one page outright, while these flags walk through many pages, so the two
  // cannot be combined.
  slices->excludes(page);
  const struct {
    const char* name;
    int* value;
    const char* help;
  } planes[] = {{"--channel", &m_Profile.channel, "channel of a hyperstack, from 0 (default 0)"},
                {"--slice", &m_Profile.slice, "slice (z) of a hyperstack, from 0 (default 0)"},
                {"--frame", &m_Profile.frame, "frame (time) of a hyperstack, from 0 (default 0)"}};
  // The table holds pointers, so *value is the int in m_Profile itself. The option refers to that
  // int and not to the table, which is gone when this method returns.
  for (const auto& [name, value, help] : planes) {
    const CLI::Validator index(
        [](std::string& text) {
          int number = 0;
          std::string problem = VyrIntegerProblem(text, &number);
          // A negative integer gets the index message, so "-1" gives "'-1' is not an index (0, 1,
          // 2, ...)". In the other cases the reason from VyrIntegerProblem is passed on, and it is
          // empty for a valid index.
          return problem.empty() && number < 0 ? "'" + text + "' is not an index (0, 1, 2, ...)" : problem;
        },
        "INDEX");
    CLI::Option* option = app->add_option(name, *value, help)->check(index);
    // A plane given by channel, slice and frame is another way to name a page, so it cannot stand
    // beside options that count pages directly.
    option->excludes(page);
    option->excludes(all);
    option->excludes(pages);
  }
  // An axis that is walked through cannot be fixed as well: --all-frames goes with --slice 2 but
  // not with --frame 2. This has to follow the loop, because get_option throws for a name that has
  // not been added yet.
  app->get_option("--frame")->excludes(frames);
  app->get_option("--slice")->excludes(slices);
  app->add_option("--workers", m_Text.workers,
                  "threads that read and profile the kymograph's pages, each holding one (default 1)")
      ->type_name("INT")
      ->check(VyrCountCheck("a worker count"));
}

// Tests what the parser's needs() cannot: it would demand every option it is given, while here any
// one of the four is enough. Dispatch calls this before the profile runs, so a refusal comes
// before any image work.
void CVyrCommandLine::CheckStackOptions() const {
  const bool rows = m_Profile.allPages || !m_Profile.pages.empty() || m_Profile.allFrames || m_Profile.allSlices;
  const char* const kRows = "--all-pages, --pages, --all-frames or --all-slices";
  if (!m_Profile.kymograph.empty() && !rows) {
    throw UsageError(std::string("--kymograph requires ") + kRows);
  }
  if (!m_Text.workers.empty() && !rows) {
    throw UsageError(std::string("--workers requires ") + kRows);
  }
}

void CVyrCommandLine::AddInjectCommand() {
  m_pInject = m_App.add_subcommand("inject", "Write values along a region into a copy of the image");
  m_pInject->footer("Examples:\n"
                    "  vyrsample inject cells.png line 10 20 200 120 --value 255 -o out/marked.png\n"
                    "  vyrsample line cells.png 10 20 200 120 -o out/line.csv\n"
                    "  vyrsample inject blank.png line 10 20 200 120 --values out/line.csv -o out/copy.png\n"
                    "\n--values takes vyrsample's own table (the channel columns are used), a table\n"
                    "with a header of your own (channel columns by name: value, alpha, red, green,\n"
                    "blue; or by position with one column per channel) or rows of one number per\n"
                    "channel, one row per sample. Values are rounded and saturated to the image's\n"
                    "pixel type (--value nan is refused for integer images); samples outside the\n"
                    "image are skipped. The copy keeps every page; its format follows OUT's\n"
                    "extension, and OUT may be IMAGE itself.");
  m_pInject->add_option("IMAGE", m_Inject.image, CVyrImageFile::FormatNames() + " file")->required();
  CLI::Option_group* source = m_pInject->add_option_group("values", "what to write");
  source->add_option("--values", m_Inject.valuesFile, "CSV file of values, one row per sample");
  source->add_option("--value", m_Inject.value, "one value for every sample and channel");
  // Exactly one of --values and --value must be given; neither and both are refused by the parser.
  source->require_option(1);
  m_pInject->add_option("-o,--output", m_Inject.output, "the copy (.png, .tif or .tiff)")
      ->required()
      ->check(VyrExtensionCheck({"png", "tif", "tiff"}));
  m_pInject->add_option("--page", m_Inject.page, "page of a TIFF stack to write into (default 0)")
      ->check(VyrPageCheck());
  // The region is a subcommand nested in inject, and exactly one is required, so ParsedRegion
  // finds a match in m_InjectRegions.
  m_pInject->require_subcommand(1);
  const struct {
    EVyrRegionKind kind;
    const char* help;
  } regions[] = {{VYR_REGION_LINE, "along the line X0 Y0 X1 Y1"},
                 {VYR_REGION_CIRCLE, "around the circle CX CY PX PY"},
                 {VYR_REGION_ARC, "along the arc X0 Y0 X1 Y1 X2 Y2"}};
  for (const auto& [kind, help] : regions) {
    CLI::App* region = m_pInject->add_subcommand(VyrRegionKindName(kind), help);
    // A line here takes whole pixels through m_Coords, unlike the line profile command, which
    // keeps its coordinates as text in m_LineText for the sake of fractions.
    AddRegionArguments(region, kind);
    // The options of inject may follow the coordinates.
    region->fallthrough();
    // Kept apart from m_ProfileCommands: the "line" under inject is a different subcommand object
    // from the "line" at the top level.
    m_InjectRegions.push_back({region, kind});
  }
}

void CVyrCommandLine::AddInfoCommand() {
  m_pInfo = m_App.add_subcommand("info", "Print the size, pixel type, channels and pages of an image");
  m_pInfo->footer("Examples:\n  vyrsample info stack.tif\n  vyrsample info cells.png");
  m_pInfo->add_option("IMAGE", m_Info.image, CVyrImageFile::FormatNames() + " file")->required();
}

// Finds the parsed command in the given list and copies its coordinates; if none was parsed, the
// shape comes back as constructed. For line and path profiles the kind is what counts, since
// ReadLineText and ReadPathText clear these coordinates and store their own.
SVyrRegionShape CVyrCommandLine::ParsedRegion(const std::vector<SRegionCommand>& commands) const {
  SVyrRegionShape shape;
  for (const SRegionCommand& command : commands) {
    if (command.app->parsed()) {
      shape.kind = command.kind;
      const std::size_t count = VyrRegionArgumentNames(command.kind).size();
      // Copies only the slots this kind uses: a circle has CX, CY, PX and PY, so the first four.
      // The cast gives the signed type that iterator arithmetic expects.
      shape.coords.assign(m_Coords.begin(), m_Coords.begin() + static_cast<std::ptrdiff_t>(count));
    }
  }
  return shape;
}

// Tests the commands one by one and ends with the profile commands, which need no test because the
// parser has made sure that one subcommand was given. Errors leave as exceptions and are handled
// in Run.
int CVyrCommandLine::Dispatch() {
  if (m_pView->parsed()) {
    return VyrRunView(m_View);
  }
  if (m_pMeasure->parsed()) {
    VyrReadMeasureText(m_MeasureText, &m_Measure);
    return VyrRunMeasure(m_Measure);
  }
  if (m_pInfo->parsed()) {
    return VyrRunInfo(m_Info);
  }
  if (m_pVolume->parsed()) {
    return VyrRunVolume(m_Volume);
  }
  if (m_pStraighten->parsed()) {
    return VyrRunStraighten(m_Straighten);
  }
  if (m_pInject->parsed()) {
    m_Inject.region = ParsedRegion(m_InjectRegions);
    return VyrRunInject(m_Inject);
  }
  // The region must be set before ReadProfileText, which looks at its kind to decide whether the
  // line or the path text has to be read.
  m_Profile.region = ParsedRegion(m_ProfileCommands);
  ReadProfileText();
  CheckStackOptions();
  return VyrRunProfile(m_Profile);
}

// Converts the texts of a profile command into m_Profile. An empty text means the option was not
// given, and its field in the request then keeps its initial value.
void CVyrCommandLine::ReadProfileText() {
  // Every text below has passed its check during the parse; what is left are
  // the rules that tie several arguments together.
  SVyrBandRequest& band = m_Profile.band;
  int number = 0;
  if (!m_Text.width.empty()) {
    // The result is ignored because the option's check has already accepted this text as an
    // integer; the call is made for the number only.
    VyrIntegerProblem(m_Text.width, &number);
    band.width = number;
  }
  if (!m_Text.reduce.empty()) {
    band.reduce = VyrReduceFromName(m_Text.reduce);
  }
  if (!m_Text.order.empty()) {
    VyrIntegerProblem(m_Text.order, &number);
    band.order = number;
    // Involves two options, so the check of --order alone could not judge it.
    if (band.OrderContradicts(m_Profile.nearest)) {
      throw UsageError("--order " + m_Text.order + " contradicts --nearest, which is --order 0");
    }
  }
  if (!m_Text.mode.empty()) {
    band.mode = VyrBorderModeFromName(m_Text.mode);
  }
  if (!m_Text.cval.empty()) {
    double value = 0.0;
    VyrParseNumber(m_Text.cval, &value);
    band.cval = value;
  }
  if (!m_Text.overlayScale.empty()) {
    double value = 0.0;
    VyrParseNumber(m_Text.overlayScale, &value);
    // Written as !(value > 0.0) so that a NaN is refused too, since any comparison with NaN is
    // false; isfinite then rules out infinity.
    if (!(value > 0.0) || !std::isfinite(value)) {
      throw UsageError("--overlay-scale: '" + m_Text.overlayScale + "' is not a positive number");
    }
    m_Profile.overlayScale = value;
  }
  // No text and "auto" both end up as automatic stretching; only "minmax" selects the other.
  m_Profile.stretch = m_Text.stretch == "minmax" ? VYR_STRETCH_MINMAX : VYR_STRETCH_AUTO;
  if (!m_Text.workers.empty()) {
    VyrIntegerProblem(m_Text.workers, &m_Profile.workers);
  }
  // Both flags must be set before ReadLineText runs, because they decide whether a line is read as
  // doubles or as integers.
  m_Profile.inclusive = m_Text.spacing == "inclusive";
  m_Profile.imagej = m_Text.compat == "imagej";
  // --width is not among the options tested, so a band width may be combined with --compat imagej.
  if (m_Profile.imagej &&
      (m_Profile.inclusive || m_Profile.nearest || band.reduce || band.order || band.mode || band.cval)) {
    throw UsageError("--compat imagej reads as ImageJ does: it takes no --spacing, --nearest, --reduce, --order, "
                     "--mode or --cval");
  }
  if (m_Profile.imagej && m_Profile.allPages) {
    throw UsageError("--compat imagej profiles one page; measure --all-pages --compat imagej profiles them all");
  }
  if (!m_Text.format.empty()) {
    m_Profile.format = m_Text.format;
  } else {
    const std::string& out = m_Profile.output;
    // More than five characters are required, so there must be something before the extension:
    // "a.json" and "a.JSON" select JSON, a bare ".json" gives CSV. The length test also keeps
    // size() - 5 from wrapping around for short names such as "-".
    const bool json = out.size() > 5 && CLI::detail::to_lower(out.substr(out.size() - 5)) == ".json";
    m_Profile.format = json ? "json" : "csv";
  }
  ReadScaleText();
  if (ReadCurveText()) {
    return; // the coordinates come from --track
  }
  // Circles and arcs need nothing here: their integers were checked in the parse and copied by
  // ParsedRegion.
  if (m_Profile.region.kind == VYR_REGION_LINE) {
    ReadLineText();
  } else if (m_Profile.region.kind == VYR_REGION_PATH) {
    ReadPathText();
    CheckCurveVertices();
  }
}

// Reads the calibration given on the command line. Each value is stored in the request only after
// it has passed its test, and the first one that fails ends the method with a usage error.
void CVyrCommandLine::ReadScaleText() {
  SVyrScaleRequest& scale = m_Profile.scale;
  // The finite test comes on top of the sign because infinity would pass a comparison with 0.
  const auto positive = [](const std::string& text, double* value) {
    return VyrParseNumber(text, value) && std::isfinite(*value) && *value > 0.0;
  };
  if (!m_Text.pixelSize.empty()) {
    const std::string& text = m_Text.pixelSize;
    const std::size_t comma = text.find(',');
    double w = 0.0;
    double h = 0.0;
    // Without a comma the whole text is the width; with one, both halves must be positive numbers.
    // "0.5,0.25" gives w = 0.5 and h = 0.25, while "0.5" sets only w, which is then used for the
    // height as well.
    const bool read = comma == std::string::npos
                          ? positive(text, &w)
                          : positive(text.substr(0, comma), &w) && positive(text.substr(comma + 1), &h);
    if (!read) {
      throw UsageError("--pixel-size: '" + text + "' is not W or W,H (positive numbers)");
    }
    scale.pixelWidth = w;
    scale.pixelHeight = comma == std::string::npos ? w : h;
  }
  if (!m_Text.unit.empty()) {
    // An empty result is how the normalising function reports a unit it does not know. The time
    // unit below is handled in the same way.
    scale.unit = VyrNormaliseLengthUnit(m_Text.unit);
    if (scale.unit.empty()) {
      throw UsageError("--unit: '" + m_Text.unit + "' is not a length unit (nm, um, mm, cm, m, in)");
    }
  }
  if (!m_Text.frameInterval.empty()) {
    double t = 0.0;
    if (!positive(m_Text.frameInterval, &t)) {
      throw UsageError("--frame-interval: '" + m_Text.frameInterval + "' is not a positive number");
    }
    scale.frameInterval = t;
  }
  if (!m_Text.timeUnit.empty()) {
    scale.timeUnit = VyrNormaliseTimeUnit(m_Text.timeUnit);
    if (scale.timeUnit.empty()) {
      throw UsageError("--time-unit: '" + m_Text.timeUnit + "' is not a time unit (s, ms, min)");
    }
  }
}

// Fills one of two places: vertices, in doubles, for --spacing inclusive and --compat imagej, or
// the region's integer coords otherwise. Both are cleared first, since ParsedRegion has put values
// into coords that do not come from the line's text.
void CVyrCommandLine::ReadLineText() {
  const std::vector<std::string> names = VyrRegionArgumentNames(VYR_REGION_LINE);
  SVyrRegionShape& shape = m_Profile.region;
  shape.coords.clear();
  m_Profile.vertices.clear();
  for (std::size_t i = 0; i < m_LineText.size(); ++i) {
    const std::string& text = m_LineText[i];
    if (m_Profile.inclusive || m_Profile.imagej) {
      double value = 0.0;
      VyrParseNumber(text, &value);
      if (!std::isfinite(value)) {
        throw UsageError(names[i] + ": '" + text + "' is not a finite number");
      }
      m_Profile.vertices.push_back(value);
      continue;
    }
    int value = 0;
    const std::string problem = VyrIntegerProblem(text, &value);
    if (!problem.empty()) {
      double number = 0.0;
      // Adds the hint about --spacing only where it would help. For "10.5" the floor is 10, so the
      // number is a fraction and the hint appears; a whole number refused for another reason
      // equals its floor and gets none.
      const bool fraction = VyrParseNumber(text, &number) && std::isfinite(number) && number != std::floor(number);
      throw UsageError(names[i] + ": " + problem +
                       (fraction ? " (fractional end points need --spacing inclusive)" : std::string()));
    }
    shape.coords.push_back(value);
  }
}

// Reads the points of a path into m_Profile.vertices as x and y in turn, and leaves the region's
// integer coords empty. Throws a usage error at the first text that is not a finite number.
void CVyrCommandLine::ReadPathText() {
  std::vector<double>& vertices = m_Profile.vertices;
  vertices.clear();
  m_Profile.region.coords.clear();
  for (std::size_t i = 0; i < m_PathText.size(); ++i) {
    // Rebuilds the name used in the help from the position: i = 3 is odd and 3 / 2 is 1, which
    // gives Y1.
    const std::string name = (i % 2 == 0 ? "X" : "Y") + std::to_string(i / 2);
    double value = 0.0;
    if (!VyrParseNumber(m_PathText[i], &value)) {
      throw UsageError(name + ": '" + m_PathText[i] + "' is not a number");
    }
    if (!std::isfinite(value)) {
      throw UsageError(name + ": '" + m_PathText[i] + "' is not a finite number");
    }
    vertices.push_back(value);
  }
  // Tested before the minimum, so three coordinates are reported as an incomplete pair, while none
  // or two get the message about too few points.
  if (vertices.size() % 2 != 0) {
    throw UsageError("path: " + std::to_string(vertices.size()) + " coordinates: they come in pairs, X Y");
  }
  if (vertices.size() < 4) {
    throw UsageError("path: a path needs at least two points (X0 Y0 X1 Y1)");
  }
}

// Returns an empty text if the word is a registered subcommand, and otherwise the message to
// print, with the nearest name if one is close or else the full list.
std::string CVyrCommandLine::SubcommandProblem(const std::string& word) const {
  std::vector<std::string> names;
  // The filter that accepts everything is needed: without one, CLI11 returns only the subcommands
  // already parsed, and nothing has been parsed at this point.
  for (const CLI::App* sub : m_App.get_subcommands([](const CLI::App*) { return true; })) {
    if (sub->get_name() == word) {
      return {};
    }
    names.push_back(sub->get_name());
  }
  // The closest name by edit distance, when it is close enough to be a typo.
  std::string closest;
  // One more than the largest distance accepted, so a name must be within two edits. The later
  // comparison is strict, which means that on a tie the name registered first is kept.
  std::size_t best = 3;
  for (const std::string& name : names) {
    // One row of the edit distance table, reused for each letter of the word. After i letters,
    // row[j] is the number of edits between those letters and the first j letters of the name. It
    // starts with i = 0, where j letters have to be inserted.
    std::vector<std::size_t> row(name.size() + 1);
    for (std::size_t j = 0; j <= name.size(); ++j) {
      row[j] = j;
    }
    for (std::size_t i = 1; i <= word.size(); ++i) {
      // Holds the value up and to the left, which row[j] no longer has once it is overwritten. It
      // must be saved before row[0] changes and carried along through `above`.
      std::size_t diagonal = row[0];
      row[0] = i;
      for (std::size_t j = 1; j <= name.size(); ++j) {
        const std::size_t above = row[j];
        // The cheapest of dropping a letter of the word, inserting one of the name, or replacing
        // one, which costs nothing if the two letters match.
        row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (word[i - 1] == name[j - 1] ? 0 : 1)});
        diagonal = above;
      }
    }
    // A swap of two neighbouring letters counts as one slip.
    const bool swapped = word.size() == name.size() && [&] {
      std::size_t k = 0;
      // Stops at the first difference. Both words have the same length here, so k is a valid index
      // for either.
      while (k < word.size() && word[k] == name[k]) {
        ++k;
      }
      // The two letters must be crossed and the rest identical. For "lien" and "line", k stops at
      // 2, "en" against "ne" is a swap and nothing follows, so the distance is 1 where plain edits
      // would count 2.
      return k + 1 < word.size() && word[k] == name[k + 1] && word[k + 1] == name[k] &&
             word.substr(k + 2) == name.substr(k + 2);
    }();
    const std::size_t distance = swapped ? 1 : row[name.size()];
    // The second condition matters for names of one or two letters, where two edits could replace
    // the whole name and the suggestion would mean nothing.
    if (distance < best && distance < name.size()) {
      best = distance;
      closest = name;
    }
  }
  if (!closest.empty()) {
    return "'" + word + "' is not a subcommand; did you mean '" + closest + "'?";
  }
  std::string list;
  for (const std::string& name : names) {
    list += (list.empty() ? "" : ", ") + name;
  }
  return "'" + word + "' is not a subcommand (" + list + ")";
}

// Runs in three stages: a look at the first word, the parse, then the command. A failure in the
// first two always means bad usage; in the third the exception decides the exit code.
int CVyrCommandLine::Run(int argc, char** argv) {
  // A first argument with a dash, such as --help, goes straight to the parser, as does an empty
  // command line. Other words are checked here first, so that a typo is answered with a
  // suggestion.
  if (argc > 1 && argv[1][0] != '-') {
    const std::string problem = SubcommandProblem(argv[1]);
    if (!problem.empty()) {
      std::fprintf(stderr, "vyrsample: %s\n", problem.c_str());
      return kUsageError;
    }
  }
  try {
    m_App.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    // In CLI11 the requests for help and version are exceptions derived from ParseError, so they
    // must be caught before it; otherwise --help would end as a usage error. exit() prints the
    // text and returns the exit code.
    return m_App.exit(e);
  } catch (const CLI::CallForAllHelp& e) {
    return m_App.exit(e);
  } catch (const CLI::CallForVersion& e) {
    return m_App.exit(e);
  } catch (const CLI::ParseError& e) {
    std::fprintf(stderr, "vyrsample: %s\n", e.what());
    return kUsageError;
  }
  try {
    return Dispatch();
  } catch (const CVyrToolError& e) {
    std::fprintf(stderr, "vyrsample: %s\n", e.what());
    // The error carries its own code: a UsageError thrown while the texts were read gives 2, the
    // same as a failed parse.
    return e.GetExitCode();
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "vyrsample: out of memory\n");
    // Caught before std::exception, its base class, to print a plain message instead of the
    // library's what() text.
    return CVyrToolError::kBadInput;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "vyrsample: %s\n", e.what());
    // Whatever else the command throws as a standard exception counts as bad input, so it ends
    // with a message and an exit code instead of terminating the process.
    return CVyrToolError::kBadInput;
  }
}
