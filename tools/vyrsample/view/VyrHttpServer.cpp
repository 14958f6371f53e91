/*
 * Runs an HTTP server on the loopback address with one event-loop thread and a small pool of
 * workers. MHD's callbacks gather a request on the loop's thread: the head is checked and
 * admitted, the body collected, then the connection is suspended and its exchange queued. A worker
 * runs the handler, marks the exchange done, resumes the connection and wakes the loop, which
 * sends the reply. The connection list belongs to the loop's thread alone, while the job queue is
 * shared under a lock. Bind has to succeed before Serve, and the handlers should be set before
 * requests arrive.
 */
#include "VyrHttpServer.h"

#include <microhttpd.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <list>
#include <mutex>
#include <thread>

namespace {

using TClock = std::chrono::steady_clock;

// Compares header names with ASCII letters folded by adding 32 ('A' 65 becomes 'a' 97), whatever
// the locale. The sizes are compared first because std::equal would otherwise read past a shorter
// b.
bool SameName(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return (x >= 'A' && x <= 'Z' ? x + 32 : x) == (y >= 'A' && y <= 'Z' ? y + 32 : y);
         });
}

// %XX escapes decoded (a malformed one kept as written), and '+' a space
// where `plus` says so: the query's rule, not the path's.
std::string Decode(const std::string& text, bool plus) {
  // The value of a hex digit, or -1 for any other character, which is how a malformed escape is
  // noticed.
  const auto digit = [](char h) {
    return h >= '0' && h <= '9'   ? h - '0'
           : h >= 'a' && h <= 'f' ? h - 'a' + 10
           : h >= 'A' && h <= 'F' ? h - 'A' + 10
                                  : -1;
  };
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Both digits must lie inside the text, so a trailing "%4" is copied as it stands. "%2F" gives
    // 2 * 16 + 15 = 47, a slash. The text is decoded in one pass: "%252F" becomes "%2F" and no
    // further.
    if (text[i] == '%' && i + 2 < text.size() && digit(text[i + 1]) >= 0 && digit(text[i + 2]) >= 0) {
      out += static_cast<char>(digit(text[i + 1]) * 16 + digit(text[i + 2]));
      i += 2;
    } else {
      out += plus && text[i] == '+' ? ' ' : text[i];
    }
  }
  return out;
}

// One connection: what the loop needs to close it when it lingers.
struct SLink {
  // Borrowed from MHD, which closes it; the reaper only shuts it down.
  MHD_socket fd = MHD_INVALID_SOCKET;
  // When its current request began: at accept, then after each reply.
  TClock::time_point since = TClock::now();
  // An admitted request is being answered: neither deadline nor eviction
  // applies.
  bool busy = false;
  // Set once the reaper has shut the socket down. The link stays listed until MHD reports the
  // close, and this flag keeps it from being shut down or counted again.
  bool closing = false;
  // The current request's target as sent (path and query, undecoded).
  std::string target;
  // The link's own place in the list, so that it can be erased without a search.
  std::list<SLink>::iterator at;
};

// One request between the calls MHD makes for it.
struct SExchange {
  // An accepted request moves through these in order; one refused at its head stays at kHead.
  // kWorking means that a worker may be using the request and response, so the loop leaves them
  // alone until kDone.
  enum EStage { kHead, kBody, kWorking, kDone };
  // Atomic because a worker writes kDone and the loop's thread reads it: whatever the worker wrote
  // to the response before that is then visible to the loop.
  std::atomic<EStage> stage{kHead};
  SVyrHttpRequest request;
  SVyrHttpResponse response;
  MHD_Connection* connection = nullptr;
};

} // namespace

std::string SVyrHttpRequest::get_header_value(const std::string& name) const {
  for (const auto& [key, value] : headers) {
    if (SameName(key, name)) {
      return value;
    }
  }
  return std::string();
}

std::size_t SVyrHttpRequest::get_header_value_count(const std::string& name) const {
  // Lets a handler tell a missing header from an empty one, and notice a repeated one, which the
  // value alone cannot show.
  return static_cast<std::size_t>(
      std::count_if(headers.begin(), headers.end(), [&](const auto& h) { return SameName(h.first, name); }));
}

