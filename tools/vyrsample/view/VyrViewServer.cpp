#include "VyrViewServer.h"

#include "VyrImageLoading.h"
#include "VyrMemorySink.h"
#include "VyrOverlay.h"
#include "VyrPathProfile.h"
#include "VyrProfile.h"
#include "VyrRegionFactory.h"
#include "VyrToolCalibration.h"
#include "VyrToolError.h"
#include "VyrViewAssets.h"
#include "VyrViewDownload.h"
#include "VyrViewForm.h"
#include "VyrViewJson.h"
#include "VyrViewQuery.h"

#include <vyr/VyrProfiler.h>

#include <httplib.h>

#include <sys/socket.h>

#include <mutex>
#include <new>
#include <random>
#include <vector>

namespace {

const char* const kPlainText = "text/plain; charset=utf-8";
const char* const kJson = "application/json";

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

TVyrViewParams RequestParams(const httplib::Request& req) {
  return VyrViewParamsOf(req.params, req.method, req.get_header_value("Content-Type"), req.body);
}

void Refuse(httplib::Response& res, int status, const std::string& reason) {
  res.status = status;
  res.set_content("vyrsample view: " + reason + "\n", kPlainText);
}

} // namespace

struct CVyrViewServer::SImpl {
  std::string image;
  int pageIndex = 0;
  std::vector<CVyrImage> pages;
  CVyrImage* page = nullptr;
  // The file's calibration: distances are in it unless a request says
  // pixels=1.
  SVyrCalibration calibration;
  std::unique_ptr<CVyrProfiler> profiler;
  std::string picture;
  // The page, its asset addresses carrying the token.
  std::string index;
  std::string token = NewToken();
  int port = 0;
  // One profile at a time: the region classes bind the page for writing, and
  // the page is throttled to one request in flight anyway.
  std::mutex working;
  // One download at a time: each holds its profile and its file's bytes,
  // which side by side would add up.
  std::mutex downloading;
  httplib::Server server;

  void Route();
  bool Admit(const httplib::Request& req, httplib::Response& res) const;
  void Answer(const httplib::Request& req, httplib::Response& res);
  SVyrProfileRequest ReadRequest(const TVyrViewParams& params, const std::vector<std::string>& ignored) const;
  SVyrProfile Measure(const SVyrProfileRequest& request, bool download);
  void Download(const httplib::Request& req, httplib::Response& res);
};

CVyrViewServer::CVyrViewServer(const std::string& image, int page) : m_pImpl(std::make_unique<SImpl>()) {
  SImpl& s = *m_pImpl;
  s.image = image;
  s.pageIndex = page;
  s.pages = VyrLoadPages(image);
  s.page = &VyrSelectPage(s.pages, page, image);
  s.calibration = VyrLoadCalibration(image, true);
  s.profiler = std::make_unique<CVyrProfiler>(s.page);
  s.profiler->SetPointLimit(SVyrViewLimits::kMaxPoints);

  // The picture is the overlay of an empty path: the page stretched as the
  // overlay stretches it, and nothing drawn over it.
  SVyrOverlaySize size{};
  try {
    size = VyrOverlaySizeOf(s.page->GetWidth(), s.page->GetHeight(), 1.0);
  } catch (const CVyrToolError&) {
    throw CVyrToolError(image + ": the viewer shows images of at most " + std::to_string(kVyrOverlayMax) +
                        " pixels a side");
  }
  CVyrMemorySink picture("picture.png");
  VyrWriteOverlay(*s.page, size, SVyrProfile{}, TVyrPhsPointList{}, false, picture);
  s.picture = picture.TakeBytes();
  const SVyrViewAsset* index = VyrFindViewAsset("/");
  s.index.assign(reinterpret_cast<const char*>(index->data), index->size);
  for (std::size_t at = s.index.find("@TOKEN@"); at != std::string::npos; at = s.index.find("@TOKEN@", at)) {
    s.index.replace(at, 7, s.token);
  }
  s.Route();
}

