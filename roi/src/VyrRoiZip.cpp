// ROI sets: zip archives of .roi files, read and written in memory through
// libzip. Every entry's declared size is checked against the limits before
// anything is inflated; an entry is inflated into a buffer of its declared
// size and refused when more comes out.
#include "VyrRoiCodec.h"

#include <zip.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <set>

namespace vyr_roi {
namespace {

// zip_discard closes without writing changes, so an early return from WriteRoiZip does not build a
// half-filled archive.
struct SArchiveCloser {
  void operator()(zip_t* archive) const noexcept { zip_discard(archive); }
};
struct SEntryCloser {
  void operator()(zip_file_t* entry) const noexcept { zip_fclose(entry); }
};
using TArchive = std::unique_ptr<zip_t, SArchiveCloser>;
using TEntry = std::unique_ptr<zip_file_t, SEntryCloser>;

// Matches without regard to case. The size test comes first because size() - 4 would wrap for a
// shorter name.
bool EndsWithRoi(const std::string& name) {
  if (name.size() < 4) {
    return false;
  }
  std::string tail = name.substr(name.size() - 4);
  std::transform(tail.begin(), tail.end(), tail.begin(), [](unsigned char c) { return std::tolower(c); });
  return tail == ".roi";
}

// Gives the name a region falls back on: "cells/a.ROI" becomes "a", and an entry called just
// ".roi" gives an empty name.
std::string BaseName(const std::string& entry) {
  std::string name = entry.substr(entry.find_last_of('/') + 1);
  return EndsWithRoi(name) ? name.substr(0, name.size() - 4) : name;
}

std::string ZipErrorText(zip_error_t* error) {
  const char* text = zip_error_strerror(error);
  return text != nullptr ? text : "unknown archive error";
}

/// An entry name for `roi` that no earlier entry has: its name without
/// folder separators, "roi-<index + 1>" when empty, "-2", "-3", ... when taken.
std::string EntryName(const SVyrRoi& roi, std::size_t index, std::set<std::string>* taken) {
  // Separators and control characters become underscores, so the region name cannot create folders
  // inside the archive. The cast keeps UTF-8 bytes from counting as control characters.
  std::string stem = roi.name;
  for (char& c : stem) {
    if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20) {
      c = '_';
    }
  }
  if (stem.empty()) {
    stem = "roi-" + std::to_string(index + 1);
  }
  std::string name = stem + ".roi";
  // Tries suffixes until one is free, since a suffixed name may itself be taken: regions "a", "a"
  // and "a-2" become "a.roi", "a-2.roi" and "a-2-2.roi".
  for (int k = 2; taken->count(name) != 0; ++k) {
    name = stem + "-" + std::to_string(k) + ".roi";
  }
  taken->insert(name);
  return name;
}

} // namespace

