/*
 * Checks the path helpers and the choice of cache folder. The plain string functions run through
 * tables of input and expected text, some split by platform because the separator rules differ.
 * The cache tests work on real temporary folders: their fixture redirects the program folder and
 * the user's cache variable before each test and resets them afterwards, since both outlive a
 * test. Within a test, whatever blocks or permits a folder has to be in place before
 * ResolveCacheFolder is called, because that call also creates folders.
 */
#include "support/Filesystem.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#ifndef _WIN32
#include <unistd.h>
#endif
#include <string>

#include "support/Platform.h"
#include "tests/fixtures/Environment.h"
#include "tests/fixtures/Tempdir.h"

namespace {

struct PathCase {
    std::string input;
    std::string expected;
};

// Archive paths: "/" and "\" alike, ":" ends a folder part, on every platform.
TEST(Filesystem, ExtractPathFileName) {
    const PathCase cases[] = {
        {"textures/ui/button.dds", "button.dds"},
        {"a\\b\\c.dds", "c.dds"},
        {"readme.txt", "readme.txt"},
        {"textures/", ""},
        {"c:x.dds", "x.dds"},
        {"", ""},
        {"a/b\\c:d/e.bin", "e.bin"},
        {"\xE4\xB8\x80/\xE4\xB8\x81.png", "\xE4\xB8\x81.png"},  // 8-bit text passes through
    };
    for (const PathCase& c : cases) EXPECT_EQ(ExtractPathFileName(c.input), c.expected) << c.input;
}

// The cut comes after the last "/", "\" or ":", and each "\" that remains becomes "/". In "a\b/c\"
// the last separator ends the text, so all of it is folder: "a/b/c/". With no separator the folder
// is empty, not ".".
TEST(Filesystem, ExtractPathFolderForArchivePaths) {
    const PathCase cases[] = {
        {"textures/ui/button.dds", "textures/ui/"},
        {"a\\b\\c.dds", "a/b/"},
        {"readme.txt", ""},
        {"c:x.dds", "c:"},
        {"a:b/c.dds", "a:b/"},
        {"", ""},
        {"/", "/"},
        {"a\\b/c\\", "a/b/c/"},
    };
    for (const PathCase& c : cases) {
        EXPECT_EQ(ExtractPathFolder(c.input, true), c.expected) << c.input;
    }
}

// File-system paths: the folder part keeps the same cut, with the platform's separator.
TEST(Filesystem, ExtractPathFolderForFileSystemPaths) {
#ifdef _WIN32
    const PathCase cases[] = {
        {"C:/out/file.bin", "C:\\out\\"},
        {"", ""},
        {"a/b\\c.dds", "a\\b\\"},
        {"c:x.dds", "c:"},
    };
#else
    // Only "/" cuts here, so "a\b\c.dds" is one long name with no folder, and "a:b.bin" is not
    // split at its colon.
    const PathCase cases[] = {
        {"C:/out/file.bin", "C:/out/"},
        {"", ""},
        {"/home/me/file.bin", "/home/me/"},
        {"readme.txt", ""},
        // "\" and ":" belong to the names of a file-system path here.
        {"/home/me/a:b.bin", "/home/me/"},
        {"/home/x\\y/file.bin", "/home/x\\y/"},
        {"a\\b\\c.dds", ""},
    };
#endif
    for (const PathCase& c : cases) {
        EXPECT_EQ(ExtractPathFolder(c.input, false), c.expected) << c.input;
    }
}

// An empty path stays empty: with a separator added it would turn from "no folder" into the root
// "/". A separator already at the end is not doubled.
TEST(Filesystem, AddTrailingBackslashAppendsThePlatformSeparator) {
#ifdef _WIN32
    const PathCase cases[] = {
        {"", ""},
        {"C:\\data", "C:\\data\\"},
        {"C:\\data\\", "C:\\data\\"},
        {"a/b/", "a/b/\\"},
    };
#else
    const PathCase cases[] = {
        {"", ""},
        {"/data", "/data/"},
        {"/data/", "/data/"},
        {"a\\b\\", "a\\b\\/"},  // only the platform separator counts
        {"/", "/"},
    };
#endif
    for (const PathCase& c : cases) EXPECT_EQ(AddTrailingBackslash(c.input), c.expected) << c.input;
}

TEST(Filesystem, ExtractFileSystemName) {
#ifdef _WIN32
    const PathCase cases[] = {{"C:\\games\\data.pak", "data.pak"}, {"c:data.pak", "data.pak"}};
#else
    // Only the last "/" counts, so the name cut from "/games/c:\data.pak" keeps its colon and
    // backslash.
    const PathCase cases[] = {
        {"/games/data.pak", "data.pak"},
        {"data.pak", "data.pak"},
        {"/games/", ""},
        {"", ""},
        {"/games/c:\\data.pak", "c:\\data.pak"},
    };
#endif
    for (const PathCase& c : cases)
        EXPECT_EQ(ExtractFileSystemName(c.input), c.expected) << c.input;
}

TEST(Filesystem, ProgramAndCacheFolderFollowTheProgramNotTheWorkingFolder) {
    const std::string program = twPlatform::GetProgramPath();
    ASSERT_FALSE(program.empty());
    const std::string folder = GetProgramFolder();
    // Stops the test here on an empty folder, because back() on an empty string is undefined.
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), kPathSeparator);
    // Folder and name join up to the full path again, so the cut neither loses nor rewrites a
    // character.
    EXPECT_EQ(folder + ExtractFileSystemName(program), program);
    EXPECT_EQ(GetCacheFolder(), folder + "cache" + kPathSeparator);

    TempDir elsewhere;
    // The working folder belongs to the whole process, so it is put back for the tests that
    // follow. The checks in between are EXPECT, which carries on after a failure, so the restoring
    // line is still reached.
    const auto before = std::filesystem::current_path();
    std::filesystem::current_path(elsewhere.Path());
    EXPECT_EQ(GetProgramFolder(), folder);
    EXPECT_EQ(GetCacheFolder(), folder + "cache" + kPathSeparator);
    std::filesystem::current_path(before);
}

