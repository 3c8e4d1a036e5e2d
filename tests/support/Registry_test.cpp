/*
 * Checks TRegistry as a typed store of named values: a key is opened, values are written, and
 * CloseKey or the destructor stores them. Where there is no registry, a key is a JSON file under
 * XDG_CONFIG_HOME, and tests plant or read that file directly to see what a store really wrote;
 * those tests skip on Windows. Unreadable content has to open as an empty key, and a store that
 * fails has to leave the earlier file as it was.
 */
#include "support/Registry.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include <gtest/gtest.h>

#include "support/Logger.h"
#include "support/Tempfile.h"
#include "tests/fixtures/Environment.h"
#include "tests/fixtures/Tempdir.h"

using twRegistry::ERegistryException;
using twRegistry::TRegistry;

namespace {

// Works below one key tree, deleted before and after each test, because on Windows the keys do not
// go away with the temporary folder.
class RegistryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        SetEnvironment("XDG_CONFIG_HOME", dir.Path());
        DeleteRegistryTree("\\software\\maker");
    }
    void TearDown() override {
        UnsetEnvironment("XDG_CONFIG_HOME");
        DeleteRegistryTree("\\software\\maker");
    }
    // Gives the raw text of the file behind \software\maker\Prog, or an empty string if it cannot
    // be opened.
    std::string KeyFileText() const {
        std::ifstream in(dir.File("maker/Prog.json"));
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    TempDir dir;
};

TEST_F(RegistryTest, KeyPathMapsToOneFileUnderTheConfigFolderPosix) {
    if (kOnWindows) GTEST_SKIP() << "keys are files only where there is no registry";
    EXPECT_EQ(TRegistry::KeyFile("\\software\\maker\\Prog"), dir.Path() + "/maker/Prog.json");
    // The leading "software" matches in either case and is dropped; the remaining parts become
    // folders, and the last one gets ".json".
    EXPECT_EQ(TRegistry::KeyFile("\\Software\\maker\\Prog"), dir.Path() + "/maker/Prog.json");
    // An empty result means that the key has no file: ".." would climb out of the config folder,
    // and the bare prefix names nothing.
    EXPECT_EQ(TRegistry::KeyFile("\\software\\..\\x"), "");
    EXPECT_EQ(TRegistry::KeyFile("\\software\\"), "");
}

TEST_F(RegistryTest, OpenCreatesTheKeyOnlyWhenAsked) {
    TRegistry registry;
    EXPECT_FALSE(registry.OpenKey("\\software\\maker\\Prog", false));
    ASSERT_TRUE(registry.OpenKey("\\software\\maker\\Prog", true));
    registry.CloseKey();
    if (!kOnWindows) {
        // A key without values is still stored, as an empty object, so the later open without
        // creation finds it.
        EXPECT_EQ(KeyFileText(), "{}\n");
    }
    EXPECT_TRUE(registry.OpenKey("\\software\\maker\\Prog", false));
}

TEST_F(RegistryTest, ValuesKeepTheirTypeAcrossAStore) {
    {
        TRegistry registry;
        ASSERT_TRUE(registry.OpenKey("\\software\\maker\\Prog", true));
        registry.WriteString("text", "C:\\data\\");
        registry.WriteString("digits", "12");
        registry.WriteInteger("negative", -1);
        registry.WriteBool("flag", true);
    }  // the destructor stores
    if (!kOnWindows) {
        // Integers are stored as their unsigned 32-bit pattern: -1 becomes 2^32 - 1 = 4294967295,
        // and ReadInteger turns it back into -1.
        EXPECT_NE(KeyFileText().find("\"negative\": 4294967295"), std::string::npos);
    }

    TRegistry registry;
    ASSERT_TRUE(registry.OpenKey("\\software\\maker\\Prog", false));
    EXPECT_EQ(registry.ReadString("text"), "C:\\data\\");
    EXPECT_EQ(registry.ReadInteger("negative"), -1);
    EXPECT_TRUE(registry.ReadBool("flag"));
    EXPECT_EQ(registry.ReadString("missing"), "");
    // A string is no number and a number no string, whatever the text says.
    EXPECT_THROW(registry.ReadInteger("digits"), ERegistryException);
    // WriteBool stores a number, so the flag cannot be read as a string.
    EXPECT_THROW(registry.ReadString("flag"), ERegistryException);
    // A missing integer throws, while a missing string reads as "" above; a caller must handle the
    // two differently.
    EXPECT_THROW(registry.ReadInteger("missing"), ERegistryException);
}

TEST_F(RegistryTest, DamagedFileReadsAsEmptyKeyAndIsReplacedAtTheNextStorePosix) {
    if (kOnWindows) GTEST_SKIP() << "keys are files only where there is no registry";
    // In turn: no text, an object cut short, an array instead of an object, bytes that are not
    // UTF-8, and a number above 4294967295, the largest that 32 bits hold.
    const char* damaged[] = {"", "{\"a\": ", "[1, 2]", "\xff\xfe garbage",
                             "{\"big\": 99999999999}"};
    for (const char* text : damaged) {
        SCOPED_TRACE(text);
        std::filesystem::create_directories(dir.File("maker"));
        dir.Write("maker/Prog.json", text);
        TRegistry registry;
        ASSERT_TRUE(registry.OpenKey("\\software\\maker\\Prog", true));
        EXPECT_THROW(registry.ReadInteger("big"), ERegistryException);
        EXPECT_EQ(KeyFileText(), text);  // opening alone changes nothing
        registry.WriteInteger("n", 7);
        registry.CloseKey();
        // The file is written anew from the values in memory, so nothing of the damaged text
        // survives, not even "big".
        EXPECT_EQ(KeyFileText(), "{\n  \"n\": 7\n}\n");
    }
}

