#include "VyrPyPixelLock.h"

#include <algorithm>
#include <functional>
#include <iterator>
#include <map>
#include <mutex>
#include <shared_mutex>

struct SVyrPyMemoryBlock {
  std::shared_mutex m_Mutex;
  // The bytes [m_nFirst, m_nEnd) the block stands for; the registry changes
  // them, under its own mutex, only to make the block larger.
  std::uintptr_t m_nFirst = 0;
  std::uintptr_t m_nEnd = 0;
};

namespace {

struct SEntry {
  SVyrPyMemoryBlock* m_pBlock; // identifies the entry to its block's deleter
  std::weak_ptr<SVyrPyMemoryBlock> m_Block;
};

// The blocks by first byte; their byte ranges never overlap.
struct SRegistry {
  std::mutex m_Mutex;
  std::map<std::uintptr_t, SEntry> m_Blocks;
};

// Never destroyed: images may still be released while the interpreter
// shuts down, after static destructors have run.
SRegistry& Registry() {
  static SRegistry* registry = new SRegistry;
  return *registry;
}

void Unregister(SVyrPyMemoryBlock* block) noexcept {
  {
    SRegistry& registry = Registry();
    const std::lock_guard<std::mutex> guard(registry.m_Mutex);
    const auto it = registry.m_Blocks.find(block->m_nFirst);
    // A registration may have dropped the expired entry already.
    if (it != registry.m_Blocks.end() && it->second.m_pBlock == block) {
      registry.m_Blocks.erase(it);
    }
  }
  delete block;
}

void Rekey(SRegistry& registry, SVyrPyMemoryBlock* block, std::uintptr_t first) {
  auto node = registry.m_Blocks.extract(block->m_nFirst);
  block->m_nFirst = first;
  node.key() = first;
  registry.m_Blocks.insert(std::move(node));
}

bool ByAddress(const std::shared_ptr<SVyrPyMemoryBlock>& a, const std::shared_ptr<SVyrPyMemoryBlock>& b) {
  return std::less<SVyrPyMemoryBlock*>()(a.get(), b.get());
}

} // namespace

CVyrPyPixelLock::CVyrPyPixelLock(std::uintptr_t first, std::uintptr_t end) {
  // Every reference taken below lives longer than the registry's guard: a
  // block whose last reference goes unregisters itself, under that guard.
  std::shared_ptr<SVyrPyMemoryBlock> fresh(new SVyrPyMemoryBlock, Unregister);
  std::vector<std::shared_ptr<SVyrPyMemoryBlock>> found;
  SRegistry& registry = Registry();
  const std::lock_guard<std::mutex> guard(registry.m_Mutex);
  auto& blocks = registry.m_Blocks;

  // The blocks that overlap [first, end), in address order. A block whose
  // deleter waits for the guard is still readable.
  const auto overlapping = [&] {
    auto it = blocks.upper_bound(first);
    if (it != blocks.begin() && std::prev(it)->second.m_pBlock->m_nEnd > first) {
      --it;
    }
    return it;
  };
  std::size_t count = 0;
  for (auto it = overlapping(); it != blocks.end() && it->first < end; ++it) {
    ++count;
  }
  found.reserve(count); // no allocation below while references are held
  for (auto it = overlapping(); it != blocks.end() && it->first < end;) {
    found.push_back(it->second.m_Block.lock());
    if (!found.back()) {
      // Expired: no image holds it, so nothing locks it either.
      found.pop_back();
      it = blocks.erase(it);
    } else {
      ++it;
    }
  }

  if (found.empty()) {
    fresh->m_nFirst = first;
    fresh->m_nEnd = end;
    blocks.emplace(first, SEntry{fresh.get(), fresh});
    found.push_back(fresh); // may throw: `fresh` still holds the block past the guard
  } else {
    // Bytes of [first, end) that no block covers join a neighbouring block:
    // a later image that overlaps only them must still meet this one. No
    // other block lies in the gaps, so the blocks stay apart.
    if (first < found.front()->m_nFirst) {
      Rekey(registry, found.front().get(), first);
    }
    for (std::size_t i = 0; i + 1 < found.size(); ++i) {
      found[i]->m_nEnd = found[i + 1]->m_nFirst;
    }
    found.back()->m_nEnd = std::max(found.back()->m_nEnd, end);
    std::sort(found.begin(), found.end(), ByAddress);
  }
  m_Blocks.swap(found);
}

CVyrPyPixelLock::~CVyrPyPixelLock() = default;

void CVyrPyPixelLock::lock() {
  for (const auto& block : m_Blocks) {
    block->m_Mutex.lock();
  }
}

bool CVyrPyPixelLock::try_lock() {
  for (std::size_t i = 0; i < m_Blocks.size(); ++i) {
    if (!m_Blocks[i]->m_Mutex.try_lock()) {
      while (i > 0) {
        m_Blocks[--i]->m_Mutex.unlock();
      }
      return false;
    }
  }
  return true;
}

void CVyrPyPixelLock::unlock() {
  for (auto it = m_Blocks.rbegin(); it != m_Blocks.rend(); ++it) {
    (*it)->m_Mutex.unlock();
  }
}

void CVyrPyPixelLock::lock_shared() {
  for (const auto& block : m_Blocks) {
    block->m_Mutex.lock_shared();
  }
}

bool CVyrPyPixelLock::try_lock_shared() {
  for (std::size_t i = 0; i < m_Blocks.size(); ++i) {
    if (!m_Blocks[i]->m_Mutex.try_lock_shared()) {
      while (i > 0) {
        m_Blocks[--i]->m_Mutex.unlock_shared();
      }
      return false;
    }
  }
  return true;
}

void CVyrPyPixelLock::unlock_shared() {
  for (auto it = m_Blocks.rbegin(); it != m_Blocks.rend(); ++it) {
    (*it)->m_Mutex.unlock_shared();
  }
}

std::size_t CVyrPyPixelLock::CountBlocks() {
  SRegistry& registry = Registry();
  const std::lock_guard<std::mutex> guard(registry.m_Mutex);
  return static_cast<std::size_t>(std::count_if(registry.m_Blocks.begin(), registry.m_Blocks.end(),
                                                [](const auto& entry) { return !entry.second.m_Block.expired(); }));
}
