// ComputeChecksum against the definition: a bitwise CRC over the reflected polynomial
// 0xEDB88320 with initial register 0 and the result inverted.
#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <string>
#include <vector>

#include "archive/Checksumfold.h"
#include "archive/Vx9pakfile.h"
#include "tests/fixtures/Checksumreference.h"

using twVX9::ComputeChecksum;

namespace {

uint32_t Checksum(const std::string& text) {
    return ComputeChecksum(reinterpret_cast<const uint8_t*>(text.data()),
                           static_cast<int>(text.size()));
}

TEST(Checksum, CheckValues) {
    const struct {
        std::string text;
        uint32_t expected;
    } cases[] = {
        {"abc", 0x359A672Fu},
        {"123456789", 0xD202D277u},
        {std::string(1, '\0'), 0xFFFFFFFFu},
        {std::string(1000, '\0'), 0xFFFFFFFFu},
        {"", 0xFFFFFFFFu},
        // Zero bytes at the start change nothing: the register starts at 0.
        {std::string(3, '\0') + "abc", 0x359A672Fu},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Checksum(c.text), c.expected) << '"' << c.text << '"';
        EXPECT_EQ(BitwiseChecksum(reinterpret_cast<const uint8_t*>(c.text.data()), c.text.size()),
                  c.expected);
    }
    EXPECT_EQ(ComputeChecksum(nullptr, 0), 0xFFFFFFFFu);
    EXPECT_EQ(ComputeChecksum(reinterpret_cast<const uint8_t*>("abc"), -1), 0xFFFFFFFFu);
}

TEST(Checksum, EqualsTheDefinitionOnRandomBuffers) {
    std::mt19937 random(42);
    std::vector<uint8_t> buffer(1 << 20);
    for (uint8_t& b : buffer) b = static_cast<uint8_t>(random());
    // Every length up to 300 (the fast code's tails and alignments), then larger ones, at odd
    // starting addresses too.
    for (size_t length = 0; length <= 300; ++length) {
        for (size_t start : {0, 1, 3}) {
            ASSERT_EQ(ComputeChecksum(buffer.data() + start, static_cast<int>(length)),
                      BitwiseChecksum(buffer.data() + start, length))
                << "length " << length << " start " << start;
        }
    }
    // The wide code runs from 1024 bytes on: random lengths and starting addresses there.
    for (int i = 0; i < 300; ++i) {
        const size_t length = 1000 + random() % 20000;
        const size_t start = random() % 64;
        ASSERT_EQ(ComputeChecksum(buffer.data() + start, static_cast<int>(length)),
                  BitwiseChecksum(buffer.data() + start, length))
            << "length " << length << " start " << start;
    }
    for (size_t length :
         {1023u, 1024u, 1087u, 1088u, 1279u, 1280u, 4095u, 4096u, 65537u, 1u << 20}) {
        EXPECT_EQ(ComputeChecksum(buffer.data(), static_cast<int>(length)),
                  BitwiseChecksum(buffer.data(), length))
            << "length " << length;
    }
}

// Each way of computing the checksum against the definition, whichever ComputeChecksum would
// pick here: the library's (which takes the processor's own fast path) and the 512-bit fold.
// A way this processor lacks is a visible skip, not a silent pass.
struct ChecksumPath {
    const char* name;
    bool (*available)();
    uint32_t (*compute)(const uint8_t* data, size_t length);
};

class ChecksumPaths : public ::testing::TestWithParam<ChecksumPath> {};

TEST_P(ChecksumPaths, EqualsTheBitwiseDefinition) {
    const ChecksumPath& path = GetParam();
    if (!path.available()) GTEST_SKIP() << path.name << ": this processor cannot run it";
    std::mt19937 random(11);
    std::vector<uint8_t> buffer(1 << 17);
    for (uint8_t& b : buffer) b = static_cast<uint8_t>(random());
    // From the fold's least length on: each tail length of its 256- and 64-byte steps, at odd
    // starting addresses, then random lengths.
    for (size_t length = 256; length <= 600; ++length) {
        for (size_t start : {0, 1, 7}) {
            ASSERT_EQ(path.compute(buffer.data() + start, length),
                      BitwiseChecksum(buffer.data() + start, length))
                << "length " << length << " start " << start;
        }
    }
    for (int i = 0; i < 100; ++i) {
        const size_t length = 256 + random() % 100000;
        const size_t start = random() % 64;
        ASSERT_EQ(path.compute(buffer.data() + start, length),
                  BitwiseChecksum(buffer.data() + start, length))
            << "length " << length << " start " << start;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Checksum, ChecksumPaths,
    ::testing::Values(ChecksumPath{"Library", [] { return true; },
                                   [](const uint8_t* data, size_t length) {
                                       return twVX9::UpdateChecksum(0xFFFFFFFFu, data, length);
                                   }},
                      ChecksumPath{"Fold512", twVX9::CanFoldChecksum, twVX9::FoldedChecksum}),
    [](const ::testing::TestParamInfo<ChecksumPath>& path) { return path.param.name; });

// zlib's crc32 inverts the register before and after; seeded with 0xFFFFFFFF it starts from
// a register of 0, which makes it the archive checksum. The common CRC-32 (seed 0) differs.
TEST(Checksum, RelationToZlibCrc32) {
    std::mt19937 random(5);
    for (size_t length : {1u, 9u, 100u, 4096u, 100000u}) {
        std::vector<uint8_t> data(length);
        for (uint8_t& b : data) b = static_cast<uint8_t>(random());
        const uint32_t ours = ComputeChecksum(data.data(), static_cast<int>(length));
        EXPECT_EQ(ours, static_cast<uint32_t>(
                            crc32(0xFFFFFFFFul, data.data(), static_cast<uInt>(length))));
        EXPECT_NE(ours, static_cast<uint32_t>(crc32(0ul, data.data(), static_cast<uInt>(length))));
    }
    EXPECT_EQ(crc32(0ul, reinterpret_cast<const Bytef*>("123456789"), 9), 0xCBF43926ul);
    EXPECT_EQ(Checksum("123456789"), 0xD202D277u);
}

}  // namespace
