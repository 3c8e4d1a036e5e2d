// manifest against the real sha256sum, and verify-tree on an extracted folder that was
// changed afterwards, on archives with hostile names and a damaged entry.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "archive/Pakwriter.h"
#include "tests/cli/Clirun.h"
#include "tests/fixtures/Environment.h"
#include "tests/fixtures/Tempdir.h"

namespace fs = std::filesystem;
using namespace twVX9;

namespace {

// Files in folders, an entry of several chunks, an empty one, names extract refuses or
// settles, and one entry whose chunk is damaged.
std::string HostileArchive(const TempDir& dir) {
    PakWriter writer;
    writer.Add("readme.txt", Bytes("hello\n"));
    writer.Add("textures\\ui\\big.dds", Pattern(100000));
    writer.Add("empty.bin", {});
    writer.Add("../escape.txt", Bytes("no"));
    writer.Add("bad\nname", Bytes("no"));
    writer.Add("readme.txt", Bytes("second with the same path"));
    writer.Add("sounds/broken.wav", Pattern(5000)).rawData =
        std::vector<uint8_t>{8, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8};
    writer.Add("sp ace/name with  spaces.txt", Bytes("x"));
    const std::string path = dir.File("hostile.pak");
    EXPECT_TRUE(writer.WriteTo(path));
    return path;
}

// Runs a shell command, returns its exit status and what it printed.
int Shell(const std::string& command, std::string* output) {
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return -1;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output->append(buffer, n);
    return pclose(pipe);
}

}  // namespace

TEST(CliManifest, Sha256sumAcceptsItOnTheExtractedTree) {
    TempDir dir;
    const std::string pak = HostileArchive(dir);
    const CliResult m = RunCli({"manifest", pak});
    EXPECT_EQ(m.code, 1);  // entries skipped and one unreadable
    EXPECT_NE(m.err.find("../escape.txt: skipped"), std::string::npos) << m.err;
    EXPECT_NE(m.err.find("bad\\x0Aname: skipped"), std::string::npos) << m.err;
    EXPECT_NE(m.err.find("readme.txt: skipped: an earlier entry"), std::string::npos) << m.err;
    EXPECT_NE(m.err.find("sounds/broken.wav: Unable to read entry data"), std::string::npos)
        << m.err;
    EXPECT_NE(m.out.find("5891b5b522d5df086d0ff0b110fbd9d21bb4fc7163af34d08286a2e846f6be03  "
                         "readme.txt\n"),
              std::string::npos)
        << m.out;
    EXPECT_NE(m.out.find("textures/ui/big.dds\n"), std::string::npos);
    EXPECT_NE(m.out.find("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855  "
                         "empty.bin\n"),
              std::string::npos);
    EXPECT_EQ(m.out.find("broken"), std::string::npos);

    const std::string out = dir.File("out");
    RunCli({"extract", pak, "-o", out});
    std::ofstream(dir.File("manifest.sha256"), std::ios::binary) << m.out;
#ifndef _WIN32  // sha256sum and a POSIX shell
    std::string said;
    const int status = Shell(
        "cd '" + out + "' && sha256sum --strict -c '" + dir.File("manifest.sha256") + "'", &said);
    if (status == -1 || (WIFEXITED(status) && WEXITSTATUS(status) == 127)) {
        GTEST_SKIP() << "sha256sum is not installed: " << said;
    }
    EXPECT_EQ(status, 0) << said;
    EXPECT_NE(said.find("textures/ui/big.dds: OK"), std::string::npos) << said;
    EXPECT_NE(said.find("sp ace/name with  spaces.txt: OK"), std::string::npos) << said;
#endif

    const CliResult folder = RunCli({"manifest", pak, "--folder", "TEXTURES"});
    EXPECT_EQ(folder.code, 0) << folder.err;
    EXPECT_EQ(std::count(folder.out.begin(), folder.out.end(), '\n'), 1);
    EXPECT_EQ(RunCli({"manifest", dir.File("none.pak")}).code, 2);
}

