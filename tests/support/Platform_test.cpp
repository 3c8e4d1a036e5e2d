#include "support/Platform.h"

#include "support/Clearfolder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/mount.h>
#endif

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <thread>

#include "tests/fixtures/Environment.h"
#include "tests/fixtures/Tempdir.h"

namespace {

namespace fs = std::filesystem;

TEST(Platform, CreateFoldersMakesMissingParentsAndRefusesAFileInTheWay) {
    TempDir dir;
    EXPECT_TRUE(twPlatform::CreateFolders(dir.File("a/b/c/")));
    EXPECT_TRUE(fs::is_directory(dir.File("a/b/c")));
    EXPECT_TRUE(twPlatform::CreateFolders(dir.File("a/b/c")));  // already there
    dir.Write("file", "x");
    EXPECT_FALSE(twPlatform::CreateFolders(dir.File("file/sub")));
    EXPECT_FALSE(twPlatform::CreateFolders(dir.File("file")));
    EXPECT_FALSE(twPlatform::CreateFolders(""));
}

// Clearing a folder (the cache) empties it and never reaches through a link: the files a link
// leads to, beside or below, stay, and the link itself goes.
// Everywhere: nested folders and files go, the folder itself stays; nothing there is nothing to
// do; a file where the folder should be is told as it is.
TEST(Platform, ClearFolderEmptiesNestedFoldersAndKeepsTheFolder) {
    TempDir dir;
    const std::string cache = dir.File("cache");
    fs::create_directories(fs::u8path(cache + "/data.pak/textures/\xC3\xA9t\xC3\xA9"));
    std::ofstream(fs::u8path(cache + "/data.pak/textures/\xC3\xA9t\xC3\xA9/a.dds")) << "a";
    std::ofstream(cache + "/data.pak/notes.txt") << "n";
    std::ofstream(cache + "/top.txt") << "t";
    EXPECT_TRUE(twPlatform::ClearFolder(cache).empty());
    EXPECT_TRUE(fs::is_directory(cache));
    EXPECT_TRUE(fs::is_empty(cache));
    EXPECT_TRUE(twPlatform::ClearFolder(dir.File("missing")).empty());
    std::ofstream(dir.File("file.txt")) << "f";
    const std::vector<twPlatform::NotRemoved> file = twPlatform::ClearFolder(dir.File("file.txt"));
    ASSERT_EQ(file.size(), 1u);
    EXPECT_EQ(file[0].path, "");
    EXPECT_EQ(file[0].systemError, ENOTDIR);
    EXPECT_TRUE(fs::exists(dir.File("file.txt")));
}

TEST(Platform, ClearFolderEmptiesItWithoutFollowingLinksPosix) {
#ifdef _WIN32
    GTEST_SKIP() << "needs symbolic links and a FIFO (Wine makes no reparse points)";
#else
    TempDir dir;
    const std::string cache = dir.File("cache");
    const std::string outside = dir.File("outside");
    fs::create_directories(cache + "/data.pak/textures/ui");
    fs::create_directories(outside + "/deep");
    std::ofstream(cache + "/data.pak/textures/ui/a.dds") << "a";
    std::ofstream(cache + "/data.pak/notes.txt") << "n";
    std::ofstream(outside + "/keep.txt") << "k";
    std::ofstream(outside + "/deep/keep.txt") << "k";
    fs::create_directory_symlink(outside, cache + "/data.pak/textures/folderlink");
    fs::create_symlink(outside + "/keep.txt", cache + "/filelink");
    fs::create_symlink(dir.File("missing"), cache + "/dangling");
    ASSERT_EQ(mkfifo((cache + "/fifo").c_str(), 0600), 0);

    EXPECT_TRUE(twPlatform::ClearFolder(cache).empty());
    EXPECT_TRUE(fs::is_directory(cache));
    EXPECT_TRUE(fs::is_empty(cache));
    EXPECT_TRUE(fs::exists(outside + "/keep.txt"));
    EXPECT_TRUE(fs::exists(outside + "/deep/keep.txt"));

    // Nothing there, nothing to do; a file where the folder should be is told as it is.
    EXPECT_TRUE(twPlatform::ClearFolder(dir.File("missing")).empty());
    const std::vector<twPlatform::NotRemoved> file = twPlatform::ClearFolder(outside + "/keep.txt");
    ASSERT_EQ(file.size(), 1u);
    EXPECT_EQ(file[0].path, "");
    EXPECT_EQ(file[0].systemError, ENOTDIR);
#endif
}

// What cannot be removed is named, the rest goes: a folder that is a mount point stays
// (its own files go), and its parents are not listed as well.
TEST(Platform, ClearFolderNamesWhatItCouldNotRemoveAndGoesOnPosix) {
#ifndef __linux__
    GTEST_SKIP() << "needs a small tmpfs of its own (Linux)";
#else
    TempDir dir;
    const std::string cache = dir.File("cache");
    const std::string held = cache + "/a.pak/held";
    fs::create_directories(held);
    std::ofstream(cache + "/a.pak/before.txt") << "x";
    std::ofstream(cache + "/z.txt") << "x";
    if (mount("tmpfs", held.c_str(), "tmpfs", 0, "size=64k") != 0) {
        GTEST_SKIP() << "cannot mount a small file system here";
    }
    std::ofstream(held + "/inside.txt") << "x";
    const std::vector<twPlatform::NotRemoved> left = twPlatform::ClearFolder(cache);
    const bool inside = fs::exists(held + "/inside.txt");
    umount(held.c_str());
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].path, "a.pak/held");
    EXPECT_EQ(left[0].systemError, EBUSY);
    EXPECT_FALSE(inside);
    EXPECT_FALSE(fs::exists(cache + "/z.txt"));
    EXPECT_FALSE(fs::exists(cache + "/a.pak/before.txt"));
