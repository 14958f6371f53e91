// VyrMemorySink.h: CVyrMemorySink, a byte sink that keeps what it is given.
//
//   CVyrMemorySink sink("plot.svg");
//   ... write ...
//   std::string bytes = sink.TakeBytes();
#pragma once

#include "VyrByteSink.h"

#include <string>

class CVyrMemorySink : public CVyrByteSink {
public:
  explicit CVyrMemorySink(std::string name) : CVyrByteSink(std::move(name)) {}

  /// Appends to the bytes; throws std::bad_alloc when memory runs out.
  bool Write(const void* data, std::size_t size) override {
    m_Bytes.append(static_cast<const char*>(data), size);
    return true;
  }
  /// The bytes so far.
  const std::string& GetBytes() const noexcept { return m_Bytes; }
  /// The bytes so far, moved out; the sink is empty afterwards.
  std::string TakeBytes() noexcept { return std::move(m_Bytes); }

private:
  std::string m_Bytes;
};
