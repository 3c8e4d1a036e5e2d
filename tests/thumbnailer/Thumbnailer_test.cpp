// tovrel-thumbnailer run the way a file manager runs it: the Exec line of the .thumbnailer file
// with %s, %i and %o substituted, the program found through PATH.
#include <gtest/gtest.h>
#include <lodepng.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "archive/Pakwriter.h"
#include "images/Assetimage.h"
#include "tests/fixtures/Imagefixtures.h"
#include "tests/fixtures/Tempdir.h"
#include "thumbnailer/Thumbnail.h"

extern char** environ;

using namespace fixtures;
using namespace twVX9;
namespace fs = std::filesystem;

namespace {

struct Png {
    unsigned width = 0;
    unsigned height = 0;
    std::vector<uint8_t> rgba;
};

bool LoadPng(const std::string& file, Png* png) {
    return lodepng::decode(png->rgba, png->width, png->height, file, LCT_RGBA, 8) == 0;
}

// The Exec line's words, as the file manager splits them.
std::vector<std::string> ExecWords() {
    std::ifstream in(THUMBNAILER_FILE);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("Exec=", 0) != 0) continue;
        std::istringstream words(line.substr(5));
        std::vector<std::string> out;
        for (std::string word; words >> word;) out.push_back(word);
        return out;
    }
    return {};
}

struct RunResult {
    int code = -1;
    double seconds = 0;
};

RunResult RunThumbnailer(const std::string& input, const std::string& output, int size = 128,
                         std::vector<std::string> environment = {}) {
    std::vector<std::string> args;
    for (const std::string& word : ExecWords()) {
        if (word == "%s")
            args.push_back(std::to_string(size));
        else if (word == "%i")
            args.push_back(input);
        else if (word == "%o")
            args.push_back(output);
        else
            args.push_back(word);
    }
    for (char** e = environ; *e; ++e) {
        if (std::string(*e).rfind("PATH=", 0) != 0) environment.push_back(*e);
    }
    environment.push_back(std::string("PATH=") + THUMBNAILER_DIR + ":/usr/bin:/bin");
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);

    RunResult run;
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    // posix_spawnp looks the program up in the PATH of the calling process: set it for the
    // search as the file manager's own PATH would be.
    const std::string savedPath = getenv("PATH") ? getenv("PATH") : "";
    setenv("PATH", (std::string(THUMBNAILER_DIR) + ":/usr/bin:/bin").c_str(), 1);
    const int spawned = posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data());
    setenv("PATH", savedPath.c_str(), 1);
    if (spawned != 0) return run;
    int status = 0;
    waitpid(pid, &status, 0);
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return run;
}

// Files in dir other than the inputs the test wrote: what a run left behind.
std::vector<std::string> FilesIn(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& item : fs::directory_iterator(dir)) names.push_back(item.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

bool Opaque(const Png& png, unsigned x, unsigned y) {
    return png.rgba[(size_t{y} * png.width + x) * 4 + 3] != 0;
}

std::string WriteArchive(const TempDir& dir, const std::string& name, const PakWriter& pak) {
    const std::string path = dir.File(name);
    EXPECT_TRUE(pak.WriteTo(path));
    return path;
}

}  // namespace

TEST(Thumbnailer, ExecLineIsTheConventionalOne) {
    EXPECT_EQ(ExecWords(),
              (std::vector<std::string>{"tovrel-thumbnailer", "-s", "%s", "%i", "%o"}));
}

TEST(Thumbnailer, DemoArchiveGetsAContactSheetOfFourPictures) {
    TempDir dir;
    const std::string out = dir.File("demo.png");
    const RunResult run = RunThumbnailer(DEMO_ARCHIVE, out, 256);
    ASSERT_EQ(run.code, 0);
    Png png;
    ASSERT_TRUE(LoadPng(out, &png));
    EXPECT_EQ(png.width, 256u);
    EXPECT_EQ(png.height, 256u);
    // A picture in each quadrant, and the gap between them left clear.
    for (unsigned cy : {64u, 192u})
        for (unsigned cx : {64u, 192u}) EXPECT_TRUE(Opaque(png, cx, cy)) << cx << "," << cy;
    EXPECT_FALSE(Opaque(png, 128, 128));
    EXPECT_EQ(FilesIn(dir.Path()), std::vector<std::string>{"demo.png"});
}