std::string SVyrHttpRequest::get_param_value(const std::string& name) const {
  const auto found = params.find(name);
  return found == params.end() ? std::string() : found->second;
}

std::size_t SVyrHttpRequest::get_param_value_count(const std::string& name) const { return params.count(name); }

void SVyrHttpResponse::set_header(const std::string& name, const std::string& value) {
  // Appends without replacing: setting the same name twice sends two header lines.
  headers.emplace_back(name, value);
}

void SVyrHttpResponse::set_content(std::string text, const std::string& type) {
  body = std::move(text);
  // An earlier Content-Type, in any case, is dropped first so that calling this again leaves one
  // such header.
  headers.erase(
      std::remove_if(headers.begin(), headers.end(), [](const auto& h) { return SameName(h.first, "Content-Type"); }),
      headers.end());
  headers.emplace_back("Content-Type", type);
}

void SVyrHttpResponse::set_content(const char* data, std::size_t size, const std::string& type) {
  // Copies exactly `size` bytes, zero bytes included, so the caller's buffer may go once this
  // returns.
  body.assign(data, size);
  headers.erase(
      std::remove_if(headers.begin(), headers.end(), [](const auto& h) { return SameName(h.first, "Content-Type"); }),
      headers.end());
  headers.emplace_back("Content-Type", type);
}

struct CVyrHttpServer::SImpl {
  SVyrHttpLimits limits;
  Admission admission;
  Handler handler;
  Handler errorHandler;
  std::vector<std::pair<std::string, std::string>> defaultHeaders;
  // Counts wake-ups from the workers and Stop. Several writes before the loop looks add up to one
  // readable event, and being non-blocking, neither side can hang on it.
  int wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  MHD_Daemon* daemon = nullptr;
  // Set by Stop from another thread, and read by both the loop and the workers.
  std::atomic<bool> stopping{false};
  // Touched by MHD's callbacks and the reaper, all on the loop's thread.
  std::list<SLink> links;
  TClock::time_point reaped = TClock::now();

  // Requests the workers answer.
  std::mutex queueLock;
  std::condition_variable queued;
  // Not owned: each exchange belongs to its request and is deleted in Completed. A queued one
  // stays valid because its connection is suspended.
  std::deque<SExchange*> jobs;
  std::vector<std::thread> workers;

  static MHD_Result Access(void* cls, MHD_Connection* connection, const char* url, const char* method,
                           const char* version, const char* data, std::size_t* size, void** context);
  static void* Target(void* cls, const char* uri, MHD_Connection* connection);
  static void Completed(void* cls, MHD_Connection* connection, void** context, MHD_RequestTerminationCode why);
  static void Notified(void* cls, MHD_Connection* connection, void** context, MHD_ConnectionNotificationCode what);

  MHD_Result Head(MHD_Connection* connection, SLink* link, SExchange* exchange, const char* method);
  MHD_Result Send(MHD_Connection* connection, SVyrHttpResponse& response, bool own, bool kept = false);
  void Work();
  void Reap();
};

CVyrHttpServer::CVyrHttpServer(const SVyrHttpLimits& limits) : m_pImpl(std::make_unique<SImpl>()) {
  m_pImpl->limits = limits;
}

CVyrHttpServer::~CVyrHttpServer() {
  // Closes the listening socket too.
  if (m_pImpl->daemon != nullptr) {
    // Stopping the daemon still runs the callbacks for open connections, which use the links in
    // SImpl, so this comes while m_pImpl is whole. Serve must have returned by then.
    MHD_stop_daemon(m_pImpl->daemon);
  }
  if (m_pImpl->wake >= 0) {
    close(m_pImpl->wake);
  }
}

void CVyrHttpServer::SetAdmission(Admission admission) { m_pImpl->admission = std::move(admission); }

void CVyrHttpServer::SetHandler(Handler handler) { m_pImpl->handler = std::move(handler); }

void CVyrHttpServer::SetErrorHandler(Handler handler) { m_pImpl->errorHandler = std::move(handler); }

