// VyrPyPixelLock.h: CVyrPyPixelLock, the lock of the memory an image reads.
//
// The lock belongs to the memory, not to the image: one registry keeps a
// block of memory per run of bytes that images use, and every image whose
// bytes overlap another's shares a block with it. Two Images of one array,
// Images of overlapping views of one buffer and copies of an Image therefore
// serialise against each other. A block leaves the registry with the last
// image that uses it.
//
//   CVyrPyPixelLock lock(first, end);               // the bytes [first, end)
//   std::shared_lock<CVyrPyPixelLock> reading(lock); // extraction, copies
//   std::unique_lock<CVyrPyPixelLock> writing(lock); // injection
//
// An image's bytes may span several blocks that were apart when it was made;
// it then takes all of them, always in one global order, so that images
// locking several blocks never wait for each other in a circle.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

struct SVyrPyMemoryBlock;

class CVyrPyPixelLock {
public:
  /// Joins (or makes) the blocks of the bytes [first, end), end > first.
  /// Throws std::bad_alloc when memory runs out.
  CVyrPyPixelLock(std::uintptr_t first, std::uintptr_t end);
  CVyrPyPixelLock(const CVyrPyPixelLock&) = delete;
  CVyrPyPixelLock& operator=(const CVyrPyPixelLock&) = delete;
  ~CVyrPyPixelLock();

  /// Exclusive: for writing the pixels.
  void lock();
  bool try_lock();
  void unlock();
  /// Shared: for reading them.
  void lock_shared();
  bool try_lock_shared();
  void unlock_shared();

  /// The number of blocks in the registry: each stands for memory that some
  /// image still uses.
  static std::size_t CountBlocks();

private:
  /// In the global locking order.
  std::vector<std::shared_ptr<SVyrPyMemoryBlock>> m_Blocks;
};
