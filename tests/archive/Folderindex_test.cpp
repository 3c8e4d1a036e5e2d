#include "archive/Folderindex.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

#include "archive/Pakwriter.h"
#include "archive/Vx9pakfile.h"
#include "tests/fixtures/Tempdir.h"

using namespace twVX9;

namespace {

// An open archive holding one small stored entry per path, in the given order.
class Archive {
  public:
    explicit Archive(const std::vector<std::string>& paths) {
        PakWriter writer(0);
        for (const std::string& p : paths) writer.Add(p, {'x'});
        const std::string file = dir.File("t.pak");
        EXPECT_TRUE(writer.WriteTo(file));
        EXPECT_TRUE(pak.Open(file)) << twFailures::FailureHeadline(pak.GetLastFailure());
    }
    vxPakFile pak;

  private:
    TempDir dir;
};

// "path@depth" for every node in the tree's order.
std::vector<std::string> Shape(const std::vector<FolderNode>& tree) {
    std::vector<std::string> out;
    for (const FolderNode& n : tree) out.push_back(n.path + "@" + std::to_string(n.depth));
    return out;
}

std::vector<int> Scan(const vxPakFile& pak, const std::string& folder) {
    std::vector<int> out;
    for (int i = 0; i < pak.GetEntryCount(); ++i) {
        const vxPakEntry& e = pak.GetEntry(i);
        if (!e.IsEmpty() && EntryBelongsToFolder(e, folder)) out.push_back(i);
    }
    return out;
}

}  // namespace

TEST(FolderNamesEqual, Cases) {
    struct Case {
        const char* a;
        const char* b;
        bool equal;
    } cases[] = {
        {"Textures", "textures", true},
        {"textures", "texture", false},
        {"", "", true},
        {"a", "", false},
        {"a/b/", "A/B/", true},
        {"a-b", "a_b", false},
        {"\xC3\x89t\xC3\xA9", "\xC3\xA9T\xC3\x89", true},  // Été / éTÉ
        {"\xC3\x89", "e", false},
        {"\xFF", "\xFF", true},  // not UTF-8: compared as bytes
        {"\xFF", "\xFE", false},
        {"\xC3", "\xC3\x89", false},  // a truncated sequence is not the character
        {"\xCE\xA3\xCE\xA9", "\xCF\x83\xCF\x89", true},  // ΣΩ / σω
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FolderNamesEqual(c.a, c.b), c.equal) << c.a << " vs " << c.b;
        EXPECT_EQ(FolderNamesEqual(c.b, c.a), c.equal) << c.b << " vs " << c.a;
        EXPECT_EQ(FolderNameKey(c.a) == FolderNameKey(c.b), c.equal) << c.a << " vs " << c.b;
    }
}

TEST(FolderNamesEqual, KeysAgreeWithTheComparison) {
    // Whatever the locale folds these to, the key must say the same as the comparison.
    const char* texts[] = {"k",
                           "K",
                           "\xE2\x84\xAA" /* Kelvin sign */,
                           "i",
                           "I",
                           "\xC4\xB0" /* I with dot */,
                           "\xC4\xB1" /* dotless i */,
                           "\xC3\x9F" /* sharp s */,
                           "ss",
                           "\xE1\xBA\x9E" /* capital sharp s */,
                           "\xC1\x81" /* overlong A */,
                           "a",
                           "\xED\xA0\x80" /* surrogate */};
    for (const char* a : texts) {
        for (const char* b : texts) {
            EXPECT_EQ(FolderNamesEqual(a, b), FolderNameKey(a) == FolderNameKey(b))
                << a << " " << b;
        }
    }
    EXPECT_FALSE(FolderNamesEqual("\xC1\x81", "a"));  // invalid bytes are not letters
}

TEST(FolderTree, ByteOrderIsUnsigned) {
    // The folder set relies on std::string ordering bytes as unsigned values.
    std::set<std::string> s{"\xC3\xA9/", "a/", "Z/", "-/", "0/"};
    std::vector<std::string> order(s.begin(), s.end());
    EXPECT_EQ(order, (std::vector<std::string>{"-/", "0/", "Z/", "a/", "\xC3\xA9/"}));
}

TEST(FolderTree, ClosedArchiveHasNoNodes) {
    vxPakFile closed;
    EXPECT_TRUE(BuildFolderTree(closed).empty());
    FolderIndex index;
    index.Build(closed);
    EXPECT_TRUE(BuildFolderTree(index).empty());
}