void CVyrHttpServer::SetDefaultHeaders(std::vector<std::pair<std::string, std::string>> headers) {
  m_pImpl->defaultHeaders = std::move(headers);
}

int CVyrHttpServer::Bind(int port) {
  SImpl& s = *m_pImpl;
  const int sock = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (sock < 0) {
    return -1;
  }
  // SO_REUSEADDR only: SO_REUSEPORT would let a second process listen on
  // this port beside us and take our requests.
  int yes = 1;
  setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  // getsockname writes the bound address back, so for port 0 the return value below is the port
  // the system chose.
  if (bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(sock, SOMAXCONN) != 0 ||
      getsockname(sock, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    close(sock);
    return -1;
  }
  // Room for the connections within the open-file limit, less the files
  // the rest of the process keeps open.
  rlimit files{};
  unsigned int connections = s.limits.maxConnections;
  if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur != RLIM_INFINITY) {
    // With a limit of 1024 files, 960 connections remain; with 100, half of them, 50. The branch
    // at 128 also keeps the subtraction from wrapping below zero.
    connections = static_cast<unsigned int>(
        std::min<rlim_t>(connections, files.rlim_cur > 128 ? files.rlim_cur - 64 : files.rlim_cur / 2));
  }
  // Written back to the limits because Reap works out its threshold from the same number. It never
  // goes below 16.
  s.limits.maxConnections = std::max(connections, 16u);
  // No threading flag is given, so MHD runs its callbacks inside MHD_run, on the thread in Serve.
  // The options are variadic: each value must have the exact type MHD reads, size_t for the memory
  // limit and unsigned int for the connection limit and timeout.
  s.daemon = MHD_start_daemon(
      MHD_USE_EPOLL | MHD_ALLOW_SUSPEND_RESUME, 0, nullptr, nullptr, &SImpl::Access, &s, MHD_OPTION_LISTEN_SOCKET,
      static_cast<MHD_socket>(sock), MHD_OPTION_CONNECTION_MEMORY_LIMIT, s.limits.maxHead, MHD_OPTION_CONNECTION_LIMIT,
      s.limits.maxConnections, MHD_OPTION_CONNECTION_TIMEOUT, s.limits.idle, MHD_OPTION_URI_LOG_CALLBACK,
      &SImpl::Target, &s, MHD_OPTION_NOTIFY_COMPLETED, &SImpl::Completed, &s, MHD_OPTION_NOTIFY_CONNECTION,
      &SImpl::Notified, &s, MHD_OPTION_END);
  if (s.daemon == nullptr) {
    close(sock);
    return -1;
  }
  return ntohs(address.sin_port);
}

// Runs the loop on the calling thread until Stop or a failure. The workers start here and are
// joined here, so no handler is running once it returns.
bool CVyrHttpServer::Serve() {
  SImpl& s = *m_pImpl;
  if (s.daemon == nullptr) {
    return false;
  }
  for (unsigned int i = 0; i < s.limits.workers; ++i) {
    s.workers.emplace_back([&s] { s.Work(); });
  }
  // MHD's sockets, and the workers' word that a reply is ready: a resumed
  // connection is answered at once, not at the next network event.
  const MHD_DaemonInfo* info = MHD_get_daemon_info(s.daemon, MHD_DAEMON_INFO_EPOLL_FD);
  pollfd events[2] = {{info != nullptr ? info->epoll_fd : -1, POLLIN, 0}, {s.wake, POLLIN, 0}};
  bool served = events[0].fd >= 0;
  while (served && !s.stopping) {
    MHD_UNSIGNED_LONG_LONG due = 100;
    // Waits 100 ms at most even when MHD has nothing due, so that Reap gets its turn on a quiet
    // server.
    const int wait =
        MHD_get_timeout(s.daemon, &due) == MHD_YES ? static_cast<int>(std::min<MHD_UNSIGNED_LONG_LONG>(due, 100)) : 100;
    if (poll(events, 2, wait) < 0 && errno != EINTR) {
      served = false;
      break;
    }
    if ((events[1].revents & POLLIN) != 0) {
      std::uint64_t count = 0;
      // Reading resets the counter to zero; left unread, it would make each later poll return at
      // once.
      [[maybe_unused]] const ssize_t got = read(s.wake, &count, sizeof count);
    }
    if (MHD_run(s.daemon) != MHD_YES) {
      served = false;
    }
    s.Reap();
  }
  {
    // Stop sets the flag without the lock. Setting it again under the lock means that a worker
    // which has just found nothing to do is already waiting when notify_all comes, and cannot miss
    // it.
    const std::lock_guard<std::mutex> lock(s.queueLock);
    s.stopping = true;
  }
  s.queued.notify_all();
  for (std::thread& worker : s.workers) {
    // A worker inside the handler finishes its request first, so a slow handler delays the end of
    // Serve.
    worker.join();
  }
  s.workers.clear();
  // Requests still waiting get no answer: their connections are resumed so
  // that stopping the daemon closes them.
  for (SExchange* exchange : s.jobs) {
    exchange->response = SVyrHttpResponse{};
    exchange->response.status = 503;
    exchange->stage = SExchange::kDone;
    MHD_resume_connection(exchange->connection);
  }
  s.jobs.clear();
  return served;
}

