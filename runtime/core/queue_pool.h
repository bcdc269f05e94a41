// The block pool that holds a queue's small records. Portable; private to the queue.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace tsl::core::queue_internal {

// Blocks of one size for the entries of small records, carved from chunks that grow as
// the queue does: one allocation per chunk instead of one per entry, and freeing the whole
// queue frees a handful of chunks. Freed blocks are reused first.
class BlockPool {
 public:
  explicit BlockPool(size_t block) : m_block((std::max(block, sizeof(void*)) + 7) & ~size_t(7)) {}
  // Throws std::bad_alloc with nothing changed when no memory is left.
  void* Take() {
    if (m_free) {
      void* b = m_free;
      m_free = *static_cast<void**>(b);
      return b;
    }
    if (m_used == m_capacity) {
      const size_t count = m_chunks.empty() ? 16 : std::min<size_t>(m_capacity * 2, kMaxChunkBlocks);
      m_chunks.reserve(m_chunks.size() + 1);
      m_chunks.emplace_back(new uint8_t[count * m_block]);
      m_capacity = count;
      m_used = 0;
    }
    return m_chunks.back().get() + m_block * m_used++;
  }
  size_t block_size() const { return m_block; }
  void Give(void* b) {
    *static_cast<void**>(b) = m_free;
    m_free = b;
  }
  void Reset() {
    m_chunks.clear();
    m_free = nullptr;
    m_used = m_capacity = 0;
  }

 private:
  static constexpr size_t kMaxChunkBlocks = 8192;
  size_t m_block;
  std::vector<std::unique_ptr<uint8_t[]>> m_chunks;
  void* m_free = nullptr;
  size_t m_used = 0, m_capacity = 0;  // of the last chunk
};

}  // namespace tsl::core::queue_internal
