#include "VyrViewServer.h"

#include "VyrHttpServer.h"
#include "VyrImageLoading.h"
#include "VyrMemorySink.h"
#include "VyrOverlay.h"
#include "VyrPathProfile.h"
#include "VyrProfile.h"
#include "VyrRegionFactory.h"
#include "VyrStackPages.h"
#include "VyrToolCalibration.h"
#include "VyrToolError.h"
#include "VyrViewAssets.h"
#include "VyrViewContrast.h"
#include "VyrViewDownload.h"
#include "VyrViewForm.h"
#include "VyrViewJson.h"
#include "VyrViewKymograph.h"
#include "VyrViewNames.h"
#include "VyrViewPages.h"
#include "VyrViewQuery.h"
#include "VyrViewRois.h"

#include <vyr/VyrProfiler.h>

#include <sys/socket.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <new>
#include <random>
#include <shared_mutex>
#include <string_view>
#include <utility>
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
  case 415: return "compressed request bodies are not read";
  case 431: return "request headers too large";
  case 500: return "the request failed";
  default: return "request refused (" + std::to_string(status) + ")";
  }
}

// The parameters of the address and, for a POST, of the body: long paths
// come by POST as a query text.
TVyrViewParams RequestParams(const SVyrHttpRequest& req) { return VyrViewParamsOf(req.params, req.method, req.body); }

void Refuse(SVyrHttpResponse& res, int status, const std::string& reason) {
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
  // The file's calibration: distances are in it unless a request says
  // pixels=1.
  SVyrCalibration calibration;
  std::unique_ptr<CVyrProfiler> profiler;
  std::string picture;
  std::string histogram;       // made when first asked for
  std::string axes;            // the file's hyperstack axes, read when first asked for
  SVyrViewKymograph kymograph; // the last one made, until the next
  // The page, its asset addresses carrying the token.
  std::string index;
  std::string token = NewToken();
  int port = 0;
  // One profile at a time: the region classes bind the page for writing, and
  // the page is throttled to one request in flight anyway.
  std::mutex working;
  // Held by every download while it reads the page (outside `working`, as
  // it writes its file), and alone by a change of page: a download never
  // sees the page it reads replaced. Taken before `downloading` and
  // `working`.
  std::shared_mutex pageChange;
  // One large download at a time: each holds its profile and its file's
  // bytes, which side by side would add up. A small one (kSmallDownload
  // points at most, not an overlay) passes them: four such, one a worker,
  // take a few MiB each.
  std::mutex downloading;
  static constexpr std::uint64_t kSmallDownload = std::uint64_t{1} << 16;
  // Large downloads made or waiting: one of each at most, so that they hold
  // two of the four workers and the page's requests find the others.
  std::atomic<int> largeDownloads{0};
  static constexpr int kLargeDownloadsHeld = 2;
  CVyrHttpServer server{SVyrHttpLimits{}};

  void Route();
  bool Admit(const SVyrHttpRequest& req, SVyrHttpResponse& res) const;
  void Answer(const SVyrHttpRequest& req, SVyrHttpResponse& res);
  SVyrProfileRequest ReadRequest(const TVyrViewParams& params, const std::vector<std::string>& ignored) const;
  SVyrProfile Measure(const SVyrProfileRequest& request, bool download);
  void ShowPage(int wanted);
  void Picture(const SVyrHttpRequest& req, SVyrHttpResponse& res);
  void Download(const SVyrHttpRequest& req, SVyrHttpResponse& res);
  // The points a request's profile reads (samples times width).
  std::uint64_t PointsRead(const SVyrProfileRequest& request) const;
};

