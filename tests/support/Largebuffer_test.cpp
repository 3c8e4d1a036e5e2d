#include "support/Largebuffer.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/mman.h>
#include <sys/resource.h>
#endif

namespace {

using twMemory::BufferFailure;
using twMemory::BufferPool;
using twMemory::kLargeBlockBytes;
using twMemory::LargeAllocator;
using twMemory::LargeBuffer;

constexpr size_t kMiB = size_t{1} << 20;

// True while the page at p belongs to a mapping of the process.
bool IsMapped(const void* p) {
#ifdef _WIN32
    MEMORY_BASIC_INFORMATION info;
    return VirtualQuery(p, &info, sizeof info) == sizeof info && info.State == MEM_COMMIT;
#else
    const auto page = reinterpret_cast<uintptr_t>(p) & ~uintptr_t{4095};
    return msync(reinterpret_cast<void*>(page), 4096, MS_ASYNC) == 0;
#endif
}

bool AllZero(const LargeBuffer& buffer) {
    for (uint8_t b : buffer)
        if (b != 0) return false;
    return true;
}

// Small blocks are malloc's, large ones mappings of their own: both hand out exactly the size
// asked for, every byte zero and usable to the last.
TEST(LargeBuffer, FreshBuffersAreZeroAndUsableToTheirEnd) {
    const size_t sizes[] = {1, 4096, kLargeBlockBytes - 1, kLargeBlockBytes,
                            3 * kLargeBlockBytes + 5};
    for (size_t size : sizes) {
        SCOPED_TRACE(size);
        LargeBuffer buffer;
        BufferFailure failure;
        ASSERT_TRUE(buffer.AllocateZeroed(size, &failure));
        ASSERT_EQ(buffer.size(), size);
        EXPECT_TRUE(AllZero(buffer));
        buffer[0] = 1;
        buffer[size - 1] = 2;
        EXPECT_EQ(buffer.end() - buffer.begin(), static_cast<std::ptrdiff_t>(size));
#ifndef _WIN32
        if (size >= kLargeBlockBytes) {
            EXPECT_EQ(reinterpret_cast<uintptr_t>(buffer.data()) % kLargeBlockBytes, 0u);
        }
#endif
    }
    LargeBuffer none;
    EXPECT_TRUE(none.AllocateZeroed(0));
    EXPECT_TRUE(none.empty());
    EXPECT_FALSE(none);
}

TEST(LargeBuffer, MovesHandTheBlockOverAndLetGoOfTheOneReplaced) {
    BufferPool pool;
    LargeBuffer a;
    ASSERT_TRUE(a.Allocate(4 * kMiB, nullptr, &pool));
    uint8_t* const block = a.data();
    a[7] = 42;

    LargeBuffer b(std::move(a));
    EXPECT_TRUE(a.empty());
    EXPECT_EQ(a.data(), nullptr);
    EXPECT_EQ(b.data(), block);
    EXPECT_EQ(b[7], 42);

    LargeBuffer c;
    ASSERT_TRUE(c.Allocate(6 * kMiB, nullptr, &pool));
    EXPECT_EQ(pool.KeptBytes(), 0u);
    c = std::move(b);  // c's own block goes to the pool
    EXPECT_EQ(c.data(), block);
    EXPECT_EQ(pool.KeptBytes(), 6 * kMiB);
    c = std::move(c);
    EXPECT_EQ(c.data(), block);
    c.Shorten(10);
    EXPECT_EQ(c.size(), 10u);
    c.Shorten(20);
    EXPECT_EQ(c.size(), 10u);
    c.Reset();
    EXPECT_EQ(pool.KeptBytes(), 10 * kMiB);
}

// A block let go of goes to its pool; the next buffer of the same rounded length takes it with
// its bytes (cleared when zero is asked for), one of another length does not.
TEST(LargeBuffer, APoolHandsKeptBlocksToBuffersOfTheirLength) {
    BufferPool pool;
    LargeBuffer first;
    ASSERT_TRUE(first.Allocate(5 * kMiB, nullptr, &pool));
    uint8_t* const block = first.data();
    first[100] = 7;
    first.Reset();
    EXPECT_EQ(pool.KeptBytes(), 6 * kMiB);

    LargeBuffer again;
    ASSERT_TRUE(again.Allocate(5 * kMiB + 77, nullptr, &pool));
    EXPECT_EQ(again.data(), block);
    EXPECT_EQ(again[100], 7);  // left as it was: the caller writes every byte
    EXPECT_EQ(pool.KeptBytes(), 0u);
    again.Reset();

    LargeBuffer zeroed;
    ASSERT_TRUE(zeroed.AllocateZeroed(6 * kMiB, nullptr, &pool));
    EXPECT_EQ(zeroed.data(), block);
    EXPECT_TRUE(AllZero(zeroed));
    zeroed.Reset();

    LargeBuffer other;
    ASSERT_TRUE(other.Allocate(9 * kMiB, nullptr, &pool));
    EXPECT_NE(other.data(), block);
    EXPECT_EQ(pool.KeptBytes(), 6 * kMiB);
    // Without the pool, nothing is taken from it.
    LargeBuffer alone;
    ASSERT_TRUE(alone.Allocate(6 * kMiB));
    EXPECT_NE(alone.data(), block);
    alone.Reset();
    EXPECT_EQ(pool.KeptBytes(), 6 * kMiB);
}

TEST(LargeBuffer, APoolKeepsNoMoreThanItsLimitsOldestGoingFirst) {
    BufferPool pool(10 * kMiB, 2);
    std::vector<LargeBuffer> buffers(4);
    for (LargeBuffer& b : buffers) ASSERT_TRUE(b.Allocate(4 * kMiB, nullptr, &pool));
    const uint8_t* oldest = buffers[0].data();
    const uint8_t* newest = buffers[2].data();
    for (size_t i = 0; i < 3; ++i) buffers[i].Reset();  // the third pushes the first out
    EXPECT_EQ(pool.KeptBytes(), 8 * kMiB);
    EXPECT_FALSE(IsMapped(oldest));
    EXPECT_TRUE(IsMapped(newest));
    // A block larger than all the pool may keep goes back at once.
    LargeBuffer huge;
    ASSERT_TRUE(huge.Allocate(12 * kMiB, nullptr, &pool));
    const uint8_t* hugeBlock = huge.data();
    huge.Reset();
    EXPECT_FALSE(IsMapped(hugeBlock));
    EXPECT_EQ(pool.KeptBytes(), 8 * kMiB);
}

// What a pool keeps goes back to the system with the pool, and a buffer that outlives its pool
// is given back when it goes.
TEST(LargeBuffer, KeptBlocksGoWithThePoolAndLateBuffersGoToTheSystem) {
    LargeBuffer late;
    const uint8_t* kept = nullptr;
    {
        BufferPool pool;
        LargeBuffer b;
        ASSERT_TRUE(b.Allocate(4 * kMiB, nullptr, &pool));
        kept = b.data();
        b.Reset();
        EXPECT_TRUE(IsMapped(kept));
        ASSERT_TRUE(late.AllocateZeroed(8 * kMiB, nullptr, &pool));
    }
    EXPECT_FALSE(IsMapped(kept));
    const uint8_t* lateBlock = late.data();
    EXPECT_TRUE(IsMapped(lateBlock));
    late.Reset();
    EXPECT_FALSE(IsMapped(lateBlock));

    BufferPool pool;
    LargeBuffer b;
    ASSERT_TRUE(b.Allocate(4 * kMiB, nullptr, &pool));
    kept = b.data();
    b.Reset();
    pool.Release();
    EXPECT_EQ(pool.KeptBytes(), 0u);
    EXPECT_FALSE(IsMapped(kept));
}

TEST(LargeBuffer, AVectorOnThePoolsMemoryReusesItsArray) {
    BufferPool pool;
    using Vector = std::vector<uint32_t, LargeAllocator<uint32_t>>;
    const uint32_t* array = nullptr;
    {
        Vector v{LargeAllocator<uint32_t>(&pool)};
        v.resize(1000000, 5);
        array = v.data();
        Vector moved = std::move(v);
        EXPECT_EQ(moved.data(), array);
        EXPECT_EQ(moved.back(), 5u);
    }
    EXPECT_EQ(pool.KeptBytes(), 4 * kMiB);
    Vector again{LargeAllocator<uint32_t>(&pool)};
    again.reserve(1000000);
    EXPECT_EQ(again.data(), array);
    Vector small;
    small.assign(10, 3);
    EXPECT_EQ(small[9], 3u);
}

TEST(LargeBuffer, MemoryThatCannotBeHadIsAFailureNotACrash) {
    LargeBuffer buffer;
    ASSERT_TRUE(buffer.AllocateZeroed(16));
    BufferFailure failure;
    const size_t impossible = SIZE_MAX / 2 + 1;
    EXPECT_FALSE(buffer.AllocateZeroed(impossible, &failure));
    EXPECT_TRUE(buffer.empty());
    EXPECT_EQ(failure.bytes, impossible);
    EXPECT_EQ(failure.systemError, EOVERFLOW);
    EXPECT_EQ(twMemory::DescribeFailure(BufferFailure{5000, ENOMEM}),
              "not enough memory for 5000 bytes");
    LargeAllocator<uint8_t> allocator;
    EXPECT_THROW((void)allocator.allocate(impossible), std::bad_alloc);
}

#ifndef _WIN32
// The address space the process has mapped now, in bytes.
size_t MappedNow() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmSize:", 0) == 0) return std::stoull(line.substr(7)) * 1024;
    }
    return 0;
}