bool ReadRoiZip(const std::uint8_t* data, std::size_t size, const std::string& name, const SVyrRoiLimits& limits,
                SVyrRoiSet* set, std::string* why) {
  zip_error_t error;
  zip_error_init(&error);
  // The 0 tells libzip not to free the data. It is borrowed, not copied, and must stay alive while
  // the archive is open.
  zip_source_t* source = zip_source_buffer_create(data, size, 0, &error);
  if (source == nullptr) {
    *why = ZipErrorText(&error);
    zip_error_fini(&error);
    return false;
  }
  TArchive archive(zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error));
  if (!archive) {
    // A failed open does not take over the source, so it is released here; after a successful open
    // the archive owns it.
    zip_source_free(source);
    *why = "not a valid zip archive: " + ZipErrorText(&error);
    zip_error_fini(&error);
    return false;
  }
  zip_error_fini(&error);

  const zip_int64_t entries = zip_get_num_entries(archive.get(), 0);
  // The negative test comes first because the cast would turn -1 into a huge count.
  if (entries < 0 || static_cast<std::uint64_t>(entries) > limits.maxEntries) {
    *why = "the archive has " + std::to_string(entries) + " entries, more than the limit of " +
           std::to_string(limits.maxEntries);
    return false;
  }
  // Every declared size before any entry is inflated.
  std::vector<zip_stat_t> stats(static_cast<std::size_t>(entries));
  std::uint64_t total = 0;
  for (zip_int64_t i = 0; i < entries; ++i) {
    zip_stat_t& st = stats[static_cast<std::size_t>(i)];
    zip_stat_init(&st);
    // libzip marks which fields it filled in. Without a size or a name the limits and messages
    // below would work on values that were never set.
    if (zip_stat_index(archive.get(), static_cast<zip_uint64_t>(i), 0, &st) != 0 || (st.valid & ZIP_STAT_SIZE) == 0 ||
        (st.valid & ZIP_STAT_NAME) == 0) {
      *why = "entry " + std::to_string(i + 1) + " cannot be listed: " + zip_strerror(archive.get());
      return false;
    }
    if (st.size > limits.maxEntryBytes) {
      *why = "entry '" + Printable(st.name) + "' declares " + std::to_string(st.size) +
             " bytes uncompressed, more than the limit of " + std::to_string(limits.maxEntryBytes);
      return false;
    }
    // Added up and tested entry by entry, so the loop stops at the first entry that takes the sum
    // over the limit. Many entries that are each small enough can still be too much together.
    total += st.size;
    if (total > limits.maxTotalBytes) {
      *why = "the entries declare more than the limit of " + std::to_string(limits.maxTotalBytes) +
             " bytes uncompressed together";
      return false;
    }
  }

  SVyrRoiSet out;
  std::uint64_t points = 0;
  std::vector<std::uint8_t> bytes;
  for (zip_int64_t i = 0; i < entries; ++i) {
    const zip_stat_t& st = stats[static_cast<std::size_t>(i)];
    const std::string entry = Printable(st.name);
    const std::string rawEntry = st.name;
    if (!rawEntry.empty() && rawEntry.back() == '/') {
      continue; // a folder
    }
    // Counts regions read and refused so far, not archive entries, so folders use up no number:
    // "d/", "d/a.roi", "d/b.txt" give a.roi index 0 and b.txt index 1.
    const std::size_t index = out.rois.size() + out.refused.size();
    SVyrRoiRefusal refusal;
    refusal.index = index;
    refusal.name = BaseName(rawEntry);
    // A foreign entry is refused on its own and the rest of the archive is still read.
    if (!EndsWithRoi(rawEntry)) {
      refusal.message = name + ": entry '" + entry + "': not a .roi file";
      out.refused.push_back(std::move(refusal));
      continue;
    }
    TEntry file(zip_fopen_index(archive.get(), static_cast<zip_uint64_t>(i), 0));
    if (!file) {
      refusal.message = name + ": entry '" + entry + "' cannot be opened: " + zip_strerror(archive.get());
      out.refused.push_back(std::move(refusal));
      continue;
    }
    // The spare byte exposes an entry that inflates to more than it declared: for 100 declared
    // bytes the buffer holds 101, and got reaching 101 means too much.
    bytes.assign(static_cast<std::size_t>(st.size) + 1, 0);
    std::size_t got = 0;
    bool failed = false;
    // zip_fread may return less than asked, so reading goes on until the end of the entry, an
    // error or a full buffer.
    while (got < bytes.size()) {
      const zip_int64_t n = zip_fread(file.get(), bytes.data() + got, bytes.size() - got);
      if (n < 0) {
        failed = true;
        break;
      }
      if (n == 0) {
        break;
      }
      got += static_cast<std::size_t>(n);
    }
    // Corrupt data fails the whole archive, unlike an entry that cannot be opened or decoded,
    // which is only refused.
    if (failed || got != st.size) {
      *why = "entry '" + entry + "' is corrupt: " +
             (failed ? std::string(zip_file_strerror(file.get()))
                     : "it inflates to " + std::string(got > st.size ? "more" : "less") + " than its declared " +
                           std::to_string(st.size) + " bytes");
      return false;
    }
    SDecoded decoded = DecodeImageJRoi(bytes.data(), got);
    // A name stored in the region wins; the entry's base name is used only when there is none.
    if (decoded.roi.name.empty()) {
      decoded.roi.name = refusal.name;
    }
    if (decoded.status == SDecoded::READ) {
      // The sum runs over the whole archive and counts only regions that were read. Going over it
      // discards the regions gathered so far, as *set has not been assigned yet.
      points += decoded.roi.points.size();
      if (points > limits.maxPoints) {
        *why = "the regions hold more than the limit of " + std::to_string(limits.maxPoints) + " points";
        return false;
      }
      out.rois.push_back(std::move(decoded.roi));
      continue;
    }
    refusal.name = decoded.roi.name;
    refusal.kind = decoded.roi.kind;
    // Malformed data may yield no usable region name, so that message names the archive entry; a
    // refusal names the region.
    refusal.message = decoded.status == SDecoded::MALFORMED
                          ? name + ": entry '" + entry + "': " + decoded.why
                          : RefusalMessage(name, index, decoded.roi.name, decoded.why);
    out.refused.push_back(std::move(refusal));
  }
  *set = std::move(out);
  return true;
}