// Keeps log lines in memory so that a test can count and search them.
class LineSink : public LogSink {
  public:
    std::vector<std::string> lines;
    void AppendLine(const std::string& line, uint32_t, bool) override { lines.push_back(line); }
    int LineCount() const override { return static_cast<int>(lines.size()); }
    void DeleteFirstLine() override { lines.erase(lines.begin()); }
    void Clear() override { lines.clear(); }
};

// A settings file that is a folder, a FIFO, a link to an endless device or a huge file reads as
// an empty key at once (no hang, no unbounded read, no exception), with one log line naming it.
TEST_F(RegistryTest, SettingsFileThatIsNoSmallRegularFileReadsAsEmptyWithOneLogLinePosix) {
#ifdef _WIN32
    GTEST_SKIP() << "keys are files only where there is no registry";
#else
    // One obstacle: plant puts it at the key's file path, and problem is the text expected after
    // that path in the log line.
    struct Case {
        const char* name;
        void (*plant)(const std::string& path);
        const char* problem;
    };
    const Case cases[] = {
        {"Directory", [](const std::string& p) { std::filesystem::create_directory(p); },
         "is not a regular file"},
        {"Fifo", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); },
         "is not a regular file"},
        {"LinkToDevZero",
         [](const std::string& p) { std::filesystem::create_symlink("/dev/zero", p); },
         "is not a regular file"},
        {"HugeFile",
         [](const std::string& p) {
             std::ofstream(p) << "{\"n\": 1}";
             // 300u << 20 is 314572800 bytes, 300 times the bound of 1048576.
             std::filesystem::resize_file(p, 300u << 20);  // sparse: costs no disk
         },
         "is larger than 1048576 bytes"},
    };
    LineSink sink;
    SetLogSink(&sink);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the previous round's obstacle, since mkfifo and create_symlink fail on a name
        // that is taken.
        std::filesystem::remove_all(dir.File("maker"));
        std::filesystem::create_directories(dir.File("maker"));
        const std::string path = dir.File("maker/Prog.json");
        c.plant(path);
        // Emptied just before the open, so the count of one below belongs to this round.
        sink.lines.clear();
        TRegistry registry;
        ASSERT_TRUE(registry.OpenKey("\\software\\maker\\Prog", true));
        EXPECT_FALSE(registry.ValueExists("n"));
        ASSERT_EQ(sink.lines.size(), 1u);
        EXPECT_NE(sink.lines[0].find("Settings file " + path + " " + c.problem), std::string::npos)
            << sink.lines[0];
        registry.WriteInteger("n", 2);
        // Whatever stands at the path, closing with an unsaved value must not throw.
        EXPECT_NO_THROW(registry.CloseKey());
    }
    // Detaches the logger from sink, a local that is about to be destroyed.
    SetLogSink(nullptr);
#endif
}

TEST_F(RegistryTest, SettingsFileOfExactlyTheSizeBoundIsReadPosix) {
    if (kOnWindows) GTEST_SKIP() << "keys are files only where there is no registry";
    std::filesystem::create_directories(dir.File("maker"));
    std::string text = "{\"n\": 3}";
    // Pads the text to exactly 1048576 bytes. JSON allows trailing spaces, so the value stays
    // readable and the size alone is tested: the bound itself is still accepted.
    text.resize(1u << 20, ' ');
    dir.Write("maker/Prog.json", text);
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKey("\\software\\maker\\Prog", false));
    EXPECT_EQ(registry.ReadInteger("n"), 3);
}

TEST_F(RegistryTest, StoreLeavesOnlyTheKeyFileReadableByTheUserAlonePosix) {
    if (kOnWindows) GTEST_SKIP() << "keys are files only where there is no registry";
    {
        TRegistry registry;
        ASSERT_TRUE(registry.OpenKey("\\software\\maker\\Prog", true));
        registry.WriteString("a", "b");
    }
    // Collects all names in the folder, so a temporary left beside the key file would make the
    // comparison fail.
    std::vector<std::string> names;
    for (const auto& item : std::filesystem::directory_iterator(dir.File("maker"))) {
        names.push_back(item.path().filename().string());
    }
    EXPECT_EQ(names, std::vector<std::string>{"Prog.json"});
    const auto perms = std::filesystem::status(dir.File("maker/Prog.json")).permissions();
    // Looks at the group and other bits alone; a mode of 0644, for example, would leave 044 and
    // fail.
    EXPECT_EQ(perms & (std::filesystem::perms::group_all | std::filesystem::perms::others_all),
              std::filesystem::perms::none);
}

TEST_F(RegistryTest, StoreThatCannotWriteKeepsTheOldFilePosix) {
    if (kOnWindows) GTEST_SKIP() << "keys are files only where there is no registry";
    {
        TRegistry registry;
        ASSERT_TRUE(registry.OpenKey("\\software\\maker\\Prog", true));
        registry.WriteInteger("n", 1);
    }
    // Taken after the first block has ended, when the destructor has stored n as 1.
    const std::string before = KeyFileText();
    // A folder at every name the temporary tries makes the store fail half way.
    std::filesystem::create_directory(dir.File("maker/blocked"));
    twPlatform::TempFile::NamesForTests([] { return std::string("blocked"); });
    {
        TRegistry registry;
        ASSERT_TRUE(registry.OpenKey("\\software\\maker\\Prog", false));
        // The failing store happens in the destructor at the end of this block, so the failure
        // must not escape as an exception, which would end the process.
        registry.WriteInteger("n", 2);
    }
    // The name source is static and would outlive this test; an empty function removes it, so
    // later stores do not run into "blocked" as well.
    twPlatform::TempFile::NamesForTests({});
    EXPECT_EQ(KeyFileText(), before);
}

}  // namespace
