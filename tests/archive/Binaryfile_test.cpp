/*
 * Pins down how BinaryFile opens, reads, seeks and writes, including what it gives at the end of
 * the data and after a failure. The reading tests are parameterized: a helper opens one byte
 * vector either from a temporary file or straight from memory, and the same expectations then run
 * on both. Long reads and strings are compared with bytes made from fixed random seeds or a
 * formula, so buffer edges fall in the middle of data. The opening and writing tests use real
 * paths, and check written content through a separate standard stream.
 */
#include "archive/Binaryfile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "tests/fixtures/Tempdir.h"

using twFiles::BinaryFile;

namespace {

using Bytes = std::vector<uint8_t>;

// Goes through std::ifstream so that a fault in BinaryFile cannot hide itself. Binary mode keeps
// Windows from translating line ends, and a file that cannot be opened gives "".
std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every reading test runs on a file and on the same bytes in memory: both must behave alike.
enum class Source { File, Memory };
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Source.
void PrintTo(Source s, std::ostream* os) {
    *os << (s == Source::File ? "file" : "memory");
}

class Reader {
  public:
    // The bytes are moved into the member first, and both branches read the member: the parameter
    // is empty-handed by then, and a pointer into it would not outlive the constructor. EXPECT is
    // used because ASSERT returns from the function, which a constructor does not allow.
    Reader(Source source, Bytes content) : bytes(std::move(content)) {
        if (source == Source::File) {
            EXPECT_TRUE(file.OpenRead(dir.Write("data.bin", bytes.data(), bytes.size())));
        } else {
            EXPECT_TRUE(file.OpenMemory(bytes.data(), bytes.size()));
        }
    }
    BinaryFile file;

  private:
    TempDir dir;
    Bytes bytes;
};

class BinaryFileRead : public ::testing::TestWithParam<Source> {};

INSTANTIATE_TEST_SUITE_P(Sources, BinaryFileRead, ::testing::Values(Source::File, Source::Memory),
                         [](const auto& item) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, and they must be unique within the suite.
                             return item.param == Source::File ? "File" : "Memory";
                         });

TEST(BinaryFile, ClosedStateAndOpenErrors) {
    BinaryFile file;
    EXPECT_FALSE(file.IsOpen());
    file.Close();  // never opened: nothing happens
    EXPECT_FALSE(file.IsOpen());
    // Seeking a closed stream fails through its return value alone: the failure text checked next
    // is still empty.
    EXPECT_FALSE(file.Seek(0));
    EXPECT_EQ(twFailures::FailureHeadline(file.GetLastFailure()), "");
    EXPECT_EQ(file.ReadInt32(), 0);  // a closed stream reads nothing
    EXPECT_EQ(file.GetPosition(), -1);

    TempDir dir;
    const std::string missing = dir.File("missing.bin");
    EXPECT_FALSE(file.OpenRead(missing));
    EXPECT_EQ(twFailures::FailureHeadline(file.GetLastFailure()), "Unable to open " + missing);
    // A folder, FIFO or device is no file (a device has no size to check reads against, and
    // /dev/zero never ends): the text says what it is.
    std::vector<std::pair<std::string, std::string>> notFiles{{dir.Path(), "a folder"}};
#ifndef _WIN32
    const std::string fifo = dir.File("fifo");
    // If the FIFO cannot be made, the case is left out. A plain blocking open of a FIFO for
    // reading waits for a writer, and there is none here, so the kind has to be found out before
    // such an open or the test would hang.
    if (mkfifo(fifo.c_str(), 0600) == 0) notFiles.emplace_back(fifo, "a FIFO");
    if (std::filesystem::exists("/dev/zero")) notFiles.emplace_back("/dev/zero", "a device");
#endif
    for (const auto& [path, kind] : notFiles) {
        EXPECT_FALSE(file.OpenRead(path));
        EXPECT_EQ(twFailures::FailureHeadline(file.GetLastFailure()),
                  "Unable to open " + path + " (" + kind + ")");
    }
    // The parent folders do not exist, and Create is expected to fail rather than make them.
    const std::string nowhere = dir.File("no/such/folder.bin");
    EXPECT_FALSE(file.Create(nowhere));
    EXPECT_EQ(twFailures::FailureHeadline(file.GetLastFailure()), "Unable to create " + nowhere);

    // A later success leaves the text of the earlier failure.
    EXPECT_TRUE(file.OpenRead(dir.Write("x.bin", "x")));
    EXPECT_TRUE(file.IsOpen());
    // The stored failure means something only right after a call that returned false; success does
    // not clear it.
    EXPECT_EQ(twFailures::FailureHeadline(file.GetLastFailure()), "Unable to create " + nowhere);
    file.Close();
    file.Close();
    EXPECT_FALSE(file.IsOpen());
}

