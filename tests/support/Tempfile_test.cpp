#include "support/Tempfile.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <thread>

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

// Both kinds of temporary: unnamed where the system has them (Linux), and the named one that
// other systems and file systems get. Restores the default when it goes.
class TemporaryKinds {
  public:
    ~TemporaryKinds() { TempFile::AllowUnnamedForTests(true); }
    template <typename Body>
    void ForEach(Body body) {
        for (const bool unnamed : {true, false}) {
            SCOPED_TRACE(unnamed ? "unnamed temporary" : "named temporary");
            TempFile::AllowUnnamedForTests(unnamed);
            body(unnamed && !kOnWindows);
        }
    }
};

}  // namespace

TEST(TempFile, CommitReplacesTheFinalNameAndNothingElse) {
    TemporaryKinds kinds;
    kinds.ForEach([](bool unnamed) {
        TempDir dir;
        const std::string final = dir.Write("out.pak", "earlier");
        std::string error;
        TempFile temp;
        ASSERT_TRUE(temp.Create(final, &error)) << error;
        EXPECT_EQ(FilesIn(dir.Path()), unnamed ? 1u : 2u);
        EXPECT_TRUE(temp.Write("new ", 4, &error));
        EXPECT_TRUE(temp.Write("data", 4, &error));
        EXPECT_TRUE(temp.WriteAt(0, "NEW", 3, &error));
        EXPECT_EQ(Contents(final), "earlier");  // untouched until the commit
        ASSERT_TRUE(temp.Commit(&error)) << error;
        EXPECT_EQ(Contents(final), "NEW data");
        EXPECT_EQ(FilesIn(dir.Path()), 1u);
        EXPECT_EQ(TempFile::LiveCount(), 0);
    });
}

// Committed as new, the file never replaces what is at a name (a file, a dangling link, a
// folder): it takes the first free numbered name, and no temporary is left.
TEST(TempFile, CommitAsNewTakesTheFirstFreeNumberedName) {
    TemporaryKinds kinds;
    kinds.ForEach([](bool) {
        TempDir dir;
        const std::string final = dir.Write("n.txt", "first");
        fs::create_directory(dir.File("n (2).txt"));
        std::error_code noLinks;
        fs::create_symlink(dir.File("nowhere"), dir.File("n (3).txt"), noLinks);
        std::string error;
        TempFile temp;
        ASSERT_TRUE(temp.Create(final, &error)) << error;
        EXPECT_TRUE(temp.Write("new", 3, &error));
        std::string placed;
        ASSERT_TRUE(temp.CommitAsNew(&error, &placed)) << error;
        const std::string expected = noLinks ? "n (3).txt" : "n (4).txt";
        EXPECT_EQ(placed, expected);
        EXPECT_EQ(Contents(dir.File(expected)), "new");
        EXPECT_EQ(Contents(final), "first");
        EXPECT_FALSE(fs::exists(dir.File("nowhere")));
        EXPECT_EQ(FilesIn(dir.Path()), noLinks ? 3u : 4u);
        EXPECT_EQ(TempFile::LiveCount(), 0);

        // Where nothing is, the name itself.
        TempFile fresh;
        ASSERT_TRUE(fresh.Create(dir.File("other.txt"), &error)) << error;
        ASSERT_TRUE(fresh.CommitAsNew(&error, &placed)) << error;
        EXPECT_EQ(placed, "other.txt");
    });
}

// Numbered names go before the last extension; a name that starts with its only dot has none.
TEST(TempFile, NumberedNames) {
    struct Case {
        const char* name;
        int number;
        const char* expected;
    };
    for (const Case& c : {Case{"notes.txt", 2, "notes (2).txt"}, Case{"notes.txt", 1, "notes.txt"},
                          Case{"a.tar.gz", 3, "a.tar (3).gz"}, Case{".profile", 2, ".profile (2)"},
                          Case{"README", 10, "README (10)"}, Case{"x.", 2, "x (2)."}}) {
        EXPECT_EQ(twPlatform::NumberedName(c.name, c.number), c.expected) << c.name;
    }
}

