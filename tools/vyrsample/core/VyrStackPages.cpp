/*
 * Works out which pages of a stack a profile command reads, then hands a range of them to a
 * callback on several threads. VyrLoadAxes never fails on bad axes: it warns and returns none, and
 * VyrPlanStack then refuses the options that need axes. The plan starts from the requested page,
 * lets axis options replace it, and fills kymograph rows only when a kymograph is asked for.
 * VyrPagesOfFile reads nothing itself; it returns a source whose forEach does the reading when
 * called. VyrCheckHeldBytes bounds the memory and has to be called before that.
 */
#include "VyrStackPages.h"

#include "VyrToolError.h"

#include <vyr/VyrImageFile.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

namespace {

// Goes with text that is not a range; a well-formed range the file cannot satisfy is thrown
// without it.
constexpr int kUsageError = 2;

// A byte count from the environment, or `fallback` when unset.
std::uint64_t EnvironmentBytes(const char* name, std::uint64_t fallback) {
  const char* text = std::getenv(name);
  if (text == nullptr || *text == '\0') {
    return fallback;
  }
  const std::string value(text);
  std::uint64_t bytes = 0;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), bytes);
  // from_chars stops at the first character that is not a digit, so comparing `end` refuses
  // "10MB", and a number too large for 64 bits comes back as an error.
  if (error != std::errc() || end != value.data() + value.size() || bytes == 0) {
    throw CVyrToolError(std::string(name) + ": '" + value + "' is not a positive byte count");
  }
  // The variable can only lower the limit: with a fallback of 1000, 200 gives 200 and 5000 still
  // gives 1000.
  return std::min(bytes, fallback);
}

// One part of A:B:STEP: true with `*value` for digits, `*value` untouched
// for an empty part.
bool RangePart(const std::string& part, int* value) {
  if (part.empty()) {
    return true;
  }
  // from_chars reads a minus sign for an int, hence the separate test that refuses "-1".
  const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), *value);
  return error == std::errc() && end == part.data() + part.size() && *value >= 0;
}

std::string PagesOf(int count) {
  return count == 1 ? "1 page (0)" : std::to_string(count) + " pages (0 to " + std::to_string(count - 1) + ")";
}

const char* AxisName(char axis, int count) {
  switch (axis) {
  case 'C': return count == 1 ? "channel" : "channels";
  case 'Z': return count == 1 ? "slice" : "slices";
  default: return count == 1 ? "frame" : "frames";
  }
}

} // namespace

SVyrReadLimits VyrToolReadLimits() {
  SVyrReadLimits limits;
  limits.maxPageBytes = EnvironmentBytes("VYRSAMPLE_MAX_PAGE_BYTES", limits.maxPageBytes);
  limits.maxTotalBytes = EnvironmentBytes("VYRSAMPLE_MAX_HELD_BYTES", limits.maxTotalBytes);
  return limits;
}

SVyrPageRange VyrParsePageRange(const std::string& text, int pageCount, const std::string& path) {
  const std::size_t colon = text.find(':');
  // For A:B `second` stays npos and the end part runs to the end of the text; for A:B:STEP it
  // marks where B stops. A third colon is refused below.
  const std::size_t second = colon == std::string::npos ? std::string::npos : text.find(':', colon + 1);
  int first = 0;
  int end = pageCount;
  int step = 1;
  const bool parsed =
      colon != std::string::npos && (second == std::string::npos || text.find(':', second + 1) == std::string::npos) &&
      RangePart(text.substr(0, colon), &first) &&
      RangePart(text.substr(colon + 1, second == std::string::npos ? std::string::npos : second - colon - 1), &end) &&
      (second == std::string::npos || (RangePart(text.substr(second + 1), &step) && second + 1 < text.size()));
  // RangePart accepts 0, so a zero step is refused here, before the division below. An empty STEP,
  // as in "0:10:", has already failed the size test above, although A and B may be empty.
  if (!parsed || step < 1) {
    throw CVyrToolError("--pages: '" + text + "' is not a range A:B or A:B:STEP (pages A, A + STEP, ... below B)",
                        kUsageError);
  }
  // Together the two tests also keep `first` inside the file, since it is below `end`, which is at
  // most pageCount.
  if (end > pageCount || first >= end) {
    throw CVyrToolError("--pages " + text + ": " + (first >= end ? "an empty range; " : "") + path + " has " +
                        PagesOf(pageCount));
  }
  SVyrPageRange range;
  range.first = first;
  range.step = step;
  // Rounds up so that a last partial step still counts: 0:10:3 gives (10 - 0 + 3 - 1) / 3 = 4
  // pages, namely 0, 3, 6 and 9.
  range.count = (end - first + step - 1) / step;
  return range;
}