// The expected results of four reads that each start at byte 0 of the same four bytes. int8 is a
// plain int, so the byte 0x80 is expected as -128.
struct NumberCase {
    const char* name;
    Bytes bytes;
    int int8;
    int16_t int16;
    int32_t int32;
    uint32_t uint32;
};

// In "top bits", 80 80 00 80 gives the 16-bit value 0x8080, which is 32896 - 65536 = -32640 when
// signed, and the 32-bit value 0x80008080, which is INT32_MIN + 0x8080.
TEST_P(BinaryFileRead, NumbersAreLittleEndianAndSigned) {
    const NumberCase cases[] = {
        {"zero", {0, 0, 0, 0}, 0, 0, 0, 0u},
        {"one", {1, 0, 0, 0}, 1, 1, 1, 1u},
        {"order", {0x78, 0x56, 0x34, 0x12}, 0x78, 0x5678, 0x12345678, 0x12345678u},
        {"all ones", {0xFF, 0xFF, 0xFF, 0xFF}, -1, -1, -1, 0xFFFFFFFFu},
        {"top bits", {0x80, 0x80, 0x00, 0x80}, -128, -32640, INT32_MIN + 0x8080, 0x80008080u},
        {"0x7F", {0x7F, 0xFF, 0xFF, 0x7F}, 127, -129, INT32_MAX - 0x80, 0x7FFFFF7Fu},
    };
    for (const NumberCase& c : cases) {
        SCOPED_TRACE(c.name);
        Reader r(GetParam(), c.bytes);
        EXPECT_EQ(r.file.ReadInt8(), c.int8);
        r.file.Seek(0);
        EXPECT_EQ(r.file.ReadInt16(), c.int16);
        EXPECT_EQ(r.file.GetPosition(), 2);
        r.file.Seek(0);
        EXPECT_EQ(r.file.ReadInt32(), c.int32);
        r.file.Seek(0);
        EXPECT_EQ(r.file.ReadUInt32(), c.uint32);
        EXPECT_EQ(r.file.GetPosition(), 4);
        EXPECT_FALSE(r.file.ShortRead());
    }
}

// Four bytes are asked for and three are there, so the result is 0 and not the partial 0x332211.
// Since 0 is also a valid number, only ShortRead tells the two apart. The flag is cleared by hand
// so that the next check speaks for the 16-bit read alone.
TEST_P(BinaryFileRead, NumberCutShortByTheEndYieldsZero) {
    Reader r(GetParam(), {0x11, 0x22, 0x33});
    EXPECT_EQ(r.file.ReadUInt32(), 0u);
    EXPECT_TRUE(r.file.ShortRead());
    r.file.ClearShortRead();
    r.file.Seek(1);
    EXPECT_EQ(r.file.ReadInt16(), 0x3322);
    EXPECT_FALSE(r.file.ShortRead());
    EXPECT_EQ(r.file.ReadInt8(), 0);
    EXPECT_TRUE(r.file.ShortRead());
}

