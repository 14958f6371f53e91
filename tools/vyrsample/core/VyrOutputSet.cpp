/*
 * Opens outputs one by one, refusing any that clashes with an input or an earlier output, and
 * commits them in one call.
 */
#include "VyrOutputSet.h"

#include "VyrToolError.h"

#include <utility>

CVyrOutputSet::CVyrOutputSet(std::vector<std::string> inputs) : m_Inputs(std::move(inputs)) {}

CVyrOutputFile* CVyrOutputSet::Open(const std::string& path) {
  // A repeated name is caught before a second temporary file is opened for it.
  for (const auto& file : m_Files) {
    if (file->GetPath() == path) {
      throw CVyrToolError(path + ": named for two outputs");
    }
  }
  auto file = std::make_unique<CVyrOutputFile>();
  if (!file->Open(path)) {
    throw CVyrToolError(file->GetError());
  }
  for (const std::string& input : m_Inputs) {
    if (file->IsSameFile(input)) {
      throw CVyrToolError(path + ": the same file as the input " + input);
    }
  }
  for (const auto& other : m_Files) {
    if (file->IsSameTarget(*other)) {
      throw CVyrToolError(path + ": named for two outputs (as " + other->GetPath() + ")");
    }
  }
  // Only a file that passed every check joins the set, so CommitAll cannot reach a refused one.
  m_Files.push_back(std::move(file));
  return m_Files.back().get();
}

void CVyrOutputSet::CommitAll() {
  std::vector<CVyrOutputFile*> files;
  for (const auto& file : m_Files) {
    files.push_back(file.get());
  }
  std::string error;
  if (!CVyrOutputFile::CommitAll(files, &error)) {
    throw CVyrToolError(error);
  }
}