void CVyrHttpServer::Stop() {
  // The flag goes up before the write, so the loop woken by it sees the flag at once.
  m_pImpl->stopping = true;
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t put = write(m_pImpl->wake, &one, sizeof one);
}

// MHD calls this with the request line's target before Access sees the request. The raw text is
// kept on the link because there is no exchange yet.
void* CVyrHttpServer::SImpl::Target(void*, const char* uri, MHD_Connection* connection) {
  const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
  if (info != nullptr && info->socket_context != nullptr) {
    static_cast<SLink*>(info->socket_context)->target = uri;
  }
  // MHD takes this as the request's first context value; null is what tells Access that the
  // request is new.
  return nullptr;
}

void CVyrHttpServer::SImpl::Notified(void* cls, MHD_Connection* connection, void** context,
                                     MHD_ConnectionNotificationCode what) {
  SImpl& s = *static_cast<SImpl*>(cls);
  if (what == MHD_CONNECTION_NOTIFY_STARTED) {
    // The link's address is handed to MHD as the socket's context. A std::list keeps it valid
    // while other connections come and go.
    s.links.emplace_back();
    SLink& link = s.links.back();
    link.at = std::prev(s.links.end());
    const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
    link.fd = info != nullptr ? info->connect_fd : MHD_INVALID_SOCKET;
    *context = &link;
  } else if (*context != nullptr) {
    s.links.erase(static_cast<SLink*>(*context)->at);
    *context = nullptr;
  }
}

// Ends a request, answered or cut off. The connection may carry another one, so the link is made
// idle again and its deadline starts afresh.
void CVyrHttpServer::SImpl::Completed(void*, MHD_Connection* connection, void** context, MHD_RequestTerminationCode) {
  delete static_cast<SExchange*>(*context);
  *context = nullptr;
  const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
  if (info != nullptr && info->socket_context != nullptr) {
    SLink& link = *static_cast<SLink*>(info->socket_context);
    link.busy = false;
    link.since = TClock::now();
    link.target.clear();
  }
}

