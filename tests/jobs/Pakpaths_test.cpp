/*
 * Checks the rules for names on their way into and out of an archive. OutputComponents splits an
 * entry path into the parts to create on disk, where an empty result with a reason set means
 * refused; IsStorableName decides which names may go in. MatchEntries and MatchEntry look up typed
 * names in an archive that is built and opened in memory. Some expected results differ between
 * Windows and other platforms, and the tests pick them at compile time.
 */
#include "archive/Pakpaths.h"

#include <gtest/gtest.h>

#include "archive/Pakwriter.h"
#include "archive/Vx9pakfile.h"
#include "support/Displaytext.h"
#include "tests/fixtures/Environment.h"

using namespace twVX9;

// The literals are split after the hex escape because "b" is a hex digit and would be read as part
// of it. The third name gives its length, since its NUL would otherwise end it after "a".
TEST(Pakpaths, ControlCharacterIsOneRule) {
    // DEL is a control character for extraction, packing and text output alike.
    for (const std::string& name : {std::string("a\x7F"
                                                "b"),
                                    std::string("a\x01"
                                                "b"),
                                    std::string("a\0b", 3)}) {
        twFailures::Failure reason;
        EXPECT_TRUE(OutputComponents(name, &reason).empty()) << DisplayText(name);
        EXPECT_FALSE(IsStorableName(name, &reason));
        // Text output must change the name, so that the control character does not reach the
        // reader raw.
        EXPECT_NE(DisplayText(name), name);
    }
    twFailures::Failure reason;
    EXPECT_TRUE(IsStorableName("dir/file.txt", &reason));
    // Storing is stricter than extracting: OutputComponents accepts a backslash as a separator and
    // drops empty parts, while a name with either is refused here.
    EXPECT_FALSE(IsStorableName("dir\\file.txt", &reason));
    EXPECT_FALSE(IsStorableName("dir//file.txt", &reason));
}

// Names Windows cannot hold or would change are refused there, and only there: elsewhere
// "CON" and "name." are ordinary names.
TEST(Pakpaths, WindowsNameRulesApplyOnWindowsAlone) {
#ifdef _WIN32
    constexpr bool kWindows = true;
#else
    constexpr bool kWindows = false;
#endif
    // Device names count in lower case, with an extension and as a folder. Two further paths have
    // a part that ends in a dot or a space, and the rest hold a character that Windows forbids.
    for (const char* path : {"CON", "dir/nul.txt", "COM1/x", "lpt9.log", "dir/name.", "name /x",
                             "a|b", "what?", "star*", "quote\"d", "less<than"}) {
        twFailures::Failure reason;
        EXPECT_EQ(OutputComponents(path, &reason).empty(), kWindows) << path;
        EXPECT_EQ(static_cast<bool>(reason), kWindows) << path;
        EXPECT_EQ(IsStorableName(path, &reason), !kWindows) << path;
    }
    twFailures::Failure reason;
    // A device name has to be the whole part before the extension: "console" and "CONFIG.sys"
    // merely begin with "CON" and pass on each platform.
    EXPECT_EQ(OutputComponents("console/CONFIG.sys", &reason),
              (std::vector<std::string>{"console", "CONFIG.sys"}));
}