TEST(TempFile, DestructionRemovesTheTemporaryOnly) {
    TemporaryKinds kinds;
    kinds.ForEach([](bool unnamed) {
        TempDir dir;
        const std::string final = dir.Write("out.pak", "earlier");
        {
            TempFile temp;
            std::string error;
            ASSERT_TRUE(temp.Create(final, &error)) << error;
            ASSERT_TRUE(temp.Write("partial", 7, &error));
            // A named one is registered for removal on a signal (POSIX; Windows has no such
            // signals); an unnamed one has nothing to remove.
            if (!kOnWindows) {
                EXPECT_EQ(TempFile::LiveCount(), unnamed ? 0 : 1);
            }
        }
        EXPECT_EQ(FilesIn(dir.Path()), 1u);
        EXPECT_EQ(TempFile::LiveCount(), 0);
        EXPECT_EQ(Contents(final), "earlier");
    });
}

TEST(TempFile, TwoTemporariesForOneNameAreTwoFiles) {
    TemporaryKinds kinds;
    kinds.ForEach([](bool) {
        TempDir dir;
        std::string error;
        TempFile a, b;
        ASSERT_TRUE(a.Create(dir.File("x.pak"), &error));
        ASSERT_TRUE(b.Create(dir.File("x.pak"), &error));
        EXPECT_FALSE(twPlatform::IsSameFile(a.GetIdentity(), b.GetIdentity()));
        ASSERT_TRUE(a.Write("a", 1, &error));
        ASSERT_TRUE(b.Write("b", 1, &error));
        ASSERT_TRUE(a.Commit(&error)) << error;
        ASSERT_TRUE(b.Commit(&error)) << error;
        EXPECT_EQ(Contents(dir.File("x.pak")), "b");
        EXPECT_EQ(FilesIn(dir.Path()), 1u);
    });
}

// A link at the final name is replaced by the archive, never written through.
TEST(TempFile, LinkAtTheFinalNameIsReplacedNotFollowedPosix) {
    if (kOnWindows) GTEST_SKIP() << "symbolic links through std::filesystem: POSIX only";
    TemporaryKinds kinds;
    kinds.ForEach([](bool) {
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
    });
}

// The options file's save once opened a predictable name without O_EXCL: a hard link planted
// there was truncated and written. Every name a temporary tries is planted here (the test
// chooses them), each a hard link to a victim; every writer of the core must step past them.
TEST(TempFile, PlantedHardLinksAtItsNamesAreNeverWrittenPosix) {
    if (kOnWindows) GTEST_SKIP() << "hard links through std::filesystem: POSIX only";
    const struct {
        const char* name;
        std::function<bool(const TempDir&, std::string*)> write;
    } writers[] = {
        {"TempFile",
         [](const TempDir& dir, std::string* error) {
             TempFile temp;
             return temp.Create(dir.File("out"), error) && temp.Write("new", 3, error) &&
                    temp.Commit(error);
         }},
        {"ReplaceFileAtomically",
         [](const TempDir& dir, std::string*) {
             return twPlatform::ReplaceFileAtomically(dir.File("out"), "new");
         }},
        {"ConfinedFolder",
         [](const TempDir& dir, std::string* error) {
             twPlatform::ConfinedFolder folder;
             return folder.Open(dir.Path(), error) &&
                    folder.WriteFile({"out"}, reinterpret_cast<const uint8_t*>("new"), 3, error);
         }},
    };
    TemporaryKinds kinds;
    for (const auto& writer : writers) {
        SCOPED_TRACE(writer.name);
        kinds.ForEach([&](bool) {
            TempDir dir;
            const std::string victim = dir.Write("victim", "precious");
            int calls = 0;
            TempFile::NamesForTests([&] {
                const int n = calls++;
                // The first three names hold a planted link; the fourth is free.
                return (n < 3 ? ".planted-" : ".free-") + std::to_string(n);
            });
            for (int n = 0; n < 3; ++n) {
                fs::create_hard_link(victim, dir.File(".planted-" + std::to_string(n)));
            }
            // And the name the options file's save once used for this process.
            fs::create_hard_link(victim, dir.File("out.tmp" + std::to_string(ProcessId())));
            std::string error;
            const bool written = writer.write(dir, &error);
            TempFile::NamesForTests({});
            ASSERT_TRUE(written) << error;
            EXPECT_GE(calls, 4);
            EXPECT_EQ(Contents(victim), "precious");
            EXPECT_EQ(Contents(dir.File("out")), "new");
            EXPECT_EQ(fs::hard_link_count(victim), 5u);
            EXPECT_EQ(FilesIn(dir.Path()), 6u);  // the victim, its four links, the output
        });
    }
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
    TemporaryKinds kinds;
    for (const auto& writer : writers) {
        kinds.ForEach([&](bool unnamed) {
            for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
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
                // A named temporary is there; an unnamed one is not in the folder at all.
                EXPECT_EQ(FilesIn(dir.Path()), unnamed ? 0u : 1u);
                kill(child, signal);
                int status = 0;
                ASSERT_EQ(waitpid(child, &status, 0), child);
                // Ended as the signal ends it, with nothing left behind.
                EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal);
                EXPECT_EQ(FilesIn(dir.Path()), 0u);
            }
        });
    }
