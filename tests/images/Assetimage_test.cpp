#include "images/Assetimage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "archive/Pakwriter.h"
#include "archive/Vx9pakfile.h"
#include "support/Logger.h"
#include "tests/fixtures/Imagefixtures.h"
#include "tests/fixtures/Tempdir.h"

using namespace fixtures;

namespace {

std::string KeyText(const uint8_t* key) {
    return std::string(key, key + kAssetKeySize);
}

TEST(AssetKey, BuiltInPhraseIsFourteenAsciiCharacters) {
    const std::string phrase = kDefaultAssetKeyPhrase;
    ASSERT_EQ(phrase.size(), 14u);
    for (char c : phrase) EXPECT_TRUE(c > ' ' && c < 127) << int(c);
}

TEST(AssetKey, RepeatPhraseIntoKey) {
    const std::string builtIn = kDefaultAssetKeyPhrase;
    struct Case {
        std::string phrase, key;
    };
    const Case cases[] = {
        {"abc", "abcabcabcabcabca"},
        {"x", std::string(16, 'x')},
        {"0123456", "0123456012345601"},
        {"abcdefghijklmnop", "abcdefghijklmnop"},
        {"abcdefghijklmnopqrstuvwxyz", "abcdefghijklmnop"},
        {builtIn, builtIn + builtIn.substr(0, 2)},
        {"", builtIn + builtIn.substr(0, 2)},
    };
    for (const Case& c : cases) {
        uint8_t key[kAssetKeySize];
        std::memset(key, 0xEE, sizeof key);
        RepeatPhraseIntoKey(c.phrase, key);
        EXPECT_EQ(KeyText(key), c.key) << "'" << c.phrase << "'";
    }
}

TEST(AssetKey, MakeAssetKeyMixesEachByteWithTheRunningValue) {
    struct Case {
        std::string phrase;
        std::vector<uint8_t> key;
    };
    const Case cases[] = {
        // Every new byte is 0 * 4 + 1 * 5 = 5, below 10, so the running value stays 1.
        {std::string(16, '\0'), std::vector<uint8_t>(16, 5)},
        {std::string(16, 'd'),
         {149, 219, 68, 98, 143, 213, 62, 92, 137, 202, 46, 66, 96, 141, 211, 60}},
    };
    for (const Case& c : cases) {
        uint8_t key[kAssetKeySize];
        MakeAssetKey(c.phrase, key);
        EXPECT_EQ(std::vector<uint8_t>(key, key + 16), c.key);
    }
    uint8_t fromEmpty[kAssetKeySize], fromBuiltIn[kAssetKeySize];
    MakeAssetKey("", fromEmpty);
    MakeAssetKey(kDefaultAssetKeyPhrase, fromBuiltIn);
    EXPECT_EQ(KeyText(fromEmpty), KeyText(fromBuiltIn));
}

TEST(DescrambleAssetData, ZeroKeyAndTheTenthOfTheKeyByte) {
    std::vector<uint8_t> data(100);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 37);
    const std::vector<uint8_t> original = data;
    const uint8_t zero[kAssetKeySize] = {};
    DescrambleAssetData(zero, data.data(), static_cast<uint32_t>(data.size()));
    EXPECT_EQ(data, original);

    uint8_t key[kAssetKeySize];
    MakeAssetKey(kDefaultAssetKeyPhrase, key);
    std::vector<uint8_t> tenths(40);
    for (size_t i = 0; i < tenths.size(); ++i) tenths[i] = key[i % 16] / 10;
    DescrambleAssetData(key, tenths.data(), static_cast<uint32_t>(tenths.size()));
    for (size_t i = 0; i < tenths.size(); ++i) EXPECT_EQ(tenths[i], key[i % 16]) << i;
}

TEST(DescrambleAssetData, UndoesScramblingForEveryLength) {
    std::mt19937 random(3);
    uint8_t key[kAssetKeySize];
    MakeAssetKey("round trip", key);
    for (size_t length : {0, 1, 15, 16, 17, 1000}) {
        std::vector<uint8_t> data(length);
        for (auto& b : data) b = static_cast<uint8_t>(random());
        std::vector<uint8_t> scrambled = data;
        ScrambleAssetData(key, scrambled.data(), scrambled.size());
        if (length >= 16) {
            EXPECT_NE(scrambled, data);
        }
        DescrambleAssetData(key, scrambled.data(), static_cast<uint32_t>(length));
        EXPECT_EQ(scrambled, data) << length;
    }
}

