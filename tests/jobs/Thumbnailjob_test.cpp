/*
 * Checks thumbnails from the scaling of a single bitmap up to the job that fills a whole archive's
 * worth and the cache that keeps them. Entries are first grouped by the data they share, the
 * groups go into a ThumbnailQueue, and RunThumbnailJob takes groups from it and hands a result per
 * entry to a sink. The fixture builds one archive with shared, broken and varied textures, and
 * counts decodes so that the tests can prove work was shared or stopped. Scaling and cache are
 * tested without an archive.
 */
#include "jobs/Thumbnailjob.h"

#include <gtest/gtest.h>

#include <map>
#include <mutex>

#include "images/Assetimage.h"
#include "images/Bitmaphelpers.h"
#include "tests/fixtures/Imagefixtures.h"
#include "tests/fixtures/Tempdir.h"
#include "tests/jobs/Jobfixtures.h"

using namespace twJobs;

namespace {

// Builds a test bitmap from a function of the pixel's position. The value's lowest byte is written
// first, so 0xAARRGGBB lands in memory as blue, green, red, alpha: kRed becomes 00 00 FF FF.
Bitmap Picture(int width, int height, const std::function<uint32_t(int x, int y)>& bgra) {
    Bitmap bitmap;
    bitmap.SetSize(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint32_t v = bgra(x, y);
            uint8_t* p = bitmap.ScanLine(y) + x * 4;
            for (int c = 0; c < 4; ++c) p[c] = static_cast<uint8_t>(v >> (8 * c));
        }
    return bitmap;
}

// Reads a pixel back in the form Picture takes, so both can use the same constants. The alpha byte
// is widened to unsigned before the shift, since 255 << 24 does not fit a signed int.
uint32_t At(const Bitmap& bitmap, int x, int y) {
    const uint8_t* p = bitmap.ScanLine(y) + x * 4;
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

constexpr uint32_t kRed = 0xFFFF0000, kBlue = 0xFF0000FF, kClear = 0;

}  // namespace

TEST(MakeThumbnailBitmap, FitsThePictureInTheSquareKeepingItsAspectRatio) {
    // 256 x 64, left half red, right half blue: 128 x 32 in the middle of 128 x 128.
    const Bitmap wide = Picture(256, 64, [](int x, int) { return x < 128 ? kRed : kBlue; });
    Bitmap thumb;
    // The scale is 128 / 256, so the height becomes 32 and the margins (128 - 32) / 2 = 48. The
    // picture fills rows 48 to 79, and the colour edge at source column 128 moves to column 64;
    // the checks sit on both sides of these edges.
    ASSERT_TRUE(MakeThumbnailBitmap(wide, thumb, 128));
    ASSERT_EQ(thumb.Width(), 128);
    ASSERT_EQ(thumb.Height(), 128);
    EXPECT_EQ(At(thumb, 0, 47), kClear);
    EXPECT_EQ(At(thumb, 0, 48), kRed);
    EXPECT_EQ(At(thumb, 63, 79), kRed);
    EXPECT_EQ(At(thumb, 64, 48), kBlue);
    EXPECT_EQ(At(thumb, 127, 80), kClear);

    // Tall, enlarged: 2 x 4 into 8 repeats pixels, 4 x 8 centred.
    const Bitmap tall = Picture(2, 4, [](int x, int y) { return (x + y) % 2 ? kRed : kBlue; });
    // The scale is 2 and the left margin (8 - 4) / 2 = 2, so columns 2 to 5 are filled. Pixel (5,
    // 7) comes from source (1, 3), whose sum 4 is even and therefore blue. The bitmap from the
    // call before is passed in again and must take the new size.
    ASSERT_TRUE(MakeThumbnailBitmap(tall, thumb, 8));
    EXPECT_EQ(At(thumb, 1, 0), kClear);
    EXPECT_EQ(At(thumb, 2, 0), kBlue);
    EXPECT_EQ(At(thumb, 4, 0), kRed);
    EXPECT_EQ(At(thumb, 5, 7), kBlue);
    EXPECT_EQ(At(thumb, 6, 7), kClear);

    // Shrinking averages, weighted by alpha: a transparent green pixel lends no colour.
    const Bitmap grey = Picture(2, 1, [](int x, int) { return x ? 0xFFFFFFFF : 0xFF000000; });
    // Black and white average to 255 / 2 = 127.5, which rounds up to 0x80 in each colour channel;
    // alpha stays full because both pixels are opaque.
    ASSERT_TRUE(MakeThumbnailBitmap(grey, thumb, 1));
    EXPECT_EQ(At(thumb, 0, 0), 0xFF808080u);
    const Bitmap half = Picture(2, 2, [](int x, int) { return x ? 0x0000FF00u : kRed; });
    // Two opaque and two transparent pixels give alpha 510 / 4 = 127.5, rounded to 0x80. Red is
    // divided by the total alpha instead of the pixel count, so it stays 0xFF.
    ASSERT_TRUE(MakeThumbnailBitmap(half, thumb, 1));
    EXPECT_EQ(At(thumb, 0, 0), 0x80FF0000u);

    // A 1 x 1000 line keeps a side of one pixel.
    const Bitmap line = Picture(1, 1000, [](int, int) { return kBlue; });
    // The exact width would be 16 / 1000 of a pixel, which would vanish without the lower limit of
    // one. The odd margin of 15 splits as 7 on the left and 8 on the right, so the line stands in
    // column 7.
    ASSERT_TRUE(MakeThumbnailBitmap(line, thumb, 16));
    EXPECT_EQ(At(thumb, 6, 3), kClear);
    EXPECT_EQ(At(thumb, 7, 3), kBlue);
    EXPECT_EQ(At(thumb, 8, 3), kClear);
}

// Holds the archive and the decode counter for the job tests. A new fixture object is made for
// each test, so the counter starts at zero every time.
class ThumbnailJobTest : public ::testing::Test {
  protected:
    // Writes the archive twice. The first pass lays out the real data; its offsets, sizes and
    // checksums are then copied into the alias entries, and the second pass stores that index.
    // This relies on both passes placing the data at the same offsets. Tests refer to entries by
    // the numbers noted beside them, so a new entry belongs at the end.
    void SetUp() override {
        MakeAssetKey("", key);
        using namespace fixtures;
        twVX9::PakWriter writer(1);
        writer.Add("a.png", MakePng(32, 16));                                   // 0
        writer.Add("a2.png", {});                                               // 1: a's data
        writer.Add("a3.dds", {});                                               // 2: a's data
        writer.Add("bad.dds", Bytes("no texture"));                             // 3
        writer.Add("bad2.dds", {});                                             // 4: bad's data
        writer.Add("mips.dds", MakeDds(DxtSpec(TextureKind::Dxt5, 16, 8, 3)));  // 5
        DdsSpec cube = BcSpec(TextureKind::Bc7, 8, 8, 4);
        cube.miscFlag = 4;
        writer.Add("cube.dds", MakeDds(cube));                                               // 6
        writer.Add("rgb.dds", MakeDds(MaskedSpec(24, 0xFF0000, 0xFF00, 0xFF, 0, 8, 8, 2)));  // 7
        writer.Add("array.dds", MakeDds(Dx10Spec(98, 8, 8, 3)));                             // 8
        writer.Add("cut.png", Bytes("\x89PNG but no more"));                                 // 9
        path = dir.File("thumbs.pak");
        ASSERT_TRUE(writer.WriteTo(path));
        twVX9::vxPakFile first;
        ASSERT_TRUE(first.Open(path));
        // Each pair is an alias and the entry whose data it borrows. The checksum has to be copied
        // with offset and size, as it describes the borrowed bytes.
        for (auto [alias, of] : {std::pair<int, int>{1, 0}, {2, 0}, {4, 3}}) {
            twVX9::PakWriterEntry& e = writer.Entries()[static_cast<size_t>(alias)];
            e.offset = first.GetEntry(of).GetOffset();
            e.size = first.GetEntry(of).GetSize();
            e.checksum = first.GetEntry(of).GetChecksum();
        }
        ASSERT_TRUE(writer.WriteTo(path));
        ASSERT_TRUE(archive.Open(path));
    }

