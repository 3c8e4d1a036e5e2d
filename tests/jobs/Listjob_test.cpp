#include "jobs/Listjob.h"

#include <gtest/gtest.h>

#include "archive/Folderindex.h"
#include "tests/fixtures/Tempdir.h"
#include "tests/jobs/Jobfixtures.h"

using namespace twJobs;

TEST(Listjob, NameFilterTable) {
    struct Case {
        std::string path;
        std::string filter;
        bool match;
    } cases[] = {
        {"tex/UI/Button.dds", "button", true},  // a part, letter case ignored
        {"tex/UI/Button.dds", "ui/but", true},
        {"tex\\UI\\Button.dds", "ui/but", true},  // "\" read as "/"
        {"tex/UI/Button.dds", "*.DDS", true},     // a wildcard matches the whole path
        {"tex/UI/Button.dds", "*.dd", false},
        {"tex/UI/Button.dds", "tex/*/b?tton.dds", true},
        {"tex/UI/Button.dds", "b?tton", false},  // wildcards do not search for a part
        {"tex/UI/Button.dds", "*b?tton*", true},
        {"Ärger/ÖL.txt", "ärger/öl", true},  // folded as the folder tree folds
        {"Ärger/ÖL.txt", "?rger/*", true},   // "?" is one character, not one byte
        {"anything", "", true},
        {"abc", "a**c", true},
        {"abc", "a*?*c", true},
        {"ac", "a?c", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MatchesNameFilter(c.path, c.filter), c.match) << c.path << " " << c.filter;
    }
    // A hostile pattern against a long path stays bounded (text x pattern steps at most).
    EXPECT_FALSE(MatchesNameFilter(std::string(20000, 'a'), std::string(200, '*') + "b"));
}

TEST(Listjob, RowsBelowAndFilter) {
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
    EXPECT_EQ(FolderRows(index, "TEX"), (std::vector<int>{1}));
    EXPECT_EQ(FolderRows(index, ""), (std::vector<int>{0}));
    EXPECT_EQ(EntriesBelow(archive, "tex\\"), (std::vector<int>{1, 2}));
    EXPECT_EQ(EntriesBelow(archive, "/"), (std::vector<int>{0, 1, 2, 3, 4}));

    JobControl control;
    JobResult result;
    EXPECT_EQ(FilterEntries(archive, "*.dds", control, &result), (std::vector<int>{1, 2, 3}));
    EXPECT_FALSE(result.cancelled);
    std::atomic<bool> cancel{true};
    control.cancel = &cancel;
    std::vector<int> many;
    twVX9::PakWriter big(0);
    for (int i = 0; i < 10000; ++i) big.Add("f" + std::to_string(i), {});
    ASSERT_TRUE(big.WriteTo(dir.File("big.pak")));
    twVX9::vxPakFile bigArchive;
    ASSERT_TRUE(bigArchive.Open(dir.File("big.pak")));
    EXPECT_LT(FilterEntries(bigArchive, "f", control, &result).size(), 10000u);
    EXPECT_TRUE(result.cancelled);
}
