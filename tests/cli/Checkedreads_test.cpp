// Nothing certifies corrupt bytes, and messages keep their cause: every reader of entry data
// checks the stored checksum, and open, read and write failures say what went wrong where.
#include <gtest/gtest.h>
#ifdef __linux__
#include <sys/mount.h>
#endif
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <filesystem>
#include <fstream>

#include "archive/Pakwriter.h"
#include "archive/Vx9pakfile.h"
#include "tests/cli/Clirun.h"
#include "tests/fixtures/Tempdir.h"

namespace fs = std::filesystem;
using namespace twVX9;

namespace {

#ifdef __linux__
size_t Lines(const std::string& text) {
    return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
}

// A memory file system of `size` mounted at `folder` while it lives (Linux, as root); Mounted()
// tells whether it could be.
class SmallFileSystem {
  public:
    SmallFileSystem(const std::string& folder_, const char* size) : folder(folder_) {
        fs::create_directories(folder);
        mounted = mount("tmpfs", folder.c_str(), "tmpfs", 0, size) == 0;
    }
    ~SmallFileSystem() {
        if (mounted) umount(folder.c_str());
    }
    bool Mounted() const { return mounted; }

  private:
    std::string folder;
    bool mounted = false;
};
#endif

}  // namespace

// An entry whose stored checksum does not match its bytes: manifest leaves it out, cat writes
// the bytes and then says so, grep shows its hits and says so, verify-tree says so of a tree
// that holds the same bytes; each exits 1, and the good entry beside it is untouched.
TEST(CliCheckedReads, CorruptBytesAreNeverCertified) {
    TempDir dir;
    PakWriter writer(1);
    writer.Add("good.txt", Bytes("good line\n"));
    writer.Add("bad.txt", Bytes("corrupt line\n")).checksum = 1234;
    const std::string pak = dir.File("c.pak");
    ASSERT_TRUE(writer.WriteTo(pak));
    const std::string computed =
        std::to_string(ComputeChecksum(Bytes("corrupt line\n").data(), 13));
    const std::string said =
        "tovrel-cli: bad.txt: its checksum " + computed + " does not match the stored 1234\n";
    const std::string out = dir.File("out");
    EXPECT_EQ(RunCli({"extract", pak, "-o", out}).code, 1);  // written, and said so
    const struct {
        std::vector<std::string> args;
        std::string out;
    } cases[] = {
        {{"manifest", pak},
         "7afe43f907aeb8f472c8539ea9848bb515b4671e4abf65cfe649d319df1febf6  good.txt\n"},
        {{"cat", pak, "bad.txt"}, "corrupt line\n"},
        {{"grep", "line", pak}, "good.txt:1:good line\nbad.txt:1:corrupt line\n"},
        {{"verify-tree", pak, out},
         "checked 2 files: 0 missing, 0 different, 0 unreadable, 0 extra\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0]);
        const CliResult r = RunCli(c.args);
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, said);
    }
    const CliResult good = RunCli({"cat", pak, "good.txt"});
    EXPECT_EQ(good.code, 0) << good.err;
    EXPECT_EQ(good.out, "good line\n");
}

// What cannot be opened says what it is; a folder that is not there says so.
TEST(CliMessages, OpenFailuresSayWhatIsThere) {
    TempDir dir;
    PakWriter writer(0);
    writer.Add("a.txt", Bytes("a"));
    const std::string pak = dir.File("a.pak");
    ASSERT_TRUE(writer.WriteTo(pak));
    const std::string file = dir.Write("file.txt", "x");
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    std::vector<Case> cases = {
        {{"info", dir.Path()}, "Unable to open " + dir.Path() + " (a folder)\n"},
        {{"verify-tree", pak, dir.File("nonexistent")},
         dir.File("nonexistent") + " does not exist\n"},
        {{"verify-tree", pak, file}, file + " is not a folder\n"},
    };
#ifndef _WIN32
    const std::string fifo = dir.File("fifo.pak");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    cases.push_back({{"info", fifo}, "Unable to open " + fifo + " (a FIFO)\n"});
    cases.push_back({{"list", "/dev/null"}, "Unable to open /dev/null (a device)\n"});
#endif
    for (const Case& c : cases) {
        const CliResult r = RunCli(c.args);
        EXPECT_EQ(r.code, 2) << c.args[0];
        EXPECT_EQ(r.err, "tovrel-cli: " + c.err);
    }
}

// A disk that fills up: extract stops with the one line the README promises, and pack blames
// the archive it writes, not the file it was reading. Needs a small memory file system of its
// own (root on Linux); skipped elsewhere.
TEST(CliMessages, AFullDiskIsOneLineThatBlamesTheOutput) {
#ifndef __linux__
    GTEST_SKIP() << "needs a small tmpfs of its own (Linux)";
#else
    TempDir dir;
    const std::string small = dir.File("small");
    const SmallFileSystem tmpfs(small, "size=64k");
    if (!tmpfs.Mounted()) GTEST_SKIP() << "cannot mount a small file system here";
    PakWriter writer(1);
    // 40 files of 1000 bytes fit the free space as declared, but each takes a page.
    for (int i = 0; i < 40; ++i) writer.Add("f" + std::to_string(i), Pattern(1000));
    const std::string pak = dir.File("full.pak");
    ASSERT_TRUE(writer.WriteTo(pak));
    const CliResult extract = RunCli({"extract", pak, "-o", small + "/x", "-j", "2"});
    EXPECT_EQ(extract.code, 1);
    EXPECT_EQ(Lines(extract.err), 1u) << extract.err;
    EXPECT_EQ(extract.err.rfind("tovrel-cli: No space left in " + small + "/x: ", 0), 0u)
        << extract.err;

    fs::remove_all(small + "/x");
    const std::string folder = dir.File("in");
    fs::create_directories(folder);
    std::ofstream(folder + "/big.bin", std::ios::binary)
        << std::string(reinterpret_cast<const char*>(Pattern(200000).data()), 200000);
    const CliResult pack = RunCli({"pack", folder, "-o", small + "/arc.pak", "--stored"});
    EXPECT_EQ(pack.code, 1);
    EXPECT_EQ(Lines(pack.err), 1u) << pack.err;
    EXPECT_EQ(pack.err.find("skipped"), std::string::npos) << pack.err;
    EXPECT_NE(pack.err.find("No space left on device"), std::string::npos) << pack.err;
#endif
}