#endif
}

TEST(Platform, IsWritableFolderOnlyForFolders) {
    TempDir dir;
    EXPECT_TRUE(twPlatform::IsWritableFolder(dir.Path()));
    EXPECT_FALSE(twPlatform::IsWritableFolder(dir.Write("file", "x")));
    EXPECT_FALSE(twPlatform::IsWritableFolder(dir.File("missing")));
    EXPECT_FALSE(twPlatform::IsWritableFolder(""));
}

}  // namespace

TEST(Platform, FileIdentityTellsFilesAndChangesApart) {
    TempDir dir;
    const std::string a = dir.Write("a", "one");
    const std::string b = dir.Write("b", "one");
    fs::create_hard_link(a, dir.File("hard"));
    twPlatform::FileIdentity ia, ib, ihard, later;
    ASSERT_TRUE(twPlatform::GetFileIdentity(a, &ia));
    ASSERT_TRUE(twPlatform::GetFileIdentity(b, &ib));
    ASSERT_TRUE(twPlatform::GetFileIdentity(dir.File("hard"), &ihard));
    EXPECT_EQ(ia.size, 3);
    EXPECT_FALSE(twPlatform::IsSameFile(ia, ib));
    EXPECT_TRUE(twPlatform::IsSameFile(ia, ihard));
    EXPECT_TRUE(twPlatform::IsUnchangedFile(ia, ihard));
    fs::resize_file(a, 10);
    ASSERT_TRUE(twPlatform::GetFileIdentity(a, &later));
    EXPECT_TRUE(twPlatform::IsSameFile(ia, later));
    EXPECT_FALSE(twPlatform::IsUnchangedFile(ia, later));
    EXPECT_FALSE(twPlatform::GetFileIdentity(dir.File("missing"), &later));
}

#ifndef _WIN32
// A file that became a FIFO (after pack listed it, say) is refused at once, with what it is,
// instead of waiting for a writer that never comes; a folder, a link and a missing file too.
TEST(Platform, OpenRegularFileNoFollowNeverWaitsOnAFifo) {
    TempDir dir;
    const std::string fifo = dir.File("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string file = dir.Write("file.txt", "x");
    const std::string link = dir.File("link");
    std::filesystem::create_symlink(file, link);
    // Each open runs on a thread of its own: one that waits is let go by a writer and fails.
    const struct {
        std::string path;
        bool opens;
        std::string problem;
    } cases[] = {
        {fifo, false, "a FIFO"},
        {dir.Path(), false, "a folder"},
        {link, false, "a symbolic link"},
        {dir.File("missing"), false, "No such file or directory"},
        {file, true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        std::string problem;
        std::FILE* opened = nullptr;
        std::atomic<bool> returned{false};
        std::thread open([&] {
            opened = twPlatform::OpenRegularFileNoFollow(c.path, &problem);
            returned = true;
        });
        for (int i = 0; i < 1000 && !returned; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (!returned) {
            // It waits for a writer: be one, so that it ends.
            const int writer = ::open(c.path.c_str(), O_WRONLY | O_NONBLOCK);
            open.join();
            if (writer >= 0) close(writer);
            ADD_FAILURE() << "the open waited on " << c.path;
        } else {
            open.join();
        }
        EXPECT_EQ(opened != nullptr, c.opens);
        EXPECT_EQ(problem, c.problem);
        if (opened) std::fclose(opened);
    }
}
#endif
