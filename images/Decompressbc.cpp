#include "images/Decompressbc.h"

#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "images/Blockwalk.h"
#include "support/Bytes.h"

// Pixels are written as 32-bit words (PackRgba, images/Blockwalk.h).

namespace {

using twBytes::LoadLE64;

// Pixel by pixel: the row's words are made one at a time, and a 16-byte copy of them would
// wait for all four stores to reach memory before it could load them (no store forwarding).
inline void StoreRow(uint8_t* dst, const uint32_t row[4]) {
    for (int c = 0; c < 4; ++c) std::memcpy(dst + 4 * c, &row[c], 4);
}

// The 128 bits of a block, read from the lowest bit up, as the formats number them.
class BlockBits {
  public:
    explicit BlockBits(const uint8_t* src) {
        const uint64_t lo = LoadLE64(src), hi = LoadLE64(src + 8);
        bits = (static_cast<unsigned __int128>(hi) << 64) | lo;
    }
    // The next n bits (0 <= n <= 31) as a number.
    uint32_t Take(int n) {
        const uint32_t value = static_cast<uint32_t>(bits) & ((1u << n) - 1);
        bits >>= n;
        return value;
    }

    // Drops the next n bits (0 <= n < 128).
    void Skip(int n) { bits >>= n; }

    // The next 64 bits without taking them.
    uint64_t Peek64() const { return static_cast<uint64_t>(bits); }

