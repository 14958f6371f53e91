// VyrFileSink.h: CVyrFileSink, a byte sink over an open stream (an output
// file's temporary file, standard output).
//
//   CVyrFileSink sink(out->GetStream(), out->GetPath());
#pragma once

#include "VyrByteSink.h"

#include <cstdio>

class CVyrFileSink : public CVyrByteSink {
public:
  /// Writes to `stream`, which the caller keeps open and closes; errors name
  /// `name`.
  CVyrFileSink(std::FILE* stream, std::string name) : CVyrByteSink(std::move(name)), m_pStream(stream) {}

  /// fwrite: false, errno as it left it, when not every byte was written.
  bool Write(const void* data, std::size_t size) override { return std::fwrite(data, 1, size, m_pStream) == size; }

private:
  std::FILE* m_pStream;
};