MHD_Result CVyrHttpServer::SImpl::Access(void* cls, MHD_Connection* connection, const char*, const char* method,
                                         const char*, const char* data, std::size_t* size, void** context) {
  SImpl& s = *static_cast<SImpl*>(cls);
  const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
  SLink* link = info != nullptr ? static_cast<SLink*>(info->socket_context) : nullptr;
  auto* exchange = static_cast<SExchange*>(*context);
  // The first call for a request comes with the head alone, before any body.
  if (exchange == nullptr) {
    exchange = new SExchange;
    exchange->connection = connection;
    *context = exchange;
    return s.Head(connection, link, exchange, method);
  }
  if (exchange->stage == SExchange::kBody && *size > 0) {
    // The body as it arrives (MHD has taken off any chunking), kept up to
    // the bound and counted beyond it.
    if (exchange->request.body.size() + *size <= s.limits.maxBody) {
      exchange->request.body.append(data, *size);
      *size = 0;
      return MHD_YES;
    }
    *size = 0;
    exchange->stage = SExchange::kDone;
    // Assigning a new string gives the memory back, where clear() could keep the capacity.
    exchange->request.body = std::string();
    SVyrHttpResponse refusal;
    refusal.status = 413;
    return s.Send(connection, refusal, true);
  }
  // An empty call at this stage means that the body is complete, or that there was none.
  if (exchange->stage == SExchange::kBody) {
    exchange->stage = SExchange::kWorking;
    if (link != nullptr) {
      link->busy = true;
    }
    // Suspended before it is queued: otherwise a fast worker could resume the connection before it
    // was suspended. From here until the resume MHD leaves it alone.
    MHD_suspend_connection(connection);
    {
      const std::lock_guard<std::mutex> lock(s.queueLock);
      s.jobs.push_back(exchange);
    }
    s.queued.notify_one();
    return MHD_YES;
  }
  if (exchange->stage == SExchange::kDone) {
    // The exchange outlives the reply (it goes in Completed): MHD sends its
    // body from where it is, without a copy of a download's bytes.
    return s.Send(connection, exchange->response, false, true);
  }
  return MHD_YES;
}

MHD_Result CVyrHttpServer::SImpl::Head(MHD_Connection* connection, SLink* link, SExchange* exchange,
                                       const char* method) {
  SVyrHttpRequest& req = exchange->request;
  req.method = method;
  // The target as sent is used in place of MHD's url argument, so that its full length can be
  // checked and the escapes decoded by the rules here.
  const std::string target = link != nullptr ? link->target : std::string();
  MHD_get_connection_values_n(
      connection, MHD_HEADER_KIND,
      [](void* cls, MHD_ValueKind, const char* key, std::size_t keySize, const char* value, std::size_t valueSize) {
        static_cast<SVyrHttpRequest*>(cls)->headers.emplace_back(
            std::string(key, keySize), value == nullptr ? std::string() : std::string(value, valueSize));
        return MHD_YES;
      },
      &req);
  const std::size_t question = target.find('?');
  req.path = Decode(target.substr(0, question), false);
  if (question != std::string::npos) {
    const std::string query = target.substr(question + 1);
    // Splits at '&' before decoding, so an escaped %26 stays within its value. "a=1&&b=x+y" gives
    // a = "1" and b = "x y", the empty piece skipped; a name without '=' gets an empty value. At
    // the last piece `end` is the query's size, and start = end + 1 ends the loop.
    for (std::size_t start = 0; start <= query.size();) {
      const std::size_t end = std::min(query.find('&', start), query.size());
      const std::string item = query.substr(start, end - start);
      if (!item.empty()) {
        const std::size_t equals = item.find('=');
        req.params.emplace(Decode(item.substr(0, equals), true),
                           equals == std::string::npos ? std::string() : Decode(item.substr(equals + 1), true));
      }
      start = end + 1;
    }
  }
  SVyrHttpResponse refusal;
  const std::string length = req.get_header_value("Content-Length");
  const std::string encoding = req.get_header_value("Content-Encoding");
  // The order decides which status a request with several faults gets. The size checks come before
  // admission, so the callback sees a bounded head; the checks on the body come after it, so a
  // caller who is not admitted gets the callback's reply.
  if (target.size() > limits.maxTarget) {
    refusal.status = 414;
  } else if (req.headers.size() > limits.maxHeaders) {
    refusal.status = 431;
  } else if (admission && !admission(req, refusal)) {
    // The callback has filled in this reply itself, so the error handler is not asked for a text.
    return Send(connection, refusal, false);
  } else if (!encoding.empty() && !SameName(encoding, "identity")) {
    refusal.status = 415;
  } else if (!length.empty() && (length.size() > 18 || std::strtoull(length.c_str(), nullptr, 10) > limits.maxBody)) {
    // Eighteen digits fit in 64 bits, so the parsed number cannot overflow; a longer value is
    // refused unparsed. Access still counts the bytes that arrive.
    refusal.status = 413;
  } else {
    // Returning without a reply queued tells MHD to go on and read the body.
    exchange->stage = SExchange::kBody;
    return MHD_YES;
  }
  return Send(connection, refusal, true);
}

