/*
 * Runs the preview command on small archives and decodes the PNG it writes to compare size and
 * pixels. The fixture builds one archive per test, with a plain picture, the same picture
 * scrambled under a key phrase, and a text file; its rgba member holds the pixels that a full-size
 * result must give back. PreviewAlpha builds its own archives of DDS textures to check how alpha
 * is written. Exit code 1 stands for a preview that could not be made or saved, 2 for arguments
 * that cannot be used.
 */
#include <gtest/gtest.h>
#include <lodepng.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "archive/Pakwriter.h"
#include "images/Assetimage.h"
#include "tests/cli/Clirun.h"
#include "tests/fixtures/Imagefixtures.h"
#include "tests/fixtures/Tempdir.h"

using namespace twVX9;
using namespace fixtures;

namespace {

// A decoded picture, four bytes per pixel in red, green, blue, alpha order.
struct Png {
    unsigned width = 0;
    unsigned height = 0;
    std::vector<uint8_t> rgba;
};

// Decodes to 8-bit RGBA whatever colour type the file uses, so callers can compare bytes. It uses
// EXPECT because ASSERT needs a void function; after a failed decode the caller's own checks go on
// with what was returned.
Png Load(const std::string& file) {
    Png png;
    EXPECT_EQ(lodepng::decode(png.rgba, png.width, png.height, file, LCT_RGBA, 8), 0u) << file;
    return png;
}

// SetUp runs before each test with a new TempDir, so outputs of one test cannot satisfy another.
class PreviewCommand : public ::testing::Test {
  protected:
    void SetUp() override {
        rgba = MakeRgba(20, 12, Pattern::Shapes);
        const std::vector<uint8_t> png = EncodePng(rgba, 20, 12);
        uint8_t key[kAssetKeySize];
        MakeAssetKey("my phrase", key);
        PakWriter writer(1);
        writer.Add("ui/picture.png", png);
        // Scrambled with the key made from "my phrase", so the command can only show it when given
        // that phrase.
        writer.Add("ui/secret.img", MakeAssetImage(png, 1, true, key));
        writer.Add("readme.txt", {'h', 'i'});
        pak = dir.File("p.pak");
        // A fatal failure here keeps the test body from running.
        ASSERT_TRUE(writer.WriteTo(pak));
    }
    TempDir dir;
    std::string pak;
    std::vector<uint8_t> rgba;
};

}  // namespace

TEST_F(PreviewCommand, FullSizeIsThePicture) {
    const CliResult r = RunCli({"preview", pak, "ui/picture.png", "-o", dir.File("a.png")});
    ASSERT_EQ(r.code, 0) << r.err;
    // The picture goes to the file alone; success prints nothing on standard output.
    EXPECT_EQ(r.out, "");
    const Png png = Load(dir.File("a.png"));
    EXPECT_EQ(png.width, 20u);
    EXPECT_EQ(png.height, 12u);
    EXPECT_EQ(png.rgba, rgba);  // red first, alpha kept
}

// The size is width first and the proportions are not kept: 20x12 becomes 40x6, twice as wide and
// half as high.
TEST_F(PreviewCommand, SizeScales) {
    const CliResult r =
        RunCli({"preview", pak, "ui/picture.png", "-o", dir.File("s.png"), "--size", "40x6"});
    ASSERT_EQ(r.code, 0) << r.err;
    const Png png = Load(dir.File("s.png"));
    EXPECT_EQ(png.width, 40u);
    EXPECT_EQ(png.height, 6u);
}

