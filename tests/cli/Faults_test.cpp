// Regression tests of the command line for faults found by the hostile-input probe.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "archive/Pakwriter.h"
#include "archive/Vx9pakfile.h"
#include "tests/cli/Clirun.h"
#include "tests/fixtures/Imagefixtures.h"
#include "tests/fixtures/Tempdir.h"

namespace fs = std::filesystem;
using namespace twVX9;

// Fault 1: an archive holding an entry named like itself, extracted into its own folder, and
// preview -o the archive: the archive stays as it was.
TEST(CliFaults, Fault1NeverWritesOverTheOpenArchive) {
    TempDir dir;
    PakWriter writer(1);
    writer.Add("data.pak", Bytes("replacement"));
    writer.Add("pic.png", fixtures::MakePng(4, 4));
    const std::string pak = dir.File("data.pak");
    ASSERT_TRUE(writer.WriteTo(pak));
    const std::string before = ReadFile(pak);

    CliResult r = RunCli({"extract", pak, "-o", dir.Path()});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("data.pak: Unable to create data.pak (it is the open PAK file)"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(ReadFile(pak), before);

    r = RunCli({"preview", pak, "pic.png", "-o", pak});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("(it is the open PAK file)"), std::string::npos) << r.err;
    EXPECT_EQ(ReadFile(pak), before);
    EXPECT_EQ(RunCli({"info", pak}).code, 0);
}

