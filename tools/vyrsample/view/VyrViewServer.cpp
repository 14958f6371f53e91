#include "VyrViewServer.h"

#include "VyrBandText.h"
#include "VyrImageLoading.h"
#include "VyrNumberText.h"
#include "VyrOverlay.h"
#include "VyrPathProfile.h"
#include "VyrProfile.h"
#include "VyrRegionFactory.h"
#include "VyrTableFormat.h"
#include "VyrToolError.h"
#include "VyrViewAssets.h"
#include "VyrViewQuery.h"

#include <vyr/VyrOutputFile.h>
#include <vyr/VyrProfiler.h>

#include <httplib.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <new>
#include <random>
#include <sstream>
#include <vector>

namespace {

// The tool's JSON of `profile`, as `vyrsample ... --format json` writes it.
std::string JsonOf(const SVyrProfile& profile, const SVyrProfileRequest& request) {
  char* text = nullptr;
  std::size_t size = 0;
  std::FILE* stream = open_memstream(&text, &size);
  if (stream == nullptr) {
    throw std::bad_alloc();
  }
  try {
    VyrWriteJson(profile, request, stream, "profile");
  } catch (...) {
    std::fclose(stream);
    std::free(text);
    throw;
  }
  std::fclose(stream);
  std::string json(text, size);
  std::free(text);
  return json;
}

const char* const kPlainText = "text/plain; charset=utf-8";
const char* const kJson = "application/json";

// What a download is: its name in the request, the file it becomes, its
// media type.
struct SDownload {
  const char* what;
  const char* fileName;
  const char* type;
};
constexpr SDownload kDownloads[] = {
    {"csv", "profile.csv", "text/csv; charset=utf-8"},
    {"json", "profile.json", "application/json"},
    {"plot.png", "plot.png", "image/png"},
    {"plot.svg", "plot.svg", "image/svg+xml"},
    {"overlay.png", "overlay.png", "image/png"},
};

std::string JsonText(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned int>(u));
      out += escape;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string JsonNumber(double value) { return std::isfinite(value) ? VyrFormatDouble(value) : std::string("null"); }

std::string JsonList(const std::vector<std::string>& names) {
  std::string out = "[";
  for (std::size_t i = 0; i < names.size(); ++i) {
    out += (i == 0 ? "" : ", ") + JsonText(names[i]);
  }
  return out + "]";
}

const char* PixelTypeName(EVyrPixelType type) {
  switch (type) {
  case VYR_PIXEL_U8: return "uint8";
  case VYR_PIXEL_U16: return "uint16";
  case VYR_PIXEL_F32: return "float32";
  case VYR_PIXEL_F64: return "float64";
  default: return "none";
  }
}

std::string NewToken() {
  std::random_device device;
  std::string token;
  static const char* const kHex = "0123456789abcdef";
  for (int i = 0; i < 4; ++i) {
    std::uint32_t word = device();
    for (int k = 0; k < 8; ++k) {
      token += kHex[word & 15u];
      word >>= 4;
    }
  }
  return token;
}

// Compares in a time that does not depend on where the texts differ.
bool SameSecret(const std::string& given, const std::string& secret) {
  if (given.size() != secret.size()) {
    return false;
  }
  unsigned int diff = 0;
  for (std::size_t i = 0; i < given.size(); ++i) {
    diff |= static_cast<unsigned int>(static_cast<unsigned char>(given[i]) ^ static_cast<unsigned char>(secret[i]));
  }
  return diff == 0;
}

std::string ReadWholeFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  if (!in.good() && !in.eof()) {
    throw CVyrToolError(path.string() + ": cannot read back");
  }
  return bytes.str();
}

std::string StatusReason(int status) {
  switch (status) {
  case 400: return "malformed request";
  case 404: return "no such page";
  case 413: return "request body too large";
  case 414: return "address too long (send long paths by POST)";
  case 431: return "request headers too large";
  default: return "request refused (" + std::to_string(status) + ")";
  }
}