// The phrase on the command line must lead to the same key as MakeAssetKey gave in SetUp; without
// it the same entry fails with code 1.
TEST_F(PreviewCommand, KeyPhraseUnlocksScrambledAssets) {
    CliResult r = RunCli(
        {"preview", pak, "ui/secret.img", "-o", dir.File("k.png"), "--key-phrase", "my phrase"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(Load(dir.File("k.png")).rgba, rgba);
    r = RunCli({"preview", pak, "ui/secret.img", "-o", dir.File("w.png")});  // built-in phrase
    EXPECT_EQ(r.code, 1);
}

TEST_F(PreviewCommand, Failures) {
    // The first three cases are well-formed commands that fail at work: not a picture, no such
    // entry, no folder for the output. The others have a zero, incomplete or negative size, or no
    // output at all, and are refused as usage errors.
    struct Case {
        std::vector<std::string> args;
        int code;
    } cases[] = {
        {{"preview", pak, "readme.txt", "-o", dir.File("x.png")}, 1},
        {{"preview", pak, "missing.png", "-o", dir.File("x.png")}, 1},
        {{"preview", pak, "ui/picture.png", "-o", dir.File("no/such/folder/x.png")}, 1},
        {{"preview", pak, "ui/picture.png", "-o", dir.File("x.png"), "--size", "0x5"}, 2},
        {{"preview", pak, "ui/picture.png", "-o", dir.File("x.png"), "--size", "12"}, 2},
        {{"preview", pak, "ui/picture.png", "-o", dir.File("x.png"), "--size", "-3x4"}, 2},
        {{"preview", pak, "ui/picture.png"}, 2},
    };
    for (const Case& c : cases) {
        const CliResult r = RunCli(c.args);
        EXPECT_EQ(r.code, c.code) << c.args[2] << " " << c.args.back();
        EXPECT_FALSE(r.err.empty());
    }
}

// `-o /dev/stdout` as root replaced the system's link with a PNG file, and a FIFO became a
// regular file: the user's link is followed and a FIFO is written into. The archive is never
// written, under its name or through a link to it.
TEST_F(PreviewCommand, OutputGoesWhereTheUsersPathLeadsPosix) {
#ifdef _WIN32
    GTEST_SKIP() << "FIFOs: POSIX only";
#else
    namespace fs = std::filesystem;
    const std::string fifo = dir.File("pipe");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string stdoutLike = dir.File("stdout");
    fs::create_symlink(fifo, stdoutLike);
    std::vector<unsigned char> received;
    // Opening a FIFO for writing blocks until someone opens it for reading, so the reader has to
    // run beside the command. It gets end of file when the writing side closes.
    std::thread reader([&] {
        std::ifstream in(fifo, std::ios::binary);
        received.assign(std::istreambuf_iterator<char>(in), {});
    });
    const CliResult r = RunCli({"preview", pak, "ui/picture.png", "-o", stdoutLike});
    // Joined before any ASSERT can return, since destroying a joinable thread ends the process; it
    // also makes received ready to read.
    reader.join();
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(fs::is_symlink(stdoutLike));
    EXPECT_EQ(fs::status(fifo).type(), fs::file_type::fifo);
    Png png;
    ASSERT_EQ(lodepng::decode(png.rgba, png.width, png.height, received, LCT_RGBA, 8), 0u);
    EXPECT_EQ(png.rgba, rgba);

    const std::string toArchive = dir.File("archive-link.png");
    fs::create_symlink(pak, toArchive);
    const auto contents = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    // Taken before the run, so that even a partial write into the archive would be noticed.
    const std::string before = contents(pak);
    const CliResult refused = RunCli({"preview", pak, "ui/picture.png", "-o", toArchive});
    EXPECT_EQ(refused.code, 1);
    EXPECT_NE(refused.err.find("(it is the open PAK file)"), std::string::npos) << refused.err;
    EXPECT_EQ(contents(pak), before);
#endif
}

// A texture without alpha bits decodes with alpha 0 everywhere: the PNG is opaque, as the
// window shows it, and a texture with real alpha keeps it.
TEST(PreviewAlpha, PicturesWithoutAlphaAreWrittenOpaque) {
    struct Case {
        const char* name;
        DdsSpec spec;
        bool opaque;
    } cases[] = {
        {"rgb888", MaskedSpec(24, 0xFF0000, 0xFF00, 0xFF, 0, 8, 8), true},
        {"rgb565", MaskedSpec(16, 0xF800, 0x07E0, 0x001F, 0, 8, 8), true},
        {"argb8888 with a half-transparent ring",
         [] {
             // The shapes pattern is set afterwards because MaskedSpec takes only bits, masks and
             // size. It gives the alpha mask something to store besides 255.
             DdsSpec s = MaskedSpec(32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, 16, 16);
             s.pattern = Pattern::Shapes;
             return s;
         }(),
         false},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PakWriter writer(1);
        writer.Add("t.dds", MakeDds(c.spec));
        const std::string pak = dir.File("t.pak");
        ASSERT_TRUE(writer.WriteTo(pak));
        const std::string out = dir.File("out.png");
        const CliResult r = RunCli({"preview", pak, "t.dds", "-o", out});
        ASSERT_EQ(r.code, 0) << c.name << ": " << r.err;
        const Png png = Load(out);
        // Guards the loop below, which reads four bytes at a time; an 8x8 texture must give 256
        // bytes.
        ASSERT_EQ(png.rgba.size(), uint64_t{c.spec.width} * c.spec.height * 4);
        // colourSeen keeps an all-black picture from passing as a correct opaque one.
        bool allOpaque = true, colourSeen = false;
        for (size_t i = 0; i < png.rgba.size(); i += 4) {
            allOpaque = allOpaque && png.rgba[i + 3] == 255;
            colourSeen = colourSeen || png.rgba[i] || png.rgba[i + 1] || png.rgba[i + 2];
        }
        // Compared both ways: textures without an alpha mask must come out at 255 throughout, and
        // the one with alpha must not.
        EXPECT_EQ(allOpaque, c.opaque) << c.name;
        EXPECT_TRUE(colourSeen) << c.name;
    }
}
