// Random access into chunked entries: the index of where each chunk lies, and a chunk read
// into a vector or straight into a caller's buffer.
#include "archive/Chunkindex.h"

#include <gtest/gtest.h>

#include <cstring>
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
            std::string reason;
            ASSERT_TRUE(index.ReadChunk(k, readAt, &kept, &reason)) << reason;
            ASSERT_TRUE(index.ReadChunkInto(k, readAt, buffer.data(), &reason)) << reason;
            EXPECT_EQ(kept, want);
            EXPECT_TRUE(std::equal(want.begin(), want.end(), buffer.begin()));
            EXPECT_EQ(buffer.back(), 0xAB);  // nothing written past the chunk
            EXPECT_EQ(index.ChunkOf(start + length - 1), k);
        }
    };

    std::string reason;
    ChunkIndex even;
    ASSERT_TRUE(even.Build(pak.GetEntry(0), fileSize, readAt, &reason)) << reason;
    expectChunks(even, 3);
    std::vector<uint8_t> out;
    EXPECT_FALSE(even.ReadChunk(3, readAt, &out, &reason));
    EXPECT_FALSE(even.ReadChunkInto(3, readAt, out.data(), &reason));
    EXPECT_EQ(reason, "no such chunk");

    // Chunks of other sizes: the first yields fewer bytes than the index expects, and writes
    // no more than its room either way; rebuilt, the index finds all four.
    ChunkIndex odd;
    ASSERT_TRUE(odd.Build(pak.GetEntry(1), fileSize, readAt, &reason)) << reason;
    std::vector<uint8_t> buffer(32768);
    EXPECT_FALSE(odd.ReadChunkInto(0, readAt, buffer.data(), &reason));
    EXPECT_NE(reason.find("yields 1000 bytes, not 32768"), std::string::npos) << reason;
    ASSERT_TRUE(odd.Rebuild(readAt, &reason)) << reason;
    expectChunks(odd, 4);

    ChunkIndex damaged;
    ASSERT_TRUE(damaged.Build(pak.GetEntry(2), fileSize, readAt, &reason)) << reason;
    EXPECT_FALSE(damaged.ReadChunkInto(0, readAt, buffer.data(), &reason));
    EXPECT_NE(reason.find("damaged compressed data"), std::string::npos) << reason;
}
