/*
 * Reads archive entries through PreviewReader and compares bytes, pictures, text and search
 * results with data made in the test. Each test but the one for UTF-8 fills a PakWriter; Opened
 * then writes it to a temporary file, opens it and hands out readers, each bound to one entry and
 * able to answer many calls. To get damaged or oddly chunked entries, a test changes what Add
 * returned before Opened writes the archive. Failures are expected to come back as a reason that
 * names the entry.
 */
#include "jobs/Previewreader.h"

#include <gtest/gtest.h>

#include <cstring>

#include "images/Assetimage.h"
#include "images/Ddsimage.h"
#include "tests/fixtures/Imagefixtures.h"
#include "tests/fixtures/Tempdir.h"
#include "tests/jobs/Jobfixtures.h"

using namespace twJobs;

namespace {

// i * 31 in eight bits repeats after 256 bytes, so i >> 9 is mixed in to make blocks of 512 bytes
// differ: byte 0 is 0 and byte 512 is 1. A read that is off by such a block is noticed; the whole
// repeats after 131072 bytes.
std::vector<uint8_t> Pattern(size_t size) {
    std::vector<uint8_t> data(size);
    for (size_t i = 0; i < size; ++i) data[i] = static_cast<uint8_t>((i * 31) ^ (i >> 9));
    return data;
}

// One archive of the given compression with the entries, opened.
struct Opened {
    // Declared before the archive and so destroyed after it, which keeps the file's directory
    // there while the archive is open.
    TempDir dir;
    twVX9::vxPakFile archive;
    uint8_t key[kAssetKeySize] = {};

    // The archive is written here, so changes to the writer's entries must come before. EXPECT is
    // used because the ASSERT macros cannot stand in a constructor.
    explicit Opened(twVX9::PakWriter& writer) {
        const std::string pak = dir.File("p.pak");
        EXPECT_TRUE(writer.WriteTo(pak));
        EXPECT_TRUE(archive.Open(pak));
        MakeAssetKey(kDefaultAssetKeyPhrase, key);
    }
    // Gives the first entry with exactly this path, or -1.
    int Find(const std::string& path) const {
        for (int i = 0; i < archive.GetEntryCount(); ++i) {
            if (archive.GetEntry(i).GetPath() == path) return i;
        }
        return -1;
    }
    // A failed Open marks the test as failed, but the reader is returned all the same. It is
    // opened on the archive and key of this object, so use it while the Opened is alive.
    std::unique_ptr<PreviewReader> Reader(const std::string& path) {
        auto reader = std::make_unique<PreviewReader>();
        twFailures::Failure reason;
        EXPECT_TRUE(reader->Open(archive, Find(path), key, &reason))
            << twFailures::FailureText(reason);
        return reader;
    }
};

}  // namespace

