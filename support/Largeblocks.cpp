// The program's own global allocation functions, for the blocks of several MiB that it makes
// all the time: an entry's data, a texture, a decoded picture. Such a block is fresh memory
// that is written from start to end once, and every 4 KiB page of it costs the kernel a page
// fault; on a virtual machine a fault is dear (here a new 64 MiB picture spent 190 ms in them,
// more than decoding it). So a block of kLargeBlock bytes or more starts on a 2 MiB boundary
// and is marked for large pages, which takes 32 faults instead of 16,384; every other size is
// malloc's, as with the library's own functions, and released by free().
//
// A large block is a mapping of its own. Inside malloc's heaps the advice often did not take:
// a worker thread's arena is mapped without reserve and grown piecewise, and a 4 MiB block
// there was faulted in 4 KiB at a time (the first open of a million entries spent 50 ms in
// them). A small table remembers the mappings, so that delete tells them from malloc's blocks;
// when it is full, a large block comes from malloc as before.
//
// Left out where the system's allocator is not glibc's, under the sanitizers, which bring
// allocation functions of their own, and in a program that has its own (a test's allocation
// probe defines TOVREL_OWN_ALLOCATION_FUNCTIONS).

#include <cstddef>
#include <cstdlib>
#include <new>

#if !defined(__linux__) || !defined(__GLIBC__) || defined(__SANITIZE_ADDRESS__) || \
    defined(__SANITIZE_THREAD__) || defined(TOVREL_OWN_ALLOCATION_FUNCTIONS)
#define TOVREL_SYSTEM_ALLOCATION
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || \
    __has_feature(memory_sanitizer)
#define TOVREL_SYSTEM_ALLOCATION
#endif
#endif

#include "support/Platform.h"

#ifdef TOVREL_SYSTEM_ALLOCATION

bool twPlatform::ProgramPlacesLargeBlocks() {
    return false;
}

#else

#include <sys/mman.h>

#include <cstdint>
#include <limits>
#include <mutex>

bool twPlatform::ProgramPlacesLargeBlocks() {
    return true;
}

namespace {

constexpr std::size_t kLargePage = std::size_t{2} << 20;
constexpr std::size_t kLargeBlock = std::size_t{2} << 20;

// The large blocks mapped now, in use or kept for reuse: a few dozen at most in practice. A
// block let go of is kept while the kept ones hold at most kKeepBytes, so that making one
// large block after another (pictures decoded in turn, an archive opened again) finds its
// pages already there instead of having them cleared again, as malloc's heap would; the
// oldest kept block goes first. Only the slots below `used` are ever looked at.
class MappedBlocks {
  public:
    // A kept block of at least length bytes (and not wastefully more), now in use; or null.
    void* Reuse(std::size_t length) {
        const std::lock_guard<std::mutex> hold(lock);
        Slot* best = nullptr;
        for (std::size_t i = 0; i < used; ++i) {
            Slot& slot = slots[i];
            if (slot.block == nullptr || slot.inUse || slot.length < length ||
                slot.length / 2 > length)
                continue;
            if (best == nullptr || slot.length < best->length) best = &slot;
        }
        if (best == nullptr) return nullptr;
        best->inUse = true;
        keptBytes -= best->length;
        --keptCount;
        return best->block;
    }
    // False when the table is full.
    bool Add(void* block, std::size_t length) {
        const std::lock_guard<std::mutex> hold(lock);
        for (std::size_t i = 0; i < kSlots; ++i) {
            if (i < used && slots[i].block != nullptr) continue;
            slots[i] = {block, length, true, 0};
            if (i >= used) used = i + 1;
            return true;
        }
        return false;
    }
    // False when the block is not one of the mappings. Otherwise it is kept, and what no
    // longer fits is unmapped.
    bool Release(void* block) {
        Slot gone[kKeepCount + 1];
        std::size_t goneCount = 0;
        {
            const std::lock_guard<std::mutex> hold(lock);
            Slot* slot = Find(block);
            if (slot == nullptr) return false;
            if (slot->length > kKeepBytes) {
                gone[goneCount++] = *slot;
                *slot = {};
            } else {
                slot->inUse = false;
                slot->released = ++releases;
                keptBytes += slot->length;
                ++keptCount;
            }
            while (keptBytes > kKeepBytes || keptCount > kKeepCount) {
                Slot* oldest = nullptr;
                for (std::size_t i = 0; i < used; ++i) {
                    Slot& kept = slots[i];
                    if (kept.block == nullptr || kept.inUse) continue;
                    if (oldest == nullptr || kept.released < oldest->released) oldest = &kept;
                }
                gone[goneCount++] = *oldest;
                keptBytes -= oldest->length;
                --keptCount;
                *oldest = {};
            }
            while (used > 0 && slots[used - 1].block == nullptr) --used;
        }
        for (std::size_t i = 0; i < goneCount; ++i) munmap(gone[i].block, gone[i].length);
        return true;
    }

