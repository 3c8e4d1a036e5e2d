/*
 * Checks extraction at two levels. OutputComponents and PlanExtraction are called directly: the
 * first splits an entry's path into the parts of an output path or refuses it, the second picks
 * which entries of an open archive can be written without getting in each other's way. The
 * remaining tests run the whole extract command through RunCli on archives written into a TempDir
 * and compare exit code, messages and the files on disk. FilesUnder gives those files as sorted
 * "path=content" strings, so one comparison covers both names and contents.
 */
#include "cli/Extractor.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cctype>
#include <filesystem>
#include <fstream>

#include "archive/Pakwriter.h"
#include "archive/Vx9pakfile.h"
#include "tests/cli/Clirun.h"
#include "tests/fixtures/Environment.h"
#include "tests/fixtures/Tempdir.h"

namespace fs = std::filesystem;
using namespace twVX9;

namespace {

std::string ReadFile(const fs::path& path) {
    // Binary mode keeps Windows from changing line endings, so the comparison sees the exact
    // bytes.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every regular file under root, as "relative/path=content".
std::vector<std::string> FilesUnder(const fs::path& root) {
    std::vector<std::string> files;
    // Links to folders are not entered by default, so the listing does not wander out of root
    // through one.
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
         ++it) {
        if (it->is_regular_file()) {
            files.push_back(it->path().lexically_relative(root).generic_u8string() + "=" +
                            ReadFile(it->path()));
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace

// An empty result means that the path is refused. Separators of both kinds split it, and empty and
// "." parts are dropped; if nothing remains, as with "///", there is no file name and the path is
// refused too. A ".." part is refused even in a/.., which would lead no further than the output
// folder. A colon is refused on every platform, since on Windows it can name a drive or a stream.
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
        std::string reason;
        EXPECT_EQ(twCli::OutputComponents(c.path, &reason), c.parts) << c.path;
        // The reason and the parts exclude each other: a refused path must give a reason, and an
        // accepted one must leave it empty.
        EXPECT_EQ(reason.empty(), !c.parts.empty()) << c.path;
    }
    std::string reason;
    // Here the NUL sits inside the part that matters. "..\0x" is not equal to "..", but a system
    // call that stops at the NUL would see exactly "..", so comparing the parts alone is not
    // enough.
    EXPECT_TRUE(twCli::OutputComponents(std::string("..\0x", 4), &reason).empty());
    EXPECT_TRUE(twCli::OutputComponents(std::string("x/.\0", 4), &reason).empty());
}

// Each kind of hostile name, extracted for real: nothing may appear outside the output folder.
TEST(Extract, HostileNamesStayInside) {
    struct Case {
        std::string path;
        std::string landsAt;  // relative to the output folder; empty: skipped
    } cases[] = {
        {"../x", ""},          {"..\\x", ""},
        {"/abs", "abs"},       {"\\abs2", "abs2"},
        {"a/../../x", ""},     {".", ""},
        {"a//b///c", "a/b/c"}, {"c:x", ""},
        {"./d/./e", "d/e"},    {std::string("n\0/../../x", 10), ""},
    };
    // Each case gets its own TempDir, so a file that escaped in one case cannot be blamed on the
    // next.
    for (const Case& c : cases) {
        TempDir dir;
        PakWriter writer(1);
        writer.Add(c.path, Bytes("payload"));
        writer.Add("ok.txt", Bytes("ok"));
        const std::string pak = dir.File("h.pak");
        ASSERT_TRUE(writer.WriteTo(pak));
        const std::string out = dir.File("deep/out");
        const CliResult r = RunCli({"extract", pak, "-o", out});

        // ok.txt is expected whatever happens to the first entry; the payload is added only where
        // the name can be placed inside the folder, as /abs becomes abs.
        std::vector<std::string> expected{"ok.txt=ok"};
        if (!c.landsAt.empty()) expected.push_back(c.landsAt + "=payload");
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(FilesUnder(out), expected) << c.path;
        // Nothing besides the archive and the output folder appeared around it.
        std::vector<std::string> around;
        for (const auto& e : fs::recursive_directory_iterator(dir.Path())) {
            const std::string rel = e.path().lexically_relative(dir.Path()).generic_string();
            // What may exist is the archive, the parent folder deep and whatever lies under
            // deep/out. A stray deep/x from the name ../x would be reported.
            if (rel != "h.pak" && rel != "deep" && rel.rfind("deep/out", 0) != 0) {
                around.push_back(rel);
            }
        }
        EXPECT_TRUE(around.empty()) << c.path << ": " << around.front();
        EXPECT_EQ(r.code, c.landsAt.empty() ? 1 : 0) << c.path << r.err;
        if (c.landsAt.empty()) {
            EXPECT_NE(r.err.find("skipped"), std::string::npos) << c.path;
        }
    }
}

// The Windows form (reparse points) is in tests/support/Windowsplatform_test.cpp.
TEST(Extract, PlantedLinksAreNotFollowedPosix) {
    if (kOnWindows) GTEST_SKIP() << "symbolic links through std::filesystem: POSIX only";
    TempDir dir;
    const std::string outside = dir.File("outside");
    fs::create_directories(outside);
    const std::string out = dir.File("out");
    fs::create_directories(out);
    // sub/evil.txt would end up in outside/ if the run walked through this link.
    fs::create_directory_symlink(outside, out + "/sub");             // a folder link
    fs::create_symlink(outside + "/victim.txt", out + "/file.txt");  // a file link
    std::ofstream(outside + "/victim.txt") << "untouched";

    PakWriter writer(1);
    writer.Add("sub/evil.txt", Bytes("evil"));
    writer.Add("file.txt", Bytes("new"));
    const std::string pak = dir.File("l.pak");
    ASSERT_TRUE(writer.WriteTo(pak));
    const CliResult r = RunCli({"extract", pak, "-o", out});

    // One refused entry sets the exit code to 1, and file.txt is extracted all the same.
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("sub/evil.txt: sub is a link or not a folder"), std::string::npos)
        << r.err;
    EXPECT_FALSE(fs::exists(outside + "/evil.txt"));
    EXPECT_EQ(ReadFile(outside + "/victim.txt"), "untouched");
    // The file link itself was replaced by a regular file; its target is untouched.
    EXPECT_FALSE(fs::is_symlink(fs::symlink_status(out + "/file.txt")));
    EXPECT_EQ(ReadFile(out + "/file.txt"), "new");
}

TEST(Extract, FilesGetNoExecutePermissionPosix) {
    if (kOnWindows) GTEST_SKIP() << "no execute bits on Windows";
    TempDir dir;
    PakWriter writer(0);
    writer.Add("bin/run.sh", Bytes("#!/bin/sh\n"));
    const std::string pak = dir.File("p.pak");
    ASSERT_TRUE(writer.WriteTo(pak));
#ifndef _WIN32
    // Clearing the mask shows the mode the program itself requests; the previous value is kept
    // because the mask applies to the whole process.
    const mode_t old = umask(0);  // even with nothing masked
    const CliResult r = RunCli({"extract", pak, "-o", dir.File("out")});
    umask(old);
    ASSERT_EQ(r.code, 0) << r.err;
    struct stat info;
    ASSERT_EQ(stat(dir.File("out/bin/run.sh").c_str(), &info), 0);
    // The mask 0777 strips the file type from st_mode and leaves the permission bits: read and
    // write for the owner, read for the others, and no execute bit although the entry is a script.
    EXPECT_EQ(info.st_mode & 0777, 0644u);
#endif
}

TEST(Extract, UnreadableEntriesAreReportedTheRestExtracted) {
    TempDir dir;
    PakWriter writer(1);
    // The entries on both sides of the damaged one are sound, which shows that extraction goes on
    // after a failure.
    writer.Add("a.txt", Bytes("a"));
    // A chunk of 5 bytes that are no zlib stream, and a last chunk that the file cuts short.
    writer.Add("broken.txt", Bytes("bbbb")).rawData =
        std::vector<uint8_t>{5, 0, 0, 0, 1, 2, 3, 4, 5};
    writer.Add("c/d.txt", Bytes("d"));
    writer.Add("short.txt", Bytes("cccc")).rawData = std::vector<uint8_t>{100, 0, 0, 0, 0x78};
    const std::string pak = dir.File("u.pak");
    ASSERT_TRUE(writer.WriteTo(pak));
    vxPakFile archive;
    ASSERT_TRUE(archive.Open(pak));
    // Offsets depend on how the writer lays out the file, so the test asks the archive for them
    // instead of fixing numbers.
    const int64_t brokenAt = archive.GetEntry(1).GetOffset();
    const int64_t end = archive.GetFileSize();
    // The archive is closed before the command opens the same file itself.
    archive.Close();
    const CliResult r = RunCli({"extract", pak, "-o", dir.File("out"), "--jobs", "2"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(FilesUnder(dir.File("out")), (std::vector<std::string>{"a.txt=a", "c/d.txt=d"}));
    // Each with the reason validate gives.
    EXPECT_EQ(r.err,
              "tovrel-cli: broken.txt: Unable to read entry data (damaged compressed data in the "
              "chunk at byte " +
                  std::to_string(brokenAt) +
                  ")\ntovrel-cli: short.txt: Unable to read entry data (cut short at byte " +
                  std::to_string(end) + ")\ntovrel-cli: Extracted 2 of 4 entries to " +
                  dir.File("out") + "\n");
}

TEST(Extract, NamedEntriesAndFolders) {
    TempDir dir;
    PakWriter writer(1);
    for (const char* p : {"top.txt", "Tex/a.dds", "tex/ui/b.dds", "texture/c.dds", "other/d"}) {
        writer.Add(p, Bytes(p));
    }
    const std::string pak = dir.File("n.pak");
    ASSERT_TRUE(writer.WriteTo(pak));

    // The folder is matched by whole path parts, so texture/c.dds stays out although it begins
    // with "tex".
    CliResult r = RunCli({"extract", pak, "--folder", "TEX", "-o", dir.File("f")});
    EXPECT_EQ(r.code, 0) << r.err;
    // Windows' folder names ignore letter case: both land in one folder, spelt as the worker
    // that came first made it.
    std::vector<std::string> files = FilesUnder(dir.File("f"));
    if (kOnWindows) {
        for (std::string& f : files) {
            // The loop stops at the first "=", which leaves the content as it was.
            for (size_t i = 0; i < f.find('='); ++i) f[i] = static_cast<char>(std::tolower(f[i]));
        }
    }
    EXPECT_EQ(files,
              (std::vector<std::string>{kOnWindows ? "tex/a.dds=Tex/a.dds" : "Tex/a.dds=Tex/a.dds",
                                        "tex/ui/b.dds=tex/ui/b.dds"}));

    // A folder without entries is an error with exit code 1, not an empty success.
    r = RunCli({"extract", pak, "--folder", "tex/nothing", "-o", dir.File("e")});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("No entries in tex/nothing/"), std::string::npos);

    r = RunCli({"extract", pak, "other/d", "top.txt", "missing", "-o", dir.File("n")});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("No entry missing"), std::string::npos);
    EXPECT_EQ(FilesUnder(dir.File("n")),
              (std::vector<std::string>{"other/d=other/d", "top.txt=top.txt"}));
}

// Entries are taken in order, and a later one is dropped when its place is taken. "a" is a file,
// so a/b cannot have a folder of that name. x/y makes x a folder, so the file "x" is dropped. x\y
// and /x/y both come down to x/y, which is already claimed. That leaves entries 0, 2 and 6.
TEST(PlanExtraction, FirstEntryWinsAClash) {
    TempDir dir;
    PakWriter writer(0);
    for (const char* p : {"a", "a/b", "x/y", "x", "x\\y", "/x/y", "z"}) writer.Add(p, Bytes(p));
    const std::string pak = dir.File("c.pak");
    ASSERT_TRUE(writer.WriteTo(pak));
    vxPakFile archive;
    ASSERT_TRUE(archive.Open(pak));
    std::vector<std::string> skipped;
    // The numbers are entry indexes in the archive, and each plan item carries its own, so it can
    // be traced back after others have dropped out.
    const auto plan = twCli::PlanExtraction(archive, {0, 1, 2, 3, 4, 5, 6}, &skipped);
    std::vector<int> kept;
    for (const auto& p : plan) kept.push_back(p.index);
    EXPECT_EQ(kept, (std::vector<int>{0, 2, 6}));
    // Kept and skipped together account for all seven entries: 3 and 4.
    EXPECT_EQ(skipped.size(), 4u);
}