  private:
    unsigned __int128 bits;
};

// v with a zero bit put in at bit pos, the bits from pos up moving one place up.
inline uint64_t InsertZeroBit(uint64_t v, int pos) {
    return ((v >> pos) << (pos + 1)) | (v & ((uint64_t{1} << pos) - 1));
}

// ---- BC4 and BC5 --------------------------------------------------------------------------

// A signed endpoint byte (two's complement, -128..127) as the unsigned value it is shown
// with: 127 + floor((v + 1) / 2), so -128 -> 63, -1 and 0 -> 127, 127 -> 191.
inline uint32_t SignedEndpoint(uint8_t stored) {
    const uint32_t offset = stored ^ 0x80u;  // v + 128
    return ((offset + 129) >> 1) - 1;
}

// The 16 values of one 8-byte channel block. The palette, with a0, a1 the endpoints:
//   a0 > a1:  e(i+1) = ((7 - i) a0 + i a1) / 7 for i = 1..6
//   a0 <= a1: e(i+1) = ((5 - i) a0 + i a1) / 5 for i = 1..4, e6 = 0, e7 = 255
// divisions dropping the remainder; then a 3-bit index per pixel, pixel k at bits 3k.
inline void ChannelValues(const uint8_t* src, bool isSigned, uint8_t out[16]) {
    const uint32_t a0 = isSigned ? SignedEndpoint(src[0]) : src[0];
    const uint32_t a1 = isSigned ? SignedEndpoint(src[1]) : src[1];
    uint8_t palette[8];
    palette[0] = static_cast<uint8_t>(a0);
    palette[1] = static_cast<uint8_t>(a1);
    if (a0 > a1) {
        for (uint32_t i = 1; i <= 6; ++i)
            palette[i + 1] = static_cast<uint8_t>(((7 - i) * a0 + i * a1) / 7);
    } else {
        for (uint32_t i = 1; i <= 4; ++i)
            palette[i + 1] = static_cast<uint8_t>(((5 - i) * a0 + i * a1) / 5);
        palette[6] = 0;
        palette[7] = 255;
    }
    uint64_t indices = LoadLE64(src) >> 16;
    for (int k = 0; k < 16; ++k, indices >>= 3) out[k] = palette[indices & 7];
}

void Bc4(uint8_t* dst, size_t pitch, const uint8_t* src, bool isSigned) {
    uint8_t grey[16];
    ChannelValues(src, isSigned, grey);
    for (int r = 0; r < 4; ++r, dst += pitch) {
        uint32_t row[4];
        for (int c = 0; c < 4; ++c) row[c] = grey[4 * r + c] * 0x010101u | 0xFF000000u;
        StoreRow(dst, row);
    }
}

void Bc5(uint8_t* dst, size_t pitch, const uint8_t* src, bool isSigned) {
    uint8_t red[16], green[16];
    ChannelValues(src, isSigned, red);
    ChannelValues(src + 8, isSigned, green);
    for (int r = 0; r < 4; ++r, dst += pitch) {
        uint32_t row[4];
        for (int c = 0; c < 4; ++c) row[c] = PackRgba(red[4 * r + c], green[4 * r + c], 0, 255);
        StoreRow(dst, row);
    }
}

// ---- Partitions shared by BC6H and BC7 ----------------------------------------------------

// Subset of each pixel for the 64 two-subset partitions: bit i is pixel i (x-major rows).
constexpr uint16_t kPartition2[64] = {
    0xCCCC, 0x8888, 0xEEEE, 0xECC8, 0xC880, 0xFEEC, 0xFEC8, 0xEC80, 0xC800, 0xFFEC, 0xFE80,
    0xE800, 0xFFE8, 0xFF00, 0xFFF0, 0xF000, 0xF710, 0x008E, 0x7100, 0x08CE, 0x008C, 0x7310,
    0x3100, 0x8CCE, 0x088C, 0x3110, 0x6666, 0x366C, 0x17E8, 0x0FF0, 0x718E, 0x399C, 0xAAAA,
    0xF0F0, 0x5A5A, 0x33CC, 0x3C3C, 0x55AA, 0x9696, 0xA55A, 0x73CE, 0x13C8, 0x324C, 0x3BDC,
    0x6996, 0xC33C, 0x9966, 0x0660, 0x0272, 0x04E4, 0x4E40, 0x2720, 0xC936, 0x936C, 0x39C6,
    0x639C, 0x9336, 0x9CC6, 0x817E, 0xE718, 0xCCF0, 0x0FCC, 0x7744, 0xEE22,
};
// Subset of each pixel for the 64 three-subset partitions: bits 2i, 2i + 1 are pixel i.
constexpr uint32_t kPartition3[64] = {
    0xAA685050, 0x6A5A5040, 0x5A5A4200, 0x5450A0A8, 0xA5A50000, 0xA0A05050, 0x5555A0A0, 0x5A5A5050,
    0xAA550000, 0xAA555500, 0xAAAA5500, 0x90909090, 0x94949494, 0xA4A4A4A4, 0xA9A59450, 0x2A0A4250,
    0xA5945040, 0x0A425054, 0xA5A5A500, 0x55A0A0A0, 0xA8A85454, 0x6A6A4040, 0xA4A45000, 0x1A1A0500,
    0x0050A4A4, 0xAAA59090, 0x14696914, 0x69691400, 0xA08585A0, 0xAA821414, 0x50A4A450, 0x6A5A0200,
    0xA9A58000, 0x5090A0A8, 0xA8A09050, 0x24242424, 0x00AA5500, 0x24924924, 0x24499224, 0x50A50A50,
    0x500AA550, 0xAAAA4444, 0x66660000, 0xA5A0A5A0, 0x50A050A0, 0x69286928, 0x44AAAA44, 0x66666600,
    0xAA444444, 0x54A854A8, 0x95809580, 0x96969600, 0xA85454A8, 0x80959580, 0xAA141414, 0x96960000,
    0xAAAA1414, 0xA05050A0, 0xA0A5A5A0, 0x96000000, 0x40804080, 0xA9A8A9A8, 0xAAAAAA44, 0x2A4A5254,
};
constexpr uint8_t kAnchor2[64] = {
    15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 2,  8, 2,  2, 8,
    8,  15, 2,  8,  2,  2,  8,  8,  2,  2,  15, 15, 6,  8,  2,  8,  15, 15, 2, 8,  2, 2,
    2,  15, 15, 6,  6,  2,  6,  8,  15, 15, 2,  2,  15, 15, 15, 15, 15, 2,  2, 15,
};
constexpr uint8_t kAnchor3Second[64] = {
    3,  3,  15, 15, 8, 3,  15, 15, 8,  8,  6, 6,  6, 5,  3, 3,  3,  3,  8,  15, 3,  3,
    6,  10, 5,  8,  8, 6,  8,  5,  15, 15, 8, 15, 3, 5,  6, 10, 8,  15, 15, 3,  15, 5,
    15, 15, 15, 15, 3, 15, 5,  5,  5,  8,  5, 10, 5, 10, 8, 13, 15, 12, 3,  3,
};
constexpr uint8_t kAnchor3Third[64] = {
    15, 8, 8, 3,  15, 15, 3,  8,  15, 15, 15, 15, 15, 15, 15, 8,  15, 8,  15, 3,  15, 8,
    15, 8, 3, 15, 6,  10, 15, 15, 10, 8,  15, 3,  15, 10, 10, 8,  9,  10, 6,  15, 8,  15,
    3,  6, 6, 8,  15, 3,  15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 3,  15, 15, 8,
};

// Interpolation weights out of 64 for 2-, 3- and 4-bit indices:
//   value = ((64 - w) e0 + w e1 + 32) >> 6
constexpr uint8_t kWeights2[4] = {0, 21, 43, 64};
constexpr uint8_t kWeights3[8] = {0, 9, 18, 27, 37, 46, 55, 64};
constexpr uint8_t kWeights4[16] = {0, 4, 9, 13, 17, 21, 26, 30, 34, 38, 43, 47, 51, 55, 60, 64};

inline const uint8_t* WeightsFor(int indexBits) {
    return indexBits == 2 ? kWeights2 : indexBits == 3 ? kWeights3 : kWeights4;
}

// Subset of pixel i (0 for one subset).
inline int SubsetOf(int subsets, uint32_t partition, int i) {
    if (subsets == 2) return (kPartition2[partition] >> i) & 1;
    if (subsets == 3) return (kPartition3[partition] >> (2 * i)) & 3;
    return 0;
}

// The 16 indices of `bits` bits each, one bit fewer for the anchor pixels (pixel 0 and the
// anchors of the second and third subsets; -1 when there is none).
inline void TakeIndices(BlockBits& block, int bits, int anchor1, int anchor2, uint8_t out[16]) {
    for (int i = 0; i < 16; ++i) {
        const bool anchor = i == 0 || i == anchor1 || i == anchor2;
        out[i] = static_cast<uint8_t>(block.Take(anchor ? bits - 1 : bits));
    }
}

// ---- BC7 ----------------------------------------------------------------------------------

// The eight modes (mode m is stored as m zero bits and a one, from bit 0):
// subsets, partition bits, rotation bits, index-selection bits, colour bits, alpha bits,
// per-endpoint P-bits, shared P-bits, index bits, secondary index bits.
struct Bc7ModeInfo {
    int subsets, partitionBits, rotationBits, selectionBits, colourBits, alphaBits;
    bool endpointP, sharedP;
    int indexBits, secondaryBits;
};
constexpr Bc7ModeInfo kBc7Modes[8] = {
    {3, 4, 0, 0, 4, 0, true, false, 3, 0},  {2, 6, 0, 0, 6, 0, false, true, 3, 0},
    {3, 6, 0, 0, 5, 0, false, false, 2, 0}, {2, 6, 0, 0, 7, 0, true, false, 2, 0},
    {1, 0, 2, 1, 5, 6, false, false, 2, 3}, {1, 0, 2, 0, 7, 8, false, false, 2, 2},
    {1, 0, 0, 0, 7, 7, true, false, 4, 0},  {2, 6, 0, 0, 5, 5, true, false, 2, 0},
};

// Each byte of word holds an n-bit value (with its P-bit below it, when there is one), widened
// to 8 bits: shifted to the top and its top bits repeated below, e.g. 5 bits 10110 -> 10110101.
// All bytes at once: no byte overflows its place (each value < 2^bits), and the bits shifted
// down into a byte from the one above land above its low 8 - bits bits, which are all it keeps.
constexpr uint32_t ExpandBytes(uint32_t word, int bits) {
    const uint32_t up = word << (8 - bits);
    const uint32_t low = ((1u << (8 - bits)) - 1) * 0x01010101u;
    return up | ((up >> bits) & low);
}
static_assert(ExpandBytes(0x16, 5) == 0xB5 && ExpandBytes(0x1F001600, 5) == 0xFF00B500 &&
                  ExpandBytes(0x7F3F0100, 7) == 0xFF7E0200 && ExpandBytes(0xAB, 8) == 0xAB,
              "every byte widens on its own");

// The palette between two endpoints (RGBA words) for indices of indexBits (2, 3 or 4): entry
// k = ((64 - w[k]) e0 + w[k] e1 + 32) >> 6 on every channel, w = WeightsFor(indexBits).
#if defined(__SSE2__)
// Two entries per step, each channel in a 16-bit lane (64 * 255 + 32 < 65536). The weights
// of entries k and k + 1 as eight lanes, each four times: one load instead of eight inserts.
struct WeightLanes {
    alignas(16) uint16_t pairs[8][8];
};
template <size_t N>
constexpr WeightLanes MakeWeightLanes(const uint8_t (&weights)[N]) {
    WeightLanes lanes{};
    for (size_t k = 0; k < N; ++k)
        for (size_t lane = 0; lane < 4; ++lane) lanes.pairs[k / 2][(k % 2) * 4 + lane] = weights[k];
    return lanes;
}
constexpr WeightLanes kWeightLanes2 = MakeWeightLanes(kWeights2);
constexpr WeightLanes kWeightLanes3 = MakeWeightLanes(kWeights3);
constexpr WeightLanes kWeightLanes4 = MakeWeightLanes(kWeights4);

inline void Interpolate(uint32_t e0, uint32_t e1, int indexBits, uint32_t* out) {
    const WeightLanes& lanes = indexBits == 2   ? kWeightLanes2
                               : indexBits == 3 ? kWeightLanes3
                                                : kWeightLanes4;
    const int count = 1 << indexBits;
    const __m128i zero = _mm_setzero_si128();
    const __m128i a = _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(e0)), zero);
    const __m128i b = _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(e1)), zero);
    const __m128i sixtyFour = _mm_set1_epi16(64);
    const __m128i round = _mm_set1_epi16(32);
    for (int k = 0; k < count; k += 2) {
        const __m128i w = _mm_load_si128(reinterpret_cast<const __m128i*>(lanes.pairs[k / 2]));
        const __m128i sum = _mm_add_epi16(
            _mm_add_epi16(_mm_mullo_epi16(a, _mm_sub_epi16(sixtyFour, w)), _mm_mullo_epi16(b, w)),
            round);
        const __m128i entries = _mm_packus_epi16(_mm_srli_epi16(sum, 6), zero);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + k), entries);
    }
}
#else
// Four 8-bit channels spread to four 16-bit lanes, so that one 64-bit multiply interpolates
// all of them: no lane carries into the next, as 64 * 255 + 32 < 65536.
inline uint64_t ToLanes(uint32_t rgba) {
    uint64_t x = rgba;
    x = (x | (x << 16)) & 0x0000FFFF0000FFFFull;
    return (x | (x << 8)) & 0x00FF00FF00FF00FFull;
}
inline uint32_t FromLanes(uint64_t x) {
    x = (x | (x >> 8)) & 0x0000FFFF0000FFFFull;
    return static_cast<uint32_t>(x | (x >> 16));
}
inline void Interpolate(uint32_t e0, uint32_t e1, int indexBits, uint32_t* out) {
    const uint8_t* weights = WeightsFor(indexBits);
    const int count = 1 << indexBits;
    const uint64_t a = ToLanes(e0), b = ToLanes(e1);
    for (int k = 0; k < count; ++k) {
        out[k] = FromLanes(((a * (64 - weights[k]) + b * weights[k] + 0x0020002000200020ull) >> 6) &
                           0x00FF00FF00FF00FFull);
    }
}
#endif

