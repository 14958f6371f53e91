// VyrByteSink.h: CVyrByteSink, where a writer's bytes go: a file
// (CVyrFileSink) or memory (CVyrMemorySink). The writers of tables, plots and
// overlays take one, so that the command line writes files and the viewer
// answers with the same bytes from memory.
//
//   CVyrMemorySink sink("profile");
//   VyrWriteCsv(profile, sink);
//   std::string bytes = sink.TakeBytes();
#pragma once

#include <cstddef>
#include <string>
#include <utility>

class CVyrByteSink {
public:
  /// A sink whose failures are reported as `name`'s (a file's path,
  /// "standard output").
  explicit CVyrByteSink(std::string name) : m_Name(std::move(name)) {}
  CVyrByteSink(const CVyrByteSink&) = delete;
  CVyrByteSink& operator=(const CVyrByteSink&) = delete;
  virtual ~CVyrByteSink() = default;

  /// Appends `size` bytes. False, with errno set where the system gave a
  /// reason, when they could not all be written; the caller words the error.
  virtual bool Write(const void* data, std::size_t size) = 0;
  /// The name errors give.
  const std::string& GetName() const noexcept { return m_Name; }

private:
  std::string m_Name;
};