TEST(FolderTree, Shapes) {
    struct Case {
        const char* name;
        std::vector<std::string> paths;
        std::vector<std::string> shape;
    } cases[] = {
        {"top level only", {"a.txt", "b.txt"}, {"/@0"}},
        {"nested",
         {"textures/ui/a.dds", "textures/b.dds"},
         {"/@0", "textures/@1", "textures/ui/@2"}},
        {"only subfolders", {"models/chars/hero.mdl"}, {"/@0", "models/@1", "models/chars/@2"}},
        {"case merged, upper first", {"textures/b", "Textures/a"}, {"/@0", "Textures/@1"}},
        {"upper before lower", {"alpha/x", "Zeta/x"}, {"/@0", "Zeta/@1", "alpha/@1"}},
        {"dot before slash", {"a/x", "a.b/x"}, {"/@0", "a.b/@1", "a/@1"}},
        {"slash before digit", {"a0/x", "a/x"}, {"/@0", "a/@1", "a0/@1"}},
        {"hyphen, late child", {"a/c/x", "a-b/x", "a/x"}, {"/@0", "a-b/@1", "a/@1", "a/c/@2"}},
        {"backslashes", {"a\\b\\c.dds"}, {"/@0", "a/@1", "a/b/@2"}},
        {"empty components", {"a//b/x", "/a/y"}, {"/@0", "a/@1", "a/b/@2"}},
        {"repeated name", {"a/a/x"}, {"/@0", "a/@1", "a/a/@2"}},
        {"empty entries ignored", {"", "a/x"}, {"/@0", "a/@1"}},
        {"spellings of one folder, interleaved",
         {"a\\b\\x", "c/y", "a/b/z", "A/B/w", "c:v", "c/u"},
         {"/@0", "A/@1", "A/B/@2", "c/@1", "c:/@1"}},
    };
    for (const Case& c : cases) {
        Archive archive(c.paths);
        const std::vector<FolderNode> tree = BuildFolderTree(archive.pak);
        EXPECT_EQ(Shape(tree), c.shape) << c.name;
        // The window builds it from the folder index it makes anyway.
        FolderIndex index;
        index.Build(archive.pak);
        EXPECT_EQ(Shape(BuildFolderTree(index)), c.shape) << c.name;
    }
}

TEST(FolderTree, LateChildIsFlattenedUnderItsParent) {
    // Set order A/x/, B/, a/y/: y joins A (case merged) after B exists, yet comes before B;
    // its path keeps the letter case of its own folder string.
    Archive archive({"a/y/1", "B/2", "A/x/3"});
    const std::vector<FolderNode> tree = BuildFolderTree(archive.pak);
    EXPECT_EQ(Shape(tree), (std::vector<std::string>{"/@0", "A/@1", "A/x/@2", "a/y/@2", "B/@1"}));
    ASSERT_EQ(tree.size(), 5u);
    EXPECT_EQ(tree[0].caption, "/");
    EXPECT_EQ(tree[0].parent, -1);
    EXPECT_EQ(tree[0].children, (std::vector<int>{1, 4}));
    EXPECT_EQ(tree[1].caption, "A");
    EXPECT_EQ(tree[1].children, (std::vector<int>{2, 3}));
    EXPECT_EQ(tree[3].caption, "y");
    EXPECT_EQ(tree[3].parent, 1);
    EXPECT_EQ(tree[4].caption, "B");
}

TEST(FolderTree, DeepFoldersCannotExhaustMemory) {
    // Four paths of 32000 bytes, each about 16000 folders deep: node paths would add up to
    // about 1 GiB. The tree stops at its budget instead, keeping the shallow nodes.
    std::vector<std::string> paths = {"top/file.txt"};
    for (char first : {'a', 'b', 'c', 'd'}) {
        std::string deep(1, first);
        while (deep.size() < 32000) deep += "/x";
        paths.push_back(deep + "/file.txt");
    }
    Archive archive(paths);
    const std::vector<FolderNode> tree = BuildFolderTree(archive.pak);
    size_t bytes = 0;
    for (const FolderNode& n : tree) bytes += n.path.size();
    EXPECT_LE(bytes, kMaxFolderTreePathBytes);
    ASSERT_GE(tree.size(), 3u);
    EXPECT_EQ(tree.back().path, "top/");
    EXPECT_EQ(tree[0].path, "/");
    EXPECT_EQ(tree[1].path, "a/");
}

