/*
 * Packs folders and in-memory sources into PAK archives, then checks both the archive and what is
 * left on disk around it. The Pack tests fill a fresh TempDir, run the pack command through RunCli
 * and open the result with vxPakFile, so writer and reader are held against each other. The
 * PakStreamWriter tests drive the writer directly: Begin takes the whole list of names, AddEntry
 * or SkipEntry then settles them in that order, and Finish completes the archive. The command's
 * exit code is 1 when files were skipped or the output could not be created, and 2 when the source
 * is not a folder.
 */
#include "cli/Packer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>

#include "archive/Vx9pakfile.h"
#include "tests/cli/Clirun.h"
#include "tests/fixtures/Environment.h"
#include "tests/fixtures/Tempdir.h"

namespace fs = std::filesystem;
using namespace twVX9;

namespace {

void WriteFile(const fs::path& path, const std::string& bytes) {
    // Parents are made first because an ofstream does not create folders.
    fs::create_directories(path.parent_path());
    // Binary mode keeps newlines as given, and the temporary stream closes at the end of the
    // statement, so the bytes are on disk before the next step reads them.
    std::ofstream(path, std::ios::binary) << bytes;
}

// Maps each regular file's path, relative to root and with forward slashes, to its content. Two
// trees under different roots can therefore be compared with ==, and folders without files do not
// show up.
std::map<std::string, std::string> FilesUnder(const fs::path& root) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        if (e.is_regular_file()) {
            files[e.path().lexically_relative(root).generic_u8string()] = ReadFile(e.path());
        }
    }
    return files;
}

// The same size and seed give the same bytes on each run, since mt19937 is fully specified by the
// standard.
std::string Noise(size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string s(size, '\0');
    // Half random, half repeated text: some chunks shrink, some do not.
    for (size_t i = 0; i < size; ++i) {
        // Blocks of 5000 bytes alternate: i = 4999 gives 0, so text; i = 5000 gives 1, so random;
        // i = 10000 gives 2, so text again. The text is seven characters long, hence i % 7.
        s[i] = (i / 5000) % 2 ? static_cast<char>(random()) : "tovrel "[i % 7];
    }
    return s;
}

}  // namespace

// Runs the same tree through pack, validate and extract twice, compressed and with --stored. The
// sources cover an empty file, a file of exactly 32768 bytes, one of several chunks and a name
// that is not ASCII.
TEST(Pack, RoundTripGivesBackTheSameFiles) {
    for (bool stored : {false, true}) {
        TempDir dir;
        const fs::path src = dir.File("src");
        WriteFile(src / "readme.txt", "hello");
        WriteFile(src / "empty.bin", "");
        WriteFile(src / "textures/ui/big.dds", Noise(200000, 1));  // several chunks
        WriteFile(src / "textures/exact.bin", Noise(32768, 2));    // exactly one chunk
        WriteFile(src / "Zeta/z", "z");
        WriteFile(src / fs::u8path("a b/\xC3\xA9.txt"), "accent");
        fs::create_directories(src / "empty-folder");
        std::vector<std::string> args{"pack", src.u8string(), "-o", dir.File("out.pak")};
        if (stored) args.push_back("--stored");
        CliResult r = RunCli(args);
        ASSERT_EQ(r.code, 0) << r.err;

        vxPakFile pak;
        ASSERT_TRUE(pak.Open(dir.File("out.pak")));
        EXPECT_EQ(pak.IsCompressed(), !stored);
        std::vector<std::string> paths;
        for (const vxPakEntry& e : pak.GetEntries()) paths.push_back(e.GetPath());
        // "/" between folders, sorted byte-wise.
        EXPECT_EQ(paths,
                  (std::vector<std::string>{"Zeta/z", "a b/\xC3\xA9.txt", "empty.bin", "readme.txt",
                                            "textures/exact.bin", "textures/ui/big.dds"}));
        for (const vxPakEntry& e : pak.GetEntries()) {
            // Archive paths are UTF-8, so u8path is needed to find the accented name on platforms
            // whose native encoding differs.
            const std::string content = ReadFile(src / fs::u8path(std::string(e.GetPath())));
            // The stored checksum is that of the plain file content, in both modes, so compression
            // must not change it.
            EXPECT_EQ(e.GetChecksum(),
                      ComputeChecksum(reinterpret_cast<const uint8_t*>(content.data()),
                                      static_cast<int>(content.size())))
                << e.GetPath();
        }

        r = RunCli({"validate", dir.File("out.pak")});
        EXPECT_EQ(r.code, 0) << r.out;
        r = RunCli({"extract", dir.File("out.pak"), "-o", dir.File("back")});
        ASSERT_EQ(r.code, 0) << r.err;
        // Files come back identical; empty folders are not part of the format.
        EXPECT_EQ(FilesUnder(dir.File("back")), FilesUnder(src));
    }
}