// Rotation 1, 2, 3 swaps alpha with red, green, blue.
inline uint32_t Rotate(uint32_t v, uint32_t rotation) {
    if (rotation == 0) return v;
    const int shift = 8 * static_cast<int>(rotation - 1);
    const uint32_t alpha = v >> 24, other = (v >> shift) & 0xFF;
    v &= ~((0xFFu << shift) | 0xFF000000u);
    return v | (alpha << shift) | (other << 24);
}

// One mode, with its table row known at compile time so that every loop has a fixed length:
// random blocks switch modes from block to block, and loops that end at a different count
// each time cost a mispredicted branch each.
template <int M>
void Bc7Mode(uint8_t* dst, size_t pitch, const uint8_t* src) {
    constexpr Bc7ModeInfo mode = kBc7Modes[M];
    constexpr int kSubsets = mode.subsets;
    constexpr bool kP = mode.endpointP || mode.sharedP;
    constexpr int kColourBits = mode.colourBits + (kP ? 1 : 0);
    constexpr int kAlphaBits = mode.alphaBits + (kP && mode.alphaBits ? 1 : 0);
    constexpr int kEntries = 1 << mode.indexBits;

    BlockBits block(src);
    block.Take(M + 1);
    const uint32_t partition = block.Take(mode.partitionBits);
    const uint32_t rotation = block.Take(mode.rotationBits);
    const uint32_t selection = block.Take(mode.selectionBits);

    // Endpoints by channel, then subset, then endpoint; alpha after the colours. Each endpoint
    // is gathered as one word, a channel per byte, and widened there on all channels at once.
    uint32_t endpoints[kSubsets][2] = {};
    for (int c = 0; c < 3; ++c)
        for (int s = 0; s < kSubsets; ++s)
            for (int e = 0; e < 2; ++e) endpoints[s][e] |= block.Take(mode.colourBits) << (8 * c);
    for (int s = 0; s < kSubsets; ++s)
        for (int e = 0; e < 2; ++e)
            if (mode.alphaBits) endpoints[s][e] |= block.Take(mode.alphaBits) << 24;
    if (kP) {
        // A P-bit becomes the lowest bit of every channel of its endpoint (alpha too); no
        // channel reaches its byte's top bit before the shift.
        for (int s = 0; s < kSubsets; ++s) {
            const uint32_t shared = mode.sharedP ? block.Take(1) : 0;
            for (int e = 0; e < 2; ++e) {
                const uint32_t p = mode.sharedP ? shared : block.Take(1);
                endpoints[s][e] = (endpoints[s][e] << 1) | (p * 0x01010101u);
            }
        }
    }
    for (int s = 0; s < kSubsets; ++s)
        for (int e = 0; e < 2; ++e) {
            const uint32_t colour = ExpandBytes(endpoints[s][e] & 0x00FFFFFFu, kColourBits);
            const uint32_t alpha =
                kAlphaBits ? ExpandBytes(endpoints[s][e] & 0xFF000000u, kAlphaBits) : 0xFF000000u;
            endpoints[s][e] = colour | alpha;
        }

    // Indices: pixel 0 and the anchors of the other subsets store one bit fewer (their top
    // bit is 0). All 16 fit 64 bits once those zero bits are put back in, lowest anchor first,
    // and pixel i is then at bit indexBits * i.
    constexpr int kIndexBits = mode.indexBits;
    constexpr int kStored = 16 * kIndexBits - kSubsets;
    uint64_t primary =
        block.Peek64() & (kStored == 64 ? ~uint64_t{0} : (uint64_t{1} << kStored) - 1);
    block.Skip(kStored);
    primary = InsertZeroBit(primary, kIndexBits - 1);
    if (kSubsets == 2)
        primary = InsertZeroBit(primary, kIndexBits * kAnchor2[partition] + kIndexBits - 1);
    if (kSubsets == 3) {
        const int a = kAnchor3Second[partition], b = kAnchor3Third[partition];
        primary = InsertZeroBit(primary, kIndexBits * (a < b ? a : b) + kIndexBits - 1);
        primary = InsertZeroBit(primary, kIndexBits * (a < b ? b : a) + kIndexBits - 1);
    }

    // Palette of every subset: entry k interpolated with weight k.
    uint32_t palette[kSubsets * kEntries];
    for (int s = 0; s < kSubsets; ++s)
        Interpolate(endpoints[s][0], endpoints[s][1], kIndexBits, palette + s * kEntries);

    if (mode.secondaryBits == 0) {
        for (int r = 0; r < 4; ++r, dst += pitch) {
            for (int c = 0; c < 4; ++c) {
                const int i = 4 * r + c;
                const uint32_t subset = kSubsets == 2   ? (kPartition2[partition] >> i) & 1
                                        : kSubsets == 3 ? (kPartition3[partition] >> (2 * i)) & 3
                                                        : 0;
                const uint32_t pixel =
                    palette[subset * kEntries + ((primary >> (kIndexBits * i)) & (kEntries - 1))];
                std::memcpy(dst + 4 * c, &pixel, 4);
            }
        }
        return;
    }

    // Modes 4 and 5: a second index set. Colour comes from the secondary set when the
    // selection bit says so, alpha from the other; the rotation then swaps alpha with a colour
    // channel, which is done on the palettes (it moves whole channels).
    constexpr int kSecondaryBits = mode.secondaryBits;
    constexpr int kSecondaryEntries = 1 << kSecondaryBits;
    const uint64_t secondary = InsertZeroBit(block.Peek64(), kSecondaryBits - 1);
    uint32_t second[kSecondaryEntries];
    Interpolate(endpoints[0][0], endpoints[0][1], kSecondaryBits, second);
    for (int k = 0; k < kEntries; ++k)
        palette[k] = Rotate(palette[k] & (selection ? 0xFF000000u : 0x00FFFFFFu), rotation);
    for (int k = 0; k < kSecondaryEntries; ++k)
        second[k] = Rotate(second[k] & (selection ? 0x00FFFFFFu : 0xFF000000u), rotation);
    for (int r = 0; r < 4; ++r, dst += pitch) {
        for (int c = 0; c < 4; ++c) {
            const int i = 4 * r + c;
            const uint32_t pixel =
                palette[(primary >> (kIndexBits * i)) & (kEntries - 1)] |
                second[(secondary >> (kSecondaryBits * i)) & (kSecondaryEntries - 1)];
            std::memcpy(dst + 4 * c, &pixel, 4);
        }
    }
}