CVyrViewServer::CVyrViewServer(const std::string& image, int page) : m_pImpl(std::make_unique<SImpl>()) {
  SImpl& s = *m_pImpl;
  s.image = image;
  s.page = &s.shown;
  s.calibration = VyrLoadCalibration(image, true);
  s.ShowPage(page);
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
  const int bound = s.server.Bind(port);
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

bool CVyrViewServer::Serve() { return m_pImpl->server.Serve(); }

void CVyrViewServer::Stop() { m_pImpl->server.Stop(); }

// Reads page `wanted` in place of the one shown, which is let go first: one
// page is held at a time. Called at the start and with `working` held.
void CVyrViewServer::SImpl::ShowPage(int wanted) {
  const int before = page->GetPixelType() == VYR_PIXEL_NONE ? -1 : pageIndex;
  profiler.reset();
  shown = CVyrImage();
  try {
    shown = VyrLoadPage(image, wanted, &pageCount);
  } catch (const CVyrToolError&) {
    if (before < 0) {
      throw;
    }
    shown = VyrLoadPage(image, before, &pageCount);
    profiler = std::make_unique<CVyrProfiler>(page);
    profiler->SetPointLimit(SVyrViewLimits::kMaxPoints);
    throw;
  }
  pageIndex = wanted;
  profiler = std::make_unique<CVyrProfiler>(page);
  profiler->SetPointLimit(SVyrViewLimits::kMaxPoints);
  // The picture is the overlay of an empty path: the page stretched as the
  // overlay stretches it, and nothing drawn over it; written at a fast
  // compression level, as the address waits for it.
  SVyrOverlaySize size{};
  try {
    size = VyrOverlaySizeOf(page->GetWidth(), page->GetHeight(), 1.0);
  } catch (const CVyrToolError&) {
    throw CVyrToolError(image + ": the viewer shows images of at most " + std::to_string(kVyrOverlayMax) +
                        " pixels a side");
  }
  CVyrMemorySink drawn("picture.png");
  VyrWritePagePicture(*page, size, drawn);
  picture = drawn.TakeBytes();
  histogram.clear();
}

// The picture as served at the start, or drawn with the display a request
// names.
void CVyrViewServer::SImpl::Picture(const SVyrHttpRequest& req, SVyrHttpResponse& res) {
  const TVyrViewParams params = RequestParams(req);
  const bool display = VyrHasViewDisplay(params);
  const SVyrDisplay asked = VyrReadViewDisplay(params);
  const std::lock_guard<std::mutex> lock(working);
  res.set_content(display ? VyrViewPicturePng(*page, asked) : picture, "image/png");
}

void CVyrViewServer::SImpl::Route() {
  // 127.0.0.1 only, SO_REUSEADDR without SO_REUSEPORT, bodies to 256 KiB,
  // each request's head and body within a deadline: the transport's own
  // bounds (VyrHttpServer.h).
  server.SetDefaultHeaders({
      {"Cache-Control", "no-store"},
      {"X-Content-Type-Options", "nosniff"},
      {"Referrer-Policy", "no-referrer"},
      {"X-Frame-Options", "DENY"},
      {"Content-Security-Policy",
       "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self' blob:; connect-src 'self'; "
       "frame-ancestors 'none'; base-uri 'none'; form-action 'none'"},
  });
  // The token and Host are checked once the head is in, before the body.
  server.SetAdmission([this](const SVyrHttpRequest& req, SVyrHttpResponse& res) { return Admit(req, res); });
  server.SetHandler([this](const SVyrHttpRequest& req, SVyrHttpResponse& res) {
    if (req.method == "GET" || req.method == "HEAD" || req.method == "POST") {
      Answer(req, res);
    } else if (req.method == "PUT" || req.method == "PATCH" || req.method == "DELETE" || req.method == "OPTIONS") {
      Refuse(res, 405, req.method + " is not served here (GET, and POST for profiles)");
    } else {
      Refuse(res, 400, StatusReason(400));
    }
  });
  // Errors the transport finds itself (a body or address too long, a
  // compressed body) get a one-line reason too.
  server.SetErrorHandler([](const SVyrHttpRequest&, SVyrHttpResponse& res) {
    if (res.body.empty()) {
      Refuse(res, res.status, StatusReason(res.status));
    }
  });
}

bool CVyrViewServer::SImpl::Admit(const SVyrHttpRequest& req, SVyrHttpResponse& res) const {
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

void CVyrViewServer::SImpl::Answer(const SVyrHttpRequest& req, SVyrHttpResponse& res) {
  try {
    const bool post = req.method == "POST";
    if (post && req.path != "/api/profile" && req.path != "/api/profile.bin" && req.path != "/api/download" &&
        req.path != "/api/kymograph" && req.path != "/api/rois/save" && req.path != "/api/rois/open") {
      throw CVyrViewRefusal(405, "POST is for /api/profile, /api/profile.bin, /api/download, /api/kymograph and "
                                 "/api/rois/* only");
    }
    if (req.path == "/" && !post) {
      res.set_content(index, "text/html; charset=utf-8");
    } else if (const SVyrViewAsset* asset = VyrFindViewAsset(req.path); asset != nullptr && !post) {
      res.set_content(reinterpret_cast<const char*>(asset->data), asset->size, asset->type);
    } else if (req.path == "/api/info") {
      const std::lock_guard<std::mutex> lock(working);
      res.set_content(VyrViewInfoJson(image, *page, static_cast<std::size_t>(pageCount), pageIndex,
                                      VyrResolveScale({}, calibration)),
                      kJson);
    } else if (req.path == "/api/picture.png") {
      Picture(req, res);
    } else if (req.path == "/api/page") {
      // Another page of the stack, in place of the one shown, once no
      // download reads this one.
      const std::unique_lock<std::shared_mutex> changing(pageChange);
      const std::lock_guard<std::mutex> lock(working);
      ShowPage(VyrReadViewPage(req.params, pageCount));
      res.set_content(VyrViewInfoJson(image, *page, static_cast<std::size_t>(pageCount), pageIndex,
                                      VyrResolveScale({}, calibration)),
                      kJson);
    } else if (req.path == "/api/kymograph" && post) {
      // The region over every page, read from the file a page at a time by
      // the command line's kymograph; one at a time, the last one kept.
      const SVyrProfileRequest request = ReadRequest(RequestParams(req), {"token"});
      const std::lock_guard<std::mutex> one(downloading);
      kymograph = SVyrViewKymograph();
      kymograph = VyrMakeViewKymograph(request);
      res.set_content(kymograph.png, "image/png");
    } else if (req.path == "/api/kymograph.tif") {
      const std::lock_guard<std::mutex> one(downloading);
      if (kymograph.tiff.empty()) {
        throw CVyrViewRefusal(404, "no kymograph yet: ask for one first (POST /api/kymograph)");
      }
      res.set_header("Content-Disposition", "attachment; filename=\"" + kymograph.fileName + "\"");
      res.set_content(kymograph.tiff, "image/tiff");
    } else if (req.path == "/api/rois/save" && post) {
      std::string name;
      const std::string bytes = VyrViewSaveRois(RequestParams(req), image, &name);
      res.set_header("Content-Disposition", "attachment; filename=\"" + name + "\"");
      res.set_content(bytes, "application/octet-stream");
    } else if (req.path == "/api/rois/open" && post) {
      // The body is the file itself, within the transport's body limit.
      res.set_content(VyrViewOpenRois(req.body), kJson);
    } else if (req.path == "/api/axes") {
      const std::lock_guard<std::mutex> lock(working);
      if (axes.empty()) {
        axes = pageCount > 1 ? VyrViewAxesJson(VyrLoadAxes(image, pageCount)) : "null\n";
      }
      res.set_content(axes, kJson);
    } else if (req.path == "/api/paths") {
      res.set_content(VyrViewPathsJson(image), kJson);
    } else if (req.path == "/api/histogram") {
      const std::lock_guard<std::mutex> lock(working);
      if (histogram.empty()) {
        histogram = VyrViewHistogramJson(*page);
      }
      res.set_content(histogram, kJson);
    } else if (req.path == "/api/pixel") {
      const std::lock_guard<std::mutex> lock(working);
      res.set_content(VyrViewPixelJson(req.params, *page), kJson);
    } else if (req.path == "/api/profile") {
      const SVyrProfileRequest request = ReadRequest(RequestParams(req), {"token"});
      res.set_content(VyrViewProfileJson(Measure(request, false), request), kJson);
    } else if (req.path == "/api/profile.bin") {
      // The page's own form: the values as arrays, read without parsing.
      const SVyrProfileRequest request = ReadRequest(RequestParams(req), {"token"});
      res.set_content(VyrViewProfileArrays(Measure(request, false), request), "application/octet-stream");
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

std::uint64_t CVyrViewServer::SImpl::PointsRead(const SVyrProfileRequest& request) const {
  const std::uint64_t samples = VyrMakeProfilePath(request, page).GetSampleCount();
  return request.UsesProfiler() ? samples * static_cast<std::uint64_t>(VyrProfileOptionsOf(request).width) : samples;
}

void CVyrViewServer::SImpl::Download(const SVyrHttpRequest& req, SVyrHttpResponse& res) {
  const TVyrViewParams params = RequestParams(req);
  const auto whats = params.equal_range("what");
  const SVyrViewDownload* download =
      whats.first == whats.second || params.count("what") != 1 ? nullptr : VyrFindViewDownload(whats.first->second);
  if (download == nullptr) {
    throw CVyrViewRefusal(400, "what: one of csv, json, plot.png, plot.svg, overlay.png");
  }
  const std::shared_lock<std::shared_mutex> keep(pageChange);
  const SVyrProfileRequest request = ReadRequest(params, {"token", "what"});
  // Every download reads the page shown, as read when it was shown, as the
  // page's profiles do: what the page shows is what is saved, whatever
  // became of the file since.
  // The profile is read under `working` as every profile is; the file is
  // written outside it: the writers, the overlay's included, read the page
  // through const calls only, as the page's profiles do.
  std::unique_lock<std::mutex> one(downloading, std::defer_lock);
  struct SHeld {
    std::atomic<int>* count = nullptr;
    ~SHeld() {
      if (count != nullptr) {
        --*count;
      }
    }
  } held;
  if (std::string_view(download->what) == "overlay.png" || PointsRead(request) > kSmallDownload) {
    if (largeDownloads.fetch_add(1) >= kLargeDownloadsHeld) {
      --largeDownloads;
      throw CVyrViewRefusal(429, "another large download is being made: ask again once it is saved");
    }
    held.count = &largeDownloads;
    one.lock();
  }
  const SVyrProfile profile = Measure(request, true);
  std::string bytes = VyrMakeViewDownload(*download, profile, request, *page, static_cast<std::size_t>(pageCount));
  res.set_header("Content-Disposition",
                 "attachment; filename=\"" + VyrViewDownloadName(request, download->fileName) + "\"");
  res.set_content(std::move(bytes), download->type);
}
