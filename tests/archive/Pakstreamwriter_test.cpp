// The streaming archive writer: the same bytes on any number of workers, and the same bytes as
// the test fixture, since both write through the one set of encoders.
#include "archive/Pakstreamwriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "archive/Pakwriter.h"
#include "archive/Vx9pakfile.h"
#include "tests/fixtures/Tempdir.h"

using namespace twVX9;
namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Mixed(size_t size, unsigned seed) {
    std::mt19937 random(seed);
    Bytes out(size);
    for (size_t i = 0; i < size; ++i) {
        out[i] = (i / 3000) % 2 ? static_cast<uint8_t>(random()) : "archive "[i % 8];
    }
    return out;
}

struct Source {
    std::string path;
    Bytes data;
};

std::vector<Source> Sources() {
    return {{"a/empty", {}},
            {"a/one", {'1'}},
            {"b/exact", Mixed(32768, 1)},
            {"b/noise", Mixed(200000, 2)},
            {"c/large", Mixed(1 << 20, 3)},
            {"c/tail", Mixed(32769, 4)}};
}

std::string Contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Writes the sources with `workers` workers; entry `failAt` (if any) fails to read after two
// chunks and entry `skip` is left out.
std::string WriteArchive(const std::string& path, int workers, int failAt = -1, int skip = -1) {
    PakStreamWriter writer(kCompressionChunked, 6, workers);
    std::vector<std::string> paths;
    for (const Source& s : Sources()) paths.push_back(s.path);
    EXPECT_TRUE(writer.Begin(path, paths)) << writer.GetLastError();
    if (workers > 1) {
        EXPECT_GT(writer.RunningWorkers(), 0);
    }
    int index = 0;
    for (const Source& s : Sources()) {
        if (index == skip) {
            writer.SkipEntry();
        } else if (index == failAt) {
            size_t given = 0;
            EXPECT_FALSE(writer.AddEntry([&](uint8_t* buffer, size_t capacity) -> int64_t {
                if (given >= 2 * 32768) return -1;
                const size_t n = std::min(capacity, s.data.size() - given);
                std::memcpy(buffer, s.data.data() + given, n);
                given += n;
                return static_cast<int64_t>(n);
            }));
        } else {
            EXPECT_TRUE(writer.AddEntry(s.data.data(), s.data.size())) << writer.GetLastError();
        }
        ++index;
    }
    EXPECT_TRUE(writer.Finish()) << writer.GetLastError();
    return Contents(path);
}

}  // namespace

TEST(PakStreamWriter, AnyNumberOfWorkersWritesTheSameBytes) {
    TempDir dir;
    const std::string one = WriteArchive(dir.File("1.pak"), 1);
    for (int workers : {2, 3, 8}) {
        EXPECT_EQ(WriteArchive(dir.File("n.pak"), workers), one) << workers << " workers";
    }
    vxPakFile pak;
    ASSERT_TRUE(pak.Open(dir.File("n.pak")));
    const std::vector<Source> sources = Sources();
    ASSERT_EQ(pak.GetEntryCount(), static_cast<int>(sources.size()));
    for (int i = 0; i < pak.GetEntryCount(); ++i) {
        const Bytes& expected = sources[static_cast<size_t>(i)].data;
        if (expected.empty()) continue;
        const twMemory::LargeBuffer read = pak.ReadEntryData(&pak.GetEntry(i));
        ASSERT_TRUE(read) << twFailures::CauseText(pak.GetLastFailure());
        EXPECT_EQ(Bytes(read.begin(), read.end()), expected) << i;
    }
}

// A source that fails half-way and one left out give the same archive on workers as on one.
TEST(PakStreamWriter, EntriesLeftOutGiveTheSameBytesOnWorkers) {
    TempDir dir;
    const std::string one = WriteArchive(dir.File("1.pak"), 1, 4, 1);
    EXPECT_EQ(WriteArchive(dir.File("n.pak"), 4, 4, 1), one);
    vxPakFile pak;
    ASSERT_TRUE(pak.Open(dir.File("n.pak")));
    ASSERT_EQ(pak.GetEntryCount(), 4);
    EXPECT_EQ(pak.GetEntry(3).GetPath(), "c/tail");
    const twMemory::LargeBuffer read = pak.ReadEntryData(&pak.GetEntry(3));
    EXPECT_EQ(Bytes(read.begin(), read.end()), Mixed(32769, 4));
}

// The writer and the fixture lay an archive out alike through the same encoders.
TEST(PakStreamWriter, WritesWhatTheFixtureBuilds) {
    TempDir dir;
    PakWriter fixture(kCompressionChunked);
    for (const Source& s : Sources()) fixture.Add(s.path, s.data);
    const Bytes built = fixture.Build();
    EXPECT_EQ(WriteArchive(dir.File("s.pak"), 2), std::string(built.begin(), built.end()));
}

TEST(PakStreamWriter, NothingTakesTheNameUntilFinish) {
    // Both kinds of temporary: unnamed, and named where the system has no unnamed files.
    for (const bool unnamed : {true, false}) {
        SCOPED_TRACE(unnamed ? "unnamed temporary" : "named temporary");
        twPlatform::TempFile::AllowUnnamedForTests(unnamed);
        TempDir dir;
        {
            PakStreamWriter writer(kCompressionChunked, 6, 2);
            ASSERT_TRUE(writer.Create(dir.File("t.pak")));
            EXPECT_FALSE(fs::exists(dir.File("t.pak")));
#ifndef _WIN32
            // A named one is registered for removal on SIGINT or SIGTERM.
            EXPECT_EQ(twPlatform::TempFile::LiveCount(), unnamed ? 0 : 1);
#endif
            ASSERT_TRUE(writer.Begin({"x"}));
            ASSERT_TRUE(writer.AddEntry(reinterpret_cast<const uint8_t*>("x"), 1));
            ASSERT_TRUE(writer.Finish());
        }
        EXPECT_EQ(twPlatform::TempFile::LiveCount(), 0);
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir.Path())) {
            names.push_back(e.path().filename().string());
        }
        EXPECT_EQ(names, std::vector<std::string>{"t.pak"});
    }
    twPlatform::TempFile::AllowUnnamedForTests(true);
}
