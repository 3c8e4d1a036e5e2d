// How far deflate data can expand: the one bound every reader of zlib or deflate data checks
// a declared size against before it allocates.
#pragma once

#include <cstdint>

namespace twDeflate {

// Deflate's best case is about 1032:1 (258-byte matches coded in under two bits), so no
// deflate or zlib stream inflates to more than this many times its own length.
constexpr int64_t kMaxInflateRatio = 1032;

}  // namespace twDeflate
