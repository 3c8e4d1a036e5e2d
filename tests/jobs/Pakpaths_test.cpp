#include "archive/Pakpaths.h"

#include <gtest/gtest.h>

#include "support/Displaytext.h"

using namespace twVX9;

TEST(Pakpaths, ControlCharacterIsOneRule) {
    // DEL is a control character for extraction, packing and text output alike.
    for (const std::string& name : {std::string("a\x7F"
                                                "b"),
                                    std::string("a\x01"
                                                "b"),
                                    std::string("a\0b", 3)}) {
        std::string reason;
        EXPECT_TRUE(OutputComponents(name, &reason).empty()) << DisplayText(name);
        EXPECT_FALSE(IsStorableName(name, &reason));
        EXPECT_NE(DisplayText(name), name);
    }
    std::string reason;
    EXPECT_TRUE(IsStorableName("dir/file.txt", &reason));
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
    for (const char* path : {"CON", "dir/nul.txt", "COM1/x", "lpt9.log", "dir/name.", "name /x",
                             "a|b", "what?", "star*", "quote\"d", "less<than"}) {
        std::string reason;
        EXPECT_EQ(OutputComponents(path, &reason).empty(), kWindows) << path;
        EXPECT_EQ(reason.empty(), !kWindows) << path;
        EXPECT_EQ(IsStorableName(path, &reason), !kWindows) << path;
    }
    std::string reason;
    EXPECT_EQ(OutputComponents("console/CONFIG.sys", &reason),
              (std::vector<std::string>{"console", "CONFIG.sys"}));
}
