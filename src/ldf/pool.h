#pragma once

#include <cstddef>

namespace tarvek::ldf {

// The objects a big file makes by the million (errors and hints, signals, frames, schedule
// entries) come from blocks of 64 KiB instead of one heap allocation each: no per-object
// heap header, no search of the heap's free lists, and the objects of one section lie
// together. A block goes back to the heap when its last object is gone; a freed object's
// room is not reused before that. Builds with AddressSanitizer use the heap, so that every
// object stays checked on its own.
void* pool_allocate(std::size_t size);
void pool_free(void* object, std::size_t size) noexcept;

// For the model classes: `TARVEK_LDF_POOLED` in the class body.
#define TARVEK_LDF_POOLED                                                                          \
    static void* operator new(std::size_t size) {                                                  \
        return ::tarvek::ldf::pool_allocate(size);                                                 \
    }                                                                                              \
    static void operator delete(void* object, std::size_t size) noexcept {                         \
        ::tarvek::ldf::pool_free(object, size);                                                    \
    }

} // namespace tarvek::ldf
