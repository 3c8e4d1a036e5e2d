// The decompressor every reader of deflate data uses: one per thread, kept between reads (the
// gallery and the mount read many small pieces, each on one of a few threads).
#pragma once

struct libdeflate_decompressor;

namespace twDeflate {

// This thread's decompressor, made on first use and freed when the thread ends; null when
// memory ran out making it (asked again on the next call).
libdeflate_decompressor* ThreadDecompressor();

}  // namespace twDeflate