// Runs this program with `args`, standard output to nowhere and standard
// error into the file `errors`; returns its exit code, or -1 when it could not
// run or ended by a signal.
int RunTool(const std::vector<std::string>& args, const std::string& errors) {
  std::vector<char*> argv;
  std::string name = "vyrsample";
  argv.push_back(name.data());
  std::vector<std::string> copies = args;
  for (std::string& arg : copies) {
    argv.push_back(arg.data());
  }
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t child = 0;
  const int spawned = posix_spawn(&child, "/proc/self/exe", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    return -1;
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) {
      return -1;
    }
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A query text ("a=1&b=2", percent-encoded) into `params`. Throws
// CVyrViewRefusal for a malformed escape.
void ReadQueryText(const std::string& text, TVyrViewParams* params) {
  const auto decode = [](const std::string& part) {
    std::string out;
    for (std::size_t i = 0; i < part.size(); ++i) {
      if (part[i] == '+') {
        out += ' ';
      } else if (part[i] != '%') {
        out += part[i];
      } else {
        const auto digit = [](char h) {
          return h >= '0' && h <= '9'   ? h - '0'
                 : h >= 'a' && h <= 'f' ? h - 'a' + 10
                 : h >= 'A' && h <= 'F' ? h - 'A' + 10
                                        : -1;
        };
        const int high = i + 2 < part.size() ? digit(part[i + 1]) : -1;
        const int low = i + 2 < part.size() ? digit(part[i + 2]) : -1;
        if (high < 0 || low < 0) {
          throw CVyrViewRefusal(400, "the body has a malformed %-escape");
        }
        out += static_cast<char>(high * 16 + low);
        i += 2;
      }
    }
    return out;
  };
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('&', start);
    end = end == std::string::npos ? text.size() : end;
    const std::string item = text.substr(start, end - start);
    if (!item.empty()) {
      const std::size_t equals = item.find('=');
      params->emplace(decode(item.substr(0, equals)),
                      equals == std::string::npos ? std::string() : decode(item.substr(equals + 1)));
    }
    start = end + 1;
  }
}

// The parameters of the address and, for a POST, of the body: long paths
// come by POST as a query text (the HTTP library reads form bodies of at
// most 8 KiB itself, into params).
TVyrViewParams RequestParams(const httplib::Request& req) {
  TVyrViewParams params(req.params.begin(), req.params.end());
  if (req.method == "POST" && req.get_header_value("Content-Type") != "application/x-www-form-urlencoded") {
    ReadQueryText(req.body, &params);
  }
  return params;
}

void Refuse(httplib::Response& res, int status, const std::string& reason) {
  res.status = status;
  res.set_content("vyrsample view: " + reason + "\n", kPlainText);
}

} // namespace

struct CVyrViewServer::SImpl {
  std::string image;
  int pageIndex = 0;
  CVyrImage shown; // the page viewed, the only one read
  int pageCount = 0;
  CVyrImage* page = nullptr;
  std::unique_ptr<CVyrProfiler> profiler;
  std::string picture;
  // The page, its asset addresses carrying the token.
  std::string index;
  std::string token = NewToken();
  int port = 0;
  std::filesystem::path scratch;
  std::atomic<unsigned int> downloads{0};
  // One profile at a time: the region classes bind the page for writing, and
  // the page is throttled to one request in flight anyway.
  std::mutex working;
  // One download at a time: each runs the tool in a process of its own.
  std::mutex downloading;
  httplib::Server server;

  void Route();
  bool Admit(const httplib::Request& req, httplib::Response& res) const;
  void Answer(const httplib::Request& req, httplib::Response& res);
  std::string InfoJson() const;
  std::string PixelJson(const httplib::Request& req) const;
  SVyrProfileRequest ReadRequest(const TVyrViewParams& params, const std::vector<std::string>& ignored) const;
  SVyrProfile Measure(const SVyrProfileRequest& request);
  void Download(const httplib::Request& req, httplib::Response& res);
};

