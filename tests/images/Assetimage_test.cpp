#include "images/Assetimage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "archive/Pakwriter.h"
#include "archive/Vx9pakfile.h"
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

}  // namespace
