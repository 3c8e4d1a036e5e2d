// The archive header and directory reader.
#include "archive/Vx9pakfile.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "archive/Pakwriter.h"
#include "tests/fixtures/Allocationprobe.h"
#include "tests/fixtures/Tempdir.h"

using namespace twVX9;

namespace {

using Bytes = std::vector<uint8_t>;

// Opens archive images from a file or from memory; both must give the same results.
enum class Source { File, Memory };
void PrintTo(Source s, std::ostream* os) {
    *os << (s == Source::File ? "file" : "memory");
}

class Directory : public ::testing::TestWithParam<Source> {
  protected:
    // Opens the image; the path in texts is the file's path, or "mem.pak" from memory.
    bool Open(const Bytes& bytes) {
        Prepare(bytes);
        return OpenPrepared();
    }
    void Prepare(const Bytes& bytes) {
        image = bytes;
        if (GetParam() == Source::File) {
            path = dir.Write("test.pak", image.data(), image.size());
        } else {
            path = "mem.pak";
        }
    }
    bool OpenPrepared() {
        if (GetParam() == Source::File) return pak.Open(path);
        return pak.OpenMemory(path, image.data(), image.size());
    }
    void ExpectClosed() {
        EXPECT_FALSE(pak.IsOpen());
        EXPECT_EQ(pak.GetEntryCount(), 0);
        EXPECT_EQ(pak.GetFilePath(), "");
        EXPECT_EQ(pak.GetFileName(), "");
    }

    TempDir dir;
    Bytes image;
    std::string path;
    vxPakFile pak;
};

INSTANTIATE_TEST_SUITE_P(Sources, Directory, ::testing::Values(Source::File, Source::Memory),
                         [](const auto& item) {
                             return item.param == Source::File ? "File" : "Memory";
                         });

Bytes Header(const std::string& magic, uint8_t version, uint8_t compression, uint32_t count) {
    Bytes b(magic.begin(), magic.end());
    b.push_back(version);
    b.push_back(compression);
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(count >> (8 * i)));
    return b;
}

struct HeaderCase {
    const char* name;
    Bytes bytes;
    bool opens;
    bool compressed;
};

TEST_P(Directory, HeaderTable) {
    const HeaderCase cases[] = {
        {"stored", Header("VPAK", 1, 0, 0), true, false},
        {"chunked", Header("VPAK", 1, 1, 0), true, true},
        {"unknown compression opens", Header("VPAK", 1, 2, 0), true, true},
        {"lower-case magic", Header("vpak", 1, 0, 0), false, false},
        {"other magic", Header("VPAC", 1, 0, 0), false, false},
        {"version 0", Header("VPAK", 0, 0, 0), false, false},
        {"version 2", Header("VPAK", 2, 0, 0), false, false},
        {"version 0xFF", Header("VPAK", 0xFF, 0, 0), false, false},
        {"count 0xFFFFFFFF is empty", Header("VPAK", 1, 0, 0xFFFFFFFFu), true, false},
        {"count INT_MIN is empty", Header("VPAK", 1, 0, 0x80000000u), true, false},
        {"empty file", {}, false, false},
        {"ends inside the magic", {'V', 'P'}, false, false},
        // "VPAK", version 1, then the file ends before the compression byte.
        {"ends before compression", {'V', 'P', 'A', 'K', 1}, false, false},
        // Complete 6 bytes, then the file ends inside the entry count.
        {"ends inside the count", {'V', 'P', 'A', 'K', 1, 0, 0, 0}, false, false},
    };
    for (const HeaderCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Open(c.bytes), c.opens);
        if (c.opens) {
            EXPECT_TRUE(pak.IsOpen());
            EXPECT_EQ(twFailures::FailureHeadline(pak.GetLastFailure()), "");
            EXPECT_EQ(pak.GetEntryCount(), 0);
            EXPECT_EQ(pak.IsCompressed(), c.compressed);
            EXPECT_EQ(pak.GetFilePath(), path);
        } else {
            EXPECT_EQ(twFailures::FailureHeadline(pak.GetLastFailure()),
                      path + " is not a valid PAK file");
            ExpectClosed();
        }
    }
}

