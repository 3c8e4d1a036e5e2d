#include "support/Tempfile.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "tests/fixtures/Environment.h"
#include "tests/fixtures/Tempdir.h"

namespace fs = std::filesystem;
using twPlatform::TempFile;

namespace {

std::string Contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

size_t FilesIn(const std::string& folder) {
    size_t n = 0;
    for (const auto& e : fs::directory_iterator(folder)) n += e.exists() || e.is_symlink() ? 1 : 0;
    return n;
}

}  // namespace

TEST(TempFile, CommitReplacesTheFinalNameAndNothingElse) {
    TempDir dir;
    const std::string final = dir.Write("out.pak", "earlier");
    std::string error;
    TempFile temp;
    ASSERT_TRUE(temp.Create(final, &error)) << error;
    EXPECT_NE(temp.GetPath(), final);
    EXPECT_EQ(fs::path(temp.GetPath()).parent_path(), fs::path(dir.Path()));
    EXPECT_TRUE(temp.Write("new ", 4, &error));
    EXPECT_TRUE(temp.Write("data", 4, &error));
    EXPECT_TRUE(temp.WriteAt(0, "NEW", 3, &error));
    EXPECT_EQ(Contents(final), "earlier");  // untouched until the commit
    ASSERT_TRUE(temp.Commit(&error)) << error;
    EXPECT_EQ(Contents(final), "NEW data");
    EXPECT_EQ(FilesIn(dir.Path()), 1u);
}

TEST(TempFile, DestructionRemovesTheTemporaryOnly) {
    TempDir dir;
    const std::string final = dir.Write("out.pak", "earlier");
    std::string path;
    {
        TempFile temp;
        std::string error;
        ASSERT_TRUE(temp.Create(final, &error)) << error;
        path = temp.GetPath();
        EXPECT_TRUE(fs::exists(path));
        // Registered for removal on a signal (POSIX; Windows has no such signals).
        if (!kOnWindows) {
            EXPECT_EQ(TempFile::LiveCount(), 1);
        }
    }
    EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ(TempFile::LiveCount(), 0);
    EXPECT_EQ(Contents(final), "earlier");
}

TEST(TempFile, FreshNamesEveryTime) {
    TempDir dir;
    std::string error;
    TempFile a, b;
    ASSERT_TRUE(a.Create(dir.File("x.pak"), &error));
    ASSERT_TRUE(b.Create(dir.File("x.pak"), &error));
    EXPECT_NE(a.GetPath(), b.GetPath());
    EXPECT_FALSE(twPlatform::IsSameFile(a.GetIdentity(), b.GetIdentity()));
    twPlatform::FileIdentity onDisk;
    ASSERT_TRUE(twPlatform::GetFileIdentity(a.GetPath(), &onDisk));
    EXPECT_TRUE(twPlatform::IsSameFile(onDisk, a.GetIdentity()));
}

// A link at the final name is replaced by the archive, never written through.
TEST(TempFile, LinkAtTheFinalNameIsReplacedNotFollowedPosix) {
    if (kOnWindows) GTEST_SKIP() << "symbolic links through std::filesystem: POSIX only";
    TempDir dir;
    const std::string target = dir.Write("target.txt", "someone else's file");
    const std::string final = dir.File("out.pak");
    fs::create_symlink(target, final);
    std::string error;
    TempFile temp;
    ASSERT_TRUE(temp.Create(final, &error));
    ASSERT_TRUE(temp.Write("archive", 7, &error));
    ASSERT_TRUE(temp.Commit(&error)) << error;
    EXPECT_FALSE(fs::is_symlink(final));
    EXPECT_EQ(Contents(final), "archive");
    EXPECT_EQ(Contents(target), "someone else's file");
}

TEST(TempFile, MissingFolderIsAnError) {
    TempDir dir;
    std::string error;
    TempFile temp;
    EXPECT_FALSE(temp.Create(dir.File("none/out.pak"), &error));
    EXPECT_EQ(error.rfind("Unable to create " + dir.File("none/out.pak") + ": ", 0), 0u) << error;
}

// Ctrl-C or a kill during a pack, or during an extraction, left the temporary behind.
TEST(TempFile, RemovedOnSigintAndSigtermPosix) {
#ifdef _WIN32
    GTEST_SKIP() << "POSIX signals (on Windows the temporary is removed by its destructor only)";
#else
    // Each writer writes a piece, says so on the pipe, and waits for the signal.
    const struct {
        const char* name;
        std::function<void(const TempDir&, int ready)> write;
    } writers[] = {
        {"TempFile",
         [](const TempDir& dir, int ready) {
             TempFile temp;
             std::string error;
             if (!temp.Create(dir.File("out.pak"), &error)) _exit(3);
             temp.Write("partial", 7, &error);
             if (write(ready, "r", 1) != 1) _exit(4);
             for (;;) pause();
         }},
        {"ConfinedFolder",
         [](const TempDir& dir, int ready) {
             twPlatform::ConfinedFolder folder;
             std::string error;
             int errorNumber = 0;
             if (!folder.Open(dir.Path(), &error)) _exit(3);
             folder.WriteFileFrom(
                 {"out"},
                 [&](const twPlatform::ConfinedFolder::PieceWriter& piece) {
                     piece(reinterpret_cast<const uint8_t*>("partial"), 7);
                     if (write(ready, "r", 1) != 1) _exit(4);
                     for (;;) pause();
                     return true;
                 },
                 &error, &errorNumber);
             _exit(5);
         }},
    };
    for (const auto& writer : writers) {
        for (int signal : {SIGINT, SIGTERM}) {
            SCOPED_TRACE(std::string(writer.name) + ", signal " + std::to_string(signal));
            TempDir dir;
            int pipeFds[2];
            ASSERT_EQ(pipe(pipeFds), 0);
            const pid_t child = fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                close(pipeFds[0]);
                writer.write(dir, pipeFds[1]);
                _exit(6);
            }
            close(pipeFds[1]);
            char ready = 0;
            ASSERT_EQ(read(pipeFds[0], &ready, 1), 1);
            close(pipeFds[0]);
            EXPECT_EQ(FilesIn(dir.Path()), 1u);  // the temporary is there
            kill(child, signal);
            int status = 0;
            ASSERT_EQ(waitpid(child, &status, 0), child);
            // Ended as the signal ends it, with nothing left behind.
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal);
            EXPECT_EQ(FilesIn(dir.Path()), 0u);
        }
    }
#endif
}