std::vector<uint8_t> Bytes(const std::string& s) {
    return {s.begin(), s.end()};
}

TEST(UnwrapAssetImage, ContainerVersionsFlagsAndShortHeaders) {
    uint8_t key[kAssetKeySize];
    MakeAssetKey(kDefaultAssetKeyPhrase, key);
    const std::vector<uint8_t> payload = Bytes("\x89PNG payload bytes, long enough to scramble");
    std::vector<uint8_t> scrambledPayload = payload;
    ScrambleAssetData(key, scrambledPayload.data(), scrambledPayload.size());
    auto concat = [](std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    struct Case {
        const char* name;
        std::vector<uint8_t> in;
        bool ok;
        std::vector<uint8_t> out;
    };
    const Case cases[] = {
        {"no magic: a PNG as a whole", payload, true, payload},
        {"shorter than the magic", Bytes("VTE"), true, Bytes("VTE")},
        {"version 1, flag 0", concat(Bytes(std::string("VTEX\x01\x00\x00", 7)), payload), true,
         payload},
        {"version 1, flag 1", concat(Bytes(std::string("VTEX\x01\x00\x01", 7)), scrambledPayload),
         true, payload},
        {"version 1, flag 2 is plain",
         concat(Bytes(std::string("VTEX\x01\x00\x02", 7)), scrambledPayload), true,
         scrambledPayload},
        {"version 2 has no flag", concat(Bytes(std::string("VTEX\x02\x00", 6)), payload), true,
         payload},
        {"version 0x0101 is not 1", concat(Bytes(std::string("VTEX\x01\x01\x01", 7)), payload),
         true, concat({1}, payload)},
        {"version 2, no payload", Bytes(std::string("VTEX\x02\x00", 6)), true, {}},
        {"version 1, flag 1, no payload", Bytes(std::string("VTEX\x01\x00\x01", 7)), true, {}},
        {"magic alone", Bytes("VTEX"), false, {}},
        {"one version byte", Bytes(std::string("VTEX\x01", 5)), false, {}},
        {"version 1 without its flag", Bytes(std::string("VTEX\x01\x00", 6)), false, {}},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = c.in;
        size_t start = 0;
        const bool ok = UnwrapAssetImage(bytes.data(), bytes.size(), key, &start);
        EXPECT_EQ(ok, c.ok) << c.name;
        if (c.ok) {
            EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(start),
                                           bytes.end()),
                      c.out)
                << c.name;
        }
    }
    // The fixture's container and the reader agree.
    std::vector<uint8_t> made = MakeAssetImage(payload, 1, true, key);
    size_t start = 0;
    ASSERT_TRUE(UnwrapAssetImage(made.data(), made.size(), key, &start));
    EXPECT_EQ(std::vector<uint8_t>(made.begin() + static_cast<std::ptrdiff_t>(start), made.end()),
              payload);
}

class CapturingSink : public LogSink {
  public:
    struct Line {
        std::string text;
        uint32_t colour;
        bool bold;
    };
    std::vector<Line> lines;
    void AppendLine(const std::string& line, uint32_t colour, bool bold) override {
        lines.push_back({line, colour, bold});
    }
    int LineCount() const override { return static_cast<int>(lines.size()); }
    void DeleteFirstLine() override { lines.erase(lines.begin()); }
    void Clear() override { lines.clear(); }
};