// A 16,000-deep path used to use up the budget and hide every folder after it in byte order
// ("zzz/" vanished) without a word. Now the shallow folders are all kept, only the deepest
// part of the chain is left out, and the count of what was left out is returned.
TEST(FolderTree, DeepChainAtTheBudgetLeavesOutOnlyWhatDoesNotFit) {
    std::string deep;
    for (int i = 0; i < 16000; ++i) deep += "a/";
    Archive archive({deep + "f", "m/n/f", "zzz/f", "b/f"});
    size_t leftOut = 0;
    const std::vector<FolderNode> tree = BuildFolderTree(archive.pak, &leftOut);
    std::set<std::string> paths;
    size_t bytes = 0;
    for (const FolderNode& n : tree) {
        paths.insert(n.path);
        if (n.parent >= 0) bytes += n.path.size();
    }
    EXPECT_LE(bytes, kMaxFolderTreePathBytes);
    EXPECT_GT(bytes, kMaxFolderTreePathBytes - 2 * deep.size());  // the budget is used up
    for (const char* p : {"/", "a/", "a/a/", "b/", "m/", "m/n/", "zzz/"}) {
        EXPECT_EQ(paths.count(p), 1u) << p;
    }
    EXPECT_GT(leftOut, 0u);
    EXPECT_EQ(tree.size() + leftOut, 1u + 16000u + 4u);
    EXPECT_EQ(tree.back().path, "zzz/");  // the tree's order is unchanged
    EXPECT_EQ(tree[tree.size() - 1].depth, 1);
    // The kept part of the chain is one unbroken chain from the root.
    for (size_t i = 2; i < tree.size() && tree[i].path.size() > 2 && tree[i].path[0] == 'a'; ++i) {
        EXPECT_EQ(tree[i].parent, static_cast<int>(i - 1));
    }
    EXPECT_EQ(FolderTreeLimitText(leftOut),
              std::to_string(leftOut) +
                  " deeply nested folders are not shown: the folder tree holds at most 64 MiB "
                  "of folder paths");

    size_t none = 7;
    BuildFolderTree(Archive({"x/y/z"}).pak, &none);
    EXPECT_EQ(none, 0u);
}

TEST(EntryBelongsToFolder, Cases) {
    struct Case {
        const char* path;
        const char* folder;
        bool belongs;
    } cases[] = {
        {"a.txt", "/", true},
        {"b/c.txt", "/", false},
        {"b\\c.txt", "/", false},
        {"c:x", "/", false},  // ":" ends a folder part, as in the tree
        {"c:x", "c:/", true},
        {"/abs/root.txt", "abs/", true},
        {"\\win\\style.txt", "win/", true},
        {"/root.txt", "/", true},
        {"textures/a.dds", "textures/", true},
        {"Textures/x.png", "textures/", true},
        {"textures\\a.dds", "textures/", true},
        {"textures/ui/b.dds", "textures/", false},
        {"other/a.dds", "textures/", false},
        {"textures/", "textures/", true},  // the folder the tree makes for it, with no name
        {"textures/", "/", false},
        {"a.txt", "", true},
        {"a/b/c", "a/b/", true},
        {"a//b/c", "a/b/", true},
        {"a//b/c", "a//b/", true},
    };
    for (const Case& c : cases) {
        Archive archive({c.path});
        EXPECT_EQ(EntryBelongsToFolder(archive.pak.GetEntry(0), c.folder), c.belongs)
            << c.path << " in " << c.folder;
    }
}

// The index and the tree against a plain scan of every entry: on a random mix of spellings,
// separators and long names (the folder runs look at sixteen bytes at a time), and on the
// same folders each stored in one spelling and one run (the lists come out ordered as read).
TEST(FolderIndex, MatchesScanOnRandomArchive) {
    std::mt19937 random(1234);
    const char* parts[] = {
        "a",        "A",   "b",  "",     "\xC3\xA9",
        "\xC3\x89", "x.y", "a0", "\xFF", "a_folder_name_of_more_than_sixteen_bytes",
        "Long:er"};
    constexpr size_t kParts = sizeof parts / sizeof parts[0];
    const char* separators[] = {"/", "\\", ":"};
    std::vector<std::string> paths;
    for (int i = 0; i < 3000; ++i) {
        std::string p;
        const int depth = static_cast<int>(random() % 4);
        for (int d = 0; d < depth; ++d) {
            p += parts[random() % kParts];
            p += separators[random() % 3 == 0 ? random() % 3 : 0];
        }
        // Else ends in a separator.
        if (random() % 10)
            p += (random() % 4 ? "f" : "file_name_longer_than_16_") + std::to_string(random() % 50);
        paths.push_back(p);
    }
    // One spelling per folder, each folder's entries together.
    std::vector<std::string> plain;
    for (std::string p : paths) {
        for (char& c : p) {
            if (c == '\\' || c == ':') c = '/';
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        }
        if (p.find("\xC3\x89") == std::string::npos) plain.push_back(p);
    }
    const auto folderOf = [](const std::string& p) { return p.substr(0, p.find_last_of('/') + 1); };
    std::stable_sort(plain.begin(), plain.end(), [&](const std::string& a, const std::string& b) {
        return folderOf(a) < folderOf(b);
    });

    for (const std::vector<std::string>* set : {&paths, &plain}) {
        Archive archive(*set);
        FolderIndex index;
        index.Build(archive.pak);
        std::set<std::string> folders{"/", "", "zz/"};
        for (const vxPakEntry& e : archive.pak.GetEntries()) folders.insert(e.GetFolder());
        for (const FolderNode& n : BuildFolderTree(archive.pak)) folders.insert(n.path);
        for (const std::string& folder : folders) {
            EXPECT_EQ(index.FilesOf(folder), Scan(archive.pak, folder)) << folder;
        }
        EXPECT_EQ(Shape(BuildFolderTree(index)), Shape(BuildFolderTree(archive.pak)));
    }
}