// The variable that names the user's cache folder: %LOCALAPPDATA% on Windows.
constexpr const char* kCacheVariable = kOnWindows ? "LOCALAPPDATA" : "XDG_CACHE_HOME";
const std::string kSep(1, kPathSeparator);

// Points the program folder and the user's cache folder at temporary folders for one test.
class CacheFolderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The old value has to be read before the next line overwrites it.
        oldCacheHome = GetEnvironment(kCacheVariable);
        SetEnvironment(kCacheVariable, userCache());
        SetProgramFolderOverride(program.Path());
    }
    void TearDown() override {
        SetProgramFolderOverride("");
        // A variable that was set but empty counts as unset and is removed.
        if (!oldCacheHome.empty()) {
            SetEnvironment(kCacheVariable, oldCacheHome);
        } else {
            UnsetEnvironment(kCacheVariable);
        }
    }
    // Only named, not created, so a test can tell from its existence whether the fallback was
    // used.
    std::string userCache() const { return user.Path() + kSep + "xdg"; }
    std::string fallback() const { return userCache() + kSep + "Tovrel" + kSep + "cache" + kSep; }

    // Two separate folders, new for each test, so a cache made in one cannot be mistaken for the
    // other.
    TempDir program;
    TempDir user;
    std::string oldCacheHome;
};

TEST_F(CacheFolderTest, BesideTheProgramWhenItCanBeCreated) {
    EXPECT_EQ(GetProgramFolder(), program.Path() + kSep);
    EXPECT_EQ(ResolveCacheFolder(), program.Path() + kSep + "cache" + kSep);
    EXPECT_TRUE(std::filesystem::is_directory(program.File("cache")));
    // The fallback must not be created as a side effect when the first choice works.
    EXPECT_FALSE(std::filesystem::exists(userCache()));
    // A second call finds it in place.
    EXPECT_EQ(ResolveCacheFolder(), program.Path() + kSep + "cache" + kSep);
}

TEST_F(CacheFolderTest, FallsBackToTheUserCacheWhenTheProgramFolderCannotHoldIt) {
    // A file named "cache" beside the program: no folder can be made there.
    program.Write("cache", "not a folder");
    EXPECT_EQ(ResolveCacheFolder(), fallback());
    // Nothing of this path existed before, so the call made "xdg" and both folders below it.
    EXPECT_TRUE(std::filesystem::is_directory(fallback()));
}

// Windows decides by the folder's access rules, which Wine does not apply; the read-only
// attribute that std::filesystem sets there does not stop files being created.
TEST_F(CacheFolderTest, FallsBackWhenTheProgramFolderIsNotWritablePosix) {
    if (kOnWindows) GTEST_SKIP() << "POSIX permissions only";
#ifndef _WIN32
    // Kept from the Windows build by the preprocessor, since geteuid is not declared there; the
    // skip above is decided only at run time.
    if (geteuid() == 0) GTEST_SKIP() << "the super-user may write into any folder";
#endif
    std::filesystem::permissions(program.Path(), std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::remove);
    EXPECT_EQ(ResolveCacheFolder(), fallback());
}

TEST_F(CacheFolderTest, WithoutXdgCacheHomeTheFallbackIsUnderHomePosix) {
    if (kOnWindows) GTEST_SKIP() << "XDG folders are not Windows'";
    // SetUp has set this variable, and it would win over HOME. TearDown restores it, but HOME is
    // unknown to the fixture and is put back at the end of this test.
    UnsetEnvironment("XDG_CACHE_HOME");
    const std::string oldHome = GetEnvironment("HOME");
    SetEnvironment("HOME", user.Path());
    program.Write("cache", "not a folder");
    EXPECT_EQ(ResolveCacheFolder(), user.Path() + "/.cache/Tovrel/cache/");
    EXPECT_TRUE(std::filesystem::is_directory(user.Path() + "/.cache/Tovrel/cache"));
    SetEnvironment("HOME", oldHome);
}

