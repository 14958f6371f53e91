// VyrViewServer.h: CVyrViewServer, the HTTP server behind `vyrsample view`:
// one image, its page, and the profiles the page asks for.
//
//   CVyrViewServer server("cells.png", 0);   // loads the image
//   server.Bind(0);                          // 127.0.0.1, a free port
//   std::puts(server.GetUrl().c_str());      // http://127.0.0.1:PORT/?token=...
//   std::thread serving([&] { server.Serve(); });
//   ... server.Stop(); serving.join();
//
// It listens on 127.0.0.1 only. Every request must carry the token of the
// address (?token=...) and a Host header of 127.0.0.1:PORT or
// localhost:PORT, else it is refused (403). It serves the page's assets
// compiled into the tool, the image it was started with as an 8-bit picture
// (stretched as the overlay stretches it), pixel values, and profiles and
// downloads computed in this process from the page it loaded; no path from a
// request reaches the file system. A bad request gets a 4xx and a one-line reason.
#pragma once

#include <memory>
#include <string>

class CVyrViewServer {
public:
  /// Loads page `page` of `image` and draws its picture. Throws CVyrToolError
  /// naming the file or page.
  CVyrViewServer(const std::string& image, int page);
  CVyrViewServer(const CVyrViewServer&) = delete;
  CVyrViewServer& operator=(const CVyrViewServer&) = delete;
  ~CVyrViewServer();

  /// Binds 127.0.0.1:`port` (0: a free port) and returns the port. Throws
  /// CVyrToolError when it cannot.
  int Bind(int port);
  /// The page's address, with the token.
  std::string GetUrl() const;
  /// Answers requests until Stop; call after Bind. False when it could not
  /// serve.
  bool Serve();
  /// Ends Serve (from another thread).
  void Stop();

private:
  struct SImpl;
  std::unique_ptr<SImpl> m_pImpl;
};