// Ranges anywhere in an entry, stored or in chunks of the writer's size or of other sizes
// (which need the chunks found by inflating them), match the entry's bytes.
TEST(Previewreader, ByteRangesMatchTheEntry) {
    const std::vector<uint8_t> data = Pattern(200000);
    struct Case {
        const char* name;
        uint8_t compression;
        // An empty list leaves the chunking to the writer. The sizes of the odd case add up to the
        // entry: 10000, six times 30000 and 10000 make 200000.
        std::vector<uint32_t> chunks;
    } cases[] = {
        {"stored", 0, {}},
        {"chunked", 1, {}},
        {"odd chunks", 1, {10000, 30000, 30000, 30000, 30000, 30000, 30000, 10000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        twVX9::PakWriter writer(c.compression);
        // These three bytes keep big.bin from being the first data in the archive, so a mix-up of
        // offsets in the archive and in the entry would show.
        writer.Add("a.bin", {1, 2, 3});
        writer.Add("big.bin", data).chunkSizes = c.chunks;
        Opened o(writer);
        auto reader = o.Reader("big.bin");
        EXPECT_EQ(reader->Size(), data.size());
        // The range from 65530 runs to 135530 and, with the odd chunks, crosses their borders at
        // 70000, 100000 and 130000. The one at 199990 asks for 100 bytes and gets the last 10.
        // Those at 200000 and 5000000 start at or past the end and must succeed with no bytes.
        const std::pair<uint64_t, size_t> ranges[] = {{0, 16},       {32760, 20},  {65530, 70000},
                                                      {199990, 100}, {200000, 16}, {5000000, 1}};
        for (const auto& [offset, size] : ranges) {
            std::vector<uint8_t> got;
            twFailures::Failure reason;
            ASSERT_TRUE(reader->ReadBytes(offset, size, &got, &reason))
                << twFailures::FailureText(reason);
            // Both ends are limited to the entry's size. Past the end they are both 200000, which
            // makes an empty range instead of iterators outside the data.
            const size_t end = std::min<size_t>(data.size(), offset + size);
            const size_t from = std::min<size_t>(data.size(), offset);
            EXPECT_EQ(got, std::vector<uint8_t>(data.begin() + from, data.begin() + end)) << offset;
        }
    }
}

// A damaged entry says why, for each view, never an empty answer.
TEST(Previewreader, DamagedEntriesGiveTheirReason) {
    twVX9::PakWriter writer(1);
    // The entry claims 500000 bytes but holds 100000, so a read can lie within its declared size
    // and still find no data.
    writer.Add("cut.txt", Bytes(std::string(100000, 'x'))).size = 500000;
    std::vector<uint8_t> dds = fixtures::MakeDds(fixtures::DxtSpec(TextureKind::Dxt5, 64, 64));
    // The stored bytes are replaced after the entry was made, so its sizes describe a good texture
    // while the data cannot be inflated.
    writer.Add("bad.dds", dds).rawData = std::vector<uint8_t>(100, 0x55);
    writer.Add("broken.dds", Bytes("DDS nothing"));
    writer.Add("broken.png", Bytes("no png"));
    writer.Add("float.dds", fixtures::MakeDds(fixtures::Dx10Spec(2, 8, 8)));
    Opened o(writer);

    auto cut = o.Reader("cut.txt");
    std::vector<uint8_t> bytes;
    twFailures::Failure reason;
    // Offset 450000 is below the declared size, so this is an error and not the short answer that
    // a read past the real end gets.
    EXPECT_FALSE(cut->ReadBytes(450000, 16, &bytes, &reason));
    EXPECT_EQ(twFailures::FailureText(reason).rfind("Unable to read entry cut.txt (", 0), 0u)
        << twFailures::FailureText(reason);
    // 1 MiB is more than the declared size, so the text view asks for the whole entry and meets
    // the missing part too.
    const PreviewText text = cut->ReadText(1 << 20);
    EXPECT_FALSE(text.ok);
    EXPECT_TRUE(text.reason);

    const PreviewPicture bad = o.Reader("bad.dds")->ReadPicture({});
    EXPECT_FALSE(bad.bitmap);
    EXPECT_EQ(twFailures::FailureText(bad.reason)
                  .rfind("Unable to decode DDS image for entry bad.dds (", 0),
              0u)
        << twFailures::FailureText(bad.reason);
    const PreviewPicture broken = o.Reader("broken.dds")->ReadPicture({});
    EXPECT_EQ(
        twFailures::FailureText(broken.reason),
        "Unable to decode DDS image for entry broken.dds (DDS data is shorter than its header)");
    // A format the reader does not decode is named after the reason, as a value of its own.
    const PreviewPicture unknown = o.Reader("float.dds")->ReadPicture({});
    // The outer reason names the entry, and its cause carries the format as data. The check must
    // stop the test, since the next line looks into the cause.
    ASSERT_TRUE(unknown.reason.cause);
    EXPECT_EQ(unknown.reason.cause->format.kind, twPictures::PictureFormat::Kind::Dxgi);
    EXPECT_EQ(twFailures::FailureText(unknown.reason),
              "Unable to decode DDS image for entry float.dds (Unrecognized DDS DXGI image "
              "format, DXGI format 2 (R32G32B32A32_FLOAT))");
    EXPECT_EQ(twFailures::FailureText(o.Reader("broken.png")->ReadPicture({}).reason),
              "Unable to decode PNG image for entry broken.png");
}

// Every plane of a texture: each mip level at its own size down to 1 x 1, each cube face and
// array element, each slice of a volume, with the same pixels as the decoder gives for level 0.
TEST(Previewreader, TexturePlanes) {
    using fixtures::DdsSpec;
    // Seven levels lead from 64 x 32 down to 1 x 1, the full chain for this size.
    DdsSpec mipped = fixtures::DxtSpec(TextureKind::Dxt5, 64, 32, 7);
    mipped.pattern = fixtures::Pattern::Shapes;
    DdsSpec cube = fixtures::DxtSpec(TextureKind::Dxt1, 16, 16, 5);
    // Marks the file as a cube map with its six faces, which the checks of cubeMap and imageCount
    // below depend on.
    cube.caps2 = 0xFE00;
    DdsSpec volume = fixtures::MaskedSpec(32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, 8, 8, 2);
    // Four slices at level 0 and two levels in all; the slices halve with the level as the sides
    // do.
    volume.depth = 4;
    const DdsSpec array = fixtures::Dx10Spec(74, 32, 32, 3);
    const DdsSpec bc7 = fixtures::BcSpec(TextureKind::Bc7, 32, 32, 6);
    twVX9::PakWriter writer(1);
    writer.Add("mipped.dds", fixtures::MakeDds(mipped));
    writer.Add("cube.dds", fixtures::MakeDds(cube));
    writer.Add("volume.dds", fixtures::MakeDds(volume));
    writer.Add("array.dds", fixtures::MakeDds(array));
    writer.Add("bc7.dds", fixtures::MakeDds(bc7));
    writer.Add("pic.png", fixtures::MakePng(12, 10));
    Opened o(writer);

    {
        auto reader = o.Reader("mipped.dds");
        const PreviewPicture level0 = reader->ReadPicture({});
        ASSERT_TRUE(level0.bitmap) << twFailures::FailureText(level0.reason);
        EXPECT_EQ(twPictures::PictureInfoText(level0.info), "64 x 32, DXT5, 7 mips");
        EXPECT_EQ(level0.mipCount, 7);
        // The reference decodes the same file without the reader, so the comparison also covers
        // how the reader finds level 0 in the entry.
        twImageFiles::DDSImage reference;
        const std::vector<uint8_t> file = fixtures::MakeDds(mipped);
        ASSERT_TRUE(reference.LoadFromMemory(file.data(), file.size()));
        const auto expected = reference.ToBitmap();
        ASSERT_TRUE(expected);
        EXPECT_EQ(0, std::memcmp(level0.bitmap->Bits(), expected->Bits(), 64 * 32 * 4));
        // Each side halves but never drops below 1: at level 6, 64 gives 1, and 32 would give 0
        // and stays 1.
        const std::pair<int, int> sizes[] = {{32, 16}, {16, 8}, {8, 4}, {4, 2}, {2, 1}, {1, 1}};
        for (int mip = 1; mip <= 6; ++mip) {
            const PreviewPicture p = reader->ReadPicture({mip, 0, 0});
            ASSERT_TRUE(p.bitmap) << mip << twFailures::FailureText(p.reason);
            EXPECT_EQ(p.bitmap->Width(), sizes[mip - 1].first);
            EXPECT_EQ(p.bitmap->Height(), sizes[mip - 1].second);
        }
        // Out of range asks for the nearest plane there is.
        EXPECT_EQ(reader->ReadPicture({99, 5, 5}).bitmap->Width(), 1);
        // The draft of a large picture: the first level that fits the side.
        EXPECT_EQ(reader->DraftLevel(16), 2);
        // Level 0 is 64 wide and does not fit 40, level 1 with 32 x 16 does. For 64 the full
        // picture fits, so the draft is level 0.
        EXPECT_EQ(reader->DraftLevel(40), 1);
        EXPECT_EQ(reader->DraftLevel(64), 0);
        EXPECT_EQ(level0.fullWidth, 64);
        // The full size is that of level 0 whichever level was read: level 3 itself is 8 x 4.
        EXPECT_EQ(reader->ReadPicture({3, 0, 0}).fullHeight, 32);
    }
    {
        auto reader = o.Reader("cube.dds");
        const PreviewPicture face0 = reader->ReadPicture({0, 0, 0});
        // Faces are counted from 0, so 5 is the last of the six.
        const PreviewPicture face5 = reader->ReadPicture({0, 5, 0});
        ASSERT_TRUE(face5.bitmap) << twFailures::FailureText(face5.reason);
        EXPECT_TRUE(face5.cubeMap);
        EXPECT_EQ(face5.imageCount, 6);
        EXPECT_EQ(face5.bitmap->Width(), 16);
    }
    {
        auto reader = o.Reader("volume.dds");
        const PreviewPicture first = reader->ReadPicture({0, 0, 0});
        const PreviewPicture last = reader->ReadPicture({0, 0, 3});
        ASSERT_TRUE(last.bitmap) << twFailures::FailureText(last.reason);
        EXPECT_EQ(first.sliceCount, 4);
        // The slice count belongs to the level that was read: 4 at level 0, 2 at level 1.
        EXPECT_EQ(reader->ReadPicture({1, 0, 0}).sliceCount, 2);
        EXPECT_EQ(last.bitmap->Width(), 8);
    }
    {
        // Array elements use the same index as cube faces, and imageCount counts either; cubeMap
        // tells which they are.
        const PreviewPicture p = o.Reader("array.dds")->ReadPicture({0, 2, 0});
        ASSERT_TRUE(p.bitmap) << twFailures::FailureText(p.reason);
        EXPECT_EQ(p.imageCount, 3);
        EXPECT_FALSE(p.cubeMap);
    }
    {
        auto reader = o.Reader("bc7.dds");
        // Six levels from 32 x 32 make level 5 the 1 x 1 one, smaller than a 4 x 4 block, so a
        // single pixel of the block is shown.
        const PreviewPicture p = reader->ReadPicture({5, 0, 0});
        ASSERT_TRUE(p.bitmap) << twFailures::FailureText(p.reason);
        EXPECT_EQ(p.bitmap->Width(), 1);
        EXPECT_EQ(twPictures::PictureFormatText(p.info.format), "BC7");
    }
    const PreviewPicture png = o.Reader("pic.png")->ReadPicture({});
    ASSERT_TRUE(png.bitmap);
    // 12 x 10 does not fit a side of 4, but a PNG has no smaller level, so the draft is level 0
    // all the same.
    EXPECT_EQ(o.Reader("pic.png")->DraftLevel(4), 0);
    EXPECT_EQ(twPictures::PictureInfoText(png.info), "12 x 10, PNG");
    EXPECT_EQ(png.mipCount, 1);
}

TEST(Previewreader, TextHeadsAndKinds) {
    std::string longText;
    while (longText.size() < 3000) longText += "line \xC3\xA4 of text\n";
    // Nine letters and three bytes are 12 in all, so the limit of 11 used below leaves two of the
    // three bytes.
    std::string cutInside = std::string(9, 'a') + "\xE2\x82\xAC";  // the limit cuts the euro sign
    twVX9::PakWriter writer(1);
    writer.Add("notes.txt", Bytes(longText));
    writer.Add("latin1.cfg", Bytes("caf\xE9 cr\xE8me\n"));
    // Binary data under a name that says nothing of a picture or a text, for which the byte view
    // is to be suggested.
    writer.Add("data.bin", Pattern(5000));
    writer.Add("euro.txt", Bytes(cutInside));
    writer.Add("empty.txt", {});
    // There is no data to judge by, so the suggestion of a picture can come only from the name.
    writer.Add("pic.dds", {});
    Opened o(writer);

    EXPECT_EQ(o.Reader("notes.txt")->Suggest(), PreviewKind::Text);
    EXPECT_EQ(o.Reader("latin1.cfg")->Suggest(), PreviewKind::Text);
    EXPECT_EQ(o.Reader("data.bin")->Suggest(), PreviewKind::Bytes);
    EXPECT_EQ(o.Reader("empty.txt")->Suggest(), PreviewKind::Text);
    EXPECT_EQ(o.Reader("pic.dds")->Suggest(), PreviewKind::Picture);

    const PreviewText whole = o.Reader("notes.txt")->ReadText();
    ASSERT_TRUE(whole.ok);
    EXPECT_EQ(whole.text, longText);
    EXPECT_FALSE(whole.cut);
    EXPECT_FALSE(whole.latin1);
    const PreviewText head = o.Reader("notes.txt")->ReadText(100);
    EXPECT_TRUE(head.cut);
    // Each line is 16 bytes long, so byte 100 falls right after "line" in the seventh. No
    // character is split there, and the head has the full 100 bytes.
    EXPECT_EQ(head.text, longText.substr(0, 100));

    const PreviewText latin = o.Reader("latin1.cfg")->ReadText();
    EXPECT_TRUE(latin.latin1);
    // Bytes that are not valid UTF-8 are read as Latin-1 and handed out as UTF-8: 0xE9 becomes
    // 0xC3 0xA9.
    EXPECT_EQ(latin.text, "caf\xC3\xA9 cr\xC3\xA8me\n");

    const PreviewText euro = o.Reader("euro.txt")->ReadText(11);
    EXPECT_TRUE(euro.cut);
    EXPECT_FALSE(euro.latin1);
    // The two bytes left of the euro sign are dropped. They must not count as invalid UTF-8
    // either, or the text would be taken for Latin-1.
    EXPECT_EQ(euro.text, std::string(9, 'a'));
}

TEST(Previewreader, Utf8Rules) {
    struct Case {
        const char* bytes;
        // Says that the bytes may stop inside a character because of a read limit. It excuses an
        // unfinished sequence at the very end and nothing else, so a lone continuation byte or an
        // overlong lead byte stays invalid.
        bool cutEnd;
        bool valid;
    } cases[] = {
        {"plain", false, true},
        {"\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80", false, true},
        {"\xC3", false, false},
        {"\xC3", true, true},
        {"\xC0\xAF", false, false},          // overlong "/"
        {"\xED\xA0\x80", false, false},      // a surrogate
        {"\xF4\x90\x80\x80", false, false},  // past U+10FFFF
        {"\xA4", true, false},               // a lone continuation byte
        {"a\xF0\x9F\x98", true, true},       // three of four bytes at the end
        {"\xE2\x82"
         "a",
         true, false},              // cut short before the end is no cut
        {"\xC1\xBF", true, false},  // an overlong lead byte, cut or not
    };
    for (const Case& c : cases) {
        const auto* data = reinterpret_cast<const uint8_t*>(c.bytes);
        // strlen gives the length, so a case must not contain a NUL byte.
        EXPECT_EQ(IsValidUtf8(data, std::strlen(c.bytes), c.cutEnd), c.valid) << c.bytes;
    }
}

// A search finds the first match at or after its start, or the last one before it, within a
// window of the entry and across two (a match over the 1 MiB boundary), stored or in chunks,
// letter case ignored only when asked.
TEST(Previewreader, FindsPatternsForwardAndBackward) {
    const size_t window = size_t{1} << 20;
    // The zeros match none of the patterns, so the three texts put in below are the only hits.
    std::vector<uint8_t> data(3 * window, 0);
    const auto put = [&data](size_t at, const std::string& text) {
        std::copy(text.begin(), text.end(), data.begin() + static_cast<ptrdiff_t>(at));
    };
    put(100, "Needle");
    // "nee" ends the first window and "dle" begins the second, so a search that looks at each
    // window alone would miss it.
    put(window - 3, "needle");  // over the first window's end
    put(2 * window + 5, "NEEDLE");
    // Forward, a match may begin at the start position itself; from window - 2 the one at window -
    // 3 is already behind. Backward, it must begin before that position, so from 100 the match at
    // 100 is not found. A start past the end, 5 * window, works like the end. An empty pattern
    // finds nothing and is no error.
    struct Case {
        const char* pattern;
        uint64_t from;
        bool forward;
        bool ignoreCase;
        int64_t found;
    } cases[] = {
        {"needle", 0, true, true, 100},
        {"needle", 101, true, true, static_cast<int64_t>(window - 3)},
        {"needle", window - 2, true, true, static_cast<int64_t>(2 * window + 5)},
        {"needle", 0, true, false, static_cast<int64_t>(window - 3)},
        {"NEEDLE", 0, true, false, static_cast<int64_t>(2 * window + 5)},
        {"needle", 2 * window + 6, true, true, -1},
        {"needle", 3 * window, false, true, static_cast<int64_t>(2 * window + 5)},
        {"needle", 2 * window + 5, false, true, static_cast<int64_t>(window - 3)},
        {"needle", window - 3, false, true, 100},
        {"needle", 100, false, true, -1},
        {"Needle", 5 * window, false, false, 100},
        {"absent", 0, true, true, -1},
        {"", 0, true, true, -1},
    };
    for (uint8_t compression : {uint8_t{0}, uint8_t{1}}) {
        twVX9::PakWriter writer(compression);
        writer.Add("big.bin", data);
        Opened o(writer);
        // One reader serves the whole table, so what a search leaves behind in it must not change
        // the next one.
        auto reader = o.Reader("big.bin");
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.pattern) + " from " + std::to_string(c.from) +
                         (c.forward ? " forward" : " backward") + " compression " +
                         std::to_string(compression));
            // -1 is the answer for no match, so the variable starts at -2 to show a call that did
            // not set it.
            int64_t found = -2;
            twFailures::Failure reason;
            // The call succeeds without a match too; false is for a search that was cancelled or
            // could not read.
            ASSERT_TRUE(reader->Find(c.pattern, c.from, c.forward, c.ignoreCase, &found, &reason))
                << twFailures::FailureText(reason);
            EXPECT_EQ(found, c.found);
        }
    }
}