SVyrStackAxes VyrLoadAxes(const std::string& path, int pageCount) {
  CVyrImageFile file;
  SVyrStackAxes axes;
  std::vector<std::string> warnings;
  // Axes that cannot be read are no reason to stop: the reader's error becomes a warning and fresh
  // axes replace whatever the failed read left.
  if (!file.ReadAxes(path, &axes, &warnings)) {
    warnings.push_back(file.GetError() + "; read as pages");
    axes = SVyrStackAxes();
  }
  // Only too many planes are refused, as page numbers worked out from such axes could lie past the
  // end of the file. Axes that span fewer planes than there are pages are kept.
  if (axes.HasAxes() && axes.GetPlaneCount() > pageCount) {
    warnings.push_back(path + ": the axes (" + std::string(VyrAxesSourceName(axes.source)) + ") span " +
                       std::to_string(axes.GetPlaneCount()) + " planes, the file holds " + std::to_string(pageCount) +
                       " pages: read as pages");
    axes = SVyrStackAxes();
  }
  for (const std::string& warning : warnings) {
    std::fprintf(stderr, "vyrsample: warning: %s\n", warning.c_str());
  }
  return axes;
}

std::vector<std::string> VyrDescribeAxes(const SVyrStackAxes& axes) {
  if (!axes.HasAxes()) {
    return {};
  }
  return {"axes: " + std::to_string(axes.channels) + " " + AxisName('C', axes.channels) + " x " +
          std::to_string(axes.slices) + " " + AxisName('Z', axes.slices) + " x " + std::to_string(axes.frames) + " " +
          AxisName('T', axes.frames) + ", pages in " + axes.order + " order (" + VyrAxesSourceName(axes.source) + ")"};
}

SVyrStackPlan VyrPlanStack(const SVyrProfileRequest& request, const std::string& path, int pageCount,
                           const SVyrStackAxes& axes) {
  struct SAxisOption {
    const char* name;
    char axis;
    int value;
    bool all;
    const char* allName;
  };
  // The order C, Z, T has to match the arguments of PageOf, because `at` is filled by the index in
  // this table. A negative value means that the option was not given.
  const SAxisOption options[] = {{"--channel", 'C', request.channel, false, ""},
                                 {"--slice", 'Z', request.slice, request.allSlices, "--all-slices"},
                                 {"--frame", 'T', request.frame, request.allFrames, "--all-frames"}};
  SVyrStackPlan plan;
  plan.page = request.page;
  bool plane = false;
  int at[3] = {0, 0, 0};
  char along = 0;
  for (std::size_t i = 0; i < 3; ++i) {
    const SAxisOption& option = options[i];
    if (option.value < 0 && !option.all) {
      continue;
    }
    const char* name = option.all ? option.allName : option.name;
    if (!axes.HasAxes()) {
      throw CVyrToolError(std::string(name) + ": " + path + " declares no hyperstack axes (a stack of " +
                          PagesOf(pageCount) + ": use --page or --pages)");
    }
    const int size = axes.GetSize(option.axis);
    if (option.value >= size) {
      throw CVyrToolError(std::string(name) + " " + std::to_string(option.value) + ": " + path + " has " +
                          std::to_string(size) + " " + AxisName(option.axis, size) + " (0 to " +
                          std::to_string(size - 1) + ")");
    }
    // An --all option without a value has -1 here and starts at plane 0 of its axis.
    at[i] = std::max(option.value, 0);
    along = option.all ? option.axis : along;
    plane = true;
  }
  if (plane) {
    // Axes that were not named count as 0, so --slice 2 alone means channel 0, slice 2, frame 0.
    // This replaces request.page.
    plan.page = axes.PageOf(at[0], at[1], at[2]);
  }
  if (request.kymograph.empty()) {
    return plan;
  }
  // An --all axis comes before --pages. Rows start at the chosen plane and move by the axis'
  // stride: with 2 channels x 3 slices x 4 frames in CZT order, --channel 1 --all-frames reads
  // pages 1, 7, 13 and 19.
  if (along != 0) {
    plan.rows.first = plan.page;
    plan.rows.step = axes.StrideOf(along);
    plan.rows.count = axes.GetSize(along);
  } else if (!request.pages.empty()) {
    plan.rows = VyrParsePageRange(request.pages, pageCount, path);
  } else {
    plan.rows.count = pageCount;
  }
  return plan;
}