TEST(Thumbnailer, TextureGetsItsPictureShrunkToTheSize) {
    TempDir dir;
    const auto dds = MakeDds(DxtSpec(TextureKind::Dxt5, 512, 256));
    const std::string in = dir.Write("wall.dds", dds.data(), dds.size());
    const std::string out = dir.File("wall.png");
    ASSERT_EQ(RunThumbnailer(in, out, 128).code, 0);
    Png png;
    ASSERT_TRUE(LoadPng(out, &png));
    EXPECT_EQ(png.width, 128u);
    EXPECT_EQ(png.height, 64u);

    // A small texture is never enlarged.
    const auto small = MakeDds(DxtSpec(TextureKind::Dxt1, 32, 16));
    ASSERT_EQ(RunThumbnailer(dir.Write("s.dds", small.data(), small.size()), out, 256).code, 0);
    ASSERT_TRUE(LoadPng(out, &png));
    EXPECT_EQ(png.width, 32u);
    EXPECT_EQ(png.height, 16u);
}

TEST(Thumbnailer, PicturesComeInDirectoryOrderSkippingUndecodableOnes) {
    TempDir dir;
    uint8_t key[kAssetKeySize];
    MakeAssetKey(kDefaultAssetKeyPhrase, key);
    PakWriter pak(1);
    pak.Add("a/notes.txt", {'h', 'i'});
    pak.Add("a/broken.png", {1, 2, 3, 4});
    pak.Add("a/first.png", EncodePng(MakeRgba(40, 40, Pattern::Checker), 40, 40));
    pak.Add("b/second.img",
            MakeAssetImage(EncodePng(MakeRgba(40, 20, Pattern::Shapes), 40, 20), 1, true, key));
    const std::string out = dir.File("two.png");
    ASSERT_EQ(RunThumbnailer(WriteArchive(dir, "two.pak", pak), out, 128).code, 0);
    Png png;
    ASSERT_TRUE(LoadPng(out, &png));
    ASSERT_EQ(png.width, 128u);
    // Two pictures side by side, centred in their halves: the square one as tall as the half is
    // wide, the wide one half as tall.
    EXPECT_TRUE(Opaque(png, 30, 40));
    EXPECT_FALSE(Opaque(png, 30, 20));
    EXPECT_TRUE(Opaque(png, 100, 54));
    EXPECT_FALSE(Opaque(png, 100, 40));
}

TEST(Thumbnailer, ArchiveWithoutPicturesGetsTheArchiveIcon) {
    TempDir dir;
    PakWriter pak(1);
    pak.Add("readme.txt", {'h', 'i'});
    pak.Add("data/level.bin", std::vector<uint8_t>(1000, 7));
    const std::string out = dir.File("icon.png");
    ASSERT_EQ(RunThumbnailer(WriteArchive(dir, "plain.pak", pak), out, 128).code, 0);
    Png png;
    ASSERT_TRUE(LoadPng(out, &png));
    auto icon = twThumbnail::ArchiveIcon(128);
    ASSERT_TRUE(icon);
    ASSERT_EQ(png.width, 128u);
    ASSERT_EQ(png.height, 128u);
    for (unsigned i = 0; i < 128u * 128u; ++i) {
        const uint8_t* bgra = icon->Bits() + size_t{i} * 4;
        const uint8_t* rgba = png.rgba.data() + size_t{i} * 4;
        ASSERT_TRUE(rgba[0] == bgra[2] && rgba[1] == bgra[1] && rgba[2] == bgra[0] &&
                    rgba[3] == bgra[3])
            << "pixel " << i;
    }
}