// consumed is the stream position after the read, so it counts the two length bytes as well as the
// text.
struct StringCase {
    const char* name;
    Bytes bytes;
    std::string text;
    int64_t consumed;
    bool shortRead;
};

// A string is a signed 16-bit little-endian length and then that many bytes. With 04 00 61 62 00
// 00, the length is 4, the two trailing zeros are dropped from the text, and the position still
// moves to 6, so the next record starts in the right place. A zero or negative length takes just
// its two bytes.
TEST_P(BinaryFileRead, ReadStringTable) {
    const StringCase cases[] = {
        {"length 0", {0x00, 0x00, 'x'}, "", 2, false},
        {"length 0xFFFF reads only the length", {0xFF, 0xFF, 'x', 'y'}, "", 2, false},
        {"length 0x8000 is negative", {0x00, 0x80, 'x'}, "", 2, false},
        {"plain", {0x02, 0x00, 'h', 'i', 'z'}, "hi", 4, false},
        {"0 byte inside is kept",
         {0x03, 0x00, 0x61, 0x00, 0x62, 'z'},
         std::string("a\0b", 3),
         5,
         false},
        {"0 bytes at the end are consumed, not kept",
         {0x04, 0x00, 0x61, 0x62, 0x00, 0x00, 'z'},
         "ab",
         6,
         false},
        {"only 0 bytes", {0x02, 0x00, 0x00, 0x00}, "", 4, false},
        {"8-bit characters kept", {0x02, 0x00, 0xE9, 0x80}, "\xE9\x80", 4, false},
        {"ends early: what was there",
         {0x05, 0x00, 'a', 0x00, 'b'},
         std::string("a\0b", 3),
         5,
         true},
        {"length cut short", {0x05}, "", 1, true},
    };
    for (const StringCase& c : cases) {
        SCOPED_TRACE(c.name);
        Reader r(GetParam(), c.bytes);
        EXPECT_EQ(r.file.ReadString(), c.text);
        EXPECT_EQ(r.file.GetPosition(), c.consumed);
        EXPECT_EQ(r.file.ShortRead(), c.shortRead);
    }
}

// The string reader takes its bytes in blocks; it must give what reading them one at a time
// gives, wherever the strings fall against the stream's buffer.
TEST_P(BinaryFileRead, ReadStringMatchesByteAtATimeAcrossBufferEdges) {
    std::mt19937 random(7);
    Bytes bytes;
    std::vector<std::string> expected;
    // Enough data to cross a 64 KiB boundary four times, with strings of varying length so that
    // the edges fall at different places in them.
    while (bytes.size() < 300000) {
        // Negative lengths are included: -3 is stored as FD FF with no bytes after it, and an
        // empty string is expected.
        const int length = std::uniform_int_distribution<int>(-3, 400)(random);
        bytes.push_back(static_cast<uint8_t>(length & 0xFF));
        bytes.push_back(static_cast<uint8_t>((length >> 8) & 0xFF));
        std::string text;
        for (int i = 0; i < length; ++i) {
            // About a quarter of the bytes are forced to 0, so zeros turn up often both inside
            // strings and at their ends, where they are dropped.
            const uint8_t b = random() % 4 == 0 ? 0 : static_cast<uint8_t>(random());
            bytes.push_back(b);
            text.push_back(static_cast<char>(b));
        }
        while (!text.empty() && text.back() == '\0') text.pop_back();
        expected.push_back(text);
    }
    Reader r(GetParam(), bytes);
    for (size_t i = 0; i < expected.size(); ++i) {
        // ASSERT, because one string read to the wrong length would shift all the later ones.
        ASSERT_EQ(r.file.ReadString(), expected[i]) << "string " << i;
    }
    EXPECT_EQ(r.file.GetPosition(), static_cast<int64_t>(bytes.size()));
    EXPECT_FALSE(r.file.ShortRead());
}