    // Runs the job over every entry; the results by entry.
    std::map<int, std::shared_ptr<const Thumbnail>> Run(ThumbnailQueue& queue,
                                                        const JobControl& control,
                                                        const ThumbnailSink& also = {}) {
        // Guards the map, since the sink may be called from several workers at once. The extra
        // sink runs under the same lock, so it must not wait for another result.
        std::mutex mutex;
        std::map<int, std::shared_ptr<const Thumbnail>> results;
        ThumbnailOptions options;
        options.box = 32;
        options.smallBox = 4;
        options.key = key;
        options.decodes = &decodes;
        RunThumbnailJob(archive, queue, options, control,
                        [&](int entry, std::shared_ptr<const Thumbnail> thumbnail) {
                            std::lock_guard<std::mutex> lock(mutex);
                            // emplace refuses a key that is already there, so a second result for
                            // the same entry fails here instead of overwriting the first.
                            EXPECT_TRUE(results.emplace(entry, thumbnail).second) << entry;
                            if (also) also(entry, thumbnail);
                        });
        return results;
    }

    // Declared first and so destroyed last, after the archive whose file lies in it.
    TempDir dir;
    std::string path;
    twVX9::vxPakFile archive;
    uint8_t key[kAssetKeySize];
    std::atomic<int> decodes{0};
};

TEST_F(ThumbnailJobTest, EachDataRegionIsDecodedOnceAndEveryEntryGetsItsResult) {
    std::vector<int> all;
    for (int i = 0; i < archive.GetEntryCount(); ++i) all.push_back(i);
    // Ten entries make eight groups: three aliases were added, but a3.dds stays apart from a.png
    // because its bytes are to be read as another format. Groups follow their first entry, which
    // the tests below use to find them by number.
    const auto groups = GroupByDataRegion(archive, all);
    // a and a2 share a picture; a3 reads the same bytes as a texture; bad and bad2 alike.
    ASSERT_EQ(groups.size(), 8u);
    EXPECT_EQ(groups[0], (std::vector<int>{0, 1}));
    EXPECT_EQ(groups[1], (std::vector<int>{2}));
    EXPECT_EQ(groups[2], (std::vector<int>{3, 4}));

    ThumbnailQueue queue(groups);
    JobControl control;
    control.workers = 2;
    const auto results = Run(queue, control);
    ASSERT_EQ(results.size(), all.size());
    // One decode per group, and one more for bad2, whose group failed on bad.
    EXPECT_EQ(decodes.load(), 9);

    // Compares pointers: both entries hold the same Thumbnail object, not equal copies.
    EXPECT_EQ(results.at(0), results.at(1));
    EXPECT_TRUE(results.at(0)->Ok());
    EXPECT_EQ(results.at(0)->large.Width(), 32);
    EXPECT_EQ(results.at(0)->small.Width(), 4);
    EXPECT_EQ(twPictures::PictureInfoText(results.at(0)->info), "32 x 16, PNG");
    struct Case {
        int entry;
        std::string info;
    } textures[] = {{5, "16 x 8, DXT5, 3 mips"},
                    {6, "8 x 8, BC7, 4 mips, cube map"},
                    {7, "8 x 8, 24-bit RGB, 2 mips"},
                    {8, "8 x 8, BC7, 1 mip, array of 3"}};
    for (const Case& c : textures) {
        ASSERT_TRUE(results.at(c.entry)->Ok())
            << c.entry << twFailures::FailureText(results.at(c.entry)->reason);
        EXPECT_EQ(twPictures::PictureInfoText(results.at(c.entry)->info), c.info);
    }
    // A picture without alpha is opaque inside its square; the margin stays clear.
    EXPECT_EQ(results.at(7)->large.ScanLine(16)[3], 255);
    // At 32 x 16 in a square of 32 the picture starts at row 8, so the corner belongs to the
    // margin.
    EXPECT_EQ(At(results.at(0)->large, 0, 0), kClear);

    // Covers both settings of quiet: the broken DDS entries expect it off, the cut PNG expects it
    // on.
    struct Failure {
        int entry;
        std::string reason;
        bool quiet;
    } failures[] = {
        {2, "Unable to decode DDS image for entry a3.dds (Not a valid DDS file)", false},
        {3, "Unable to decode DDS image for entry bad.dds (Not a valid DDS file)", false},
        {4, "Unable to decode DDS image for entry bad2.dds (Not a valid DDS file)", false},
        {9, "Unable to decode PNG image for entry cut.png", true},
    };
    for (const Failure& f : failures) {
        EXPECT_FALSE(results.at(f.entry)->Ok()) << f.entry;
        EXPECT_EQ(twFailures::FailureText(results.at(f.entry)->reason), f.reason);
        EXPECT_EQ(results.at(f.entry)->quiet, f.quiet) << f.entry;
    }
}

TEST_F(ThumbnailJobTest, PrioritizedGroupsComeFirstAndACancelStopsTheRest) {
    ThumbnailQueue order({{0}, {1}, {2}, {3}, {4}});
    // The numbers are groups, not entries. The repeated 3 counts once and 9, past the end, is
    // ignored. Each later call goes ahead of what earlier calls left waiting, so 4 and then 2
    // overtake 1, and 0, never asked for, comes last. An empty queue gives -1.
    order.Prioritize({3, 1, 3, 9});
    EXPECT_EQ(order.Take(), 3);
    order.Prioritize({4});
    EXPECT_EQ(order.Take(), 4);
    order.Prioritize({3, 2});  // 3 is taken already
    EXPECT_EQ(order.Take(), 2);
    EXPECT_EQ(order.Take(), 1);
    EXPECT_EQ(order.Take(), 0);
    EXPECT_EQ(order.Take(), -1);

    // One worker: the cancel set with the first result stops the job before the next group.
    std::vector<int> all;
    for (int i = 0; i < archive.GetEntryCount(); ++i) all.push_back(i);
    ThumbnailQueue queue(GroupByDataRegion(archive, all));
    queue.Prioritize({5});
    std::atomic<bool> cancel{false};
    JobControl control;
    // With a second worker another group could already be decoding when the cancel is set, and the
    // counts below would vary.
    control.workers = 1;
    control.cancel = &cancel;
    const auto results =
        Run(queue, control, [&](int, std::shared_ptr<const Thumbnail>) { cancel = true; });
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results.begin()->first, 7);  // group 5 is rgb.dds
    EXPECT_EQ(decodes.load(), 1);
}