void Bc7(uint8_t* dst, size_t pitch, const uint8_t* src) {
    switch (src[0] == 0 ? 8 : __builtin_ctz(src[0])) {
        case 0:
            return Bc7Mode<0>(dst, pitch, src);
        case 1:
            return Bc7Mode<1>(dst, pitch, src);
        case 2:
            return Bc7Mode<2>(dst, pitch, src);
        case 3:
            return Bc7Mode<3>(dst, pitch, src);
        case 4:
            return Bc7Mode<4>(dst, pitch, src);
        case 5:
            return Bc7Mode<5>(dst, pitch, src);
        case 6:
            return Bc7Mode<6>(dst, pitch, src);
        case 7:
            return Bc7Mode<7>(dst, pitch, src);
        default: {
            // No mode: reserved, shown black (opaque, as the reference decoder shows it).
            const uint32_t row[4] = {0xFF000000u, 0xFF000000u, 0xFF000000u, 0xFF000000u};
            for (int r = 0; r < 4; ++r, dst += pitch) StoreRow(dst, row);
        }
    }
}

// ---- BC6H ---------------------------------------------------------------------------------

// Where each header bit of a BC6H block goes, per mode (Table.MF order): field 3e + c (endpoint e,
// channel c = r, g, b) in the high nibble, bit in the low nibble; 0xFF for mode bits.
// mode 0
constexpr uint8_t kBc6Bits0[77] = {
    0xFF, 0xFF, 0x74, 0x84, 0xB4, 0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x10,
    0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26,
    0x27, 0x28, 0x29, 0x30, 0x31, 0x32, 0x33, 0x34, 0xA4, 0x70, 0x71, 0x72, 0x73, 0x40, 0x41, 0x42,
    0x43, 0x44, 0xB0, 0xA0, 0xA1, 0xA2, 0xA3, 0x50, 0x51, 0x52, 0x53, 0x54, 0xB1, 0x80, 0x81, 0x82,
    0x83, 0x60, 0x61, 0x62, 0x63, 0x64, 0xB2, 0x90, 0x91, 0x92, 0x93, 0x94, 0xB3,
};
// mode 1
constexpr uint8_t kBc6Bits1[77] = {
    0xFF, 0xFF, 0x75, 0xA4, 0xA5, 0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0xB0, 0xB1, 0x84, 0x10,
    0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x85, 0xB2, 0x74, 0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26,
    0xB3, 0xB5, 0xB4, 0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x70, 0x71, 0x72, 0x73, 0x40, 0x41, 0x42,
    0x43, 0x44, 0x45, 0xA0, 0xA1, 0xA2, 0xA3, 0x50, 0x51, 0x52, 0x53, 0x54, 0x55, 0x80, 0x81, 0x82,
    0x83, 0x60, 0x61, 0x62, 0x63, 0x64, 0x65, 0x90, 0x91, 0x92, 0x93, 0x94, 0x95,
};
// mode 2
constexpr uint8_t kBc6Bits2[77] = {
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x10,
    0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26,
    0x27, 0x28, 0x29, 0x30, 0x31, 0x32, 0x33, 0x34, 0x0A, 0x70, 0x71, 0x72, 0x73, 0x40, 0x41, 0x42,
    0x43, 0x1A, 0xB0, 0xA0, 0xA1, 0xA2, 0xA3, 0x50, 0x51, 0x52, 0x53, 0x2A, 0xB1, 0x80, 0x81, 0x82,
    0x83, 0x60, 0x61, 0x62, 0x63, 0x64, 0xB2, 0x90, 0x91, 0x92, 0x93, 0x94, 0xB3,
};
// mode 6
constexpr uint8_t kBc6Bits6[77] = {
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x10,
    0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26,
    0x27, 0x28, 0x29, 0x30, 0x31, 0x32, 0x33, 0x0A, 0xA4, 0x70, 0x71, 0x72, 0x73, 0x40, 0x41, 0x42,
    0x43, 0x44, 0x1A, 0xA0, 0xA1, 0xA2, 0xA3, 0x50, 0x51, 0x52, 0x53, 0x2A, 0xB1, 0x80, 0x81, 0x82,
    0x83, 0x60, 0x61, 0x62, 0x63, 0xB0, 0xB2, 0x90, 0x91, 0x92, 0x93, 0x74, 0xB3,
};
// mode 10
constexpr uint8_t kBc6Bits10[77] = {
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x10,
    0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26,
    0x27, 0x28, 0x29, 0x30, 0x31, 0x32, 0x33, 0x0A, 0x84, 0x70, 0x71, 0x72, 0x73, 0x40, 0x41, 0x42,
    0x43, 0x1A, 0xB0, 0xA0, 0xA1, 0xA2, 0xA3, 0x50, 0x51, 0x52, 0x53, 0x54, 0x2A, 0x80, 0x81, 0x82,
    0x83, 0x60, 0x61, 0x62, 0x63, 0xB1, 0xB2, 0x90, 0x91, 0x92, 0x93, 0xB4, 0xB3,
};
// mode 14
constexpr uint8_t kBc6Bits14[77] = {
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x84, 0x10,
    0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x74, 0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26,
    0x27, 0x28, 0xB4, 0x30, 0x31, 0x32, 0x33, 0x34, 0xA4, 0x70, 0x71, 0x72, 0x73, 0x40, 0x41, 0x42,
    0x43, 0x44, 0xB0, 0xA0, 0xA1, 0xA2, 0xA3, 0x50, 0x51, 0x52, 0x53, 0x54, 0xB1, 0x80, 0x81, 0x82,
    0x83, 0x60, 0x61, 0x62, 0x63, 0x64, 0xB2, 0x90, 0x91, 0x92, 0x93, 0x94, 0xB3,
};
// mode 18
constexpr uint8_t kBc6Bits18[77] = {
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0xA4, 0x84, 0x10,
    0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0xB2, 0x74, 0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26,
    0x27, 0xB3, 0xB4, 0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x70, 0x71, 0x72, 0x73, 0x40, 0x41, 0x42,
    0x43, 0x44, 0xB0, 0xA0, 0xA1, 0xA2, 0xA3, 0x50, 0x51, 0x52, 0x53, 0x54, 0xB1, 0x80, 0x81, 0x82,
    0x83, 0x60, 0x61, 0x62, 0x63, 0x64, 0x65, 0x90, 0x91, 0x92, 0x93, 0x94, 0x95,
};
// mode 22
constexpr uint8_t kBc6Bits22[77] = {
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0xB0, 0x84, 0x10,
    0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x75, 0x74, 0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26,
    0x27, 0xA5, 0xB4, 0x30, 0x31, 0x32, 0x33, 0x34, 0xA4, 0x70, 0x71, 0x72, 0x73, 0x40, 0x41, 0x42,
    0x43, 0x44, 0x45, 0xA0, 0xA1, 0xA2, 0xA3, 0x50, 0x51, 0x52, 0x53, 0x54, 0xB1, 0x80, 0x81, 0x82,
    0x83, 0x60, 0x61, 0x62, 0x63, 0x64, 0xB2, 0x90, 0x91, 0x92, 0x93, 0x94, 0xB3,
};
// mode 26
constexpr uint8_t kBc6Bits26[77] = {
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0xB1, 0x84, 0x10,
    0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x85, 0x74, 0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26,
    0x27, 0xB5, 0xB4, 0x30, 0x31, 0x32, 0x33, 0x34, 0xA4, 0x70, 0x71, 0x72, 0x73, 0x40, 0x41, 0x42,
    0x43, 0x44, 0xB0, 0xA0, 0xA1, 0xA2, 0xA3, 0x50, 0x51, 0x52, 0x53, 0x54, 0x55, 0x80, 0x81, 0x82,
    0x83, 0x60, 0x61, 0x62, 0x63, 0x64, 0xB2, 0x90, 0x91, 0x92, 0x93, 0x94, 0xB3,
};
// mode 30
constexpr uint8_t kBc6Bits30[77] = {
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0xA4, 0xB0, 0xB1, 0x84, 0x10,
    0x11, 0x12, 0x13, 0x14, 0x15, 0x75, 0x85, 0xB2, 0x74, 0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0xA5,
    0xB3, 0xB5, 0xB4, 0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x70, 0x71, 0x72, 0x73, 0x40, 0x41, 0x42,
    0x43, 0x44, 0x45, 0xA0, 0xA1, 0xA2, 0xA3, 0x50, 0x51, 0x52, 0x53, 0x54, 0x55, 0x80, 0x81, 0x82,
    0x83, 0x60, 0x61, 0x62, 0x63, 0x64, 0x65, 0x90, 0x91, 0x92, 0x93, 0x94, 0x95,
};
// mode 3
constexpr uint8_t kBc6Bits3[65] = {
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07,
    0x08, 0x09, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x20,
    0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28, 0x29, 0x30, 0x31, 0x32, 0x33,
    0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x40, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46,
    0x47, 0x48, 0x49, 0x50, 0x51, 0x52, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59,
};
// mode 7
constexpr uint8_t kBc6Bits7[65] = {
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07,
    0x08, 0x09, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x20,
    0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28, 0x29, 0x30, 0x31, 0x32, 0x33,
    0x34, 0x35, 0x36, 0x37, 0x38, 0x0A, 0x40, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46,
    0x47, 0x48, 0x1A, 0x50, 0x51, 0x52, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x2A,
};
// mode 11
constexpr uint8_t kBc6Bits11[65] = {
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07,
    0x08, 0x09, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x20,
    0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28, 0x29, 0x30, 0x31, 0x32, 0x33,
    0x34, 0x35, 0x36, 0x37, 0x0B, 0x0A, 0x40, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46,
    0x47, 0x1B, 0x1A, 0x50, 0x51, 0x52, 0x53, 0x54, 0x55, 0x56, 0x57, 0x2B, 0x2A,
};
// mode 15
constexpr uint8_t kBc6Bits15[65] = {
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07,
    0x08, 0x09, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x20,
    0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28, 0x29, 0x30, 0x31, 0x32, 0x33,
    0x0F, 0x0E, 0x0D, 0x0C, 0x0B, 0x0A, 0x40, 0x41, 0x42, 0x43, 0x1F, 0x1E, 0x1D,
    0x1C, 0x1B, 0x1A, 0x50, 0x51, 0x52, 0x53, 0x2F, 0x2E, 0x2D, 0x2C, 0x2B, 0x2A,
};

