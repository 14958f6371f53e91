// VyrSvgIds.h: the ids of an SVG document numbered within it.
//
// Cairo names a drawing's surfaces after a counter of the whole process
// ("surface1" in a process that drew nothing before, "surface7" after six
// other surfaces), so the same plot drawn twice in one process would differ.
// Renumbered, each document reads the same wherever it was drawn.
//
//   std::string svg = VyrRenumberSvgIds(drawn);   // id="surface7" -> id="surface1"
#pragma once

#include <string>

/// `svg` with the numbers of its "surface" and "image" ids, where they are
/// defined (id="surface7") and referred to ("#surface7"), replaced by 1, 2, ...
/// in the order each number first appears, separately for each prefix.
/// Everything else, and every other id, is left as it is.
std::string VyrRenumberSvgIds(const std::string& svg);