CVyrViewServer::CVyrViewServer(const std::string& image, int page) : m_pImpl(std::make_unique<SImpl>()) {
  SImpl& s = *m_pImpl;
  s.image = image;
  s.pageIndex = page;
  s.shown = VyrLoadPage(image, page, &s.pageCount);
  s.page = &s.shown;
  s.profiler = std::make_unique<CVyrProfiler>(s.page);
  s.profiler->SetPointLimit(SVyrViewLimits::kMaxPoints);

  std::string folder = (std::filesystem::temp_directory_path() / "vyrsample-view.XXXXXX").string();
  if (mkdtemp(folder.data()) == nullptr) {
    throw CVyrToolError(folder + ": cannot make a scratch folder");
  }
  s.scratch = folder;
  // The picture is the overlay of an empty path: the page stretched as the
  // overlay stretches it, and nothing drawn over it.
  const std::filesystem::path picture = s.scratch / "picture.png";
  CVyrOutputFile out;
  if (!out.Open(picture.string())) {
    throw CVyrToolError(out.GetError());
  }
  SVyrOverlaySize size{};
  try {
    size = VyrOverlaySizeOf(s.page->GetWidth(), s.page->GetHeight(), 1.0);
  } catch (const CVyrToolError&) {
    throw CVyrToolError(image + ": the viewer shows images of at most " + std::to_string(kVyrOverlayMax) +
                        " pixels a side");
  }
  VyrWriteOverlay(*s.page, size, SVyrProfile{}, TVyrPhsPointList{}, false, &out);
  if (!out.Commit()) {
    throw CVyrToolError(out.GetError());
  }
  s.picture = ReadWholeFile(picture);
  std::filesystem::remove(picture);
  const SVyrViewAsset* index = VyrFindViewAsset("/");
  s.index.assign(reinterpret_cast<const char*>(index->data), index->size);
  for (std::size_t at = s.index.find("@TOKEN@"); at != std::string::npos; at = s.index.find("@TOKEN@", at)) {
    s.index.replace(at, 7, s.token);
  }
  s.Route();
}

CVyrViewServer::~CVyrViewServer() {
  std::error_code ignored;
  std::filesystem::remove_all(m_pImpl->scratch, ignored);
}

int CVyrViewServer::Bind(int port) {
  SImpl& s = *m_pImpl;
  int bound = -1;
  if (port == 0) {
    bound = s.server.bind_to_any_port("127.0.0.1");
  } else if (s.server.bind_to_port("127.0.0.1", port)) {
    bound = port;
  }
  if (bound <= 0) {
    throw CVyrToolError("--port " + std::to_string(port) + ": cannot listen on 127.0.0.1:" + std::to_string(port) +
                        " (is it in use?)");
  }
  s.port = bound;
  return bound;
}

std::string CVyrViewServer::GetUrl() const {
  return "http://127.0.0.1:" + std::to_string(m_pImpl->port) + "/?token=" + m_pImpl->token;
}

bool CVyrViewServer::Serve() { return m_pImpl->server.listen_after_bind(); }

void CVyrViewServer::Stop() { m_pImpl->server.stop(); }

void CVyrViewServer::SImpl::Route() {
  // SO_REUSEADDR only: the library's default, SO_REUSEPORT, would let a
  // second process listen on this port beside us and take our requests.
  server.set_socket_options([](socket_t sock) {
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  });
  server.set_payload_max_length(256 * 1024);
  server.set_keep_alive_timeout(1);
  server.set_read_timeout(5);
  server.set_default_headers({
      {"Cache-Control", "no-store"},
      {"X-Content-Type-Options", "nosniff"},
      {"Referrer-Policy", "no-referrer"},
      {"X-Frame-Options", "DENY"},
      {"Content-Security-Policy",
       "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self' blob:; connect-src 'self'; "
       "frame-ancestors 'none'; base-uri 'none'; form-action 'none'"},
  });
  server.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
    return Admit(req, res) ? httplib::Server::HandlerResponse::Unhandled : httplib::Server::HandlerResponse::Handled;
  });
  const auto answer = [this](const httplib::Request& req, httplib::Response& res) { Answer(req, res); };
  server.Get(".*", answer);
  server.Post(".*", answer);
  const auto notAllowed = [](const httplib::Request& req, httplib::Response& res) {
    Refuse(res, 405, req.method + " is not served here (GET, and POST for profiles)");
  };
  server.Put(".*", notAllowed);
  server.Patch(".*", notAllowed);
  server.Delete(".*", notAllowed);
  server.Options(".*", notAllowed);
  // Errors the HTTP library finds itself (a malformed request, a body or
  // address too long) get a one-line reason too.
  server.set_error_handler([](const httplib::Request&, httplib::Response& res) {
    if (res.body.empty()) {
      Refuse(res, res.status, StatusReason(res.status));
    }
  });
  server.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
    Refuse(res, 500, "the request failed");
  });
}

bool CVyrViewServer::SImpl::Admit(const httplib::Request& req, httplib::Response& res) const {
  // A page of another site that resolves its own name to 127.0.0.1 sends
  // its name as the Host: only the loopback names of this port are ours.
  const std::string host = req.get_header_value("Host");
  std::string numeric = "127.0.0.1:";
  numeric += std::to_string(port);
  std::string named = "localhost:";
  named += std::to_string(port);
  if (req.get_header_value_count("Host") != 1 || (host != numeric && host != named)) {
    Refuse(res, 403, "Host must be " + numeric + " or " + named);
    return false;
  }
  if (req.get_param_value_count("token") != 1 || !SameSecret(req.get_param_value("token"), token)) {
    Refuse(res, 403, "missing or wrong token: open the address that vyrsample view printed");
    return false;
  }
  return true;
}