// The fourteen modes: number (2 bits when below 2, else 5), transformed endpoints, two
// subsets, endpoint bits, delta bits of red, green and blue, and the header bit map.
struct Bc6Mode {
    uint8_t number;
    bool transformed;
    bool twoSubsets;
    int endpointBits;
    int deltaBits[3];
    const uint8_t* bits;
    int headerBits;
};
constexpr Bc6Mode kBc6Modes[14] = {
    {0, true, true, 10, {5, 5, 5}, kBc6Bits0, 77},
    {1, true, true, 7, {6, 6, 6}, kBc6Bits1, 77},
    {2, true, true, 11, {5, 4, 4}, kBc6Bits2, 77},
    {6, true, true, 11, {4, 5, 4}, kBc6Bits6, 77},
    {10, true, true, 11, {4, 4, 5}, kBc6Bits10, 77},
    {14, true, true, 9, {5, 5, 5}, kBc6Bits14, 77},
    {18, true, true, 8, {6, 5, 5}, kBc6Bits18, 77},
    {22, true, true, 8, {5, 6, 5}, kBc6Bits22, 77},
    {26, true, true, 8, {5, 5, 6}, kBc6Bits26, 77},
    {30, false, true, 6, {6, 6, 6}, kBc6Bits30, 77},
    {3, false, false, 10, {10, 10, 10}, kBc6Bits3, 65},
    {7, true, false, 11, {9, 9, 9}, kBc6Bits7, 65},
    {11, true, false, 12, {8, 8, 8}, kBc6Bits11, 65},
    {15, true, false, 16, {4, 4, 4}, kBc6Bits15, 65},
};

