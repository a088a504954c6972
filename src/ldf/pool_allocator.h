#pragma once

#include <cstddef>
#include <vector>

#include "ldf/pool.h"

namespace tarvek::ldf {

// Room for the short lists of a model's objects (a signal's initial value and subscribers)
// from the reader's pool: a big file holds millions of them, mostly of one or two items, and
// a heap allocation each cost more than reading them.
template <typename T> struct PoolAllocator {
    using value_type = T;
    PoolAllocator() = default;
    template <typename U> PoolAllocator(const PoolAllocator<U>&) noexcept {}
    T* allocate(std::size_t n) { return static_cast<T*>(pool_allocate(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) noexcept { pool_free(p, n * sizeof(T)); }
    template <typename U> bool operator==(const PoolAllocator<U>&) const noexcept { return true; }
};

template <typename T> using PoolVector = std::vector<T, PoolAllocator<T>>;

} // namespace tarvek::ldf