// Unlike ReadString, the length comes from the caller and zeros are kept. The last call asks for 4
// bytes with one left: it returns that one and sets ShortRead.
TEST_P(BinaryFileRead, ReadFixedString) {
    Reader r(GetParam(), {'V', 'P', 'A', 'K', 0x00, 'x'});
    EXPECT_EQ(r.file.ReadFixedString(0), "");
    EXPECT_EQ(r.file.ReadFixedString(-5), "");
    EXPECT_EQ(r.file.GetPosition(), 0);
    EXPECT_EQ(r.file.ReadFixedString(4), "VPAK");
    EXPECT_EQ(r.file.ReadFixedString(1), std::string(1, '\0'));  // a 0 byte is kept here
    EXPECT_EQ(r.file.ReadFixedString(4), "x");
    EXPECT_TRUE(r.file.ShortRead());
}

// Reads of every size, with seeks forward, backward, inside and outside the buffered part,
// give the bytes at the position and leave the position after them.
TEST_P(BinaryFileRead, ReadBytesAndSeekAgreeWithTheFile) {
    Bytes bytes(400000);
    std::mt19937 random(11);
    for (uint8_t& b : bytes) b = static_cast<uint8_t>(random());
    Reader r(GetParam(), bytes);
    EXPECT_EQ(r.file.GetSize(), static_cast<int64_t>(bytes.size()));

    struct Step {
        int32_t seek;  // -1: read on from where the last read ended
        int count;
    };
    // The reads that start at 65530 and 131000 straddle multiples of 65536. The one at 399995 can
    // get only 5 of its 10 bytes, those at 400000 and 500000 get none, and the last goes on from
    // 12 after a read of no bytes.
    const Step steps[] = {{-1, 1},      {-1, 7},      {-1, 36176},  {-1, 100000}, {3, 2},
                          {65530, 12},  {65536, 4},   {0, 65536},   {-1, 65537},  {131000, 1000},
                          {130000, 10}, {399990, 10}, {399995, 10}, {400000, 1},  {500000, 4},
                          {12, 0},      {-1, 300000}};
    int64_t position = 0;
    std::vector<uint8_t> got;
    for (const Step& s : steps) {
        SCOPED_TRACE(::testing::Message() << "seek " << s.seek << " count " << s.count);
        if (s.seek >= 0) {
            ASSERT_TRUE(r.file.Seek(s.seek));
            position = s.seek;
        }
        // One byte more than asked for, filled with 0xAA, so that a write past the bytes reported
        // shows up.
        got.assign(static_cast<size_t>(s.count) + 1, 0xAA);
        const int n = r.file.ReadBytes(got.data(), s.count);
        const int64_t available =
            std::max<int64_t>(0, static_cast<int64_t>(bytes.size()) - position);
        const int want = static_cast<int>(std::min<int64_t>(s.count, available));
        ASSERT_EQ(n, want);
        for (int i = 0; i < n; ++i) ASSERT_EQ(got[i], bytes[position + i]) << "byte " << i;
        EXPECT_EQ(got[n], 0xAA);  // nothing written past what was read
        position += n;
        // After the seek to 500000 the position lies past the end, and what GetPosition reports
        // there is left open.
        if (position <= static_cast<int64_t>(bytes.size())) {
            EXPECT_EQ(r.file.GetPosition(), position);
        }
    }
}