// A name finds its entry exactly first, then as the window spells it; names several entries
// are spelled like find none, and say which.
TEST(Pakpaths, MatchEntryExactlyThenByTheWindowsFolderRules) {
    PakWriter writer(0);
    // Entries get their index from the order of adding, and the cases below refer to it. A new
    // path belongs at the end, or the expected numbers shift.
    const std::vector<std::string> paths = {
        "textures/ui/odd_size_dxt5.dds",  // 0
        "readme.txt",                     // 1
        "/abs/root.txt",                  // 2
        "\\win\\style.txt",               // 3
        "Sounds/Hit.wav",                 // 4
        "sounds/hit.wav",                 // 5
        "docs\\a.txt",                    // 6
        "docs/A.txt",                     // 7
        "docs/a.txt",                     // 8
        "x/trail/",                       // 9
        "readme.txt",                     // 10: the same path again
    };
    for (const std::string& p : paths) writer.Add(p, {'x'});
    const std::vector<uint8_t> image = writer.Build();
    vxPakFile pak;
    ASSERT_TRUE(pak.OpenMemory("m.pak", image.data(), image.size()));
    struct Case {
        std::string name;
        int index;
        // Filled when the name fits several entries and none exactly; index is then -1, as it is
        // when nothing fits.
        std::vector<int> candidates;
    };
    // An exact path wins, so "docs/a.txt" is 8 although entry 6 reads the same with "/" for "\".
    // Next, "docs\A.txt" is compared with its separators changed and fits 7 alone. Last, letter
    // case is ignored: "DOCS/a.TXT" then fits 6, 7 and 8 and finds none. "README.TXT" finds none
    // either, since two entries share that path.
    const Case cases[] = {
        {"textures/ui/odd_size_dxt5.dds", 0, {}},
        {"Textures/UI/odd_size_dxt5.dds", 0, {}},  // the tree's spelling, as Copy Path gives it
        {"TEXTURES\\UI\\ODD_SIZE_DXT5.DDS", 0, {}},
        {"readme.txt", 1, {}},  // the first of two equal paths
        {"README.TXT", -1, {1, 10}},
        {"abs/root.txt", 2, {}},
        {"/abs/root.txt", 2, {}},
        {"win/style.txt", 3, {}},
        {"Sounds/Hit.wav", 4, {}},
        {"sounds/hit.wav", 5, {}},
        {"SOUNDS/HIT.WAV", -1, {4, 5}},
        {"docs/a.txt", 8, {}},   // exact
        {"docs\\A.txt", 7, {}},  // only one is that once "\" is "/"
        {"DOCS/a.TXT", -1, {6, 7, 8}},
        {"x/Trail/", 9, {}},
        {"missing.txt", -1, {}},
        {"", -1, {}},
    };
    std::vector<std::string> names;
    for (const Case& c : cases) names.push_back(c.name);
    const std::vector<EntryMatch> all = MatchEntries(pak, names);
    ASSERT_EQ(all.size(), std::size(cases));
    for (size_t i = 0; i < all.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        EXPECT_EQ(all[i].index, c.index);
        EXPECT_EQ(all[i].candidates, c.candidates);
        // Looking up one name must give the same answer as looking it up in a batch, candidates
        // included.
        const EntryMatch one = MatchEntry(pak, c.name);
        EXPECT_EQ(one.index, c.index);
        EXPECT_EQ(one.candidates, c.candidates);
    }
}

// A ".." part is refused rather than resolved, so "a/.." fails although it would not leave the
// folder. Parts that are "." or empty are dropped; a path with nothing left after that, such as
// "." or "///", is refused as well.
TEST(OutputComponents, HostileNames) {
    struct Case {
        std::string path;
        std::vector<std::string> parts;  // empty: refused
    } cases[] = {
        {"a/b/c.txt", {"a", "b", "c.txt"}},
        {"a\\b\\c.txt", {"a", "b", "c.txt"}},
        {"/abs/x", {"abs", "x"}},  // a leading separator stays inside
        {"\\abs\\x", {"abs", "x"}},
        {"a//b/", {"a", "b"}},  // empty parts dropped
        {"./a/./b", {"a", "b"}},
        {"../x", {}},
        {"..\\x", {}},
        {"a/../../x", {}},
        {"a/..", {}},
        {"..", {}},
        {".", {}},
        {"", {}},
        {"///", {}},
        {"c:x", {}},
        {"c:\\windows\\x", {}},
        {"a/b:stream", {}},
        {std::string("a\0/../x", 7), {}},  // a NUL would cut the name short
        {"a/\x01name", {}},
        {"...",
         kOnWindows ? std::vector<std::string>{} : std::vector<std::string>{"..."}},  // just a name
        {"..a/b..", kOnWindows ? std::vector<std::string>{}  // Windows drops a trailing dot
                               : std::vector<std::string>{"..a", "b.."}},
    };
    for (const Case& c : cases) {
        twFailures::Failure reason;
        EXPECT_EQ(OutputComponents(c.path, &reason), c.parts) << c.path;
        // A reason is set exactly when the path is refused, so callers may test either one.
        EXPECT_EQ(static_cast<bool>(reason), c.parts.empty()) << c.path;
    }
    twFailures::Failure reason;
    // With the NUL these parts are not equal to ".." or ".", but a C path call would cut them down
    // to just that.
    EXPECT_TRUE(OutputComponents(std::string("..\0x", 4), &reason).empty());
    EXPECT_TRUE(OutputComponents(std::string("x/.\0", 4), &reason).empty());
}

// The extension must end the name and include its dot: ".pak" alone counts, while "pak" and a name
// with a space after the extension do not.
TEST(Pakpaths, ArchiveFileNameIsOnePakExtensionInAnyCase) {
    const struct {
        std::string name;
        bool archive;
    } cases[] = {
        {"data.pak", true},   {"DATA.PAK", true}, {"a.b.Pak", true},    {".pak", true},
        {"data.pak2", false}, {"data.pa", false}, {"datapak", false},   {"data.pak.txt", false},
        {"", false},          {"pak", false},     {"data.pAk ", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsArchiveFileName(c.name), c.archive) << c.name;
    // The extension keeps its dot and its letter case, so a caller that compares it has to ignore
    // case itself.
    EXPECT_EQ(FileNameExtension("notes.Txt"), ".Txt");
    EXPECT_EQ(FileNameExtension("README"), "");
}
