#include "archive/Namesearch.h"

#include <gtest/gtest.h>

#include <random>

#include "archive/Pakwriter.h"
#include "archive/Vx9pakfile.h"
#include "tests/fixtures/Tempdir.h"

namespace {

class NameSearchTest : public ::testing::Test {
  protected:
    void SetUp() override {
        twVX9::PakWriter writer(0);
        for (const char* path : {"textures/UI_01.png", "textures/ui_1.png", "models/ui_02.PNG",
                                 "readme.txt", "docs/png/notes.txt", "a\\b:ui_03.png"}) {
            writer.Add(path, {'x'});
        }
        std::string error;
        ASSERT_TRUE(writer.WriteTo(dir.File("n.pak"), &error)) << error;
        ASSERT_TRUE(archive.Open(dir.File("n.pak")));
        index.Build(archive);
    }
    std::vector<int> Find(const std::string& pattern) const {
        return index.Find(NameFilter(pattern), archive);
    }
    TempDir dir;
    twVX9::vxPakFile archive;
    twVX9::NameSearchIndex index;
};

TEST_F(NameSearchTest, FindsNamesNotFoldersInDirectoryOrder) {
    EXPECT_EQ(Find("ui_"), (std::vector<int>{0, 1, 2, 5}));
    EXPECT_EQ(Find("ui_??.png"), (std::vector<int>{0, 2, 5}));
    EXPECT_EQ(Find("*.TXT"), (std::vector<int>{3, 4}));
    // "png" as a folder does not count; names hold it as their extension.
    EXPECT_EQ(Find("png"), (std::vector<int>{0, 1, 2, 5}));
    EXPECT_EQ(Find(""), (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(Find("nothing"), std::vector<int>{});
    // A hit may not run from one name into the next ("txt" + "ui_" are neighbours in the block).
    EXPECT_EQ(Find("txtui"), std::vector<int>{});
    // With a "/" the pattern is matched against whole paths.
    EXPECT_EQ(Find("docs/*"), std::vector<int>{4});
    // ... where "\\" separates folders as "/" does.
    EXPECT_EQ(Find("a/*"), std::vector<int>{5});
    EXPECT_EQ(Find("A/B:*.png"), std::vector<int>{5});
}

// The block scan against testing every name, on names that share many short runs of letters
// (hits in consecutive names, hits that run over a name's end, long stretches without one).
TEST(NameSearch, FindsWhatTestingEveryNameFinds) {
    std::mt19937 random(77);
    std::vector<std::string> paths;
    for (int i = 0; i < 3000; ++i) {
        std::string name;
        const int length = 1 + static_cast<int>(random() % 6);
        for (int c = 0; c < length; ++c) name += "abAB._"[random() % 6];
        paths.push_back((random() % 2 ? "dir/" : "") + name);
    }
    twVX9::PakWriter writer(0);
    for (const std::string& path : paths) writer.Add(path, {});
    TempDir dir;
    std::string error;
    ASSERT_TRUE(writer.WriteTo(dir.File("r.pak"), &error)) << error;
    twVX9::vxPakFile archive;
    ASSERT_TRUE(archive.Open(dir.File("r.pak")));
    twVX9::NameSearchIndex index;
    index.Build(archive);
    for (const char* pattern : {"a", "ab", "ba", "b.", "._", "aaaa", "abab_", "a*b", "?b", "B.A"}) {
        const NameFilter filter(pattern);
        std::vector<int> expected;
        for (int i = 0; i < archive.GetEntryCount(); ++i) {
            if (filter.Matches(archive.GetEntry(i).GetFileName())) expected.push_back(i);
        }
        EXPECT_EQ(index.Find(filter, archive), expected) << pattern;
    }
}

}  // namespace