TEST(ThumbnailCache, KeepsTheRecentlyUsedWithinItsBoundAndTellsKeysApart) {
    const auto make = [] {
        auto t = std::make_shared<Thumbnail>();
        t->large.SetSize(16, 16);
        return std::shared_ptr<const Thumbnail>(t);
    };
    // The bound is given in bytes, so it is measured from a real thumbnail: the cache holds
    // exactly two of this size.
    const size_t one = make()->Bytes();
    ThumbnailCache cache(2 * one);
    twPlatform::FileIdentity pak{1, 2, 300, 400};
    const ThumbnailKey a{pak, 0, 128}, b{pak, 1, 128}, c{pak, 2, 128};
    cache.Insert(a, make());
    cache.Insert(b, make());
    EXPECT_TRUE(cache.Find(a));  // a is now the most recent: b goes first
    cache.Insert(c, make());
    EXPECT_TRUE(cache.Find(a));
    EXPECT_FALSE(cache.Find(b));
    EXPECT_TRUE(cache.Find(c));
    EXPECT_EQ(cache.Count(), 2u);
    EXPECT_EQ(cache.Bytes(), 2 * one);
    // The hits are a twice and c once, the miss is b. The counts are read here because the lookups
    // below add more misses.
    EXPECT_EQ(cache.Hits(), 3u);
    EXPECT_EQ(cache.Misses(), 1u);

    // Another pixel ratio, or the same file changed on disk, is another thumbnail.
    EXPECT_FALSE(cache.Find({pak, 0, 256}));
    twPlatform::FileIdentity changed = pak;
    changed.modifiedNs = 401;
    EXPECT_FALSE(cache.Find({changed, 0, 128}));
    // Replacing a key keeps one copy; one larger than the bound is not kept at all.
    cache.Insert(a, make());
    EXPECT_EQ(cache.Bytes(), 2 * one);
    ThumbnailCache tiny(one - 1);
    tiny.Insert(a, make());
    EXPECT_EQ(tiny.Count(), 0u);
}