// The mode of each 5-bit number (the low 2 bits alone when they are 0 or 1); -1: reserved.
constexpr int8_t kBc6ModeOf[32] = {0, 1, 2, 10, 0, 1, 3, 11, 0, 1, 4, 12, 0, 1, 5, 13,
                                   0, 1, 6, -1, 0, 1, 7, -1, 0, 1, 8, -1, 0, 1, 9, -1};

inline int32_t SignExtend(uint32_t value, int bits) {
    const uint32_t sign = 1u << (bits - 1);
    return static_cast<int32_t>((value ^ sign) - sign);
}

// An endpoint of `bits` bits to the 16-bit range that is interpolated:
//   unsigned: 0 -> 0, the largest -> 0xFFFF, else ((x << 15) + 0x4000) >> (bits - 1)
//   signed:   the same on the magnitude, the largest magnitudes -> 0x7FFF, sign kept
inline int32_t Unquantize(int32_t x, int bits, bool isSigned) {
    if (!isSigned) {
        if (bits >= 15 || x == 0) return x;
        if (x == (1 << bits) - 1) return 0xFFFF;
        return ((x << 15) + 0x4000) >> (bits - 1);
    }
    if (bits >= 16) return x;
    const bool negative = x < 0;
    int32_t magnitude = negative ? -x : x;
    if (magnitude == 0)
        magnitude = 0;
    else if (magnitude >= (1 << (bits - 1)) - 1)
        magnitude = 0x7FFF;
    else
        magnitude = ((magnitude << 15) + 0x4000) >> (bits - 1);
    return negative ? -magnitude : magnitude;
}