bool WriteRoiZip(const std::vector<SVyrRoi>& rois, std::vector<std::uint8_t>* out, std::string* why) {
  if (rois.empty()) {
    *why = "no regions to write";
    return false;
  }
  // These buffers are lent to libzip without a copy and are read when zip_close builds the
  // archive, so they must outlive it and not be resized after being added.
  std::vector<std::vector<std::uint8_t>> encoded(rois.size());
  for (std::size_t i = 0; i < rois.size(); ++i) {
    std::string reason;
    // All regions are encoded before the archive is started, so one that cannot be written fails
    // the whole set.
    if (!EncodeImageJRoi(rois[i], &encoded[i], &reason)) {
      *why = RefusalMessage("", i, rois[i].name, reason).substr(2);
      return false;
    }
  }
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* target = zip_source_buffer_create(nullptr, 0, 0, &error);
  if (target == nullptr) {
    *why = ZipErrorText(&error);
    zip_error_fini(&error);
    return false;
  }
  // zip_close drops the archive's own reference to the target. This extra one keeps the finished
  // bytes readable afterwards.
  zip_source_keep(target);
  struct STargetCloser {
    zip_source_t* source;
    ~STargetCloser() { zip_source_free(source); }
  } targetCloser{target};
  TArchive archive(zip_open_from_source(target, ZIP_TRUNCATE, &error));
  if (!archive) {
    *why = ZipErrorText(&error);
    zip_error_fini(&error);
    return false;
  }
  zip_error_fini(&error);
  std::set<std::string> taken;
  for (std::size_t i = 0; i < rois.size(); ++i) {
    zip_source_t* entry = zip_source_buffer(archive.get(), encoded[i].data(), encoded[i].size(), 0);
    const std::string entryName = EntryName(rois[i], i, &taken);
    const zip_int64_t at =
        entry == nullptr ? -1 : zip_file_add(archive.get(), entryName.c_str(), entry, ZIP_FL_ENC_UTF_8);
    if (at < 0) {
      // zip_file_add takes over the entry source only when it succeeds, so on failure it is still
      // ours to free.
      zip_source_free(entry);
      *why = std::string("cannot add an entry: ") + zip_strerror(archive.get());
      return false;
    }
    zip_set_file_compression(archive.get(), static_cast<zip_uint64_t>(at), ZIP_CM_DEFLATE, 0);
  }
  // A failed zip_close leaves the archive open, and TArchive then discards it. A successful one
  // frees it, so the pointer has to be released or it would be discarded twice.
  if (zip_close(archive.get()) != 0) {
    *why = std::string("cannot build the archive: ") + zip_strerror(archive.get());
    return false;
  }
  archive.release(); // closed
  zip_stat_t st;
  zip_stat_init(&st);
  // The size of the built archive is known only after the close, so the target is asked for it
  // before the buffer is allocated.
  if (zip_source_stat(target, &st) != 0 || (st.valid & ZIP_STAT_SIZE) == 0 || zip_source_open(target) != 0) {
    *why = "cannot read the archive built";
    return false;
  }
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(st.size));
  const zip_int64_t n = zip_source_read(target, bytes.data(), bytes.size());
  zip_source_close(target);
  // Anything but the full size counts as failure, and *out is assigned only after this test.
  if (n < 0 || static_cast<zip_uint64_t>(n) != st.size) {
    *why = "cannot read the archive built";
    return false;
  }
  *out = std::move(bytes);
  return true;
}

} // namespace vyr_roi