#endif
}

// A path the user typed as an output: written where the user meant it.
TEST(TempFile, OutputsGoWhereTheUserMeantPosix) {
#ifdef _WIN32
    GTEST_SKIP() << "FIFOs and symbolic links: POSIX only";
#else
    TemporaryKinds kinds;
    kinds.ForEach([](bool) {
        TempDir dir;
        std::string error;
        const auto writeTo = [&](const std::string& path, const twPlatform::FileIdentity* never) {
            TempFile out;
            return out.CreateOutput(path, &error, never) && out.Write("new", 3, &error) &&
                   out.Commit(&error);
        };

        // A FIFO is written into, not replaced by a file.
        const std::string fifo = dir.File("fifo");
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        std::string fromFifo;
        std::thread reader([&] { fromFifo = Contents(fifo); });
        EXPECT_TRUE(writeTo(fifo, nullptr)) << error;
        reader.join();
        EXPECT_EQ(fromFifo, "new");
        EXPECT_EQ(fs::status(fifo).type(), fs::file_type::fifo);

        // A character device is written into too (nothing is created beside it).
        EXPECT_TRUE(writeTo("/dev/null", nullptr)) << error;
        EXPECT_EQ(fs::status("/dev/null").type(), fs::file_type::character);

        // A link is followed, as cp follows it: the file it leads to gets the bytes.
        const std::string target = dir.Write("sub-target", "old");
        const std::string link = dir.File("link");
        fs::create_symlink("sub-target", link);
        EXPECT_TRUE(writeTo(link, nullptr)) << error;
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_EQ(Contents(target), "new");

        // A link that leads nowhere is refused, and nothing is made.
        fs::create_symlink("missing", dir.File("dangling"));
        EXPECT_FALSE(writeTo(dir.File("dangling"), nullptr));
        EXPECT_NE(error.find("a link that leads nowhere"), std::string::npos) << error;
        EXPECT_FALSE(fs::exists(dir.File("missing")));

        // The file being read is never written, under its own name or through a link.
        const std::string archive = dir.Write("a.pak", "archive");
        fs::create_symlink("a.pak", dir.File("to-archive"));
        twPlatform::FileIdentity identity;
        ASSERT_TRUE(twPlatform::GetFileIdentity(archive, &identity));
        for (const std::string& path : {archive, dir.File("to-archive")}) {
            EXPECT_FALSE(writeTo(path, &identity)) << path;
            EXPECT_NE(error.find("(it is the open PAK file)"), std::string::npos) << error;
        }
        EXPECT_EQ(Contents(archive), "archive");
        // A folder is no output.
        EXPECT_FALSE(writeTo(dir.Path(), nullptr));
    });
#endif
}

// "-" is standard output; the bytes arrive there whole, and a full device is a failure.
TEST(TempFile, DashIsStandardOutputPosix) {
#ifdef _WIN32
    GTEST_SKIP() << "fork: POSIX only";
#else
    TempDir dir;
    const struct {
        std::string device;
        bool ok;
    } cases[] = {{dir.File("captured"), true}, {"/dev/full", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.device);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Run in the folder, where a file named "-" would show.
            if (chdir(dir.Path().c_str()) != 0) _exit(5);
            const int fd = open(c.device.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (fd < 0 || dup2(fd, STDOUT_FILENO) < 0) _exit(3);
            TempFile out;
            std::string error;
            const bool ok = out.CreateOutput("-", &error) && out.Write("to stdout", 9, &error) &&
                            out.Commit(&error);
            _exit(ok ? 0 : error.find("standard output") != std::string::npos ? 1 : 4);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), c.ok ? 0 : 1);
        if (c.ok) {
            EXPECT_EQ(Contents(c.device), "to stdout");
        }
    }
    EXPECT_FALSE(fs::exists(dir.File("-")));
#endif
}