CVyrViewServer::~CVyrViewServer() = default;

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
      res.set_content(VyrViewInfoJson(image, *page, pages.size(), pageIndex, VyrResolveScale({}, calibration)), kJson);
    } else if (req.path == "/api/picture.png") {
      res.set_content(picture, "image/png");
    } else if (req.path == "/api/pixel") {
      res.set_content(VyrViewPixelJson(req.params, *page), kJson);
    } else if (req.path == "/api/profile") {
      const SVyrProfileRequest request = ReadRequest(RequestParams(req), {"token"});
      res.set_content(VyrViewProfileJson(Measure(request, false), request), kJson);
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

SVyrProfileRequest CVyrViewServer::SImpl::ReadRequest(const TVyrViewParams& params,
                                                      const std::vector<std::string>& ignored) const {
  return VyrReadViewQuery(params, image, pageIndex, page->GetWidth(), page->GetHeight(), ignored);
}

SVyrProfile CVyrViewServer::SImpl::Measure(const SVyrProfileRequest& request, bool download) {
  const std::lock_guard<std::mutex> lock(working);
  if (!request.UsesProfiler()) {
    const auto region = VyrMakeRegion(request.region, page, request.image);
    SVyrProfile profile = VyrMeasureProfile(*region, *page, !request.nearest);
    VyrApplyScale(profile, VyrResolveScale(request.scale, calibration));
    return profile;
  }
  const CVyrProfilePath path = VyrMakeProfilePath(request, page);
  const SVyrProfileOptions options = VyrProfileOptionsOf(request);
  const std::uint64_t samples = path.GetSampleCount();
  const std::uint64_t rows = options.reduce == VYR_REDUCE_NONE ? static_cast<std::uint64_t>(options.width) : 1;
  const bool points = samples * static_cast<std::uint64_t>(options.width) > SVyrViewLimits::kMaxPoints;
  // A download is bounded by the points it reads only: a band kept whole
  // may be saved beyond what the page shows at once.
  if (download && points) {
    throw CVyrViewRefusal(400, "width: the band is more than the viewer reads at once");
  }
  if (!download && (points || samples * rows > SVyrViewLimits::kMaxSamples)) {
    throw CVyrViewRefusal(400, "width: a band of " + std::to_string(options.width) + " paths of " +
                                   std::to_string(samples) + " samples is more than the viewer reads at once");
  }
  SVyrProfile profile = VyrMeasurePathProfile(*profiler, path, options);
  VyrApplyScale(profile, VyrResolveScale(request.scale, calibration));
  return profile;
}

void CVyrViewServer::SImpl::Download(const httplib::Request& req, httplib::Response& res) {
  const TVyrViewParams params = RequestParams(req);
  const auto whats = params.equal_range("what");
  const SVyrViewDownload* download =
      whats.first == whats.second || params.count("what") != 1 ? nullptr : VyrFindViewDownload(whats.first->second);
  if (download == nullptr) {
    throw CVyrViewRefusal(400, "what: one of csv, json, plot.png, plot.svg, overlay.png");
  }
  const SVyrProfileRequest request = ReadRequest(params, {"token", "what"});
  // Every download reads the page loaded at the start, as the page's
  // profiles do: what the page shows is what is saved, whatever became of
  // the file since.
  const std::lock_guard<std::mutex> one(downloading);
  const SVyrProfile profile = Measure(request, true);
  std::string bytes;
  {
    // The overlay reads the page, which a profile binds meanwhile.
    std::unique_lock<std::mutex> reading(working, std::defer_lock);
    if (std::string_view(download->what) == "overlay.png") {
      reading.lock();
    }
    bytes = VyrMakeViewDownload(*download, profile, request, *page, pages.size());
  }
  res.set_header("Content-Disposition", std::string("attachment; filename=\"") + download->fileName + "\"");
  res.set_content(bytes, download->type);
}