class DecodePreview : public testing::Test {
  protected:
    void SetUp() override {
        SetLogSink(&sink);
        MakeAssetKey(kDefaultAssetKeyPhrase, key);
        uint8_t otherKey[kAssetKeySize];
        MakeAssetKey("some other phrase", otherKey);

        twVX9::PakWriter writer(1);
        const auto png = MakePng(20, 12, Pattern::Shapes);
        writer.Add("pics/a.png", png);
        writer.Add("pics/PICTURE.PNG", MakePng(9, 9, Pattern::Checker, LCT_PALETTE, 4));
        writer.Add("pics/picture.png", png);
        writer.Add("pics/picture.jpg", png);
        writer.Add("pics/noextension", png);
        writer.Add("pics/damaged.png", Bytes("\x89PNG but nothing after"));
        writer.Add("pics/empty.png", {});
        writer.Add("assets/plain.img", png);
        writer.Add("assets/v1.img", MakeAssetImage(png, 1, false, key));
        writer.Add("assets/scrambled.Img", MakeAssetImage(png, 1, true, key));
        writer.Add("assets/v2.img", MakeAssetImage(png, 2, false, key));
        writer.Add("assets/wrongkey.img", MakeAssetImage(png, 1, true, otherKey));
        writer.Add("assets/cut.img", Bytes(std::string("VTEX\x01\x00", 6)));
        writer.Add("assets/empty.img", {});
        writer.Add("ui/logo.dds", Bytes("not a texture at all"));
        writer.Add("ui/tiny.dds", MakeDds(DxtSpec(TextureKind::Dxt1, 6, 6)));
        writer.Add("ui/good.DDS", MakeDds(DxtSpec(TextureKind::Dxt5, 16, 8)));
        writer.Add("ui/empty.dds", {});
        path = dir.File("preview.pak");
        ASSERT_TRUE(writer.WriteTo(path));
        ASSERT_TRUE(archive.Open(path)) << archive.GetLastError();
    }
    void TearDown() override { SetLogSink(nullptr); }

    std::unique_ptr<Bitmap> Decode(const std::string& entryPath) {
        for (const auto& e : archive.GetEntries())
            if (e.GetPath() == entryPath)
                return DecodePreviewBitmap(archive, e, e.GetFileName(), key);
        ADD_FAILURE() << "no entry " << entryPath;
        return nullptr;
    }

    TempDir dir;
    std::string path;
    twVX9::vxPakFile archive;
    CapturingSink sink;
    uint8_t key[kAssetKeySize];
};

TEST_F(DecodePreview, DecodesByExtensionInAnyCase) {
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
        auto bitmap = Decode(c.path);
        if (c.width == 0) {
            EXPECT_FALSE(bitmap) << c.path;
            continue;
        }
        ASSERT_TRUE(bitmap) << c.path;
        EXPECT_EQ(bitmap->Width(), c.width) << c.path;
        EXPECT_EQ(bitmap->Height(), c.height) << c.path;
    }
    EXPECT_TRUE(sink.lines.empty()) << "only the three failures are logged: " << sink.lines[0].text;

    // The asset image shows the same pixels as the plain PNG.
    auto plain = Decode("pics/a.png");
    auto scrambled = Decode("assets/scrambled.Img");
    ASSERT_TRUE(plain && scrambled);
    EXPECT_EQ(0, std::memcmp(plain->Bits(), scrambled->Bits(), 20 * 12 * 4));
}

TEST_F(DecodePreview, LogsTheThreeFailuresAsErrorLines) {
    struct Case {
        const char* path;
        std::string message;
    };
    const Case cases[] = {
        {"pics/empty.png", "Unable to decode PNG image for entry pics/empty.png"},
        {"assets/empty.img", "Unable to decode PNG image for entry assets/empty.img"},
        {"ui/logo.dds", "Unable to decode DDS image for entry ui/logo.dds (Not a valid DDS file)"},
        {"ui/tiny.dds",
         "Unable to decode DDS image to bitmap for entry ui/tiny.dds (No texture loaded)"},
    };
    for (const Case& c : cases) {
        sink.lines.clear();
        EXPECT_FALSE(Decode(c.path)) << c.path;
        ASSERT_EQ(sink.lines.size(), 1u) << c.path;
        const std::string& line = sink.lines[0].text;
        const std::string tail = ": " + c.message;
        ASSERT_GE(line.size(), tail.size());
        EXPECT_EQ(line.substr(line.size() - tail.size()), tail);
        EXPECT_EQ(sink.lines[0].colour, kLogColourRed);
        EXPECT_TRUE(sink.lines[0].bold);
    }
}

}  // namespace