// Under an address-space limit (the thumbnailer's), a mapping that does not fit fails with
// the system's reason; blocks a pool keeps are given back before a mapping is refused.
TEST(LargeBufferDeathTest, UnderAnAddressSpaceLimitKeptBlocksYieldAndTheRestFails) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            BufferPool pool;
            {
                std::vector<LargeBuffer> kept(3);
                for (LargeBuffer& b : kept)
                    if (!b.Allocate(32 * kMiB, nullptr, &pool)) std::_Exit(10);
            }
            if (pool.KeptBytes() != 96 * kMiB) std::_Exit(11);
            rlimit limit{};
            getrlimit(RLIMIT_AS, &limit);
            limit.rlim_cur = MappedNow() + 16 * kMiB;
            if (setrlimit(RLIMIT_AS, &limit) != 0) std::_Exit(12);
            LargeBuffer buffer;
            BufferFailure failure;
            if (!buffer.AllocateZeroed(64 * kMiB, &failure, &pool)) std::_Exit(13);
            if (pool.KeptBytes() != 0) std::_Exit(14);
            buffer.Reset();
            if (buffer.AllocateZeroed(256 * kMiB, &failure)) std::_Exit(15);
            if (failure.systemError != ENOMEM || failure.bytes != 256 * kMiB) std::_Exit(16);
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}
#endif

}  // namespace