MHD_Result CVyrHttpServer::SImpl::Send(MHD_Connection* connection, SVyrHttpResponse& response, bool own, bool kept) {
  // For the server's own refusals the error handler supplies the body, and gets an empty request
  // in place of the real one.
  if (own && errorHandler) {
    errorHandler(SVyrHttpRequest{}, response);
  }
  // A refusal lives on the caller's stack, so MHD must copy it. With `kept` the bytes are sent in
  // place, and the response must stay unchanged until Completed.
  MHD_Response* reply = MHD_create_response_from_buffer(response.body.size(), response.body.data(),
                                                        kept ? MHD_RESPMEM_PERSISTENT : MHD_RESPMEM_MUST_COPY);
  if (reply == nullptr) {
    return MHD_NO;
  }
  for (const auto& [name, value] : defaultHeaders) {
    MHD_add_response_header(reply, name.c_str(), value.c_str());
  }
  for (const auto& [name, value] : response.headers) {
    MHD_add_response_header(reply, name.c_str(), value.c_str());
  }
  const MHD_Result sent = MHD_queue_response(connection, static_cast<unsigned int>(response.status), reply);
  // Drops this function's reference; a queued reply is held by MHD until it has been sent.
  MHD_destroy_response(reply);
  return sent;
}

// The body of each worker thread: takes the oldest job, runs the handler outside the lock so that
// others can work meanwhile, and hands the exchange back to the loop.
void CVyrHttpServer::SImpl::Work() {
  for (;;) {
    SExchange* exchange = nullptr;
    {
      std::unique_lock<std::mutex> lock(queueLock);
      queued.wait(lock, [this] { return stopping || !jobs.empty(); });
      // Checked before the queue, so jobs still waiting at a stop are left for Serve to finish.
      if (stopping) {
        return;
      }
      exchange = jobs.front();
      jobs.pop_front();
    }
    try {
      handler(exchange->request, exchange->response);
    } catch (...) {
      // Starts from an empty response, so nothing the handler had set before it threw goes out
      // with the 500.
      exchange->response = SVyrHttpResponse{};
      exchange->response.status = 500;
      if (errorHandler) {
        errorHandler(exchange->request, exchange->response);
      }
    }
    // The stage must change before the resume, since Access looks at it to know that the reply is
    // ready. After the resume the loop may send the reply and delete the exchange, so it is not
    // touched again.
    exchange->stage = SExchange::kDone;
    MHD_resume_connection(exchange->connection);
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t put = write(wake, &one, sizeof one);
  }
}

// Closes connections that are past their deadline, then the oldest ones if too many are open.
// Serve calls it on every turn; the check on `reaped` limits the walk over the links to once in
// 100 ms.
void CVyrHttpServer::SImpl::Reap() {
  const TClock::time_point now = TClock::now();
  if (now - reaped < std::chrono::milliseconds(100)) {
    return;
  }
  reaped = now;
  // Closing a socket from under MHD: it sees the end of the stream on its
  // next read and closes the connection itself.
  const auto closeLink = [](SLink& link) {
    link.closing = true;
    shutdown(link.fd, SHUT_RDWR);
  };
  for (SLink& link : links) {
    if (!link.busy && !link.closing && now - link.since > std::chrono::seconds(limits.deadline)) {
      closeLink(link);
    }
  }
  // Near the limit, the oldest connections without an admitted request go,
  // so that the user's next connection finds room.
  const std::size_t keep = limits.maxConnections - limits.maxConnections / 8;
  std::size_t open = static_cast<std::size_t>(
      std::count_if(links.begin(), links.end(), [](const SLink& link) { return !link.closing; }));
  // New links are added at the back, so walking from the front meets the longest connected first.
  // Busy ones are passed over, so more than `keep` may stay open.
  for (auto it = links.begin(); open > keep && it != links.end(); ++it) {
    if (!it->busy && !it->closing) {
      closeLink(*it);
      --open;
    }
  }
}
