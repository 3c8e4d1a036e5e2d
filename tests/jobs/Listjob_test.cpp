/*
 * Checks that folder lookup in an indexed archive ignores letter case, accepts backslashes and a
 * leading separator, and returns only direct children.
 */
#include "jobs/Listjob.h"

#include <gtest/gtest.h>

#include "archive/Folderindex.h"
#include "tests/fixtures/Tempdir.h"
#include "tests/jobs/Jobfixtures.h"

using namespace twJobs;

TEST(Listjob, FolderRowsTakeTheFolderAsTheUserWritesIt) {
    TempDir dir;
    twVX9::PakWriter writer(1);
    for (const char* p : {"top.txt", "Tex/a.dds", "tex/ui/b.dds", "texture/c.dds", "other/d"}) {
        writer.Add(p, Bytes(p));
    }
    const std::string pak = dir.File("l.pak");
    ASSERT_TRUE(writer.WriteTo(pak));
    twVX9::vxPakFile archive;
    ASSERT_TRUE(archive.Open(pak));
    twVX9::FolderIndex index;
    index.Build(archive);
    // Row 2 sits a level deeper and row 3 merely shares the prefix, so neither counts.
    EXPECT_EQ(FolderRows(index, "TEX"), (std::vector<int>{1}));
    EXPECT_EQ(FolderRows(index, "\\tex\\ui"), (std::vector<int>{2}));
    // An empty folder means the root, not every entry.
    EXPECT_EQ(FolderRows(index, ""), (std::vector<int>{0}));
}