SVyrPageSource VyrPagesOfFile(const std::string& path, const SVyrPageRange& range, const SVyrReadLimits& limits) {
  SVyrPageSource source;
  source.range = range;
  // Captured by value, so the source stays usable after the arguments are gone.
  source.forEach = [path, range, limits](int workers, const std::function<void(std::size_t, int, CVyrImage&)>& each) {
    const auto rows = static_cast<std::size_t>(range.count);
    const std::size_t threads = std::min<std::size_t>(rows, static_cast<std::size_t>(std::max(workers, 1)));
    // `rows` is one past the last row and stands for "no failure yet", here and in errorRow.
    std::atomic<std::size_t> firstFailed{rows};
    std::mutex lock;
    std::size_t errorRow = rows;
    std::exception_ptr error;
    // Keeps the error of the lowest row, whichever thread reports first. firstFailed is atomic
    // because `take` reads it without the lock.
    const auto fail = [&](std::size_t row, std::exception_ptr thrown) {
      const std::lock_guard<std::mutex> guard(lock);
      if (row < errorRow) {
        errorRow = row;
        error = std::move(thrown);
      }
      std::size_t seen = firstFailed.load();
      while (row < seen && !firstFailed.compare_exchange_weak(seen, row)) {
      }
    };
    // Worker k reads rows k, k + threads, ...: through a reader of its own,
    // which reads on from one directory to the next.
    const auto run = [&](std::size_t k) {
      std::atomic<bool> stop{false};
      std::size_t next = k; // the row this worker reads next
      CVyrImageFile file;
      file.SetLimits(limits);
      const auto take = [&](int page, CVyrImage&& image) {
        const std::size_t row = next;
        // Moves on before `each` runs. Should ReadRange return false after a stop, the row
        // reported below is then higher than the one that failed, and `fail` keeps the lower.
        next += threads;
        // Rows below a failed one still run: the error is the one a single
        // worker meets first.
        if (row > firstFailed.load()) {
          stop.store(true);
          return;
        }
        try {
          each(row, page, image);
        } catch (...) {
          fail(row, std::current_exception());
          stop.store(true);
        }
      };
      // With 4 threads and a range of 0, 3, ... 27, worker 1 starts at page 3 and steps by 12:
      // pages 3, 15 and 27, which are rows 1, 5 and 9.
      const int step = range.step * static_cast<int>(threads);
      try {
        if (!file.ReadRange(path, range.PageAt(k), range.Last(), step, take, &stop) && next < rows) {
          fail(next, std::make_exception_ptr(CVyrToolError(file.GetError())));
        }
      } catch (...) {
        // Out of memory in the reader: the row it was reading fails.
        fail(std::min(next, rows - 1), std::current_exception());
      }
    };
    std::vector<std::thread> helpers;
    // Counts worker 0, which is this thread. After a failed start it is the first share that
    // nobody reads.
    std::size_t started = 1;
    for (std::size_t k = 1; k < threads; ++k, ++started) {
      try {
        helpers.emplace_back(run, k);
      } catch (const std::system_error&) {
        break;
      }
    }
    run(0);
    // The shares of threads that could not start are read here, after this
    // thread's own: every row is read, one page at a time still.
    for (std::size_t k = started; k < threads; ++k) {
      run(k);
    }
    // The helpers use this call's locals by reference, so they are joined before the error is
    // rethrown on the calling thread.
    for (std::thread& helper : helpers) {
      helper.join();
    }
    if (error) {
      std::rethrow_exception(error);
    }
  };
  return source;
}

void VyrCheckHeldBytes(std::uint64_t kymographBytes, std::uint64_t pageBytes, int workers,
                       const SVyrReadLimits& limits) {
  const auto n = static_cast<std::uint64_t>(std::max(workers, 1));
  const std::uint64_t held = kymographBytes + n * pageBytes;
  // A kymograph of 100 bytes with 4 workers and pages of 50 bytes counts as 300; a sum equal to
  // the limit passes.
  if (held > limits.maxTotalBytes || held < kymographBytes) {
    throw CVyrToolError("--kymograph: the kymograph (" + std::to_string(kymographBytes) + " bytes) and " +
                        std::to_string(n) + (n == 1 ? " page" : " pages") + " of " + std::to_string(pageBytes) +
                        " bytes (one a worker) held at once, more than the limit of " +
                        std::to_string(limits.maxTotalBytes) + " bytes");
  }
}
