// grep over text, binary, hostile and damaged entries.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "archive/Pakwriter.h"
#include "tests/cli/Clirun.h"
#include "tests/fixtures/Tempdir.h"

using namespace twVX9;

namespace {

std::string GrepArchive(const TempDir& dir) {
    PakWriter writer;
    writer.Add("scripts/main.lua", Bytes("local a = 1\nprint(\"Hello\")\r\nhello again\n"));
    std::string big;  // many chunks: matches in the middle and at the very end
    for (int i = 0; i < 20000; ++i) big += "line " + std::to_string(i) + "\n";
    big += "needle at the end";
    writer.Add("data/big.txt", Bytes(big));
    std::string binary("\x00\x01hello\x00", 8);
    writer.Add("textures/a.dds", Bytes(binary));
    writer.Add("evil\nname.txt", Bytes("hello\x1b[2Jterminal\n"));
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