// An interpolated value to the 16 bits of a half float: unsigned x * 31 / 64; signed the
// magnitude * 31 / 32 with the sign bit.
inline uint16_t FinishHalf(int32_t x, bool isSigned) {
    if (!isSigned) return static_cast<uint16_t>((x * 31) >> 6);
    if (x < 0) return static_cast<uint16_t>((((-x) * 31) >> 5) | 0x8000);
    return static_cast<uint16_t>((x * 31) >> 5);
}

void Bc6h(uint8_t* dst, size_t pitch, const uint8_t* src, bool isSigned) {
    const int modeIndex = kBc6ModeOf[(src[0] & 3) < 2 ? (src[0] & 3) : (src[0] & 31)];
    if (modeIndex < 0) {
        // Reserved mode: black, opaque.
        const uint32_t row[4] = {0xFF000000u, 0xFF000000u, 0xFF000000u, 0xFF000000u};
        for (int r = 0; r < 4; ++r, dst += pitch) StoreRow(dst, row);
        return;
    }
    const Bc6Mode& mode = kBc6Modes[modeIndex];
    BlockBits block(src);
    // Endpoint e, channel c in field 3e + c.
    uint32_t fields[12] = {};
    for (int k = 0; k < mode.headerBits; ++k) {
        const uint32_t bit = block.Take(1);
        const uint8_t to = mode.bits[k];
        if (to != 0xFF) fields[to >> 4] |= bit << (to & 15);
    }
    const uint32_t partition = mode.twoSubsets ? block.Take(5) : 0;
    const int endpoints = mode.twoSubsets ? 4 : 2;
    const int epb = mode.endpointBits;
    const uint32_t mask = epb >= 32 ? ~0u : (1u << epb) - 1;

    int32_t ends[4][3];
    for (int c = 0; c < 3; ++c) {
        ends[0][c] = isSigned ? SignExtend(fields[c], epb) : static_cast<int32_t>(fields[c]);
        for (int e = 1; e < endpoints; ++e) {
            uint32_t v = fields[3 * e + c];
            if (mode.transformed) {
                // A delta from endpoint 0, wrapped at the endpoint bits; the sum of a signed
                // texture is signed again (the reference decoder of the tests leaves sums of
                // fewer than 16 bits positive, so its tests keep sums positive).
                v = (fields[c] + static_cast<uint32_t>(SignExtend(v, mode.deltaBits[c]))) & mask;
            }
            ends[e][c] = isSigned ? SignExtend(v, epb) : static_cast<int32_t>(v);
        }
    }
    for (int e = 0; e < endpoints; ++e)
        for (int c = 0; c < 3; ++c) ends[e][c] = Unquantize(ends[e][c], epb, isSigned);

    const int indexBits = mode.twoSubsets ? 3 : 4;
    uint8_t indices[16];
    TakeIndices(block, indexBits, mode.twoSubsets ? kAnchor2[partition] : -1, -1, indices);
    const uint8_t* weights = WeightsFor(indexBits);

    for (int r = 0; r < 4; ++r, dst += pitch) {
        uint32_t row[4];
        for (int c = 0; c < 4; ++c) {
            const int i = 4 * r + c;
            const int s = mode.twoSubsets ? (kPartition2[partition] >> i) & 1 : 0;
            const int32_t w = weights[indices[i]];
            uint32_t v[3];
            for (int k = 0; k < 3; ++k) {
                const int32_t a = ends[2 * s][k], b = ends[2 * s + 1][k];
                // Without the rounding term, as the reference decoder interpolates.
                const int32_t x = ((64 - w) * a + w * b) >> 6;
                v[k] = HalfToUnorm8(FinishHalf(x, isSigned));
            }
            row[c] = PackRgba(v[0], v[1], v[2], 255);
        }
        StoreRow(dst, row);
    }
}