TEST(FolderIndex, ListsCaseInsensitivelyInDirectoryOrder) {
    Archive archive({"textures/b.dds", "Textures/a.png", "textures/", "textures/ui/c.dds",
                     "top.txt", "textures\\d.dds"});
    FolderIndex index;
    index.Build(archive.pak);
    EXPECT_EQ(index.FilesOf("textures/"), (std::vector<int>{0, 1, 2, 5}));
    EXPECT_EQ(index.FilesOf("TEXTURES/"), (std::vector<int>{0, 1, 2, 5}));
    EXPECT_EQ(index.FilesOf("/"), std::vector<int>{4});
    EXPECT_EQ(index.FilesOf("textures/ui/"), std::vector<int>{3});
    EXPECT_TRUE(index.FilesOf("missing/").empty());
    index.Clear();
    EXPECT_TRUE(index.FilesOf("/").empty());
}

// Every entry lists in exactly one folder, and that folder is one the tree has: odd spellings
// (leading separators, backslashes, ":", doubled and trailing separators) included.
TEST(FolderIndex, EveryEntryListsInExactlyOneFolderOfTheTree) {
    struct Case {
        std::string path;
        std::string folder;  // the tree folder that lists it
    };
    const Case cases[] = {
        {"root.txt", "/"},
        {"/abs/root.txt", "abs/"},
        {"\\win\\style.txt", "win/"},
        {"x/trail/", "x/trail/"},
        {"/top.txt", "/"},
        {"\\top2.txt", "/"},
        {"a//b///c.txt", "a/b/"},
        {"A/B/d.txt", "a/b/"},
        {"drive:name.txt", "drive:/"},
        {"c:/win/x.txt", "c:/win/"},
        {"mixed\\Sub/e.txt", "mixed/Sub/"},
        {"only/", "only/"},
        {"//", "/"},
    };
    std::vector<std::string> paths;
    for (const Case& c : cases) paths.push_back(c.path);
    Archive archive(paths);
    FolderIndex index;
    index.Build(archive.pak);
    const std::vector<FolderNode> tree = BuildFolderTree(index);
    std::vector<int> listings(paths.size(), 0);
    std::vector<std::string> listedIn(paths.size());
    for (const FolderNode& node : tree) {
        for (int i : index.FilesOf(node.path)) {
            ++listings[static_cast<size_t>(i)];
            listedIn[static_cast<size_t>(i)] = node.path;
        }
    }
    for (size_t i = 0; i < paths.size(); ++i) {
        SCOPED_TRACE(paths[i]);
        EXPECT_EQ(listings[i], 1);
        EXPECT_TRUE(FolderNamesEqual(listedIn[i], cases[i].folder)) << listedIn[i];
        EXPECT_TRUE(FolderNamesEqual(EntryFolderPath(archive.pak.GetEntry(static_cast<int>(i))),
                                     cases[i].folder));
    }
    // No folder of the tree is empty all the way down: each holds an entry or a folder.
    for (const FolderNode& node : tree) {
        EXPECT_TRUE(!index.FilesOf(node.path).empty() || !node.children.empty()) << node.path;
    }
}

TEST(NormaliseFolderPath, Spellings) {
    EXPECT_EQ(NormaliseFolderPath(""), "/");
    EXPECT_EQ(NormaliseFolderPath("/"), "/");
    EXPECT_EQ(NormaliseFolderPath("a\\b//c/"), "a/b/c/");
    EXPECT_EQ(NormaliseFolderPath("/abs"), "abs/");
    EXPECT_EQ(NormaliseFolderPath("c:"), "c:/");
}
