// grep over text, binary, hostile and damaged entries.
#include <gtest/gtest.h>
#ifdef TOVREL_CLI_PATH
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <nlohmann/json.hpp>

#include "archive/Pakwriter.h"
#include "tests/cli/Clirun.h"
#include "tests/fixtures/Tempdir.h"

using namespace twVX9;

#ifdef TOVREL_CLI_PATH
// Runs grep over small archives and checks the printed hits, the JSON form and the exit codes: 0
// for hits without trouble, 1 for no hit or an unreadable entry, 2 for a bad pattern, clashing
// options or an archive that is not there. These tests go through RunCli, while the memory test
// starts the program at TOVREL_CLI_PATH as a process of its own, which is handed this environment.
extern char** environ;
#endif

namespace {

std::string GrepArchive(const TempDir& dir) {
    PakWriter writer;
    writer.Add("scripts/main.lua", Bytes("local a = 1\nprint(\"Hello\")\r\nhello again\n"));
    std::string big;  // many chunks: matches in the middle and at the very end
    for (int i = 0; i < 20000; ++i) big += "line " + std::to_string(i) + "\n";
    big += "needle at the end";
    writer.Add("data/big.txt", Bytes(big));
    // The explicit length keeps the NUL bytes; "hello" starts after two bytes, hence the binary
    // match at offset 2.
    std::string binary("\x00\x01hello\x00", 8);
    writer.Add("textures/a.dds", Bytes(binary));
    writer.Add("evil\nname.txt", Bytes("hello\x1b[2Jterminal\n"));
    // The stored bytes are replaced by ones that cannot be read back, so a search that reaches
    // this entry ends with exit code 1 even when others match.
    writer.Add("broken/hello.txt", Bytes("hello")).rawData = std::vector<uint8_t>{9, 0, 0, 0, 7};
    writer.Add("empty.txt", {});
    const std::string path = dir.File("grep.pak");
    EXPECT_TRUE(writer.WriteTo(path));
    return path;
}

}  // namespace

TEST(CliGrep, LinesBinaryNamesAndOptions) {
    TempDir dir;
    const std::string pak = GrepArchive(dir);
    struct Case {
        std::vector<std::string> args;
        std::string out;
        int code;
    } cases[] = {
        {{"hello"},
         "scripts/main.lua:3:hello again\n"
         "textures/a.dds: binary match at offset 2\n"
         "evil\\x0Aname.txt:1:hello\\x1B[2Jterminal\n",
         1},  // the damaged entry makes it 1
        {{"-i", "HELLO", "--folder", "scripts"},
         "scripts/main.lua:2:print(\"Hello\")\nscripts/main.lua:3:hello again\n",
         0},
        {{"-F", "(\"Hello\")", "--glob", "*.lua"}, "scripts/main.lua:2:print(\"Hello\")\n", 0},
        {{"-E", "^line 1999$", "--folder", "data"}, "data/big.txt:2000:line 1999\n", 0},
        {{"needle.*end$", "--glob", "*big*"}, "data/big.txt:20001:needle at the end\n", 0},
        {{"-l", "hel+o"}, "scripts/main.lua\ntextures/a.dds\nevil\\x0Aname.txt\n", 1},
        {{"nothing like this", "--folder", "scripts"}, "", 1},
        {{"1\\s+print", "--folder", "scripts"}, "", 1},  // never across a line end
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"grep"};
        args.insert(args.end(), c.args.begin(), c.args.end());  // options and PATTERN
        args.push_back(pak);
        const CliResult r = RunCli(args);
        EXPECT_EQ(r.out, c.out) << c.args.back();
        EXPECT_EQ(r.code, c.code) << c.args.back() << "\n" << r.err;
    }
}

TEST(CliGrep, DamagedEntryIsReportedAndTheRestSearched) {
    TempDir dir;
    const std::string pak = GrepArchive(dir);
    const CliResult r = RunCli({"grep", "needle", pak});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "data/big.txt:20001:needle at the end\n");
    EXPECT_NE(r.err.find("broken/hello.txt: Unable to read entry data"), std::string::npos)
        << r.err;
}

