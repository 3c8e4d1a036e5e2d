// Opening one archive again for other workers: one shared directory, and never another file.
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>
#include <vector>

#include "archive/Pakwriter.h"
#include "archive/Vx9pakfile.h"
#include "tests/fixtures/Environment.h"
#include "tests/fixtures/Tempdir.h"

using namespace twVX9;

namespace {

std::vector<uint8_t> Data(size_t size, uint8_t seed) {
    std::vector<uint8_t> out(size);
    for (size_t i = 0; i < size; ++i) out[i] = static_cast<uint8_t>(seed + i * 7 + (i >> 9));
    return out;
}

PakWriter ThreeEntries(uint8_t seed) {
    PakWriter writer(1);
    for (int i = 0; i < 3; ++i) {
        writer.Add("f" + std::to_string(i), Data(50000 + 1000 * i, static_cast<uint8_t>(seed + i)));
    }
    return writer;
}

}  // namespace

// Issue: every worker held a full copy of the directory.
TEST(OpenShared, WorkersShareOneDirectory) {
    TempDir dir;
    const std::string path = dir.File("a.pak");
    ASSERT_TRUE(ThreeEntries(1).WriteTo(path));
    vxPakFile first;
    ASSERT_TRUE(first.Open(path));

    std::vector<vxPakFile> workers(4);
    for (vxPakFile& w : workers) {
        ASSERT_TRUE(w.OpenShared(first)) << twFailures::FailureHeadline(w.GetLastFailure());
        EXPECT_EQ(&w.GetEntry(2), &first.GetEntry(2));  // the same records, not a copy
        EXPECT_EQ(w.GetFilePath(), path);
        EXPECT_TRUE(w.IsCompressed());
    }
    // Each worker reads on its own stream, all at once.
    std::vector<std::thread> threads;
    std::vector<int> good(workers.size(), 0);
    for (size_t t = 0; t < workers.size(); ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 5; ++round) {
                for (int i = 0; i < 3; ++i) {
                    const twMemory::LargeBuffer read =
                        workers[t].ReadEntryData(&workers[t].GetEntry(i));
                    if (std::vector<uint8_t>(read.begin(), read.end()) ==
                        Data(50000 + 1000 * i, static_cast<uint8_t>(1 + i))) {
                        ++good[t];
                    }
                }
            }
        });
    }
    for (std::thread& t : threads) t.join();
    for (int g : good) EXPECT_EQ(g, 15);

    // The directory lives on while any of them has it.
    first.Close();
    EXPECT_EQ(first.GetEntryCount(), 0);
    ASSERT_EQ(workers[0].GetEntryCount(), 3);
    EXPECT_FALSE(workers[0].ReadEntryData(&workers[0].GetEntry(1)).empty());
}

// Issue: an archive replaced while workers start gave other data reported as success.
// Windows does not let an open file be replaced by a rename, so this cannot happen there.
TEST(OpenShared, ArchiveReplacedSinceTheFirstOpenIsRefusedPosix) {
    if (kOnWindows) GTEST_SKIP() << "an open file cannot be renamed over on Windows";
    TempDir dir;
    const std::string path = dir.File("a.pak");
    ASSERT_TRUE(ThreeEntries(1).WriteTo(path));
    vxPakFile first;
    ASSERT_TRUE(first.Open(path));

    // Another archive moved over the name.
    ASSERT_TRUE(ThreeEntries(9).WriteTo(dir.File("other.pak")));
    std::filesystem::rename(dir.File("other.pak"), path);
    vxPakFile worker;
    EXPECT_FALSE(worker.OpenShared(first));
    EXPECT_EQ(twFailures::FailureHeadline(worker.GetLastFailure()),
              path + " changed since it was opened");
    EXPECT_FALSE(worker.IsOpen());
    EXPECT_EQ(worker.GetEntryCount(), 0);

    // The same file written over in place (another size) is refused too.
    vxPakFile second;
    ASSERT_TRUE(second.Open(path));
    std::filesystem::resize_file(path, std::filesystem::file_size(path) + 10);
    EXPECT_FALSE(worker.OpenShared(second));
    EXPECT_EQ(twFailures::FailureHeadline(worker.GetLastFailure()),
              path + " changed since it was opened");

    // The file gone altogether.
    std::filesystem::remove(path);
    EXPECT_FALSE(worker.OpenShared(second));

    // A closed archive has nothing to share.
    vxPakFile closed;
    EXPECT_FALSE(worker.OpenShared(closed));
}

TEST(OpenShared, ArchiveInMemorySharesItsBlock) {
    const std::vector<uint8_t> image = ThreeEntries(3).Build();
    vxPakFile first;
    ASSERT_TRUE(first.OpenMemory("mem.pak", image.data(), image.size()));
    vxPakFile worker;
    ASSERT_TRUE(worker.OpenShared(first)) << twFailures::FailureHeadline(worker.GetLastFailure());
    const twMemory::LargeBuffer read = worker.ReadEntryData(&worker.GetEntry(2));
    EXPECT_EQ(std::vector<uint8_t>(read.begin(), read.end()), Data(52000, 5));
    EXPECT_EQ(worker.GetFilePath(), "mem.pak");
}