// ---- Whole pictures -----------------------------------------------------------------------

}  // namespace

uint8_t HalfToUnorm8(uint16_t half) {
    if (half & 0x8000) return 0;
    if (half >= 0x3C00) return 255;  // 1.0 and above (infinity and NaN too)
    const uint32_t exponent = half >> 10, mantissa = half & 0x3FF;
    // v = (1024 + m) * 2^(e - 25) for e >= 1; below that v * 255 < 1.
    if (exponent == 0) return 0;
    return static_cast<uint8_t>(((1024 + mantissa) * 255) >> (25 - exponent));
}

void DecodeBc4Block(uint8_t* dst, size_t pitch, const uint8_t* src, bool isSigned) {
    Bc4(dst, pitch, src, isSigned);
}

void DecodeBc5Block(uint8_t* dst, size_t pitch, const uint8_t* src, bool isSigned) {
    Bc5(dst, pitch, src, isSigned);
}

void DecodeBc6hBlock(uint8_t* dst, size_t pitch, const uint8_t* src, bool isSigned) {
    Bc6h(dst, pitch, src, isSigned);
}

void DecodeBc7Block(uint8_t* dst, size_t pitch, const uint8_t* src) {
    Bc7(dst, pitch, src);
}

void DecompressBcBlocks(uint8_t* dst, const uint8_t* src, int width, int height, int depth,
                        TextureKind kind) {
    if (width <= 0 || height <= 0 || depth <= 0) return;
    switch (kind) {
        case TextureKind::Bc4:
        case TextureKind::Bc4s: {
            const bool isSigned = kind == TextureKind::Bc4s;
            WalkBlocks<8>(
                dst, src, width, height, depth,
                [isSigned](uint8_t* d, size_t p, const uint8_t* s) { Bc4(d, p, s, isSigned); });
            break;
        }
        case TextureKind::Bc5:
        case TextureKind::Bc5s: {
            const bool isSigned = kind == TextureKind::Bc5s;
            WalkBlocks<16>(
                dst, src, width, height, depth,
                [isSigned](uint8_t* d, size_t p, const uint8_t* s) { Bc5(d, p, s, isSigned); });
            break;
        }
        case TextureKind::Bc6h:
        case TextureKind::Bc6hs: {
            const bool isSigned = kind == TextureKind::Bc6hs;
            WalkBlocks<16>(
                dst, src, width, height, depth,
                [isSigned](uint8_t* d, size_t p, const uint8_t* s) { Bc6h(d, p, s, isSigned); });
            break;
        }
        case TextureKind::Bc7:
            WalkBlocks<16>(dst, src, width, height, depth,
                           [](uint8_t* d, size_t p, const uint8_t* s) { Bc7(d, p, s); });
            break;
        default:
            break;
    }
}

const char* TextureKindName(TextureKind kind) {
    switch (kind) {
        case TextureKind::Rgba8:
            return "RGBA";
        case TextureKind::Dxt1:
            return "DXT1";
        case TextureKind::Dxt3:
            return "DXT3";
        case TextureKind::Dxt5:
            return "DXT5";
        case TextureKind::Bc4:
            return "BC4";
        case TextureKind::Bc4s:
            return "BC4 signed";
        case TextureKind::Bc5:
            return "BC5";
        case TextureKind::Bc5s:
            return "BC5 signed";
        case TextureKind::Bc6h:
            return "BC6H";
        case TextureKind::Bc6hs:
            return "BC6H signed";
        case TextureKind::Bc7:
            return "BC7";
    }
    return "unknown";
}
