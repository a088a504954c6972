#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <string_view>
#include <sys/mman.h>
#include <vector>

namespace tarvek::ldf {

// The hash of a name: eight bytes a step and a final mix, so that the low bits an index
// masks depend on every character. Names are short, and the library's string hash cost more
// than the look-up itself.
inline std::uint64_t name_hash(std::string_view name) {
    constexpr std::uint64_t k1 = 0xff51afd7ed558ccdULL, k2 = 0xc4ceb9fe1a85ec53ULL;
    std::uint64_t h = 0x9e3779b97f4a7c15ULL ^ name.size();
    const char* p = name.data();
    std::size_t n = name.size();
    for (; n >= 8; p += 8, n -= 8) {
        std::uint64_t word;
        std::memcpy(&word, p, 8);
        h = (h ^ word) * k1;
        h ^= h >> 32;
    }
    std::uint64_t tail = 0;
    if (n > 0) std::memcpy(&tail, p, n);
    h = (h ^ tail) * k2;
    h ^= h >> 29;
    h *= k1;
    h ^= h >> 32;
    return h;
}

// Whether `at` starts with `word`. Names and words are short: a loop here costs less than a
// call of memcmp.
inline bool same_chars(const char* at, std::string_view word) {
    for (std::size_t i = 0; i < word.size(); ++i)
        if (at[i] != word[i]) return false;
    return true;
}

// Finds an object of an owning array by its exact name; the first object of a name keeps
// it. Big files hold millions of signals: one array of 8-byte slots (index and hash) is
// far kinder to the caches than a node per entry, and the names stay in the objects.
template <typename T, auto Key = &T::name> class NameIndex {
  public:
    explicit NameIndex(const std::vector<std::unique_ptr<T>>& items) : items_(items) {}

    // Indexes items[index] under its name; false, and nothing changed, when the name is
    // there already.
    bool insert(std::size_t index) {
        if ((used_ + 1) * 10 > size_ * 7) grow();
        const std::string_view name = (*items_[index]).*Key;
        const auto hash = static_cast<std::uint32_t>(name_hash(name));
        Slot& slot = probe(name, hash);
        if (slot.index != 0) return false;
        slot = {static_cast<std::uint32_t>(index + 1), hash};
        ++used_;
        return true;
    }

    const T* find(std::string_view name) const {
        if (size_ == 0) return nullptr;
        const auto hash = static_cast<std::uint32_t>(name_hash(name));
        const Slot& slot = const_cast<NameIndex*>(this)->probe(name, hash);
        return slot.index == 0 ? nullptr : items_[slot.index - 1].get();
    }

    bool contains(std::string_view name) const { return find(name) != nullptr; }
    bool empty() const { return used_ == 0; }

    // Starts loading the slot that `name` will probe, for an insert or look-up a little
    // later: in a big file the index is far larger than the caches, and the reader has the
    // rest of the statement to read meanwhile.
    void prefetch(std::string_view name) const {
        if (size_ == 0) return;
        const auto hash = static_cast<std::uint32_t>(name_hash(name));
        __builtin_prefetch(&slots_[hash & (size_ - 1)]);
    }

  private:
    struct Slot {
        std::uint32_t index = 0; // 1 + the index in the array; 0 for an empty slot
        std::uint32_t hash = 0;
    };

    // The slot that holds the name, or the empty one where it would go.
    Slot& probe(std::string_view name, std::uint32_t hash) {
        const std::size_t mask = size_ - 1;
        for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
            Slot& slot = slots_[i];
            if (slot.index == 0) return slot;
            if (slot.hash != hash) continue;
            const std::string_view key = (*items_[slot.index - 1]).*Key;
            if (key.size() == name.size() && same_chars(key.data(), name)) return slot;
        }
    }

    struct Free {
        void operator()(Slot* slots) const { std::free(slots); }
    };
    using Table = std::unique_ptr<Slot[], Free>;

    // A table of millions of slots is probed at random: backed by huge pages where the
    // kernel has them, a probe no longer walks the page tables as well. Asked for before the
    // table is first written, as the kernel wants it.
    static Table table_of(std::size_t size) {
        constexpr std::size_t huge_page = std::size_t{2} << 20;
        const std::size_t bytes = size * sizeof(Slot);
        const bool big = bytes >= huge_page;
        void* room = big ? std::aligned_alloc(huge_page, bytes) : std::malloc(bytes);
        if (room == nullptr) throw std::bad_alloc();
        if (big) ::madvise(room, bytes, MADV_HUGEPAGE);
        std::memset(room, 0, bytes);
        return Table(static_cast<Slot*>(room));
    }

    void grow() {
        const std::size_t old_size = size_;
        Table old = std::move(slots_);
        size_ = old_size == 0 ? 64 : old_size * 2;
        slots_ = table_of(size_);
        const std::size_t mask = size_ - 1;
        for (std::size_t k = 0; k < old_size; ++k) {
            const Slot& slot = old[k];
            if (slot.index == 0) continue;
            std::size_t i = slot.hash & mask;
            while (slots_[i].index != 0)
                i = (i + 1) & mask;
            slots_[i] = slot;
        }
    }

    const std::vector<std::unique_ptr<T>>& items_;
    Table slots_;
    std::size_t size_ = 0; // a power of two, or 0 before the first insert
    std::size_t used_ = 0;
};

} // namespace tarvek::ldf