TEST_P(Directory, RecordsAreReadInFileOrder) {
    PakWriter writer(0);
    writer.Add("textures/ui/button.dds", {1, 2, 3});
    writer.Add("a\\b\\c.dds", {4});
    writer.Add("readme.txt", {'a', 'b', 'c'});
    writer.Add("readme.txt", {'x'});  // a second record with the same path is kept
    writer.Add("", {});               // a record without a path
    ASSERT_TRUE(Open(writer.Build())) << twFailures::FailureHeadline(pak.GetLastFailure());
    ASSERT_EQ(pak.GetEntryCount(), 5);
    EXPECT_FALSE(pak.IsCompressed());

    const vxPakEntry& first = pak.GetEntry(0);
    EXPECT_EQ(first.GetPath(), "textures/ui/button.dds");
    EXPECT_EQ(first.GetFolder(), "textures/ui/");
    EXPECT_EQ(first.GetFileName(), "button.dds");
    EXPECT_EQ(first.GetSize(), 3);
    EXPECT_EQ(pak.GetEntry(1).GetFolder(), "a/b/");
    EXPECT_EQ(pak.GetEntry(1).GetFileName(), "c.dds");
    EXPECT_EQ(pak.GetEntry(2).GetFolder(), "");
    EXPECT_EQ(pak.GetEntry(2).GetChecksum(), 0x359A672Fu);
    EXPECT_EQ(pak.GetEntry(3).GetPath(), "readme.txt");
    EXPECT_EQ(pak.GetEntry(3).GetSize(), 1);
    EXPECT_TRUE(pak.GetEntry(4).IsEmpty());

    // Offsets point past the directory, each entry's data after the one before.
    const int32_t directoryEnd = 10 + (14 + 22) + (14 + 9) + 2 * (14 + 10) + 14;
    EXPECT_EQ(first.GetOffset(), directoryEnd);
    EXPECT_EQ(pak.GetEntry(1).GetOffset(), directoryEnd + 3);
}

TEST_P(Directory, OutOfRangeIndexGivesTheEmptyEntry) {
    PakWriter writer(1);
    writer.Add("a.bin", {1});
    ASSERT_TRUE(Open(writer.Build()));
    for (int index : {-1, 1, INT_MIN, INT_MAX}) {
        const vxPakEntry& e = pak.GetEntry(index);
        EXPECT_TRUE(e.IsEmpty());
        EXPECT_EQ(e.GetOffset(), 0);
        EXPECT_EQ(e.GetSize(), 0);
        EXPECT_EQ(e.GetChecksum(), 0u);
    }
}

TEST_P(Directory, HandBuiltRecords) {
    const Bytes bytes = {
        'V', 'P', 'A', 'K', 1, 0,  // magic, version 1, stored
        3, 0, 0, 0,                // 3 records
        // record 0
        0, 0,                    // path length 0: no path bytes follow
        0x10, 0, 0, 0,           // offset 16
        0x20, 0, 0, 0,           // size 32
        0x78, 0x56, 0x34, 0x12,  // checksum
        // record 1
        0xFF, 0xFF,              // path length -1: no path bytes follow
        0xFF, 0xFF, 0xFF, 0xFF,  // offset -1 (kept as read)
        0x00, 0x00, 0x00, 0x80,  // size INT_MIN
        0xFF, 0xFF, 0xFF, 0xFF,  // checksum 0xFFFFFFFF
        // record 2
        5, 0,                 // path length 5
        'a', '/', 0, 'b', 0,  // path "a/\0b": a 0 inside is kept, a 0 at the end is not
        1, 0, 0, 0,           // offset 1
        2, 0, 0, 0,           // size 2
        3, 0, 0, 0,           // checksum 3
    };
    ASSERT_TRUE(Open(bytes)) << twFailures::FailureHeadline(pak.GetLastFailure());
    ASSERT_EQ(pak.GetEntryCount(), 3);
    EXPECT_TRUE(pak.GetEntry(0).IsEmpty());
    EXPECT_EQ(pak.GetEntry(0).GetOffset(), 16);
    EXPECT_EQ(pak.GetEntry(0).GetSize(), 32);
    EXPECT_EQ(pak.GetEntry(0).GetChecksum(), 0x12345678u);
    EXPECT_TRUE(pak.GetEntry(1).IsEmpty());
    EXPECT_EQ(pak.GetEntry(1).GetOffset(), -1);
    EXPECT_EQ(pak.GetEntry(1).GetSize(), INT_MIN);
    EXPECT_EQ(pak.GetEntry(1).GetChecksum(), 0xFFFFFFFFu);
    EXPECT_EQ(pak.GetEntry(2).GetPath(), std::string("a/\0b", 4));
    EXPECT_EQ(pak.GetEntry(2).GetChecksum(), 3u);
}

