// Entry data: stored and chunked reads, extraction to a file, and what damaged data does.
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "archive/Pakformat.h"
#include "archive/Pakwriter.h"
#include "archive/Vx9pakfile.h"
#include "tests/fixtures/Allocationprobe.h"
#include "tests/fixtures/Environment.h"
#include "tests/fixtures/Tempdir.h"

using namespace twVX9;

namespace {

using Bytes = std::vector<uint8_t>;

// Data that compresses somewhat, like real game files: runs of text-like bytes and noise.
Bytes SampleData(size_t size, uint32_t seed = 1) {
    // The fixed seed makes the data repeatable, so a test can call this again for the expected
    // bytes instead of keeping them. With one seed a shorter size gives a prefix of a longer one,
    // so entries that must be told apart are given different seeds.
    std::mt19937 random(seed);
    Bytes out(size);
    for (size_t i = 0; i < size; ++i) {
        // Blocks of 64 bytes take turns, one of noise and two of letters. Byte 64 is in block 1,
        // so it is a letter: 64 % 13 is 12, which gives 'm'. Sizes up to 64 are noise throughout.
        out[i] =
            (i / 64) % 3 == 0 ? static_cast<uint8_t>(random()) : static_cast<uint8_t>('a' + i % 13);
    }
    return out;
}

// Shifting by 0, 8, 16 and 24 puts the low byte first whatever the machine's own byte order: 1000
// (0x3E8) becomes E8 03 00 00.
void PutLE32(Bytes& out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// A zlib stream built by hand from stored deflate blocks: the data in one block, then
// `emptyBlocks` empty ones, so that the stream's length can be chosen to the byte:
// 2 + 5 + data.size() + 5 * emptyBlocks + 4.
Bytes StoredZlib(const Bytes& data, int emptyBlocks) {
    // zlib wants the two header bytes, read as a big-endian number, to be a multiple of 31: 0x7801
    // is 30721, or 31 * 991.
    Bytes out = {0x78, 0x01};  // zlib header: deflate, 32K window, no dictionary
    // A stored block's length field has 16 bits, so the data passed to StoredZlib must be at most
    // 65535 bytes, or the casts to uint16_t would drop the upper bits.
    auto block = [&out](bool final, const uint8_t* bytes, uint16_t length) {
        out.push_back(final ? 0x01 : 0x00);  // BFINAL, BTYPE 00 (stored), padding to a byte
        out.push_back(static_cast<uint8_t>(length));
        out.push_back(static_cast<uint8_t>(length >> 8));
        // The length is followed by its one's complement, which inflate checks. For length 5 the
        // four bytes are 05 00 FA FF.
        out.push_back(static_cast<uint8_t>(~length));
        out.push_back(static_cast<uint8_t>(~length >> 8));
        out.insert(out.end(), bytes, bytes + length);
    };
    // Exactly one block may carry the final bit, as inflate ends there and takes the next four
    // bytes as the checksum. The data block has it when no empty ones follow, otherwise the last
    // empty block does.
    block(emptyBlocks == 0, data.data(), static_cast<uint16_t>(data.size()));
    for (int i = 0; i < emptyBlocks; ++i) block(i == emptyBlocks - 1, nullptr, 0);
    // The sum covers the uncompressed bytes, so the empty blocks lengthen the stream without
    // changing it. Reducing at each step keeps both halves below 65521 and so within 16 bits. For
    // the single byte 'a' (97), a and b both become 98 and the result is 0x00620062.
    uint32_t a = 1, b = 0;  // Adler-32, stored big-endian
    for (uint8_t byte : data) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    const uint32_t adler = (b << 16) | a;
    for (int i = 3; i >= 0; --i) out.push_back(static_cast<uint8_t>(adler >> (8 * i)));
    return out;
}

// One chunk: the 4-byte length, then the stream.
Bytes Chunk(const Bytes& stream) {
    Bytes out;
    // The length counts the stream alone, without its own four bytes.
    PutLE32(out, static_cast<uint32_t>(stream.size()));
    out.insert(out.end(), stream.begin(), stream.end());
    return out;
}

// The parameter of the EntryData tests: each TEST_P runs once for either source, so both ways of
// opening an archive must behave alike.
enum class Source { File, Memory };
// GoogleTest finds this by argument-dependent lookup and uses it to show the parameter in failure
// messages.
void PrintTo(Source s, std::ostream* os) {
    *os << (s == Source::File ? "file" : "memory");
}

// Builds an archive with PakWriter and opens it from a file or from memory.
class EntryData : public ::testing::TestWithParam<Source> {
  protected:
    // A failed ASSERT here leaves this helper but not the test that called it, so later checks
    // still run, against an archive that did not open. Tests with loops call it repeatedly on the
    // same pak, each time with a newly built image.
    void OpenBuilt(const PakWriter& writer) {
        image = writer.Build();
        if (GetParam() == Source::File) {
            ASSERT_TRUE(pak.Open(dir.Write("test.pak", image.data(), image.size())))
                << twFailures::FailureHeadline(pak.GetLastFailure());
        } else {
            ASSERT_TRUE(pak.OpenMemory("mem.pak", image.data(), image.size()))
                << twFailures::FailureHeadline(pak.GetLastFailure());
        }
    }
    // The entry must fail with the read error, and the archive must stay usable.
    void ExpectReadFails(int index) {
        const vxPakEntry& entry = pak.GetEntry(index);
        EXPECT_TRUE(pak.ReadEntryData(&entry).empty());
        // The headline is the same for many different faults. Tests that care which one occurred
        // compare CauseText instead.
        EXPECT_EQ(twFailures::FailureHeadline(pak.GetLastFailure()), "Unable to read entry data");
    }
    void ExpectReads(int index, const Bytes& expected) {
        const twMemory::LargeBuffer read = pak.ReadEntryData(&pak.GetEntry(index));
        // ReadEntryData reports failure by an empty buffer, so an empty result passes here just
        // when no bytes were expected.
        ASSERT_TRUE(read || expected.empty()) << twFailures::FailureHeadline(pak.GetLastFailure());
        const Bytes bytes(read.begin(), read.end());
        EXPECT_EQ(bytes, expected);
        // The checksum is computed from the bytes that came back and compared with the
        // directory's, so this also ties what PakWriter recorded to what the reader returns.
        EXPECT_EQ(pak.GetEntry(index).GetChecksum(),
                  ComputeChecksum(bytes.data(), static_cast<int>(bytes.size())));
    }

    // Members are destroyed in reverse order, so pak goes first, before the image bytes and the
    // directory it was opened from.
    TempDir dir;
    Bytes image;
    vxPakFile pak;
};

// The last argument turns the parameter into the ending of the test's name, File or Memory, so
// that one source can be picked with a filter.
INSTANTIATE_TEST_SUITE_P(Sources, EntryData, ::testing::Values(Source::File, Source::Memory),
                         [](const auto& item) {
                             return item.param == Source::File ? "File" : "Memory";
                         });

struct RoundTripCase {
    const char* name;
    uint8_t compression;
    size_t size;
    // A list that is given must add up to size, as in 100 + 32768 + 1 + 32768 + 4363 = 70000.
    std::vector<uint32_t> chunks;  // empty: full chunks of 32768
};

TEST_P(EntryData, ReadsBackWhatWasWritten) {
    const RoundTripCase cases[] = {
        {"stored, 1 byte", 0, 1, {}},
        {"stored, 200000 bytes", 0, 200000, {}},
        {"chunked, 1 byte", 1, 1, {}},
        {"chunked, one full chunk", 1, 32768, {}},
        {"chunked, full chunk and 1 byte", 1, 32769, {}},
        {"chunked, 70000 in 32768 + 32768 + 4464", 1, 70000, {32768, 32768, 4464}},
        {"chunked, chunks need not be full", 1, 70000, {100, 32768, 1, 32768, 4363}},
        {"chunked, 1000 in tiny chunks", 1, 1000, {1, 1, 1, 997}},
    };
    for (const RoundTripCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes data = SampleData(c.size);
        PakWriter writer(c.compression);
        // An entry in front keeps the tested one from being the first in the archive, and its
        // other seed makes a read from the wrong place show. It is read second, so the reader also
        // has to go back.
        writer.Add("before.bin", SampleData(10, 2));
        writer.Add("data.bin", data).chunkSizes = c.chunks;
        OpenBuilt(writer);
        ExpectReads(1, data);
        ExpectReads(0, SampleData(10, 2));
        // A second read of the same entry, this time checked through size() and data(), where
        // ExpectReads goes through the iterators.
        auto block = pak.ReadEntryData(&pak.GetEntry(1));
        ASSERT_EQ(block.size(), data.size());
        EXPECT_TRUE(std::equal(data.begin(), data.end(), block.data()));
    }
}

TEST_P(EntryData, HighlyCompressibleDataReads) {
    // 1048576 zeros make exactly 32 full chunks. Such data shrinks nearly as far as deflate
    // allows, so the limit on how much a file can inflate to must still let it through.
    const Bytes zeros(1 << 20, 0);
    PakWriter writer(1, 12);
    writer.Add("zeros.bin", zeros);
    OpenBuilt(writer);
    ExpectReads(0, zeros);
}

TEST_P(EntryData, ReadsComeInAnyOrder) {
    for (uint8_t compression : {0, 1}) {
        PakWriter writer(compression);
        std::vector<Bytes> data;
        for (uint32_t i = 0; i < 6; ++i) {
            // Sizes run from 5000 to 155000, so in chunked form the entries have from one chunk to
            // five (155000 is 4 * 32768 + 23928).
            data.push_back(SampleData(5000 + 30000 * i, i));
            writer.Add("f" + std::to_string(i), data.back());
        }
        OpenBuilt(writer);
        // The order jumps back and forth, repeats entry 3 and returns to 0, so a read that relied
        // on where the last one ended would give wrong bytes.
        for (int i : {5, 0, 3, 3, 1, 4, 2, 0}) ExpectReads(i, data[static_cast<size_t>(i)]);
    }
}

// Hostile chunk sequences. The bad entry comes first, a good one after it.
struct ChunkCase {
    // Also the key into ChunkReasons. A case with reads false needs an entry of the same name
    // there, or at() throws.
    const char* name;
    // Given to the writer as rawData, so a case can hold bytes that PakWriter would not produce
    // from ordinary data.
    Bytes raw;     // what lies at the entry's offset
    int32_t size;  // the directory's size
    bool reads;
};

std::vector<ChunkCase> ChunkCases() {
    const Bytes data70000 = SampleData(70000);
    const Bytes small = SampleData(200);
    Bytes cutStream = Chunk(ZlibCompress(small.data(), small.size()));
    cutStream.resize(cutStream.size() / 2);  // the file ends inside the zlib stream
    Bytes badChecksum = Chunk(ZlibCompress(small.data(), small.size()));
    // The 200 bytes still inflate correctly and just the trailer disagrees, so a reader that
    // stopped once it had enough output would miss the damage.
    badChecksum.back() ^= 0x01;  // last byte of the Adler-32 trailer
    Bytes badHeader = Chunk(ZlibCompress(small.data(), small.size()));
    // Index 4 is the first byte after the length field, where the stream begins. The low half of
    // 0x79 also names method 9, while deflate is 8.
    badHeader[4] = 0x79;  // zlib header whose check bits are wrong
    // A sound chunk with the first 100 bytes of an entry declared as 200. The reader has to go on
    // to a second chunk and meets the end of the file.
    Bytes secondChunkMissing = Chunk(ZlibCompress(small.data(), 100));
    const Bytes limit = SampleData(32766);
    // Both this and the size above stay under 32768 when inflated, so the stored length is what
    // decides between the two cases that use them.
    const Bytes overLimit = SampleData(32767);
    // Most rows break one rule and keep the others. The single chunk of 70000, for instance,
    // agrees with the directory's size but exceeds what one chunk may inflate to.
    return {
        {"70000 bytes as one chunk", ChunkCompress(data70000, {70000}), 70000, false},
        {"70000 bytes in three chunks", ChunkCompress(data70000, {32768, 32768, 4464}), 70000,
         true},
        {"chunk yields more than the rest of the size", Chunk(ZlibCompress(small.data(), 200)), 100,
         false},
        {"second chunk yields more than the rest", ChunkCompress(SampleData(300), {100, 200}), 250,
         false},
        // 2 + 5 + 32766 + 5 * 679 + 4 = 36172 bytes: the largest stored length accepted.
        {"stored length 36172", Chunk(StoredZlib(limit, 679)), 32766, true},
        // One byte more: 36173.
        {"stored length 36173", Chunk(StoredZlib(overLimit, 679)), 32767, false},
        {"stored length 0", {0, 0, 0, 0}, 10, false},
        {"stored length 0xFFFFFFFF", {0xFF, 0xFF, 0xFF, 0xFF, 0x78, 0x01}, 10, false},
        {"chunk yields nothing", Chunk(ZlibCompress(nullptr, 0)), 10, false},
        {"damaged Adler-32", badChecksum, 200, false},
        {"damaged zlib header", badHeader, 200, false},
        {"stream cut short by the end of the file", cutStream, 200, false},
        {"length cut short by the end of the file", {0x10, 0x00}, 10, false},
        {"size larger than the chunks provide", secondChunkMissing, 200, false},
    };
}

TEST_P(EntryData, ChunkRules) {
    for (const ChunkCase& c : ChunkCases()) {
        SCOPED_TRACE(c.name);
        PakWriter writer(1);
        // The reference is filled in before the next Add and not used after it, since a container
        // that grows may move its elements.
        PakWriterEntry& bad = writer.Add("bad.bin", {});
        bad.rawData = c.raw;
        bad.size = c.size;
        const Bytes good = SampleData(5000, 3);
        writer.Add("good.bin", good);
        if (!c.reads) {
            // The truncated cases must end the file: move the good entry's data before them.
            std::swap(writer.Entries()[0], writer.Entries()[1]);
        }
        OpenBuilt(writer);
        // The swap above puts the faulty entry at index 1, while an entry that reads stays at 0.
        // The good one is then at 1 - badIndex in either case.
        const int badIndex = c.reads ? 0 : 1;
        if (c.reads) {
            auto block = pak.ReadEntryData(&pak.GetEntry(badIndex));
            EXPECT_FALSE(block.empty()) << twFailures::FailureHeadline(pak.GetLastFailure());
        } else {
            ExpectReadFails(badIndex);
        }
        // Reading the good entry after the bad one shows that a failure leaves nothing behind in
        // the archive that spoils later reads.
        ExpectReads(1 - badIndex, good);
    }
}

TEST_P(EntryData, StoredEntryPastTheEndOfTheFileFails) {
    // The short entry has to be added last. With another entry's data behind it, the fiftieth byte
    // would exist and the read would succeed.
    PakWriter writer(0);
    writer.Add("good.bin", SampleData(100));
    // Directory says 50 bytes, but only 49 lie between the offset and the end of the file.
    writer.Add("short.bin", SampleData(49)).size = 50;
    OpenBuilt(writer);
    ExpectReadFails(1);
    ExpectReads(0, SampleData(100));
}

TEST_P(EntryData, OffsetsOutsideTheFileFail) {
    for (uint8_t compression : {0, 1}) {
        // -1 is the nearest offset outside, INT_MIN the one that cannot be negated in 32 bits, and
        // 1 << 30 lies far past the end of so small a file.
        for (int32_t offset : {-1, -10, INT_MIN, 1 << 30}) {
            SCOPED_TRACE(::testing::Message()
                         << "compression " << int(compression) << " offset " << offset);
            PakWriter writer(compression);
            writer.Add("at.bin", SampleData(16)).offset = offset;
            writer.Add("good.bin", SampleData(16, 5));
            OpenBuilt(writer);
            ExpectReadFails(0);
            ExpectReads(1, SampleData(16, 5));
        }
    }
}

TEST_P(EntryData, UnknownCompressionReadsNothing) {
    PakWriter writer(2);
    writer.Add("a.bin", SampleData(10));
    OpenBuilt(writer);
    // Compression 2 is neither stored (0) nor chunked (1), yet it counts as compressed, so
    // IsCompressed() alone does not tell whether the entries can be read.
    EXPECT_TRUE(pak.IsCompressed());
    ExpectReadFails(0);
}

// A size the file cannot justify fails before the block is allocated.
TEST_P(EntryData, CorruptSizeFailsBeforeAllocating) {
    for (uint8_t compression : {0, 1}) {
        for (int32_t size : {INT_MAX, 1 << 28}) {
            SCOPED_TRACE(::testing::Message()
                         << "compression " << int(compression) << " size " << size);
            PakWriter writer(compression);
            writer.Add("big.bin", SampleData(1000)).size = size;
            OpenBuilt(writer);
            // Created after the archive is built and opened, so that the read is what it measures.
            AllocationProbe probe;
            EXPECT_TRUE(pak.ReadEntryData(&pak.GetEntry(0)).empty());
            EXPECT_EQ(twFailures::FailureHeadline(pak.GetLastFailure()),
                      "Unable to read entry data");
            // Refused by the bound, before a buffer was asked for.
            EXPECT_EQ(twFailures::CauseText(pak.GetLastFailure()),
                      "size " + std::to_string(size) + " larger than the file can hold");
            // The bound lies far below the smallest size claimed, 1 << 28, yet leaves room for
            // small allocations such as those of the failure text.
            EXPECT_LT(probe.Largest(), 1u << 20);
        }
    }
}

TEST_P(EntryData, ChunkedSizeBeyondTheInflateBoundFailsBeforeAllocating) {
    // 20 bytes after the offset can inflate to at most 20 * kMaxInflateRatio bytes.
    const Bytes tail(20, 0);
    PakWriter writer(1);
    PakWriterEntry& e = writer.Add("bomb.bin", {});
    // The zeros would read as a chunk length of 0, which has a failure text of its own. The cause
    // expected below is the size, so the bound must be checked before the first chunk is looked
    // at.
    e.rawData = tail;
    // One more than the bound, the smallest size that has to be refused.
    e.size = static_cast<int32_t>(20 * kMaxInflateRatio + 1);
    OpenBuilt(writer);
    AllocationProbe probe;
    EXPECT_TRUE(pak.ReadEntryData(&pak.GetEntry(0)).empty());
    EXPECT_EQ(twFailures::CauseText(pak.GetLastFailure()),
              "size " + std::to_string(*e.size) + " larger than the file can hold");
    EXPECT_LT(probe.Largest(), static_cast<size_t>(20 * kMaxInflateRatio));
}

TEST_P(EntryData, EmptyAndMissingEntries) {
    PakWriter writer(1);
    writer.Add("empty.bin", {});
    writer.Add("negative.bin", SampleData(4)).size = -4;
    OpenBuilt(writer);

    // A size of 0 and a negative size are treated alike. The returned buffer is empty as for a
    // read error, and the headline is what sets the two apart.
    for (int index : {0, 1}) {
        SCOPED_TRACE(index);
        const vxPakEntry& entry = pak.GetEntry(index);
        EXPECT_TRUE(pak.ReadEntryData(&entry).empty());
        EXPECT_EQ(twFailures::FailureHeadline(pak.GetLastFailure()), "Empty entry");
    }

    EXPECT_TRUE(pak.ReadEntryData(nullptr).empty());
    EXPECT_EQ(twFailures::FailureHeadline(pak.GetLastFailure()), "No entry specified");
}

TEST_P(EntryData, ClosedArchiveReadsNothing) {
    PakWriter writer(1);
    writer.Add("data.bin", SampleData(10));
    writer.Add("empty.bin", {});
    OpenBuilt(writer);
    // Copies, taken before Close, so the reads below do not depend on the archive's own list of
    // entries.
    const vxPakEntry data = pak.GetEntry(0);
    const vxPakEntry empty = pak.GetEntry(1);
    pak.Close();
    EXPECT_TRUE(pak.ReadEntryData(&data).empty());
    EXPECT_EQ(twFailures::FailureHeadline(pak.GetLastFailure()), "Unable to read entry data");
    // The size is judged before the archive's state, so the headline differs from that of the
    // entry with data.
    EXPECT_TRUE(pak.ReadEntryData(&empty).empty());
    EXPECT_EQ(twFailures::FailureHeadline(pak.GetLastFailure()),
              "Empty entry");  // nothing to read, closed or not
    // Calls the entry's own ReadData with a file that was not opened, where the reason comes back
    // through the argument and can be compared by code instead of text.
    twFiles::BinaryFile closed;
    twFailures::Failure reason;
    EXPECT_TRUE(data.ReadData(closed, 1, &reason).empty());
    EXPECT_TRUE(reason.Is(twFailures::ReadCode::ArchiveNotOpen));
}

// The reason each hostile chunk sequence gives, for the whole-block and the streaming read
// alike (a start that the reason must have; the byte numbers follow).
const std::map<std::string, std::string>& ChunkReasons() {
    // Cases that read have no entry here. The inflated size in these texts is the running total:
    // with chunks of 100 and 200 it is 300, set against a directory size of 250.
    static const std::map<std::string, std::string> reasons = {
        {"70000 bytes as one chunk", "the chunk at byte "},  // ... inflates to more than 32768
        {"chunk yields more than the rest of the size",
         "inflated size 200 differs from the stored size 100"},
        {"second chunk yields more than the rest",
         "inflated size 300 differs from the stored size 250"},
        {"stored length 36173", "chunk length 36173 out of range at byte "},
        {"stored length 0", "chunk length 0 out of range at byte "},
        {"stored length 0xFFFFFFFF", "chunk length 4294967295 out of range at byte "},
        {"chunk yields nothing", "the chunk at byte "},  // ... inflates to nothing
        {"damaged Adler-32", "damaged compressed data in the chunk at byte "},
        {"damaged zlib header", "damaged compressed data in the chunk at byte "},
        {"stream cut short by the end of the file", "cut short at byte "},
        {"length cut short by the end of the file", "cut short at byte "},
        {"size larger than the chunks provide", "cut short at byte "},
    };
    return reasons;
}

// Streams an entry, checking the pieces' sizes; false when the read fails.
bool StreamAll(vxPakFile& pak, int index, Bytes* out) {
    // Callers reuse one buffer for several entries, so it must start empty for each. The bytes
    // count as the entry's just when the result is true.
    out->clear();
    return pak.ReadEntryStream(&pak.GetEntry(index), [out](const uint8_t* data, size_t size) {
        EXPECT_GT(size, 0u);
        // The limit is that of one inflated chunk, and it holds for stored entries too, which are
        // handed over in pieces as well.
        EXPECT_LE(size, 32768u);
        out->insert(out->end(), data, data + size);
        return true;
    });
}

TEST_P(EntryData, ChunkRulesGiveTheirReasonsToBothReads) {
    for (const ChunkCase& c : ChunkCases()) {
        SCOPED_TRACE(c.name);
        PakWriter writer(1);
        PakWriterEntry& bad = writer.Add("bad.bin", {});
        bad.rawData = c.raw;
        bad.size = c.size;
        writer.Add("good.bin", SampleData(5000, 3));
        if (!c.reads) std::swap(writer.Entries()[0], writer.Entries()[1]);
        OpenBuilt(writer);
        const int badIndex = c.reads ? 0 : 1;
        Bytes streamed;
        if (c.reads) {
            EXPECT_TRUE(StreamAll(pak, badIndex, &streamed))
                << twFailures::CauseText(pak.GetLastFailure());
            EXPECT_EQ(streamed.size(), static_cast<size_t>(c.size));
            // Entries that read have no reason to compare, and looking one up would throw.
            continue;
        }
        const std::string& expected = ChunkReasons().at(c.name);
        EXPECT_TRUE(pak.ReadEntryData(&pak.GetEntry(badIndex)).empty());
        // rfind with position 0 can match at the very start alone, so 0 means that the text begins
        // with the expected words. The byte number after them depends on the archive's layout.
        EXPECT_EQ(twFailures::CauseText(pak.GetLastFailure()).rfind(expected, 0), 0u)
            << twFailures::CauseText(pak.GetLastFailure());
        // Kept as a string because the streaming read below replaces the last failure. The two
        // texts must then agree completely, byte number included.
        const std::string wholeReason = twFailures::CauseText(pak.GetLastFailure());
        EXPECT_FALSE(StreamAll(pak, badIndex, &streamed));
        EXPECT_EQ(twFailures::FailureHeadline(pak.GetLastFailure()), "Unable to read entry data");
        EXPECT_EQ(twFailures::CauseText(pak.GetLastFailure()), wholeReason);
        EXPECT_TRUE(StreamAll(pak, 1 - badIndex, &streamed));
        EXPECT_EQ(streamed, SampleData(5000, 3));
    }
}

TEST_P(EntryData, ReasonsBeforeAnyChunk) {
    struct Case {
        const char* name;
        uint8_t compression;
        int32_t offset;
        int32_t size;
        const char* reason;
    };
    // Each case has a single fault and is otherwise plausible: the bad offset and the unknown
    // compression come with a size of 10, which the 100 bytes of data can cover.
    const Case cases[] = {
        {"stored size past the end", 0, 0, 1 << 28, "size 268435456 larger than the file can hold"},
        {"chunked size past the bound", 1, 0, INT_MAX,
         "size 2147483647 larger than the file can hold"},
        {"negative offset", 1, -5, 10, "offset -5 outside the file"},
        {"unknown compression", 7, 0, 10, "unknown compression 7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PakWriter writer(c.compression);
        PakWriterEntry& e = writer.Add("e.bin", SampleData(100));
        e.size = c.size;
        // Zero stands for leaving the offset to the writer.
        if (c.offset != 0) e.offset = c.offset;
        OpenBuilt(writer);
        EXPECT_TRUE(pak.ReadEntryData(&pak.GetEntry(0)).empty());
        EXPECT_EQ(twFailures::CauseText(pak.GetLastFailure()), c.reason);
        Bytes streamed;
        EXPECT_FALSE(StreamAll(pak, 0, &streamed));
        EXPECT_EQ(twFailures::CauseText(pak.GetLastFailure()), c.reason);
        // The sink must not have been called, so these faults are found before the first piece is
        // delivered.
        EXPECT_TRUE(streamed.empty());
    }
}

TEST_P(EntryData, StreamGivesTheSameBytesAsTheBlock) {
    for (uint8_t compression : {0, 1}) {
        const Bytes data = SampleData(200000, 4);
        PakWriter writer(compression);
        // Chunks need not be full: 100 + 1 + 6 * 32768 + 3291 = 200000.
        writer.Add("data.bin", data).chunkSizes = {100,   32768, 1,     32768, 32768,
                                                   32768, 32768, 32768, 3291};
        writer.Add("empty.bin", {});
        OpenBuilt(writer);
        Bytes streamed;
        ASSERT_TRUE(StreamAll(pak, 0, &streamed)) << twFailures::CauseText(pak.GetLastFailure());
        EXPECT_EQ(streamed, data);
        // An empty entry streams nothing and succeeds (extraction writes an empty file).
        EXPECT_TRUE(StreamAll(pak, 1, &streamed));
        // This differs from ReadEntryData, which reports the same kind of entry as "Empty entry".
        EXPECT_TRUE(streamed.empty());
        // The sink would accept everything, so the null entry is the one thing that can make this
        // fail.
        EXPECT_FALSE(pak.ReadEntryStream(nullptr, [](const uint8_t*, size_t) { return true; }));
        EXPECT_EQ(twFailures::FailureHeadline(pak.GetLastFailure()), "No entry specified");
    }
}

TEST_P(EntryData, StreamStopsWhenTheSinkSaysSo) {
    PakWriter writer(1);
    writer.Add("data.bin", SampleData(100000));
    OpenBuilt(writer);
    // 100000 bytes need at least four pieces of up to 32768, so a count of 1 shows that the read
    // ended at the first refusal.
    int pieces = 0;
    EXPECT_FALSE(pak.ReadEntryStream(&pak.GetEntry(0), [&](const uint8_t*, size_t) {
        ++pieces;
        return false;
    }));
    EXPECT_EQ(pieces, 1);
    EXPECT_EQ(twFailures::CauseText(pak.GetLastFailure()), "cancelled");
    EXPECT_EQ(twFailures::FailureHeadline(pak.GetLastFailure()), "Unable to read entry data");
}

// A large entry streams with memory for about one chunk, in both forms.
TEST_P(EntryData, StreamHoldsOneChunkWhateverTheEntrysSize) {
    for (uint8_t compression : {0, 1}) {
        // 16 MiB, or 512 full chunks.
        const Bytes data(16u << 20, 'z');
        PakWriter writer(compression, 1);
        writer.Add("big.bin", data);
        OpenBuilt(writer);
        // Made before the probe, so that building the std::function is not measured with the read.
        const std::function<bool(const uint8_t*, size_t)> sink = [](const uint8_t*, size_t) {
            return true;
        };
        AllocationProbe probe;
        EXPECT_TRUE(pak.ReadEntryStream(&pak.GetEntry(0), sink))
            << twFailures::CauseText(pak.GetLastFailure());
        // A whole inflated chunk (32768 bytes) fits in one such allocation, and so does the
        // longest stored one (36172).
        EXPECT_LE(probe.Largest(), 64u << 10);
        // The total shows that buffers are reused: a new one of 32 KiB for each of 512 chunks
        // would add up to 16 MiB, even if no single allocation were large.
        EXPECT_LE(probe.Total(), 256u << 10);
    }
}

}  // namespace
