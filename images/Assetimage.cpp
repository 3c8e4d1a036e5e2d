#include "images/Assetimage.h"

#include <cstring>

#include "support/Bytes.h"

namespace {

constexpr uint8_t kAssetMagic[4] = {'V', 'T', 'E', 'X'};
constexpr size_t kVersionSize = 2;
constexpr size_t kFlagSize = 1;
constexpr uint16_t kScrambledVersion = 1;
constexpr uint8_t kScrambledFlag = 1;

const std::string& PhraseOrDefault(const std::string& phrase) {
    static const std::string builtIn = kDefaultAssetKeyPhrase;
    return phrase.empty() ? builtIn : phrase;
}

}  // namespace

void RepeatPhraseIntoKey(const std::string& phrase, uint8_t* key) {
    const std::string& p = PhraseOrDefault(phrase);
    const size_t length = p.size();
    if (length >= kAssetKeySize) {
        std::memcpy(key, p.data(), kAssetKeySize);
        return;
    }
    // Whole copies at 0, L, 2L, ..., then the phrase's first (16 mod L) characters at the end.
    const size_t whole = kAssetKeySize / length;
    for (size_t i = 0; i < whole; ++i) std::memcpy(key + i * length, p.data(), length);
    const size_t rest = kAssetKeySize % length;
    std::memcpy(key + kAssetKeySize - rest, p.data(), rest);
}

void MakeAssetKey(const std::string& phrase, uint8_t* key) {
    RepeatPhraseIntoKey(phrase, key);
    // Each byte becomes (4 key[i] + 5 a) mod 256, and a grows by a tenth of the new byte.
    uint32_t a = 1;
    for (int i = 0; i < kAssetKeySize; ++i) {
        const uint8_t b = static_cast<uint8_t>(key[i] * 4 + a * 5);
        key[i] = b;
        a = (a + b / 10) & 0xFF;
    }
}

void DescrambleAssetData(const uint8_t* key, uint8_t* bytes, uint32_t count) {
    // byte = (byte - k / 10) XOR k, with k = key[i mod 16] and the subtraction in 8 bits.
    uint8_t sub[kAssetKeySize];
    for (int i = 0; i < kAssetKeySize; ++i) sub[i] = static_cast<uint8_t>(key[i] / 10);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t k = i % kAssetKeySize;
        bytes[i] = static_cast<uint8_t>((bytes[i] - sub[k]) ^ key[k]);
    }
}

bool UnwrapAssetImage(uint8_t* data, size_t size, const uint8_t* key, size_t* start) {
    *start = 0;
    if (size < sizeof kAssetMagic || std::memcmp(data, kAssetMagic, sizeof kAssetMagic) != 0)
        return true;
    size_t pos = sizeof kAssetMagic;
    if (size - pos < kVersionSize) return false;
    const uint16_t version = twBytes::LoadLE16(data + pos);
    pos += kVersionSize;
    bool scrambled = false;
    if (version == kScrambledVersion) {
        if (size - pos < kFlagSize) return false;
        scrambled = data[pos] == kScrambledFlag;
        pos += kFlagSize;
    }
    // The key's cycle starts at the picture's first byte.
    if (scrambled) DescrambleAssetData(key, data + pos, static_cast<uint32_t>(size - pos));
    *start = pos;
    return true;
}