TEST(CliGrep, JsonAndBadPatterns) {
    TempDir dir;
    const std::string pak = GrepArchive(dir);
    // The glob leaves just the binary entry, which keeps the damaged one out and the exit code at
    // 0.
    const CliResult r = RunCli({"grep", "hello", pak, "--json", "--glob", "*.dds"});
    EXPECT_EQ(r.code, 0) << r.err;
    const auto doc = nlohmann::json::parse(r.out);
    ASSERT_EQ(doc.size(), 1u);
    EXPECT_EQ(doc[0]["binary"], true);
    EXPECT_EQ(doc[0]["offset"], 2);

    const CliResult bad = RunCli({"grep", "(unclosed", pak});
    EXPECT_EQ(bad.code, 2);
    EXPECT_NE(bad.err.find("Bad pattern"), std::string::npos);
    EXPECT_EQ(RunCli({"grep", "-F", "-E", "x", pak}).code, 2);
    EXPECT_EQ(RunCli({"grep", "x", dir.File("none.pak")}).code, 2);
}

// A matching line longer than what a hit shows is cut there, and the line says so.
TEST(CliGrep, LongLinesAreCutWithANote) {
    TempDir dir;
    PakWriter writer;
    // The match starts at byte 5000, beyond the 4096 shown, so the whole line must be searched and
    // only the output cut. 5000 + 6 gives the 5006 reported; the newline is not counted.
    writer.Add("long.txt", Bytes(std::string(5000, 'x') + "needle\nshort needle\n"));
    const std::string pak = dir.File("long.pak");
    ASSERT_TRUE(writer.WriteTo(pak));
    const CliResult r = RunCli({"grep", "needle", pak});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "long.txt:1:" + std::string(4096, 'x') +
                         " [line cut at 4096 of 5006 bytes]\nlong.txt:2:short needle\n");
    const CliResult json = RunCli({"grep", "needle", pak, "--json"});
    const auto doc = nlohmann::json::parse(json.out);
    ASSERT_EQ(doc.size(), 2u);
    EXPECT_EQ(doc[0]["text"].get<std::string>().size(), 4096u);
    EXPECT_EQ(doc[0]["lineLength"], 5006);
    // lineLength appears only on a hit that was cut, so its presence is what tells a reader of the
    // JSON that the text is incomplete.
    EXPECT_FALSE(doc[1].contains("lineLength"));
}

#ifdef TOVREL_CLI_PATH
// Memory follows the work, not the number of hits: 16 MiB of "a\n" (8 million hits, which
// held at once take far more than the bound) and a line of 16 MiB, searched by the real
// program, whose peak memory is measured.
TEST(CliGrep, PeakMemoryStaysBoundedWhateverTheHits) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer's own memory is no measure of the program's";
#endif
    TempDir dir;
    const std::string pak = dir.File("hits.pak");
    {
        PakWriter writer;
        // Two bytes a line make 8,388,608 lines, each a hit.
        std::vector<uint8_t> lines(size_t{16} << 20);
        for (size_t i = 0; i < lines.size(); i += 2) {
            lines[i] = 'a';
            lines[i + 1] = '\n';
        }
        writer.Add("lines.txt", std::move(lines));
        writer.Add("one-line.txt", std::vector<uint8_t>(size_t{16} << 20, 'a'));
        ASSERT_TRUE(writer.WriteTo(pak));
    }
    // Spawned rather than forked, so that none of this process's memory counts as its.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard output goes to /dev/null, so the millions of printed hits need no reader and fill
    // no file.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const char* argv[] = {TOVREL_CLI_PATH, "grep", "a", pak.c_str(), nullptr};
    pid_t child = 0;
    const int spawned =
        posix_spawn(&child, argv[0], &actions, nullptr, const_cast<char* const*>(argv), environ);
    // Released before the assertion, which would return early and leak it if the spawn failed.
    posix_spawn_file_actions_destroy(&actions);
    ASSERT_EQ(spawned, 0);
    int status = 0;
    rusage usage{};
    // wait4 reports the usage of this one child, so programs run by other tests do not count.
    ASSERT_EQ(wait4(child, &status, 0, &usage), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // Linux gives ru_maxrss in KiB, so the bound is 64 MiB, against 32 MiB of entry data in total.
    EXPECT_LT(usage.ru_maxrss, 64 * 1024) << "peak resident memory in KiB";
}
#endif