TEST(CliVerifyTree, MissingDifferentExtraAndLinks) {
    TempDir dir;
    const std::string pak = HostileArchive(dir);
    const std::string out = dir.File("out");
    RunCli({"extract", pak, "-o", out});
    // The damaged entry was not extracted; a file of its size there is compared and the
    // entry reported unreadable.
    std::ofstream(fs::path(out) / "sounds/broken.wav", std::ios::binary) << std::string(5000, 'x');

    const CliResult clean = RunCli({"verify-tree", pak, out});
    EXPECT_EQ(clean.code, 1);  // skipped and unreadable entries are reported
    EXPECT_EQ(clean.out, "checked 5 files: 0 missing, 0 different, 0 unreadable, 0 extra\n");
    EXPECT_NE(clean.err.find("sounds/broken.wav: Unable to read entry data"), std::string::npos);

    fs::remove(fs::path(out) / "empty.bin");
    std::ofstream(fs::path(out) / "readme.txt", std::ios::binary) << "hellO\n";
    std::ofstream(fs::path(out) / "extra.txt") << "mine";
    fs::remove(fs::path(out) / "sounds/broken.wav");
    // A link in place of a file (symbolic links need rights on Windows, and Wine has none).
    const bool link = !kOnWindows;
    if (link) {
        fs::remove(fs::path(out) / "sp ace/name with  spaces.txt");
        fs::create_symlink(fs::path(out) / "readme.txt",
                           fs::path(out) / "sp ace/name with  spaces.txt");
    }
    {
        std::ofstream big(fs::path(out) / "textures/ui/big.dds", std::ios::app);
        big << "more";
    }

    const CliResult r = RunCli({"verify-tree", pak, out});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out,
              std::string("missing\tempty.bin\n"
                          "missing\tsounds/broken.wav\n"
                          "different\treadme.txt\tcontent differs from byte 4\n"
                          "different\ttextures/ui/big.dds\tsize 100004, the entry holds 100000\n") +
                  (link ? "different\tsp ace/name with  spaces.txt\ta link\n" : "") +
                  "extra\textra.txt\n" +
                  (link ? "checked 5 files: 2 missing, 3 different, 0 unreadable, 1 extra\n"
                        : "checked 5 files: 2 missing, 2 different, 0 unreadable, 1 extra\n"));

    const CliResult json = RunCli({"verify-tree", pak, out, "--json"});
    const auto doc = nlohmann::json::parse(json.out);
    EXPECT_EQ(doc["missing"][0], "empty.bin");
    EXPECT_EQ(doc["different"].size(), link ? 3u : 2u);
    EXPECT_EQ(doc["extra"][0], "extra.txt");

    EXPECT_EQ(RunCli({"verify-tree", pak, dir.File("nowhere")}).code, 2);
}

// A tree deeper than the system's limit on a whole path, as extract writes it folder by
// folder: verify-tree walks it the same way, finds it whole, and finds a file planted deep.
TEST(CliVerifyTree, TreesDeeperThanAWholePathCanNameAreChecked) {
#ifdef _WIN32
    // Windows caps a whole path at 32,767 UTF-16 units and Wine far below that: a tree deeper
    // than a path can name cannot be written there in the first place.
    GTEST_SKIP() << "a tree deeper than a whole path exists on POSIX file systems only";
#endif
    TempDir dir;
    std::string deep;
    for (int i = 0; i < 300; ++i) deep += "folder-number-" + std::to_string(100 + i) + "/";
    ASSERT_GT(deep.size(), 4096u);
    PakWriter writer;
    writer.Add(deep + "file.txt", Bytes("deep"));
    writer.Add("top.txt", Bytes("top"));
    const std::string pak = dir.File("deep.pak");
    ASSERT_TRUE(writer.WriteTo(pak));
    PakWriter planted;
    planted.Add(deep + "planted.txt", Bytes("mine"));
    const std::string plantedPak = dir.File("planted.pak");
    ASSERT_TRUE(planted.WriteTo(plantedPak));
    const std::string out = dir.File("out");
    ASSERT_EQ(RunCli({"extract", pak, "-o", out}).code, 0);

    const CliResult clean = RunCli({"verify-tree", pak, out});
    EXPECT_EQ(clean.code, 0) << clean.err;
    EXPECT_EQ(clean.out, "checked 2 files: 0 missing, 0 different, 0 unreadable, 0 extra\n");
    EXPECT_EQ(clean.err, "");

    ASSERT_EQ(RunCli({"extract", plantedPak, "-o", out}).code, 0);
    const CliResult extra = RunCli({"verify-tree", pak, out});
    EXPECT_EQ(extra.code, 1);
    EXPECT_EQ(extra.out, "extra\t" + deep + "planted.txt\n" +
                             "checked 2 files: 0 missing, 0 different, 0 unreadable, 1 extra\n");
}

#ifndef _WIN32
// A file that cannot be read is unreadable, with the system's reason, not "different". Root
// reads any file: then the check runs in a child process that has given up root.
TEST(CliVerifyTree, AFileThatCannotBeReadIsUnreadableWithTheReason) {
    TempDir dir;
    PakWriter writer;
    writer.Add("locked.txt", Bytes("locked"));
    writer.Add("open.txt", Bytes("open"));
    const std::string pak = dir.File("l.pak");
    ASSERT_TRUE(writer.WriteTo(pak));
    const std::string out = dir.File("out");
    ASSERT_EQ(RunCli({"extract", pak, "-o", out}).code, 0);
    ASSERT_EQ(chmod((out + "/locked.txt").c_str(), 0), 0);
    const std::string expected =
        "unreadable\tlocked.txt\tPermission denied\n"
        "checked 2 files: 0 missing, 0 different, 1 unreadable, 0 extra\n";
    if (geteuid() != 0) {
        const CliResult r = RunCli({"verify-tree", pak, out});
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.out, expected);
        return;
    }
    for (const std::string& p : {dir.Path(), out}) ASSERT_EQ(chmod(p.c_str(), 0755), 0);
    ASSERT_EQ(chmod(pak.c_str(), 0644), 0);
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(pipeEnds[0]);
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
        const CliResult r = RunCli({"verify-tree", pak, out, "-j", "1"});
        const std::string report = std::to_string(r.code) + "\n" + r.out;
        if (write(pipeEnds[1], report.data(), report.size()) < 0) _exit(4);
        _exit(0);
    }
    close(pipeEnds[1]);
    std::string report;
    char buffer[4096];
    for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;) report.append(buffer, n);
    close(pipeEnds[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(report, "1\n" + expected);
}
#endif