// What pack left out is said per file, by its escaped name and the reason; a folder that is
// not one makes the command unusable. What the walk leaves out is tested in
// tests/jobs/Packjob_test.cpp.
TEST(Pack, MessagesNameTheFileAndTheReason) {
    TempDir dir;
    const std::string file = dir.Write("plain.txt", "plain");
    struct Case {
        std::string folder;
        int code;
        std::vector<std::string> lines;
    };
    // The first case passes a plain file as the folder: exit code 2 and a single message.
    std::vector<Case> cases = {{file, 2, {file + " is not a folder"}}};
    if (!kOnWindows) {  // no such names or links there
        const fs::path src = dir.File("src");
        WriteFile(src / "plain.txt", "plain");
        WriteFile(src / "back\\slash.txt", "a folder end in archive paths");
        WriteFile(src / "line\nbreak.txt", "a control byte");
        fs::create_symlink(dir.File("plain.txt"), src / "linked-file");
        // The plain file beside the three refused ones is still packable, so the code is 1, not 2.
        cases.push_back({src.u8string(),
                         1,
                         {"back\\slash.txt: skipped: ", "line\\x0Abreak.txt: skipped: ",
                          "linked-file: skipped: a symbolic link\n"}});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        const CliResult r = RunCli({"pack", c.folder, "-o", dir.File("m.pak")});
        EXPECT_EQ(r.code, c.code);
        for (const std::string& line : c.lines) {
            EXPECT_NE(r.err.find(line), std::string::npos) << line << "\n" << r.err;
        }
        // One newline per expected line means no further message was printed. It also proves the
        // escaping: a raw line break in the second name would add one to the count.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'),
                  static_cast<std::ptrdiff_t>(c.lines.size()))
            << r.err;
    }
}

// Each writer lives in its own block so that its destructor has run before the disk is checked for
// leftovers.
TEST(PakStreamWriter, RefusesWhatTheFormatCannotHold) {
    TempDir dir;
    {
        twCli::PakStreamWriter writer(1);
        // A name of 40000 bytes is refused by Begin itself, before any entry data is asked for.
        EXPECT_FALSE(writer.Begin(dir.File("long.pak"), {std::string(40000, 'a')}));
    }
    EXPECT_FALSE(fs::exists(dir.File("long.pak")));
    {
        // A source larger than the limit (2 GiB in use, lowered here): refused without
        // reading it all.
        twCli::PakStreamWriter writer(0);
        writer.SetSizeLimit(1 << 20);
        ASSERT_TRUE(writer.Begin(dir.File("big.pak"), {"huge", "small"}));
        // Static keeps 64 KiB off the stack and starts out zeroed.
        static uint8_t zeros[1 << 16];
        int64_t given = 0;
        // The source fills at most capacity bytes and returns how many it gave. This one never
        // reports an end, so only the size limit can stop AddEntry.
        EXPECT_FALSE(writer.AddEntry([&](uint8_t* buffer, size_t capacity) -> int64_t {
            const size_t n = std::min(capacity, sizeof zeros);
            std::memcpy(buffer, zeros, n);
            given += static_cast<int64_t>(n);
            return static_cast<int64_t>(n);
        }));
        // One buffer beyond the limit is allowed. In full pieces of 65536, sixteen calls give
        // exactly 1048576 and the seventeenth crosses the limit, at 1114112.
        EXPECT_LE(given, (1 << 20) + (1 << 16));
        EXPECT_TRUE(writer.Failed());
    }
    EXPECT_FALSE(fs::exists(dir.File("big.pak")));  // unfinished archives are removed
    EXPECT_FALSE(fs::exists(dir.File("big.pak.partial")));
}

