// Random access into chunked entries: the index of where each chunk lies, and a chunk read
// into a vector or straight into a caller's buffer.
#include "archive/Chunkindex.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "archive/Pakwriter.h"
#include "archive/Vx9pakfile.h"

using namespace twVX9;

namespace {

std::vector<uint8_t> Pattern(size_t size) {
    std::vector<uint8_t> data(size);
    uint32_t x = 7;
    for (size_t i = 0; i < size; ++i) {
        x = x * 1103515245u + 12345u;
        data[i] = static_cast<uint8_t>(i % 5 == 0 ? x >> 24 : i * 13);
    }
    return data;
}

}  // namespace

TEST(ChunkIndex, ReadsChunksIntoVectorsAndBuffersAlikeAndRebuildsOddSizes) {
    const std::vector<uint8_t> data = Pattern(70000);
    PakWriter writer;
    writer.Add("even.bin", data);  // 32768, 32768, 4464
    writer.Add("odd.bin", data).chunkSizes = {1000, 32768, 20000, 16232};
    writer.Add("damaged.bin", Pattern(5000)).rawData =
        std::vector<uint8_t>{9, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    const std::vector<uint8_t> image = writer.Build();
    vxPakFile pak;
    ASSERT_TRUE(pak.OpenMemory("m.pak", image.data(), image.size()));
    const ReadAt readAt = [&](uint64_t offset, uint8_t* buffer, size_t size) {
        if (offset > image.size() || size > image.size() - offset) return false;
        std::memcpy(buffer, image.data() + offset, size);
        return true;
    };
    const auto fileSize = static_cast<int64_t>(image.size());

    // Every chunk read both ways gives the entry's bytes at the chunk's place.
    const auto expectChunks = [&](const ChunkIndex& index, size_t count) {
        ASSERT_EQ(index.ChunkCount(), count);
        for (size_t k = 0; k < count; ++k) {
            SCOPED_TRACE(k);
            const auto start = static_cast<size_t>(index.ChunkStart(k));
            const auto length = static_cast<size_t>(index.ChunkLength(k));
            const std::vector<uint8_t> want(data.begin() + static_cast<long>(start),
                                            data.begin() + static_cast<long>(start + length));
            std::vector<uint8_t> kept;
            std::vector<uint8_t> buffer(length + 1, 0xAB);
            twFailures::Failure reason;
            ASSERT_TRUE(index.ReadChunk(k, readAt, &kept, &reason))
                << twFailures::FailureText(reason);
            ASSERT_TRUE(index.ReadChunkInto(k, readAt, buffer.data(), &reason))
                << twFailures::FailureText(reason);
            EXPECT_EQ(kept, want);
            EXPECT_TRUE(std::equal(want.begin(), want.end(), buffer.begin()));
            EXPECT_EQ(buffer.back(), 0xAB);  // nothing written past the chunk
            EXPECT_EQ(index.ChunkOf(start + length - 1), k);
        }
    };

    twFailures::Failure reason;
    ChunkIndex even;
    ASSERT_TRUE(even.Build(pak.GetEntry(0), fileSize, readAt, &reason))
        << twFailures::FailureText(reason);
    expectChunks(even, 3);
    std::vector<uint8_t> out;
    EXPECT_FALSE(even.ReadChunk(3, readAt, &out, &reason));
    EXPECT_FALSE(even.ReadChunkInto(3, readAt, out.data(), &reason));
    EXPECT_TRUE(reason.Is(twFailures::ReadCode::NoSuchChunk));

    // Chunks of other sizes: the first yields fewer bytes than the index expects, and writes
    // no more than its room either way; rebuilt, the index finds all four.
    ChunkIndex odd;
    ASSERT_TRUE(odd.Build(pak.GetEntry(1), fileSize, readAt, &reason))
        << twFailures::FailureText(reason);
    std::vector<uint8_t> buffer(32768);
    EXPECT_FALSE(odd.ReadChunkInto(0, readAt, buffer.data(), &reason));
    EXPECT_TRUE(reason.Is(twFailures::ReadCode::ChunkYields));
    EXPECT_EQ(reason.size, 1000);
    EXPECT_EQ(reason.limit, 32768);
    ASSERT_TRUE(odd.Rebuild(readAt, &reason)) << twFailures::FailureText(reason);
    expectChunks(odd, 4);

    ChunkIndex damaged;
    ASSERT_TRUE(damaged.Build(pak.GetEntry(2), fileSize, readAt, &reason))
        << twFailures::FailureText(reason);
    EXPECT_FALSE(damaged.ReadChunkInto(0, readAt, buffer.data(), &reason));
    EXPECT_TRUE(reason.Is(twFailures::ReadCode::Damaged)) << twFailures::FailureText(reason);
}

// An entry of one-byte chunks: rebuilding its index reads the file in a few large pieces, not
// twice for every chunk, and damage in the middle says where.
TEST(ChunkIndex, RebuildWalksTinyChunksInFewReadsAndNamesDamage) {
    const size_t size = 100000;
    const std::vector<uint8_t> data = Pattern(size);
    PakWriter writer;
    writer.Add("tiny.bin", data).chunkSizes = std::vector<uint32_t>(size, 1);
    std::vector<uint8_t> image = writer.Build();
    vxPakFile pak;
    ASSERT_TRUE(pak.OpenMemory("m.pak", image.data(), image.size()));
    const vxPakEntry entry = pak.GetEntry(0);
    size_t reads = 0;
    const ReadAt readAt = [&](uint64_t offset, uint8_t* buffer, size_t length) {
        ++reads;
        if (offset > image.size() || length > image.size() - offset) return false;
        std::memcpy(buffer, image.data() + offset, length);
        return true;
    };
    const auto fileSize = static_cast<int64_t>(image.size());

    twFailures::Failure reason;
    ChunkIndex index;
    ASSERT_TRUE(index.Build(entry, fileSize, readAt, &reason)) << twFailures::FailureText(reason);
    reads = 0;
    ASSERT_TRUE(index.Rebuild(readAt, &reason)) << twFailures::FailureText(reason);
    EXPECT_TRUE(index.Rebuilt());
    EXPECT_LE(reads, image.size() / (size_t{1} << 20) + 2);
    ASSERT_EQ(index.ChunkCount(), size);
    // A run of them read at once takes as few reads, and gives the entry's bytes.
    std::vector<uint8_t> run(size - 10);
    reads = 0;
    ASSERT_TRUE(index.ReadChunksInto(10, run.size(), readAt, run.data(), &reason))
        << twFailures::FailureText(reason);
    EXPECT_LE(reads, image.size() / (size_t{1} << 20) + 2);
    EXPECT_TRUE(std::equal(run.begin(), run.end(), data.begin() + 10));
    EXPECT_FALSE(index.ReadChunksInto(10, run.size() + 1, readAt, run.data(), &reason));
    EXPECT_TRUE(reason.Is(twFailures::ReadCode::NoSuchChunk));
    for (size_t k : {size_t{0}, size_t{1}, size_t{54321}, size - 1}) {
        std::vector<uint8_t> chunk;
        ASSERT_TRUE(index.ReadChunk(k, readAt, &chunk, &reason)) << twFailures::FailureText(reason);
        EXPECT_EQ(chunk, std::vector<uint8_t>{data[k]}) << k;
        EXPECT_EQ(index.ChunkOf(k), k);
    }

    // The length field of chunk 50000 made too large, then its compressed byte spoilt.
    ChunkIndex fresh;
    ASSERT_TRUE(fresh.Build(entry, fileSize, readAt, &reason)) << twFailures::FailureText(reason);
    ChunkIndex damaged = fresh;
    const std::vector<uint8_t> saved = image;
    // Find chunk 50000's length field by walking the fields from the entry's start.
    uint64_t field = static_cast<uint64_t>(entry.GetOffset());
    for (int k = 0; k < 50000; ++k) {
        field += 4 + (image[field] | image[field + 1] << 8 | image[field + 2] << 16 |
                      static_cast<uint32_t>(image[field + 3]) << 24);
    }
    image[field] = 0xFF;
    image[field + 1] = 0xFF;
    EXPECT_FALSE(damaged.Rebuild(readAt, &reason));
    EXPECT_EQ(twFailures::FailureText(reason),
              "chunk length 65535 out of range at byte " + std::to_string(field));
    image = saved;
    image[field + 6] ^= 0xFF;  // inside the compressed byte of chunk 50000
    damaged = fresh;
    EXPECT_FALSE(damaged.Rebuild(readAt, &reason));
    EXPECT_EQ(twFailures::FailureText(reason),
              "damaged compressed data in the chunk at byte " + std::to_string(field));
    EXPECT_FALSE(damaged.Rebuilt());
}

// The cache keeps the most recently used indexes within its budget, and the one put last
// whatever its size.
TEST(ChunkIndexCache, LetsGoOfTheLeastRecentlyUsedBeyondItsBudget) {
    const std::vector<uint8_t> data = Pattern(40000);
    PakWriter writer;
    writer.Add("a.bin", data).chunkSizes = std::vector<uint32_t>(40000 / 8, 8);
    const std::vector<uint8_t> image = writer.Build();
    vxPakFile pak;
    ASSERT_TRUE(pak.OpenMemory("m.pak", image.data(), image.size()));
    const ReadAt readAt = [&](uint64_t offset, uint8_t* buffer, size_t length) {
        if (offset > image.size() || length > image.size() - offset) return false;
        std::memcpy(buffer, image.data() + offset, length);
        return true;
    };
    twFailures::Failure reason;
    auto small = std::make_shared<ChunkIndex>();
    ASSERT_TRUE(small->Build(pak.GetEntry(0), static_cast<int64_t>(image.size()), readAt, &reason));
    auto large = std::make_shared<ChunkIndex>(*small);
    ASSERT_TRUE(large->Rebuild(readAt, &reason))
        << twFailures::FailureText(reason);  // 5000 chunks of 16 bytes
    ASSERT_GT(large->MemoryBytes(), 3 * small->MemoryBytes());

    ChunkIndexCache cache(3 * small->MemoryBytes());
    const DataRegion a{1, 1}, b{2, 1}, c{3, 1}, d{4, 1}, e{5, 1};
    cache.Put(a, small);
    cache.Put(b, small);
    cache.Put(c, small);
    EXPECT_EQ(cache.Get(a), small);  // a is now the most recently used, b the least
    cache.Put(d, small);
    EXPECT_EQ(cache.Get(b), nullptr);
    EXPECT_EQ(cache.Get(c), small);
    EXPECT_EQ(cache.Get(a), small);
    EXPECT_EQ(cache.Get(d), small);
    EXPECT_EQ(cache.HeldBytes(), 3 * small->MemoryBytes());
    cache.Put(a, small);  // again: still held once
    EXPECT_EQ(cache.HeldBytes(), 3 * small->MemoryBytes());

    cache.Put(e, large);  // over the budget alone: kept, everything else let go
    EXPECT_EQ(cache.Get(e), large);
    for (const DataRegion& r : {a, c, d}) EXPECT_EQ(cache.Get(r), nullptr);
    EXPECT_EQ(cache.HeldBytes(), large->MemoryBytes());
}