// A program installed among others (/usr/bin, run as root, left /usr/bin/cache behind when the
// package went) uses the user's cache folder, even where it could write beside itself.
TEST_F(CacheFolderTest, AProgramInASharedFolderUsesTheUserCacheWhoeverRunsIt) {
    const std::string bin = program.File("bin");
    ASSERT_TRUE(twPlatform::CreateFolders(bin));
    // Establishes that writing would work, so the fallback below can only come from the folder's
    // place or name.
    ASSERT_TRUE(twPlatform::IsWritableFolder(bin));
    SetProgramFolderOverride(bin);
    EXPECT_EQ(ResolveCacheFolder(), fallback());
    EXPECT_FALSE(std::filesystem::exists(bin + kSep + "cache"));
}

// Names are compared whole: "binaries" is not "bin", and "/usrlocal" is not below "/usr". "opt"
// counts at the root only, so "/srv/opt/tovrel" is the program's own. A trailing separator changes
// nothing, and on Windows "BIN" equals "bin".
TEST(Filesystem, OnlyAFolderOfItsOwnKeepsTheCacheBesideTheProgram) {
    const struct {
        const char* folder;
        bool own;
    } cases[] = {
#ifdef _WIN32
        {"C:\\Users\\ann\\Tovrel", true},
        {"C:\\Users\\ann\\bin", false},
        {"C:\\Users\\ann\\Tovrel\\BIN\\", false},
#else
        {"/usr/bin", false},
        {"/usr/bin/", false},
        {"/usr/local/bin", false},
        {"/usr/lib/tovrel", false},
        {"/usr/games", false},
        {"/bin", false},
        {"/sbin", false},
        {"/opt/tovrel", false},
        {"/snap/tovrel/12/bin", false},
        {"/home/ann/.local/bin", false},
        {"/home/ann/tools/libexec", false},
        {"/home/ann/Tovrel", true},
        {"/home/ann/Tovrel/", true},
        {"/home/ann/binaries", true},
        {"/usrlocal/tovrel", true},
        {"/srv/opt/tovrel", true},
#endif
    };
    for (const auto& c : cases) EXPECT_EQ(IsOwnProgramFolder(c.folder), c.own) << c.folder;
}

// A link planted as an archive's cache folder (cache/demo.pak -> elsewhere) was followed, and
// double-clicked entries landed in its target.
TEST_F(CacheFolderTest, AnArchiveCacheFolderIsNeverEnteredThroughALinkPosix) {
    if (kOnWindows) GTEST_SKIP() << "symbolic links through std::filesystem: POSIX only";
    TempDir elsewhere;
    // Must come first: it creates the folder in which the link is then placed.
    const std::string cache = ResolveCacheFolder();
    std::filesystem::create_directory_symlink(elsewhere.Path(), cache + "demo.pak");
    twPlatform::ConfinedFolder folder;
    std::string error;
    EXPECT_FALSE(folder.Open(ArchiveCacheFolder("demo.pak"), &error));
    EXPECT_NE(error.find("demo.pak is a link or not a folder"), std::string::npos) << error;
    // After a refused Open the object must refuse writes as well. The length 1 leaves out the
    // literal's closing zero byte.
    EXPECT_FALSE(folder.WriteFile({"a.txt"}, reinterpret_cast<const uint8_t*>("x"), 1, &error));
    EXPECT_TRUE(std::filesystem::is_empty(elsewhere.Path()));

    // A folder that is not there yet is made, as a folder.
    const twPlatform::OutputFolder other = ArchiveCacheFolder("other.pak");
    EXPECT_EQ(other.Text(), cache + "other.pak");
    // The same object opens another folder after its failure.
    ASSERT_TRUE(folder.Open(other, &error)) << error;
    ASSERT_TRUE(folder.WriteFile({"a.txt"}, reinterpret_cast<const uint8_t*>("x"), 1, &error));
    EXPECT_TRUE(std::filesystem::is_regular_file(cache + "other.pak" + kSep + "a.txt"));
    // is_symlink looks at the entry itself, whereas the check above would also pass through a
    // link.
    EXPECT_FALSE(std::filesystem::is_symlink(cache + "other.pak"));
}

// Files block both places, yet the fallback's path is returned. A caller therefore cannot take the
// returned folder to exist.
TEST_F(CacheFolderTest, NeitherFolderCanBeMadeStillNamesTheFallback) {
    program.Write("cache", "not a folder");
    user.Write("xdg", "not a folder either");
    EXPECT_EQ(ResolveCacheFolder(), fallback());
    EXPECT_FALSE(std::filesystem::is_directory(fallback()));
}

}  // namespace
