// The program's own global allocation functions, for the blocks of several MiB that it makes
// all the time: an entry's data, a texture, a decoded picture. Such a block is fresh memory
// that is written from start to end once, and every 4 KiB page of it costs the kernel a page
// fault; on a virtual machine a fault is dear (here a new 64 MiB picture spent 190 ms in them,
// more than decoding it). So a block of kLargeBlock bytes or more starts on a 2 MiB boundary
// and is marked for large pages, which takes 32 faults instead of 16,384; every other size is
// malloc's, as with the library's own functions. Both are released by free().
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

bool twPlatform::ProgramPlacesLargeBlocks() {
    return true;
}

namespace {

constexpr std::size_t kLargePage = std::size_t{2} << 20;
constexpr std::size_t kLargeBlock = std::size_t{2} << 20;

void* Allocate(std::size_t size) {
    if (size < kLargeBlock) return std::malloc(size == 0 ? 1 : size);
    void* block = nullptr;
    if (posix_memalign(&block, kLargePage, size) != 0) return nullptr;
    twPlatform::AdviseLargeBlock(block, size);
    return block;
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
    std::free(block);
}
void operator delete[](void* block) noexcept {
    std::free(block);
}
void operator delete(void* block, std::size_t) noexcept {
    std::free(block);
}
void operator delete[](void* block, std::size_t) noexcept {
    std::free(block);
}
void operator delete(void* block, const std::nothrow_t&) noexcept {
    std::free(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept {
    std::free(block);
}

#endif