void CVyrViewServer::SImpl::Answer(const httplib::Request& req, httplib::Response& res) {
  try {
    const bool post = req.method == "POST";
    if (post && req.path != "/api/profile" && req.path != "/api/download") {
      throw CVyrViewRefusal(405, "POST is for /api/profile and /api/download only");
    }
    if (req.path == "/" && !post) {
      res.set_content(index, "text/html; charset=utf-8");
    } else if (const SVyrViewAsset* asset = VyrFindViewAsset(req.path); asset != nullptr && !post) {
      res.set_content(reinterpret_cast<const char*>(asset->data), asset->size, asset->type);
    } else if (req.path == "/api/info") {
      res.set_content(InfoJson(), kJson);
    } else if (req.path == "/api/picture.png") {
      res.set_content(picture, "image/png");
    } else if (req.path == "/api/pixel") {
      res.set_content(PixelJson(req), kJson);
    } else if (req.path == "/api/profile") {
      const SVyrProfileRequest request = ReadRequest(RequestParams(req), {"token"});
      const SVyrProfile profile = Measure(request);
      res.set_content("{\"command\": " + JsonText(VyrViewCommandLine(request)) +
                          ",\n\"profile\": " + JsonOf(profile, request) + "}\n",
                      kJson);
    } else if (req.path == "/api/download") {
      Download(req, res);
    } else {
      throw CVyrViewRefusal(404, "no such page (the viewer serves its own page and /api/...)");
    }
  } catch (const CVyrViewRefusal& e) {
    Refuse(res, e.GetStatus(), e.what());
  } catch (const CVyrToolError& e) {
    // The tool's own reasons: a line end outside the image, a circle the
    // calculator refuses, a band too large.
    Refuse(res, 400, e.what());
  } catch (const std::bad_alloc&) {
    Refuse(res, 503, "out of memory");
  } catch (const std::exception& e) {
    Refuse(res, 500, e.what());
  }
}

std::string CVyrViewServer::SImpl::InfoJson() const {
  const std::string name = std::filesystem::path(image).filename().string();
  return "{\"image\": " + JsonText(image) + ", \"name\": " + JsonText(name) +
         ", \"width\": " + std::to_string(page->GetWidth()) + ", \"height\": " + std::to_string(page->GetHeight()) +
         ", \"channels\": " + JsonList(VyrChannelNames(page->GetChannels())) + ", \"pixelType\": \"" +
         PixelTypeName(page->GetPixelType()) + "\", \"pages\": " + std::to_string(pageCount) +
         ", \"page\": " + std::to_string(pageIndex) + ", \"reduce\": " + JsonList(VyrReduceNames()) +
         ", \"modes\": " + JsonList(VyrBorderModeNames()) +
         ", \"limits\": {\"pathPoints\": " + std::to_string(SVyrViewLimits::kMaxPathPoints) +
         ", \"width\": " + std::to_string(SVyrViewLimits::kMaxWidth) + "}}\n";
}

std::string CVyrViewServer::SImpl::PixelJson(const httplib::Request& req) const {
  int at[2] = {0, 0};
  const char* const names[2] = {"x", "y"};
  const int sides[2] = {page->GetWidth(), page->GetHeight()};
  for (int k = 0; k < 2; ++k) {
    const std::string text = req.get_param_value(names[k]);
    const bool one = req.get_param_value_count(names[k]) == 1;
    char* end = nullptr;
    const long value = one && !text.empty() && text.size() < 12 ? std::strtol(text.c_str(), &end, 10) : -1;
    if (!one || end == nullptr || *end != '\0' || value < 0 || value >= sides[k]) {
      throw CVyrViewRefusal(400, std::string(names[k]) + ": a pixel from 0 to " + std::to_string(sides[k] - 1));
    }
    at[k] = static_cast<int>(value);
  }
  std::string out = "{\"x\": " + std::to_string(at[0]) + ", \"y\": " + std::to_string(at[1]) + ", \"values\": [";
  for (int c = 0; c < page->GetChannels(); ++c) {
    out += (c == 0 ? "" : ", ") + JsonNumber(page->GetValue(at[0], at[1], c));
  }
  return out + "]}\n";
}

