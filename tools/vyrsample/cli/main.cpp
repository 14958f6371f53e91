// vyrsample: profiles of PNG, TIFF, JPEG and GIF images along lines, circles,
// arcs and paths, from the command line. `vyrsample --help` lists the subcommands.
#include "VyrCairoOutput.h"
#include "VyrCommandLine.h"

#include <vyr/VyrOutputFile.h>

int main(int argc, char** argv) {
  CVyrOutputFile::RemoveTemporariesOnSignals();
  const int code = CVyrCommandLine().Run(argc, argv);
  VyrReleaseDrawingCaches();
  return code;
}