TEST(Thumbnailer, HostileFilesEndQuicklyAndLeaveNoHalfWrittenFile) {
    TempDir dir;
    std::vector<std::pair<std::string, std::string>> inputs;  // name, path
    auto add = [&](const std::string& name, const std::vector<uint8_t>& bytes) {
        inputs.emplace_back(name, dir.Write(name, bytes.data(), bytes.size()));
    };
    add("empty.pak", {});
    add("text.pak", {'h', 'e', 'l', 'l', 'o'});
    {
        // Header announcing 2^31 - 1 records, then nothing.
        PakWriter pak(1);
        pak.entryCount = 0x7fffffff;
        add("count.pak", pak.Build());
    }
    {
        // A picture whose record claims 2 GiB, one at a negative offset, one past the end.
        PakWriter pak(0);
        pak.Add("huge.png", EncodePng(MakeRgba(8, 8, Pattern::Gradient), 8, 8)).size = 0x7fffffff;
        pak.Add("neg.png", EncodePng(MakeRgba(8, 8, Pattern::Gradient), 8, 8)).offset = -100;
        pak.Add("far.dds", MakeDds(DxtSpec(TextureKind::Dxt1, 8, 8))).offset = 0x7ffffff0;
        add("records.pak", pak.Build());
    }
    {
        // A PNG header of 16384 x 16384 pixels and a DDS header of 65535 x 65535 over a few
        // bytes of data; 30 MB of zeros that inflate from a few kilobytes.
        auto png = EncodePng(MakeRgba(8, 8, Pattern::Gradient), 8, 8);
        PakWriter pak(1);
        std::vector<uint8_t> big = png;
        for (int i : {16, 20}) {
            big[i] = 0, big[i + 1] = 0, big[i + 2] = 0x40, big[i + 3] = 0;
        }
        pak.Add("big.png", big);
        DdsSpec spec = DxtSpec(TextureKind::Dxt5, 65535, 65535);
        pak.Add("big.dds", MakeDdsHeader(spec));
        pak.Add("bomb.png", std::vector<uint8_t>(30 << 20, 0));
        add("bombs.pak", pak.Build());
    }
    {
        // 100,000 records of long names and no picture: only the first few megabytes are read.
        PakWriter pak(0);
        for (int i = 0; i < 100000; ++i) pak.Add(std::string(200, 'x') + std::to_string(i), {});
        add("many.pak", pak.Build());
    }
    {
        const auto dds = MakeDds(DxtSpec(TextureKind::Dxt1, 64, 64));
        add("cut.dds", std::vector<uint8_t>(dds.begin(), dds.begin() + 100));
    }

    const std::vector<std::string> before = FilesIn(dir.Path());
    for (const auto& [name, path] : inputs) {
        SCOPED_TRACE(name);
        const std::string out = dir.File("out-" + name + ".png");
        const RunResult run = RunThumbnailer(path, out);
        // It ends by itself: done, refused, or stopped by its timer (as SIGTERM stops it) on a
        // machine too busy to finish in time; the margin is for starting the process.
        EXPECT_LT(run.seconds, 8.0);
        EXPECT_TRUE(run.code == 0 || run.code == 1 || run.code == 128 + SIGTERM) << run.code;
        Png png;
        if (run.code == 0) {
            EXPECT_TRUE(LoadPng(out, &png));
            fs::remove(out);
        }
        EXPECT_EQ(FilesIn(dir.Path()), before);
    }
    // Folders and missing files are refused, and so is an output that cannot be written.
    EXPECT_EQ(RunThumbnailer(dir.Path(), dir.File("x.png")).code, 1);
    EXPECT_EQ(RunThumbnailer(dir.File("missing.pak"), dir.File("x.png")).code, 1);
    EXPECT_EQ(RunThumbnailer(DEMO_ARCHIVE, dir.File("no/such/folder/x.png")).code, 1);
    EXPECT_EQ(FilesIn(dir.Path()), before);
}

TEST(Thumbnailer, TimerEndsALongRunWithoutAnOutputFile) {
    TempDir dir;
    // The largest texture a thumbnail is made of: decoded well within the memory limit, but
    // not within one millisecond.
    const auto dds = MakeDds(DxtSpec(TextureKind::Dxt5, 4096, 4096));
    const std::string in = dir.Write("large.dds", dds.data(), dds.size());
    const std::string out = dir.File("large.png");
    // The time is lengthened here: this run is about memory, and a sanitizer build on a busy
    // machine takes longer than 5 seconds for it.
    EXPECT_EQ(RunThumbnailer(in, out, 256, {"TOVREL_THUMBNAILER_TEST_MILLISECONDS=60000"}).code, 0);
    Png png;
    ASSERT_TRUE(LoadPng(out, &png));
    EXPECT_EQ(png.width, 256u);
    fs::remove(out);

    const RunResult run = RunThumbnailer(in, out, 256, {"TOVREL_THUMBNAILER_TEST_MILLISECONDS=1"});
    // Ended as SIGTERM ends it (exit status 1 where SIGTERM is ignored).
    EXPECT_TRUE(run.code == 128 + SIGTERM || run.code == 1) << run.code;
    EXPECT_EQ(FilesIn(dir.Path()), std::vector<std::string>{"large.dds"});
}

