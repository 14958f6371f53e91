// vyrsample: profiles of PNG and TIFF images along lines, circles and arcs,
// from the command line. `vyrsample --help` lists the subcommands.
#include "VyrCairoOutput.h"
#include "VyrCommandLine.h"

#include <vyr/VyrOutputFile.h>

int main(int argc, char** argv) {
  CVyrOutputFile::RemoveTemporariesOnSignals();
  const int code = CVyrCommandLine().Run(argc, argv);
  VyrReleaseDrawingCaches();
  return code;
}