// The new archive must not touch the file of that name until it is complete. An entry over the
// limit fails the writer, so Finish returns false and the earlier file stays in place.
TEST(PakStreamWriter, AFailedPackLeavesTheEarlierArchive) {
    TempDir dir;
    const std::string earlier = dir.Write("data.pak", "the archive of yesterday");
    {
        twCli::PakStreamWriter writer(0);
        writer.SetSizeLimit(1 << 16);
        ASSERT_TRUE(writer.Begin(earlier, {"huge"}));
        static uint8_t zeros[1 << 16];
        EXPECT_FALSE(writer.AddEntry([&](uint8_t* buffer, size_t capacity) -> int64_t {
            const size_t n = std::min(capacity, sizeof zeros);
            std::memcpy(buffer, zeros, n);
            return static_cast<int64_t>(n);
        }));
        EXPECT_FALSE(writer.Finish());
    }
    // The earlier text is 24 bytes long; a truncated or replaced file would differ in size.
    EXPECT_EQ(fs::file_size(earlier), std::string("the archive of yesterday").size());
    EXPECT_FALSE(fs::exists(earlier + ".partial"));
}

// Of three announced names only the first gets data. The second is skipped on purpose and the
// third fails to read, yet Finish succeeds: unlike an entry over the size limit, a read error
// costs just that entry.
TEST(PakStreamWriter, SkippedEntriesLeaveAReadableArchive) {
    TempDir dir;
    twCli::PakStreamWriter writer(1);
    ASSERT_TRUE(writer.Begin(dir.File("s.pak"), {"a", "b", "c"}));
    const uint8_t a[] = {'a'};
    ASSERT_TRUE(writer.AddEntry(a, 1));
    writer.SkipEntry();
    EXPECT_FALSE(writer.AddEntry([](uint8_t*, size_t) -> int64_t { return -1; }));  // read error
    ASSERT_TRUE(writer.Finish());
    vxPakFile pak;
    ASSERT_TRUE(pak.Open(dir.File("s.pak")));
    // Names given to Begin but not filled must not remain in the directory as empty entries.
    ASSERT_EQ(pak.GetEntryCount(), 1);
    const twMemory::LargeBuffer read = pak.ReadEntryData(&pak.GetEntry(0));
    EXPECT_EQ(std::vector<uint8_t>(read.begin(), read.end()), std::vector<uint8_t>{'a'});
}

