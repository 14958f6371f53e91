// VyrSvgIds.h: CVyrSvgIdSink, a byte sink that numbers the ids of an SVG
// document within it on their way to another sink.
//
// Cairo names a drawing's surfaces after a counter of the whole process
// ("surface1" in a process that drew nothing before, "surface7" after six
// other surfaces), so the same plot drawn twice in one process would differ.
// Renumbered, each document reads the same wherever it was drawn.
//
//   CVyrSvgIdSink svg(out);          // out: the file or memory sink
//   ... Cairo writes the document into svg ...
//   if (!svg.Finish()) { ... a write to out failed ... }
#pragma once

#include "VyrByteSink.h"

#include <map>
#include <string>

/// The numbers of the document's "surface" and "image" ids, where they are
/// defined (id="surface7") and referred to ("#surface7"), are replaced by 1,
/// 2, ... in the order each number first appears, separately for each
/// prefix; an id is the prefix, 1 to 20 digits and a closing '"' or ')'.
/// Everything else, every other id included, passes as it is. The text
/// goes out as it comes, held back only by the few bytes an id may span.
class CVyrSvgIdSink : public CVyrByteSink {
public:
  /// Writes the renumbered document into `target`, which outlives this sink.
  explicit CVyrSvgIdSink(CVyrByteSink& target);

  /// Renumbers what it can of the text so far and writes it on. False when
  /// a write to the target failed.
  bool Write(const void* data, std::size_t size) override;
  /// Writes the rest; call after the document's last byte. False when a
  /// write to the target failed.
  bool Finish();

private:
  // Renumbers m_Pending from its start, up to its end when `last`, or else
  // while an id starting there would fit, and writes that part on.
  bool Pass(bool last);

  CVyrByteSink& m_Target;
  std::string m_Pending;
  std::map<std::string, std::string> m_Numbers[2];
};

/// `svg` renumbered as CVyrSvgIdSink renumbers a document.
std::string VyrRenumberSvgIds(const std::string& svg);
