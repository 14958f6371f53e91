// VyrViewRefusal.h: CVyrViewRefusal, a request the viewer turns down.
//
//   throw CVyrViewRefusal(400, "width: 0 is not from 1 to 255");
#pragma once

#include <stdexcept>
#include <string>

/// The HTTP status (4xx) and a one-line reason.
class CVyrViewRefusal : public std::runtime_error {
public:
  CVyrViewRefusal(int status, const std::string& reason) : std::runtime_error(reason), m_nStatus(status) {}
  int GetStatus() const noexcept { return m_nStatus; }

private:
  int m_nStatus;
};
