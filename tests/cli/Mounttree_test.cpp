// The mount's tree: the files and folders extract's plan gives, the same entries left out for
// the same reasons, and lookups by name however deep the folders go.
#include "cli/Mounttree.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "archive/Pakpaths.h"
#include "archive/Pakwriter.h"
#include "archive/Vx9pakfile.h"
#include "jobs/Extractjob.h"

using namespace twVX9;
using twCli::MountTree;

namespace {

// Every file of the tree as "path=entry", depth first.
std::vector<std::string> FilesOf(const MountTree& tree) {
    std::vector<std::string> files;
    std::function<void(uint32_t, const std::string&)> walk = [&](uint32_t node,
                                                                 const std::string& path) {
        for (uint32_t k = 0; k < tree.ChildCount(node); ++k) {
            const uint32_t child = tree.FirstChild(node) + k;
            const std::string name(tree.NameOf(child));
            if (k > 0) {
                EXPECT_LT(tree.NameOf(child - 1), tree.NameOf(child));  // sorted
            }
            EXPECT_EQ(tree.Child(node, name), child);
            const std::string full = path.empty() ? name : path + "/" + name;
            if (tree.IsFolder(child)) {
                walk(child, full);
            } else {
                files.push_back(full + "=" + std::to_string(tree.EntryOf(child)));
            }
        }
    };
    walk(0, "");
    std::sort(files.begin(), files.end());
    return files;
}

std::vector<std::string> FilesOf(const twJobs::ExtractPlan& plan) {
    std::vector<std::string> files;
    for (const twJobs::PlannedFile& f : plan.files) {
        files.push_back(JoinComponents(f.components) + "=" + std::to_string(f.index));
    }
    std::sort(files.begin(), files.end());
    return files;
}

// An archive of the writer's entries, open, and its mount tree.
struct Served {
    std::vector<uint8_t> image;
    vxPakFile pak;
    MountTree tree;
    std::vector<MountTree::LeftOut> leftOut;
    bool built = false;
    explicit Served(const PakWriter& writer) : image(writer.Build()) {
        built = pak.OpenMemory("m.pak", image.data(), image.size()) && tree.Build(pak, &leftOut);
    }
};

}  // namespace

TEST(MountTree, HoldsWhatExtractsPlanHoldsAndLeavesOutTheSame) {
    const std::vector<std::vector<std::string>> cases = {
        {"a.txt", "b\\c.txt", "b/d/e.txt"},
        // Files where folders are wanted and the other way round, either coming first.
        {"a", "a/b", "a/c", "x/y", "x", "x/z"},
        {"p/q/r", "p/q", "p/q/r/s", "p/q/t"},
        // The same path in other spellings; the first in directory order wins.
        {"d\\f.txt", "d/f.txt", "d//f.txt", "D/f.txt"},
        // Unsafe names, names that sort around the separator, empty and dotted parts.
        {"../up.txt", "ok/../x", "bad\nname", "ab", "a/b", "a.b", "a-b", "a", "./c", "c"},
        {"z/1", "z!/2", "z/1/2", "y", "z"},
    };
    for (const auto& paths : cases) {
        SCOPED_TRACE(paths.front());
        PakWriter writer;
        for (const std::string& p : paths) writer.Add(p, {'x'});
        const Served served(writer);
        ASSERT_TRUE(served.built);
        const std::vector<MountTree::LeftOut>& leftOut = served.leftOut;
        const twJobs::ExtractPlan plan = twJobs::PlanExtraction(served.pak, AllEntries(served.pak));
        EXPECT_EQ(FilesOf(served.tree), FilesOf(plan));
        ASSERT_EQ(leftOut.size(), plan.skipped.size());
        for (size_t i = 0; i < leftOut.size(); ++i) {
            EXPECT_EQ(leftOut[i].entry, plan.skipped[i].index);
            EXPECT_EQ(twFailures::FailureText(leftOut[i].reason),
                      twFailures::FailureText(plan.skipped[i].failure));
        }
    }
}

TEST(MountTree, FindsNamesInDeepAndWideFolders) {
    // 16000 nested folders in one path (the longest an archive path can be), and a folder of
    // 3000 files beside them.
    std::string deep;
    for (int i = 0; i < 16000; ++i) deep += i == 0 ? "d" : "/d";
    deep += "/end.txt";
    PakWriter writer;
    writer.Add(deep, {'x'});
    for (int i = 0; i < 3000; ++i) writer.Add("wide/" + std::to_string(i), {'y'});
    const Served served(writer);
    ASSERT_TRUE(served.built);
    const MountTree& tree = served.tree;
    EXPECT_TRUE(served.leftOut.empty());
    EXPECT_EQ(tree.NodeCount(), 1u + 16000 + 1 + 1 + 3000);

    const uint32_t end = tree.Find(deep);
    ASSERT_NE(end, MountTree::kNone);
    EXPECT_FALSE(tree.IsFolder(end));
    EXPECT_EQ(tree.EntryOf(end), 0);
    EXPECT_EQ(tree.NameOf(end), "end.txt");
    EXPECT_EQ(tree.NameOf(end).data()[7], '\0');
    EXPECT_EQ(tree.Find(deep.substr(0, deep.size() - 8) + "/nothing"), MountTree::kNone);
    EXPECT_EQ(tree.Find("/"), 0u);
    const uint32_t wide = tree.Find("wide");
    ASSERT_NE(wide, MountTree::kNone);
    EXPECT_EQ(tree.ChildCount(wide), 3000u);
    for (int i : {0, 1, 999, 2999}) {
        const uint32_t file = tree.Child(wide, std::to_string(i));
        ASSERT_NE(file, MountTree::kNone) << i;
        EXPECT_EQ(tree.EntryOf(file), i + 1);
    }
    EXPECT_EQ(tree.Child(wide, "3000"), MountTree::kNone);
    EXPECT_EQ(tree.Child(end, "x"), MountTree::kNone);  // a file has no children
    // A node for each file and folder and the paths' bytes, nothing per level of nesting.
    EXPECT_LT(tree.MemoryBytes(), 24 * tree.NodeCount() + 2 * served.image.size());
}
