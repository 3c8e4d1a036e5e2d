#include "archive/Checksumfold.h"

#include <libdeflate.h>

#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#define TOVREL_FOLD_X86 1
#include <immintrin.h>
#endif

namespace twVX9 {

#ifdef TOVREL_FOLD_X86

namespace {

// x^n mod G for the reflected polynomial 0xEDB88320, in the reflected bit order: one step of
// the bitwise checksum multiplies the register by x.
constexpr uint64_t XPowModG(int n) {
    uint32_t r = 0x80000000u;
    for (int i = 0; i < n; ++i) r = (r >> 1) ^ ((r & 1) ? 0xEDB88320u : 0u);
    return r;
}

#define TOVREL_FOLD_TARGET __attribute__((target("avx512f,avx512vl,vpclmulqdq,pclmul")))

// Multipliers that move each 128-bit lane `distance` bits further along the message: its low
// half times x^(distance+31), its high half times x^(distance-33), both mod G.
TOVREL_FOLD_TARGET inline __m512i Multipliers(uint64_t low, uint64_t high) {
    return _mm512_set_epi64(static_cast<long long>(high), static_cast<long long>(low),
                            static_cast<long long>(high), static_cast<long long>(low),
                            static_cast<long long>(high), static_cast<long long>(low),
                            static_cast<long long>(high), static_cast<long long>(low));
}

// dst ^ (src moved forward by the multipliers' distance).
TOVREL_FOLD_TARGET inline __m512i Fold(__m512i src, __m512i dst, __m512i k) {
    return _mm512_ternarylogic_epi64(dst, _mm512_clmulepi64_epi128(src, k, 0x00),
                                     _mm512_clmulepi64_epi128(src, k, 0x11), 0x96);
}

TOVREL_FOLD_TARGET inline __m512i Load(const uint8_t* p) {
    return _mm512_loadu_si512(p);
}

}  // namespace

bool CanFoldChecksum() {
    static const bool can =
        __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
        __builtin_cpu_supports("vpclmulqdq") && __builtin_cpu_supports("pclmul");
    return can;
}

// Four 512-bit lanes of the message are folded forward 256 bytes at a time, then into one
// another, leaving 64 bytes whose checksum, continued over the rest, is the whole checksum.
TOVREL_FOLD_TARGET uint32_t FoldedChecksum(const uint8_t* p, size_t n) {
    static constexpr uint64_t k2048Low = XPowModG(2048 + 31), k2048High = XPowModG(2048 - 33);
    static constexpr uint64_t k512Low = XPowModG(512 + 31), k512High = XPowModG(512 - 33);
    const __m512i by2048 = Multipliers(k2048Low, k2048High);
    const __m512i by512 = Multipliers(k512Low, k512High);

    __m512i x0 = Load(p), x1 = Load(p + 64), x2 = Load(p + 128), x3 = Load(p + 192);
    p += 256;
    n -= 256;
    for (; n >= 256; p += 256, n -= 256) {
        x0 = Fold(x0, Load(p), by2048);
        x1 = Fold(x1, Load(p + 64), by2048);
        x2 = Fold(x2, Load(p + 128), by2048);
        x3 = Fold(x3, Load(p + 192), by2048);
    }
    x1 = Fold(x0, x1, by512);
    x2 = Fold(x1, x2, by512);
    x3 = Fold(x2, x3, by512);
    for (; n >= 64; p += 64, n -= 64) x3 = Fold(x3, Load(p), by512);

    alignas(64) uint8_t state[64];
    _mm512_store_si512(state, x3);
    // libdeflate inverts the register before and after: 0xFFFFFFFF starts from a register of 0.
    const uint32_t head = libdeflate_crc32(0xFFFFFFFFu, state, sizeof state);
    return libdeflate_crc32(head, p, n);
}

#else

bool CanFoldChecksum() {
    return false;
}
uint32_t FoldedChecksum(const uint8_t* data, size_t length) {
    return libdeflate_crc32(0xFFFFFFFFu, data, length);
}

#endif

}  // namespace twVX9