// A large texture with mips is decoded at the level its thumbnail needs: level 0 is made black
// here, and the thumbnail still shows the pattern of level 3 (64 x 64), exactly for pixels that
// are stored as they are.
TEST(Thumbnailer, TextureIsDecodedAtTheMipLevelItsSizeNeeds) {
    TempDir dir;
    const std::vector<DdsSpec> specs = {
        MaskedSpec(24, 0xff0000, 0xff00, 0xff, 0, 512, 512, 10),
        DxtSpec(TextureKind::Dxt1, 512, 512, 10),
    };
    for (const DdsSpec& spec : specs) {
        SCOPED_TRACE(spec.fourCC);
        std::vector<uint8_t> dds = MakeDds(spec);
        const size_t level0 = spec.fourCC ? 512 / 4 * 512 / 4 * 8 : 512 * 512 * 3;
        const size_t header = dds.size() - static_cast<size_t>(DdsImageSize(spec));
        std::fill(dds.begin() + static_cast<long>(header),
                  dds.begin() + static_cast<long>(header + level0), 0);
        const std::string in = dir.Write("mips.dds", dds.data(), dds.size());
        std::string error;
        const auto thumbnail = twThumbnail::MakeThumbnail(in, 64, &error);
        ASSERT_NE(thumbnail, nullptr) << error;
        ASSERT_EQ(thumbnail->Width(), 64);
        ASSERT_EQ(thumbnail->Height(), 64);
        const std::vector<uint8_t> want = MakeRgba(64, 64, spec.pattern, 3 * 2);
        size_t black = 0, differing = 0;
        for (int y = 0; y < 64; ++y) {
            for (int x = 0; x < 64; ++x) {
                const uint8_t* p = thumbnail->ScanLine(y) + x * 4;
                const uint8_t* q = want.data() + (y * 64 + x) * 4;
                if (p[0] == 0 && p[1] == 0 && p[2] == 0) ++black;
                if (p[2] != q[0] || p[1] != q[1] || p[0] != q[2]) ++differing;
            }
        }
        EXPECT_LT(black, 64u * 64 / 4);
        if (!spec.fourCC) {
            EXPECT_EQ(differing, 0u);
        }
    }
}

// A texture or picture that cannot be made into a thumbnail says why.
TEST(Thumbnailer, UndecodablePicturesSayWhy) {
    TempDir dir;
    twThumbnail::Limits small;
    small.maxDdsPixels = 1000;
    small.maxPngPixels = 10;
    const auto whole = MakeDds(DxtSpec(TextureKind::Dxt1, 64, 64));
    struct Case {
        std::string name;
        std::vector<uint8_t> bytes;
        twThumbnail::Limits limits;
        std::string reason;
    };
    const std::vector<Case> cases = {
        {"huge.dds",
         MakeDdsHeader(DxtSpec(TextureKind::Dxt5, 65535, 65535)),
         {},
         "DDS texture is too large (65535 by 65535) (DXT5)"},
        {"cut.dds",
         std::vector<uint8_t>(whole.begin(), whole.begin() + 300),
         {},
         "DDS data is shorter than the image data its header announces (DXT1)"},
        {"odd.dds", MakeDds(Dx10Spec(130, 16, 16)), {}, "Unrecognized DDS DXGI image format"},
        {"large.dds", whole, small, "DDS texture too large for a thumbnail (64 by 64)"},
        {"large.png", EncodePng(MakeRgba(8, 8, Pattern::Gradient), 8, 8), small,
         "PNG picture too large for a thumbnail (8 by 8)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string in = dir.Write(c.name, c.bytes.data(), c.bytes.size());
        std::string error;
        EXPECT_EQ(twThumbnail::MakeThumbnail(in, 128, &error, c.limits), nullptr);
        EXPECT_EQ(error.rfind("holds no picture that can be decoded: " + c.reason, 0), 0u) << error;
    }
}