// Fault 10: extract checks each checksum as it writes; the file is written, the exit code is 1.
TEST(CliFaults, Fault10ExtractReportsAChecksumMismatch) {
    TempDir dir;
    PakWriter writer(1);
    writer.Add("good.txt", Bytes("good"));
    writer.Add("bad.txt", Bytes("bad")).checksum = 1234;
    const std::string pak = dir.File("m.pak");
    ASSERT_TRUE(writer.WriteTo(pak));
    const CliResult r = RunCli({"extract", pak, "-o", dir.File("out")});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("bad.txt: written, but its checksum "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("does not match the stored 1234"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Extracted 2 of 2 entries"), std::string::npos) << r.err;
    EXPECT_EQ(ReadFile(dir.File("out/bad.txt")), "bad");
}

// Fault 11: C1 and bidirectional controls in names are escaped in every text output.
TEST(CliFaults, Fault11TextOutputEscapesC1AndBidiControls) {
    TempDir dir;
    PakWriter writer(1);
    writer.Add(
        "csi\xC2\x9B"
        "2J.txt",
        Bytes("a"));
    writer.Add("rlo\xE2\x80\xAEtxt.exe", Bytes("b")).checksum = 5;
    writer.Add("zero\xE2\x80\x8Bwidth.txt", Bytes("c"));
    writer.Add("trail.exe ", Bytes("d"));
    writer.Add(std::string("nul\0byte.txt", 12), Bytes("e"));
    const std::string pak = dir.File("e.pak");
    ASSERT_TRUE(writer.WriteTo(pak));
    const CliResult list = RunCli({"list", pak});
    EXPECT_NE(list.out.find("csi\\u009B2J.txt"), std::string::npos) << list.out;
    EXPECT_NE(list.out.find("rlo\\u202Etxt.exe"), std::string::npos) << list.out;
    EXPECT_NE(list.out.find("zero\\u200Bwidth.txt"), std::string::npos) << list.out;
    EXPECT_NE(list.out.find("trail.exe\\x20"), std::string::npos) << list.out;
    EXPECT_NE(list.out.find("nul\\x00byte.txt"), std::string::npos) << list.out;
    const CliResult validate = RunCli({"validate", pak});
    EXPECT_NE(validate.out.find("mismatch\t1\trlo\\u202Etxt.exe\t"), std::string::npos)
        << validate.out;
    for (const CliResult* r : {&list, &validate}) {
        EXPECT_EQ(r->out.find("\xC2\x9B"), std::string::npos);
        EXPECT_EQ(r->out.find("\xE2\x80\xAE"), std::string::npos);
    }
}

// Entries whose names carry U+202E, U+009B and a newline, and that fail to extract in every
// way (refused, clashing, unreadable, not writable): what reaches standard error is escaped,
// one message a line, the reasons that name a path included.
TEST(CliFaults, FailuresToExtractHostileNamesPrintOnlyEscapedText) {
    TempDir dir;
    PakWriter writer(1);
    writer.Add("new\nline.txt", Bytes("a"));              // a control character
    writer.Add("rlo\xE2\x80\xAE/../up.txt", Bytes("b"));  // climbs out
    writer.Add("twice\xE2\x80\xAE.txt", Bytes("c"));
    writer.Add("twice\xE2\x80\xAE.txt", Bytes("d"));               // lands on the first
    writer.Add("csi\xC2\x9B/broken.txt", Bytes("eeee")).rawData =  // no zlib stream
        std::vector<uint8_t>{5, 0, 0, 0, 1, 2, 3, 4, 5};
    writer.Add("file\xC2\x9B\xE2\x80\xAE/x.txt", Bytes("f"));  // a file is in the way
    const std::string pak = dir.File("hostile.pak");
    ASSERT_TRUE(writer.WriteTo(pak));
    const std::string out = dir.File("out");
    fs::create_directories(out);
    std::ofstream(fs::path(out) / fs::u8path("file\xC2\x9B\xE2\x80\xAE")) << "in the way";

    const CliResult r = RunCli({"extract", pak, "-o", out});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err.find("\xE2\x80\xAE"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("\xC2\x9B"), std::string::npos) << r.err;
    // Every line is a message of its own: no name broke one.
    size_t lines = 0;
    for (size_t at = 0; at < r.err.size(); ++lines) {
        EXPECT_EQ(r.err.compare(at, 12, "tovrel-cli: "), 0) << r.err.substr(at);
        at = r.err.find('\n', at);
        ASSERT_NE(at, std::string::npos);
        ++at;
    }
    EXPECT_EQ(lines, 6u) << r.err;  // five entries that failed, and the summary
    for (const char* shown :
         {"new\\x0Aline.txt: skipped: a name holds a control character",
          "rlo\\u202E/../up.txt: skipped: a \"..\" part",
          "twice\\u202E.txt: skipped: an earlier entry already lands on twice\\u202E.txt",
          "csi\\u009B/broken.txt: Unable to read entry data (damaged compressed data",
          "file\\u009B\\u202E/x.txt: ", "file\\u009B\\u202E is a link or not a folder"}) {
        EXPECT_NE(r.err.find(shown), std::string::npos) << shown << "\n" << r.err;
    }
}

// Fault 12: an entry named like an option is reached after "--".
TEST(CliFaults, Fault12EntryNamedLikeAnOptionAfterDoubleDash) {
    TempDir dir;
    PakWriter writer(1);
    writer.Add("-rf", Bytes("dash"));
    const std::string pak = dir.File("d.pak");
    ASSERT_TRUE(writer.WriteTo(pak));
    CliResult r = RunCli({"cat", pak, "--", "-rf"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "dash");
    r = RunCli({"extract", pak, "-o", dir.File("out"), "--", "-rf"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(ReadFile(dir.File("out/-rf")), "dash");
    r = RunCli({"validate", pak, "--", "-rf"});
    EXPECT_EQ(r.code, 0) << r.err;
}

// Fault 5: a few kilobytes declaring terabytes: extract refuses before writing anything.
TEST(CliFaults, Fault5ExtractRefusesWhatCannotFit) {
    TempDir dir;
    PakWriter writer(1);
    for (int i = 0; i < 1000; ++i) writer.Add("big/" + std::to_string(i), {}).size = 0x7FFFFFFF;
    const std::string pak = dir.File("b.pak");
    ASSERT_TRUE(writer.WriteTo(pak));
    const CliResult r = RunCli({"extract", pak, "-o", dir.File("out")});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("Not enough space in "), std::string::npos) << r.err;
    EXPECT_TRUE(fs::is_empty(dir.File("out")));
}