// A directory that ends before its last record is no PAK file.
TEST_P(Directory, DirectoryEndingEarlyIsNotAValidPakFile) {
    const Bytes twoOfThree = {
        'V', 'P', 'A', 'K', 1, 0,                    // magic, version 1, stored
        3,   0,   0,   0,                            // 3 records announced
        1,   0,   'a',                               // record 0: path "a"
        0,   0,   0,   0,   0, 0, 0, 0, 0, 0, 0, 0,  // offset, size, checksum
        1,   0,   'b',                               // record 1: path "b"
        0,   0,   0,   0,   0, 0, 0, 0, 0, 0, 0, 0,  // offset, size, checksum; record 2 is missing
    };
    const Bytes cutInsideRecord = {
        'V', 'P', 'A', 'K', 1,   1,    // magic, version 1, chunked
        1,   0,   0,   0,              // 1 record
        4,   0,   'a', 'b', 'c', 'd',  // path "abcd"
        0,   0,   0,   0,   5,   0,    // offset 0, then the file ends inside the size
    };
    const Bytes pathPastTheEnd = {
        'V',  'P',  'A', 'K', 1, 0,  // magic, version 1, stored
        1,    0,    0,   0,          // 1 record
        0xFF, 0x7F, 'a', 'b',        // path length 32767, but only 2 path bytes follow
    };
    for (const Bytes& bytes : {twoOfThree, cutInsideRecord, pathPastTheEnd}) {
        EXPECT_FALSE(Open(bytes));
        EXPECT_EQ(twFailures::FailureHeadline(pak.GetLastFailure()),
                  path + " is not a valid PAK file");
        ExpectClosed();
    }
}

// A huge count on a tiny file reserves nothing for records that cannot be there.
TEST_P(Directory, HugeCountOnATinyFileAllocatesNothingToSpeakOf) {
    const Bytes bytes = {
        'V',  'P',  'A',  'K',  1, 0,        // magic, version 1, stored
        0xFF, 0xFF, 0xFF, 0x7F,              // 0x7FFFFFFF records
        0,    0,                             // path length 0
        0,    0,    0,    0,    0, 0, 0, 0,  // offset, size; the file ends inside the checksum
    };
    ASSERT_EQ(bytes.size(), 20u);
    Prepare(bytes);
    AllocationProbe probe;
    EXPECT_FALSE(OpenPrepared());
    // The stream's own read buffer is the largest block; records would need gigabytes.
    EXPECT_LE(probe.Largest(), 64u * 1024);
    EXPECT_LT(probe.Total(), 256u * 1024);
    EXPECT_EQ(twFailures::FailureHeadline(pak.GetLastFailure()), path + " is not a valid PAK file");
}

TEST_P(Directory, FailedOpenAfterASuccessLeavesTheObjectClosed) {
    PakWriter writer(1);
    writer.Add("x/y.bin", {1, 2});
    ASSERT_TRUE(Open(writer.Build()));
    EXPECT_EQ(pak.GetEntryCount(), 1);
    EXPECT_FALSE(Open(Header("VPAK", 7, 1, 0)));
    ExpectClosed();
    EXPECT_EQ(pak.GetEntry(0).GetPath(), "");
}