// A search that is cancelled stops and says so; one in a damaged entry gives its reason.
TEST(Previewreader, FindStopsWhenCancelledOrDamaged) {
    twVX9::PakWriter writer(1);
    // The data has no "x", so an uncancelled search would run through the 3 MiB and succeed with
    // no match.
    writer.Add("big.bin", std::vector<uint8_t>(size_t{3} << 20, 1));
    writer.Add("cut.bin", std::vector<uint8_t>(100000, 2)).size = 500000;
    Opened o(writer);
    int64_t found = 0;
    twFailures::Failure reason;
    auto reader = o.Reader("big.bin");
    // The flag is set before the search starts, so the test needs neither a second thread nor
    // timing.
    std::atomic<bool> cancel{true};
    reader->SetCancel(&cancel);
    EXPECT_FALSE(reader->Find("x", 0, true, false, &found, &reason));
    EXPECT_TRUE(reason.Is(twFailures::ReadCode::Cancelled));
    // Cleared so that the checks below cannot see the reason of the cancelled search.
    reason = {};
    auto cut = o.Reader("cut.bin");
    // The pattern is not in the 100000 bytes that exist, so the search runs on into the part that
    // the entry merely claims to have.
    EXPECT_FALSE(cut->Find("x", 0, true, false, &found, &reason));
    EXPECT_TRUE(reason.Is(twFailures::DecodeCode::ReadEntry));
    EXPECT_EQ(reason.path, "cut.bin");
}
