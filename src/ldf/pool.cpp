#include "ldf/pool.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace tarvek::ldf {

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool use_pool = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool use_pool = false;
#else
constexpr bool use_pool = true;
#endif
#else
constexpr bool use_pool = true;
#endif

constexpr std::size_t block_size = 64 * 1024;
constexpr std::size_t granule = 16;
constexpr std::size_t largest = 256;

// At the start of each block, which is aligned to its size so that an object finds it.
// `refs` counts the live objects, and one more while the block is some thread's current one.
struct alignas(64) Block {
    std::atomic<std::int64_t> refs{1};
    std::size_t used = sizeof(Block);
};

void release(Block* block) noexcept {
    if (block->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        block->~Block();
        std::free(block);
    }
}

// One current block per thread, shared by objects of every size: a block per size would
// leave up to a partly used block for each of them. Handed back when the thread ends.
struct Current {
    Block* block = nullptr;
    ~Current() {
        if (block != nullptr) release(block);
    }
};
thread_local Current current;

} // namespace

void* pool_allocate(std::size_t size) {
    const std::size_t rounded = (size + granule - 1) / granule * granule;
    if (!use_pool || rounded == 0 || rounded > largest) return ::operator new(size);
    Block*& block = current.block;
    if (block == nullptr || block->used + rounded > block_size) {
        void* room = std::aligned_alloc(block_size, block_size);
        if (room == nullptr) throw std::bad_alloc();
        if (block != nullptr) release(block);
        block = new (room) Block;
    }
    void* object = reinterpret_cast<char*>(block) + block->used;
    block->used += rounded;
    block->refs.fetch_add(1, std::memory_order_relaxed);
    return object;
}

void pool_free(void* object, std::size_t size) noexcept {
    if (object == nullptr) return;
    const std::size_t rounded = (size + granule - 1) / granule * granule;
    if (!use_pool || rounded == 0 || rounded > largest) {
        ::operator delete(object);
        return;
    }
    const auto at = reinterpret_cast<std::uintptr_t>(object) & ~(std::uintptr_t{block_size} - 1);
    release(reinterpret_cast<Block*>(at));
}

} // namespace tarvek::ldf