// Reading in place gives the same bytes as ReadBytes, or nothing at all with the position kept.
TEST_P(BinaryFileRead, ReadInPlace) {
    Bytes bytes(200000);
    // The i / 256 term shifts the pattern in each block of 256; i * 31 alone repeats every 256
    // bytes, and a read that was off by one block would look right.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 31 + i / 256);
    Reader r(GetParam(), bytes);
    // It is all or nothing: at 199990 ten bytes are given, but asking for eleven gives null, where
    // ReadBytes would return the ten. Counts of 0 and below give null too.
    const struct {
        int32_t seek;
        int count;
        bool given;
    } steps[] = {
        {0, 10, true},      {65530, 36176, true}, {-1, 36176, true}, {-1, 1, true},
        {199990, 10, true}, {199990, 11, false},  {199995, 5, true}, {200000, 1, false},
        {0, 0, false},      {100, -1, false},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(::testing::Message() << "seek " << s.seek << " count " << s.count);
        if (s.seek >= 0) r.file.Seek(s.seek);
        const int64_t before = r.file.GetPosition();
        const uint8_t* got = r.file.ReadInPlace(s.count);
        ASSERT_EQ(got != nullptr, s.given);
        if (got) {
            EXPECT_TRUE(std::equal(got, got + s.count, bytes.begin() + before));
            EXPECT_EQ(r.file.GetPosition(), before + s.count);
        } else {
            EXPECT_EQ(r.file.GetPosition(), before);
        }
    }
    // 65537 bytes are well within the 200000 available, so null here comes from the size of the
    // request and not from the end of the file.
    if (GetParam() == Source::File) {
        r.file.Seek(0);
        EXPECT_EQ(r.file.ReadInPlace(64 * 1024 + 1), nullptr);  // more than the buffer holds
        EXPECT_EQ(r.file.GetPosition(), 0);
    }
    r.file.Seek(-1);
    EXPECT_EQ(r.file.ReadInPlace(1), nullptr);
}

// A negative target does not leave the stream at its old place: after Seek(4) and Seek(-4), reads
// give nothing instead of bytes 5 to 8. A later valid seek makes the stream usable again.
TEST_P(BinaryFileRead, NegativeSeekReadsNothingUntilTheNextSeek) {
    Reader r(GetParam(), {1, 2, 3, 4, 5, 6, 7, 8});
    r.file.Seek(4);
    EXPECT_TRUE(r.file.Seek(-4));  // reports only that a stream is open
    EXPECT_EQ(r.file.GetPosition(), -1);
    uint8_t b[4] = {};
    EXPECT_EQ(r.file.ReadBytes(b, 4), 0);
    EXPECT_EQ(r.file.ReadUInt32(), 0u);
    EXPECT_EQ(r.file.ReadString(), "");
    EXPECT_TRUE(r.file.ShortRead());
    r.file.Seek(2);
    EXPECT_EQ(r.file.ReadInt16(), 0x0403);
}

// WriteBytes returns the number of whole blocks written, 1 or 0, and not a byte count. An empty
// block counts as written; a negative size or a closed stream gives 0. The old content is longer
// than the new, so a file that was not emptied would show leftovers.
TEST(BinaryFile, WriteBytesWritesOneBlock) {
    TempDir dir;
    const std::string path = dir.Write("out.bin", "old contents that are longer");
    BinaryFile file;
    ASSERT_TRUE(file.Create(path));  // empties the file
    EXPECT_EQ(file.WriteBytes("abc", 3), 1);
    EXPECT_EQ(file.WriteBytes("", 0), 1);
    EXPECT_EQ(file.WriteBytes("x", -1), 0);
    EXPECT_TRUE(file.Flush());
    file.Close();
    EXPECT_EQ(ReadWholeFile(path), "abc");
    EXPECT_EQ(file.WriteBytes("abc", 3), 0);  // closed
}

TEST(BinaryFile, WriteFailureIsReported) {
    // /dev/full is a Linux device whose writes fail as if the disk were full; elsewhere the test
    // is skipped.
    if (!std::ifstream("/dev/full")) GTEST_SKIP() << "no /dev/full here";
    BinaryFile file;
    ASSERT_TRUE(file.Create("/dev/full"));
    const Bytes block(1 << 20, 0x5A);
    const bool whole = file.WriteBytes(block.data(), static_cast<int>(block.size())) == 1;
    // Buffering may let the write seem to succeed and put the error off until Flush, so either
    // call may report it, but the two must not both succeed.
    EXPECT_FALSE(whole && file.Flush());
}

}  // namespace