SVyrProfileRequest CVyrViewServer::SImpl::ReadRequest(const TVyrViewParams& params,
                                                      const std::vector<std::string>& ignored) const {
  return VyrReadViewQuery(params, image, pageIndex, page->GetWidth(), page->GetHeight(), ignored);
}

SVyrProfile CVyrViewServer::SImpl::Measure(const SVyrProfileRequest& request) {
  const std::lock_guard<std::mutex> lock(working);
  if (!request.UsesProfiler()) {
    const auto region = VyrMakeRegion(request.region, page, request.image);
    return VyrMeasureProfile(*region, *page, !request.nearest);
  }
  const CVyrProfilePath path = VyrMakeProfilePath(request, page);
  const SVyrProfileOptions options = VyrProfileOptionsOf(request);
  const std::uint64_t samples = path.GetSampleCount();
  const std::uint64_t rows = options.reduce == VYR_REDUCE_NONE ? static_cast<std::uint64_t>(options.width) : 1;
  if (samples * static_cast<std::uint64_t>(options.width) > SVyrViewLimits::kMaxPoints ||
      samples * rows > SVyrViewLimits::kMaxSamples) {
    throw CVyrViewRefusal(400, "width: a band of " + std::to_string(options.width) + " paths of " +
                                   std::to_string(samples) + " samples is more than the viewer reads at once");
  }
  return VyrMeasurePathProfile(*profiler, path, options);
}

void CVyrViewServer::SImpl::Download(const httplib::Request& req, httplib::Response& res) {
  const TVyrViewParams params = RequestParams(req);
  const auto whats = params.equal_range("what");
  const std::string what = whats.first == whats.second ? std::string() : whats.first->second;
  const SDownload* download = nullptr;
  for (const SDownload& d : kDownloads) {
    if (what == d.what) {
      download = &d;
    }
  }
  if (download == nullptr || params.count("what") != 1) {
    throw CVyrViewRefusal(400, "what: one of csv, json, plot.png, plot.svg, overlay.png");
  }
  const SVyrProfileRequest request = ReadRequest(params, {"token", "what"});
  if (request.UsesProfiler()) {
    const std::lock_guard<std::mutex> lock(working);
    const CVyrProfilePath path = VyrMakeProfilePath(request, page);
    if (std::uint64_t{path.GetSampleCount()} * static_cast<std::uint64_t>(VyrProfileOptionsOf(request).width) >
        SVyrViewLimits::kMaxPoints) {
      throw CVyrViewRefusal(400, "width: the band is more than the viewer reads at once");
    }
  }
  // The tool itself, run afresh on the command line that the page shows,
  // writes the file: a download is then that command's output byte for byte
  // (a drawing made in this process would not be: Cairo numbers the
  // surfaces of an SVG file across the process). The arguments are the
  // checked request's and the file names the server's own.
  const std::string stem = (scratch / std::to_string(downloads.fetch_add(1))).string();
  std::vector<std::string> args = VyrViewArguments(request);
  const std::string table = stem + (what == "json" ? ".json" : ".csv");
  std::string target = table;
  args.insert(args.end(), {"-o", table});
  if (what == "json") {
    args.insert(args.end(), {"--format", "json"});
  } else if (what == "plot.png" || what == "plot.svg") {
    target = stem + (what == "plot.png" ? "-plot.png" : "-plot.svg");
    args.insert(args.end(), {"--plot", target});
  } else if (what == "overlay.png") {
    target = stem + "-overlay.png";
    args.insert(args.end(), {"--overlay", target});
  }
  const std::string errors = stem + ".err";
  const std::lock_guard<std::mutex> lock(downloading);
  const int status = RunTool(args, errors);
  std::string bytes;
  std::string reason;
  if (status == 0) {
    bytes = ReadWholeFile(target);
  } else {
    reason = ReadWholeFile(errors);
  }
  std::error_code ignored;
  for (const std::string& file : {table, target, errors}) {
    std::filesystem::remove(file, ignored);
  }
  if (status != 0) {
    const std::size_t end = reason.find('\n');
    reason = reason.substr(0, std::min<std::size_t>(end, 300));
    const std::string prefix = "vyrsample: ";
    throw CVyrViewRefusal(400, reason.rfind(prefix, 0) == 0 ? reason.substr(prefix.size())
                                                            : "the download failed (" + std::to_string(status) + ")");
  }
  res.set_header("Content-Disposition", std::string("attachment; filename=\"") + download->fileName + "\"");
  res.set_content(bytes, download->type);
}
