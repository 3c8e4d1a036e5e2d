/*
 * Runs DecodePreview on entries of small archives written to a temporary directory and checks the
 * bitmap or the reason that comes back. The fixture fills one archive with good, damaged, empty
 * and differently keyed pictures, and its Decode finds an entry by path and hands over its index
 * and the key. A CountingSink is the log sink meanwhile, so the tests can end by expecting no log
 * lines: a failure has to come back in the result.
 */
#include "jobs/Previewjob.h"

#include <gtest/gtest.h>

#include <cstring>

#include "images/Assetimage.h"
#include "support/Logger.h"
#include "tests/fixtures/Imagefixtures.h"
#include "tests/fixtures/Tempdir.h"
#include "tests/jobs/Jobfixtures.h"

using namespace twJobs;

namespace {

// Counts log lines: a preview job must write none.
class CountingSink : public LogSink {
  public:
    // The sink registers itself for its own lifetime, so no pointer to a dead object stays behind.
    // The destructor sets null and not the sink that was there before, so two of them must not
    // overlap.
    CountingSink() { SetLogSink(this); }
    ~CountingSink() override { SetLogSink(nullptr); }
    void AppendLine(const std::string&, uint32_t, bool) override { ++lines; }
    int LineCount() const override { return lines; }
    // Deleting and clearing do nothing, so the count cannot fall and hide a line that was written.
    void DeleteFirstLine() override {}
    void Clear() override {}
    int lines = 0;
};

using namespace fixtures;

// SetUp runs before each test, so each one has a fresh archive and a line count that starts at
// zero.
class PreviewKinds : public testing::Test {
  protected:
    void SetUp() override {
        MakeAssetKey(kDefaultAssetKeyPhrase, key);
        uint8_t otherKey[kAssetKeySize];
        // Used for wrongkey.img alone, which therefore must not decode with the key that Decode
        // passes.
        MakeAssetKey("some other phrase", otherKey);

        twVX9::PakWriter writer(1);
        const auto png = MakePng(20, 12, Pattern::Shapes);
        writer.Add("pics/a.png", png);
        // Its size of 9 x 9 tells it apart from pics/picture.png with 20 x 12, whose path differs
        // in letter case alone.
        writer.Add("pics/PICTURE.PNG", MakePng(9, 9, Pattern::Checker, LCT_PALETTE, 4));
        writer.Add("pics/picture.png", png);
        // This and the next entry hold a valid PNG, so a missing preview can come only from the
        // name.
        writer.Add("pics/picture.jpg", png);
        writer.Add("pics/noextension", png);
        writer.Add("pics/damaged.png", Bytes("\x89PNG but nothing after"));
        writer.Add("pics/empty.png", {});
        writer.Add("assets/plain.img", png);
        writer.Add("assets/v1.img", MakeAssetImage(png, 1, false, key));
        writer.Add("assets/scrambled.Img", MakeAssetImage(png, 1, true, key));
        writer.Add("assets/v2.img", MakeAssetImage(png, 2, false, key));
        writer.Add("assets/wrongkey.img", MakeAssetImage(png, 1, true, otherKey));
        // The explicit length keeps the trailing zero byte, which a plain literal would lose. The
        // data ends after these six bytes.
        writer.Add("assets/cut.img", Bytes(std::string("VTEX\x01\x00", 6)));
        writer.Add("assets/empty.img", {});
        writer.Add("ui/logo.dds", Bytes("not a texture at all"));
        // 6 x 6 is not a whole number of 4 x 4 blocks. FailuresSayWhy expects this entry to fail
        // at making the bitmap, a later step than the one logo.dds fails at.
        writer.Add("ui/tiny.dds", MakeDds(DxtSpec(TextureKind::Dxt1, 6, 6)));
        writer.Add("ui/good.DDS", MakeDds(DxtSpec(TextureKind::Dxt5, 16, 8)));
        writer.Add("ui/empty.dds", {});
        path = dir.File("preview.pak");
        // A fatal failure in SetUp keeps the test body from running, so no test works on an
        // archive that did not open.
        ASSERT_TRUE(writer.WriteTo(path));
        ASSERT_TRUE(archive.Open(path)) << twFailures::FailureHeadline(archive.GetLastFailure());
    }
    PreviewResult Decode(const std::string& entryPath) {
        for (int i = 0; i < archive.GetEntryCount(); ++i)
            if (archive.GetEntry(i).GetPath() == entryPath) return DecodePreview(archive, i, key);
        // An unknown path is recorded as a failure; otherwise a misspelled one would pass wherever
        // no bitmap is expected.
        ADD_FAILURE() << "no entry " << entryPath;
        return PreviewResult();
    }

