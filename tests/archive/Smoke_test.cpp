/*
 * Writes a two-entry archive to disk with PakWriter, once stored (0) and once chunked (1), and
 * checks that vxPakFile reads back the same count, folder, bytes and checksum.
 */
#include <gtest/gtest.h>

#include "archive/Pakwriter.h"
#include "archive/Vx9pakfile.h"
#include "tests/fixtures/Tempdir.h"

using namespace twVX9;

// The 70000-byte entry is compared byte for byte; for the three-byte one only the recorded
// checksum is looked at.
TEST(ArchiveSmoke, WrittenArchiveReadsBack) {
    for (uint8_t compression : {0, 1}) {
        TempDir dir;
        PakWriter writer(compression);
        std::vector<uint8_t> big(70000);
        for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>(i * 7 / 3);
        writer.Add("textures/ui/a.dds", big);
        writer.Add("readme.txt", {'a', 'b', 'c'});
        const std::string path = dir.File("x.pak");
        ASSERT_TRUE(writer.WriteTo(path));

        vxPakFile pak;
        ASSERT_TRUE(pak.Open(path)) << pak.GetLastError();
        ASSERT_EQ(pak.GetEntryCount(), 2);
        EXPECT_EQ(pak.GetEntry(0).GetFolder(), "textures/ui/");
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(pak.ReadEntryBytes(&pak.GetEntry(0), bytes));
        EXPECT_EQ(bytes, big);
        EXPECT_EQ(pak.GetEntry(1).GetChecksum(), 0x359A672Fu);
    }
}
