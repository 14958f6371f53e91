// VyrHttpServer.h: CVyrHttpServer, the viewer's HTTP transport: requests in,
// replies out, on 127.0.0.1, with every bound built in, over libmicrohttpd's
// event loop (a slow or idle client holds a socket, never a thread).
//
//   CVyrHttpServer http(SVyrHttpLimits{});
//   http.SetAdmission([](const SVyrHttpRequest& req, SVyrHttpResponse& res) { ... return true; });
//   http.SetHandler([](const SVyrHttpRequest& req, SVyrHttpResponse& res) { res.set_content("hi", "text/plain"); });
//   http.Bind(0);
//   std::thread serving([&] { http.Serve(); });
//   ... http.Stop(); serving.join();
//
// What it refuses itself, before the handler sees the request (the error
// handler gives each its text): a request target longer than maxTarget
// (414), more than maxHeaders header lines (431), a request head beyond
// maxHead (its own 414 or 431), a body beyond maxBody, announced or chunked
// (413, counted as it arrives and never kept beyond the bound), and any body
// with a Content-Encoding (415: bodies are never inflated). A request whose
// head and body are not in after `deadline` seconds, or that is silent for
// `idle` seconds, is closed. When the connections near the limit, the oldest
// that carry no admitted request are closed: a flood of sockets leaves room
// for the user's. The names of the request's and reply's members are the
// handlers' own.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

/// One request: the head as sent (the path and the query's names and values
/// percent-decoded), and the body.
struct SVyrHttpRequest {
  std::string method;
  std::string path;
  std::multimap<std::string, std::string> params;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;

  /// The first header of that name (any case), or "".
  std::string get_header_value(const std::string& name) const;
  std::size_t get_header_value_count(const std::string& name) const;
  /// The first query parameter of that name, or "".
  std::string get_param_value(const std::string& name) const;
  std::size_t get_param_value_count(const std::string& name) const;
};

/// One reply: its status, headers and body.
struct SVyrHttpResponse {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;

  void set_header(const std::string& name, const std::string& value);
  /// Takes `text` as the body (a temporary is moved, not copied).
  void set_content(std::string text, const std::string& type);
  void set_content(const char* data, std::size_t size, const std::string& type);
};

struct SVyrHttpLimits {
  std::size_t maxTarget = 8192;       ///< the request line's path and query
  std::size_t maxHeaders = 100;       ///< header lines
  std::size_t maxHead = 64 * 1024;    ///< a connection's buffer for the head
  std::size_t maxBody = 256 * 1024;   ///< a body, announced or chunked
  unsigned int deadline = 10;         ///< seconds for a request's head and body
  unsigned int idle = 5;              ///< seconds of silence on a connection
  unsigned int maxConnections = 1024; ///< lowered to fit the open-file limit
  unsigned int workers = 4;           ///< threads that run the handler
};

class CVyrHttpServer {
public:
  using Handler = std::function<void(const SVyrHttpRequest&, SVyrHttpResponse&)>;
  /// Sees each request once its head is in, before its body is read: true
  /// lets it on, false sends `res` (its status and body) instead.
  using Admission = std::function<bool(const SVyrHttpRequest&, SVyrHttpResponse&)>;

  explicit CVyrHttpServer(const SVyrHttpLimits& limits);
  CVyrHttpServer(const CVyrHttpServer&) = delete;
  CVyrHttpServer& operator=(const CVyrHttpServer&) = delete;
  ~CVyrHttpServer();

  void SetAdmission(Admission admission);
  /// Answers an admitted request with its body; runs on a worker thread.
  /// An exception from it becomes a 500.
  void SetHandler(Handler handler);
  /// Gives a refusal of this server's own (`res.status` set, `res.body`
  /// empty) its body.
  void SetErrorHandler(Handler handler);
  /// Headers added to every reply.
  void SetDefaultHeaders(std::vector<std::pair<std::string, std::string>> headers);

  /// Listens on 127.0.0.1:`port` (0: a free port), SO_REUSEADDR only;
  /// returns the port, or -1 when it cannot.
  int Bind(int port);
  /// Answers requests until Stop; false when it could not serve.
  bool Serve();
  /// Ends Serve (from another thread).
  void Stop();

private:
  struct SImpl;
  std::unique_ptr<SImpl> m_pImpl;
};