namespace {

// Lists one folder without descending, with links and subfolders included, so a forgotten
// temporary under any name shows up. Sorting is needed because directory_iterator promises no
// order.
std::vector<std::string> NamesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

// Issue: pack wrote to a fixed OUT.pak.partial; with that name inside DIR it packed its own
// growing output, then removed the user's file.
TEST(Pack, UserFileNamedLikeTheOldTemporaryIsPackedAndKept) {
    TempDir dir;
    WriteFile(dir.File("a.txt"), "a");
    WriteFile(dir.File("out.pak.partial"), "the user's own file");
    // The output lies inside the folder being packed, so the walk could meet both the archive and
    // its temporary.
    const CliResult r = RunCli({"pack", dir.Path(), "-o", dir.File("out.pak")});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(ReadFile(dir.File("out.pak.partial")), "the user's own file");
    EXPECT_EQ(NamesIn(dir.Path()),
              (std::vector<std::string>{"a.txt", "out.pak", "out.pak.partial"}));
    vxPakFile pak;
    ASSERT_TRUE(pak.Open(dir.File("out.pak")));
    // Two entries: a.txt and the user's file. Neither out.pak nor the temporary used to write it
    // was packed.
    ASSERT_EQ(pak.GetEntryCount(), 2);
    EXPECT_EQ(pak.GetEntry(1).GetPath(), "out.pak.partial");
    const twMemory::LargeBuffer read = pak.ReadEntryData(&pak.GetEntry(1));
    EXPECT_EQ(std::string(read.begin(), read.end()), "the user's own file");
}

// A link planted at ARCHIVE.partial was followed, and the archive became a link to it. A link
// the user gives as ARCHIVE is the user's: it is followed, as cp follows one.
TEST(Pack, LinkAtTheOldTemporaryNameIsLeftAloneAndTheUsersLinkIsFollowedPosix) {
    if (kOnWindows) GTEST_SKIP() << "symbolic links through std::filesystem: POSIX only";
    TempDir dir;
    WriteFile(dir.File("src/a.txt"), "a");
    const std::string victim = dir.Write("victim.txt", "not yours");
    fs::create_symlink(victim, dir.File("out.pak.partial"));
    const std::string target = dir.Write("target.pak", "an older archive");
    // The relative target is resolved from the link's own folder, so it means the target.pak
    // written above.
    fs::create_symlink("target.pak", dir.File("linked.pak"));
    for (const char* name : {"out.pak", "linked.pak"}) {
        SCOPED_TRACE(name);
        const CliResult r = RunCli({"pack", dir.File("src"), "-o", dir.File(name)});
        ASSERT_EQ(r.code, 0) << r.err;
        // Checked after both runs, since writing through the planted link would change this file.
        EXPECT_EQ(ReadFile(victim), "not yours");
        vxPakFile pak;
        EXPECT_TRUE(pak.Open(dir.File(name)));
    }
    EXPECT_FALSE(fs::is_symlink(dir.File("out.pak")));
    EXPECT_TRUE(fs::is_symlink(dir.File("linked.pak")));
    vxPakFile packed;
    // The target held plain text before, so opening it as an archive proves that the new data went
    // through the link.
    EXPECT_TRUE(packed.Open(target));
    EXPECT_TRUE(fs::is_symlink(dir.File("out.pak.partial")));  // left as it was
    EXPECT_EQ(NamesIn(dir.Path()),
              (std::vector<std::string>{"linked.pak", "out.pak", "out.pak.partial", "src",
                                        "target.pak", "victim.txt"}));
}

// The output folder already holds an unrelated .partial file, which has to survive, and nothing
// but the archive may be added.
TEST(Pack, LeavesNothingButTheArchive) {
    TempDir dir;
    WriteFile(dir.File("src/a.txt"), "a");
    WriteFile(dir.File("out/keep.partial"), "keep");
    ASSERT_EQ(RunCli({"pack", dir.File("src"), "-o", dir.File("out/x.pak")}).code, 0);
    EXPECT_EQ(NamesIn(dir.File("out")), (std::vector<std::string>{"keep.partial", "x.pak"}));
    // Pack does not create a missing output folder: it fails with code 1 and names the path.
    const CliResult bad = RunCli({"pack", dir.File("src"), "-o", dir.File("missing/x.pak")});
    EXPECT_EQ(bad.code, 1);
    EXPECT_NE(bad.err.find("Unable to create " + dir.File("missing/x.pak")), std::string::npos)
        << bad.err;
    EXPECT_FALSE(fs::exists(dir.File("missing")));
}

// pack names files of the disk in its messages escaped, as every text output does.
TEST(Pack, DiskNamesInMessagesAreEscapedPosix) {
    if (kOnWindows) GTEST_SKIP() << "names with control bytes and links: POSIX only";
    TempDir dir;
    WriteFile(dir.File("src/a.txt"), "a");
    fs::create_symlink(dir.File("src/a.txt"), dir.File("src/evil\x1b[2J\nlink"));
    // The link is skipped while a.txt is packed, hence code 1.
    const CliResult r = RunCli({"pack", dir.File("src"), "-o", dir.File("e.pak")});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("evil\\x1B[2J\\x0Alink: skipped: a symbolic link"), std::string::npos)
        << r.err;
    // The escape byte must not reach the terminal raw, where it would start a control sequence.
    EXPECT_EQ(r.err.find('\x1b'), std::string::npos);
}