    // Members are destroyed in reverse order, so the directory outlives the archive opened from
    // it.
    TempDir dir;
    std::string path;
    twVX9::vxPakFile archive;
    CountingSink sink;
    uint8_t key[kAssetKeySize];
};

TEST_F(PreviewKinds, DecodesByExtensionInAnyCase) {
    struct Case {
        const char* path;
        int width, height;  // 0: no preview
    };
    const Case cases[] = {
        {"pics/a.png", 20, 12},           {"pics/PICTURE.PNG", 9, 9},
        {"pics/picture.png", 20, 12},     {"pics/picture.jpg", 0, 0},
        {"pics/noextension", 0, 0},       {"pics/damaged.png", 0, 0},
        {"assets/plain.img", 20, 12},     {"assets/v1.img", 20, 12},
        {"assets/scrambled.Img", 20, 12}, {"assets/v2.img", 20, 12},
        {"assets/wrongkey.img", 0, 0},    {"assets/cut.img", 0, 0},
        {"ui/good.DDS", 16, 8},           {"ui/empty.dds", 0, 0},
    };
    for (const Case& c : cases) {
        // The result is a temporary that ends with this statement, so its bitmap is moved out into
        // a variable of its own.
        auto bitmap = std::move(Decode(c.path).bitmap);
        if (c.width == 0) {
            EXPECT_FALSE(bitmap) << c.path;
            continue;
        }
        ASSERT_TRUE(bitmap) << c.path;
        EXPECT_EQ(bitmap->Width(), c.width) << c.path;
        EXPECT_EQ(bitmap->Height(), c.height) << c.path;
    }
    EXPECT_EQ(sink.lines, 0);

    // The asset image shows the same pixels as the plain PNG.
    auto plain = std::move(Decode("pics/a.png").bitmap);
    auto scrambled = std::move(Decode("assets/scrambled.Img").bitmap);
    ASSERT_TRUE(plain && scrambled);
    // 20 x 12 pixels at four bytes each are 960 bytes. Equal bits show that the scrambling was
    // fully undone, which the right width and height alone would not.
    EXPECT_EQ(0, std::memcmp(plain->Bits(), scrambled->Bits(), 20 * 12 * 4));
}

// The failures the window logs carry their reason; the others are quiet.
TEST_F(PreviewKinds, FailuresSayWhy) {
    struct Case {
        const char* path;
        std::string reason;
        bool quiet;
    };
    const Case cases[] = {
        {"pics/empty.png", "Unable to decode PNG image for entry pics/empty.png", false},
        {"assets/empty.img", "Unable to decode PNG image for entry assets/empty.img", false},
        {"ui/logo.dds", "Unable to decode DDS image for entry ui/logo.dds (Not a valid DDS file)",
         false},
        {"ui/tiny.dds",
         "Unable to decode DDS image to bitmap for entry ui/tiny.dds (No texture loaded)", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const PreviewResult result = Decode(c.path);
        EXPECT_FALSE(result.bitmap);
        // The whole text is compared, entry path included. An .img entry without data is reported
        // as a PNG that cannot be decoded, and the DDS cases add their cause in brackets.
        EXPECT_EQ(twFailures::FailureText(result.reason), c.reason);
        EXPECT_EQ(result.quiet, c.quiet);
    }
    EXPECT_EQ(sink.lines, 0);
}

}  // namespace

TEST(Previewjob, BitmapOrReasonWithoutLogLines) {
    TempDir dir;
    // Add returns the writer's own entry, so its declared size can be changed until WriteTo runs,
    // as for huge.dds. The indices 0 to 4 used below follow the order of adding.
    twVX9::PakWriter writer(1);
    writer.Add("ui/pic.png", fixtures::MakePng(8, 4));
    writer.Add("ui/bad.png", Bytes("not a png"));
    writer.Add("ui/bad.dds", Bytes("DDS nonsense"));
    writer.Add("readme.txt", Bytes("text"));
    // Issue 10, fault 5: an entry larger than the limit is refused before it is read (its
    // data is not even there).
    writer.Add("ui/huge.dds", {}).size = static_cast<int32_t>(kMaxPreviewEntryBytes + 1);
    const std::string pak = dir.File("p.pak");
    ASSERT_TRUE(writer.WriteTo(pak));
    twVX9::vxPakFile archive;
    ASSERT_TRUE(archive.Open(pak));
    uint8_t key[kAssetKeySize];
    MakeAssetKey("", key);

    // Created after the archive is written and opened, so that it counts just the lines from
    // decoding.
    CountingSink sink;
    PreviewResult ok = DecodePreview(archive, 0, key);
    ASSERT_TRUE(ok.bitmap);
    EXPECT_EQ(ok.bitmap->Width(), 8);
    EXPECT_EQ(twFailures::FailureText(DecodePreview(archive, 1, key).reason),
              "Unable to decode PNG image for entry ui/bad.png");
    // Searching backwards from position 0 can match only at the start, so this compares the
    // beginning and leaves the cause in brackets open.
    EXPECT_EQ(twFailures::FailureText(DecodePreview(archive, 2, key).reason)
                  .rfind("Unable to decode DDS image for entry ui/bad.dds (", 0),
              0u);
    EXPECT_FALSE(DecodePreview(archive, 3, key).bitmap);
    const PreviewResult huge = DecodePreview(archive, 4, key);
    EXPECT_FALSE(huge.bitmap);
    // The expected text is built from the limit itself, so it stays right when the limit changes.
    EXPECT_EQ(twFailures::FailureText(huge.reason),
              "ui/huge.dds: " + std::to_string(kMaxPreviewEntryBytes + 1) +
                  " bytes, more than a preview reads (" + std::to_string(kMaxPreviewEntryBytes) +
                  ")");
    EXPECT_EQ(sink.lines, 0);
}
