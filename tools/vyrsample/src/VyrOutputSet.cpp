/*
 * Opens outputs under distinct names and commits them one by one; if a commit fails, the files
 * before it are already in place.
 */
#include "VyrOutputSet.h"

#include "VyrToolError.h"

CVyrOutputFile* CVyrOutputSet::Open(const std::string& path) {
  for (const auto& file : m_Files) {
    if (file->GetPath() == path) {
      throw CVyrToolError(path + ": named for two outputs");
    }
  }
  auto file = std::make_unique<CVyrOutputFile>();
  if (!file->Open(path)) {
    throw CVyrToolError(file->GetError());
  }
  m_Files.push_back(std::move(file));
  // The set keeps ownership; the pointer stays good while m_Files grows, as each file has its own
  // allocation.
  return m_Files.back().get();
}

void CVyrOutputSet::CommitAll() {
  for (const auto& file : m_Files) {
    if (!file->Commit()) {
      throw CVyrToolError(file->GetError());
    }
  }
}