TEST(DirectoryReader, CloseKeepsTheLastErrorAndCompression) {
    TempDir dir;
    vxPakFile pak;
    const std::string missing = dir.File("gone.pak");
    EXPECT_FALSE(pak.Open(missing));
    EXPECT_EQ(twFailures::FailureHeadline(pak.GetLastFailure()), missing + " does not exist");

    PakWriter writer(1);
    writer.Add("a.bin", {9});
    const std::string path = dir.File("good.pak");
    ASSERT_TRUE(writer.WriteTo(path));
    ASSERT_TRUE(pak.Open(path));
    EXPECT_EQ(twFailures::FailureHeadline(pak.GetLastFailure()), "");  // Open clears the text first
    EXPECT_EQ(pak.GetFilePath(), path);
    EXPECT_EQ(pak.GetFileName(), "good.pak");

    pak.ReadEntryData(nullptr);
    pak.Close();
    EXPECT_FALSE(pak.IsOpen());
    EXPECT_EQ(pak.GetEntryCount(), 0);
    EXPECT_EQ(pak.GetFilePath(), "");
    EXPECT_EQ(pak.GetFileName(), "");
    EXPECT_EQ(twFailures::FailureHeadline(pak.GetLastFailure()), "No entry specified");
    EXPECT_TRUE(pak.IsCompressed());
    pak.Close();  // closing twice is harmless
}

TEST(DirectoryReader, OpenErrorTexts) {
    TempDir dir;
    vxPakFile pak;
    EXPECT_FALSE(pak.Open(""));
    EXPECT_EQ(twFailures::FailureHeadline(pak.GetLastFailure()), " does not exist");
    const std::string relative = "no-such-folder/x.pak";
    EXPECT_FALSE(pak.Open(relative));
    EXPECT_EQ(twFailures::FailureHeadline(pak.GetLastFailure()), relative + " does not exist");
    EXPECT_FALSE(pak.Open(dir.Path()));  // a folder exists but is no file
    EXPECT_EQ(twFailures::FailureHeadline(pak.GetLastFailure()),
              "Unable to open " + dir.Path() + " (a folder)");
}

TEST(DirectoryReader, FileNameIsTheLastPartOfTheFileSystemPath) {
    TempDir dir;
    PakWriter writer(0);
#ifdef _WIN32
    const std::string path = dir.Path() + "\\c.pak";
#else
    const std::string path = dir.File("a:b\\c.pak");  // ":" and "\" are plain characters here
#endif
    ASSERT_TRUE(writer.WriteTo(path));
    vxPakFile pak;
    ASSERT_TRUE(pak.Open(path));
#ifdef _WIN32
    EXPECT_EQ(pak.GetFileName(), "c.pak");
#else
    EXPECT_EQ(pak.GetFileName(), "a:b\\c.pak");
#endif
}

}  // namespace

// Entries of an open archive view their paths in the directory; a copy owns its path.
TEST(DirectoryReader, EntryCopiesOutliveTheArchiveAndPathsReadAsText) {
    PakWriter writer(1);
    writer.Add(std::string("long/folder/name/for/a/path/that/is/not/short.dds"), {1, 2, 3});
    writer.Add(std::string("zero\0byte\0\0", 11), {4});
    const std::vector<uint8_t> image = writer.Build();
    vxPakFile pak;
    ASSERT_TRUE(pak.OpenMemory("m.pak", image.data(), image.size()));
    vxPakEntry copy = pak.GetEntry(0);
    vxPakEntry assigned;
    assigned = pak.GetEntry(1);
    // A 0 inside is kept, so the name is not silently another; 0s at the end are a terminator.
    const std::string zeroByte("zero\0byte", 9);
    EXPECT_EQ(pak.GetEntry(1).GetPath(), zeroByte);
    pak.Close();
    EXPECT_EQ(copy.GetPath(), "long/folder/name/for/a/path/that/is/not/short.dds");
    EXPECT_EQ(copy.GetFolder(), "long/folder/name/for/a/path/that/is/not/");
    EXPECT_EQ(copy.GetFileName(), "short.dds");
    EXPECT_EQ(assigned.GetPath(), zeroByte);
    EXPECT_EQ(copy.GetSize(), 3);
    // The path works where a std::string did.
    const std::string text = copy.GetPath();
    EXPECT_EQ("<" + assigned.GetPath() + ">", "<" + zeroByte + ">");
    EXPECT_EQ(text.size(), copy.GetPath().size());
    const std::string& bound = assigned.GetPath();
    EXPECT_EQ(bound, zeroByte);
}