  private:
    static constexpr std::size_t kSlots = 4096;
    static constexpr std::size_t kKeepBytes = std::size_t{128} << 20;
    static constexpr std::size_t kKeepCount = 8;
    struct Slot {
        void* block = nullptr;
        std::size_t length = 0;
        bool inUse = false;
        unsigned long long released = 0;  // when it was let go of, for the oldest first
    };
    Slot* Find(void* block) {
        for (std::size_t i = 0; i < used; ++i) {
            if (slots[i].block == block && slots[i].inUse) return &slots[i];
        }
        return nullptr;
    }

    std::mutex lock;
    std::size_t used = 0;
    std::size_t keptBytes = 0;
    std::size_t keptCount = 0;
    unsigned long long releases = 0;
    Slot slots[kSlots];
};

MappedBlocks& Mapped() {
    static MappedBlocks table;
    return table;
}

// A mapping of its own on a 2 MiB boundary, or null.
void* MapLargeBlock(std::size_t size) {
    if (size > std::numeric_limits<std::size_t>::max() / 2) return nullptr;
    const std::size_t length = (size + kLargePage - 1) & ~(kLargePage - 1);
    if (void* kept = Mapped().Reuse(length)) return kept;
    const std::size_t span = length + kLargePage;
    void* raw = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) return nullptr;
    const auto start = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t block = (start + kLargePage - 1) & ~std::uintptr_t{kLargePage - 1};
    if (block > start) munmap(raw, block - start);
    const std::uintptr_t tail = block + length;
    if (start + span > tail) munmap(reinterpret_cast<void*>(tail), start + span - tail);
    void* mapped = reinterpret_cast<void*>(block);
    if (!Mapped().Add(mapped, length)) {
        munmap(mapped, length);
        return nullptr;
    }
    twPlatform::AdviseLargeBlock(mapped, length);
    return mapped;
}

void* Allocate(std::size_t size) {
    if (size < kLargeBlock) return std::malloc(size == 0 ? 1 : size);
    if (void* block = MapLargeBlock(size)) return block;
    void* block = nullptr;
    if (posix_memalign(&block, kLargePage, size) != 0) return nullptr;
    twPlatform::AdviseLargeBlock(block, size);
    return block;
}

void Release(void* block) {
    // Only blocks on a 2 MiB boundary can be mappings; malloc's small blocks never are.
    if ((reinterpret_cast<std::uintptr_t>(block) & (kLargePage - 1)) == 0 && block != nullptr &&
        Mapped().Release(block))
        return;
    std::free(block);
}

}  // namespace

void* operator new(std::size_t size) {
    for (;;) {
        if (void* block = Allocate(size)) return block;
        const std::new_handler handler = std::get_new_handler();
        if (!handler) throw std::bad_alloc();
        handler();
    }
}

void* operator new[](std::size_t size) {
    return ::operator new(size);
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return ::operator new(size);
    } catch (...) {
        return nullptr;
    }
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return ::operator new(size, std::nothrow);
}

void operator delete(void* block) noexcept {
    Release(block);
}
void operator delete[](void* block) noexcept {
    Release(block);
}
void operator delete(void* block, std::size_t) noexcept {
    Release(block);
}
void operator delete[](void* block, std::size_t) noexcept {
    Release(block);
}
void operator delete(void* block, const std::nothrow_t&) noexcept {
    Release(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept {
    Release(block);
}

#endif
