/*
 * Serves the viewing of one archive entry: byte ranges, text, search hits and single picture
 * planes. Open must succeed first, since it sets the archive, entry and key that the other methods
 * use. ReadText, Find and Suggest draw on ReadBytes, which reads stored archives directly and
 * hands the rest to ReadChunked; pictures are read whole through ReadAll. The chunk index, a few
 * inflated chunks and the parsed texture are kept between calls, so later requests cost less. Long
 * reads ask Cancelled() between pieces and fail once it is set.
 */
#include "jobs/Previewreader.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <new>
#include <system_error>
#include <thread>

#include "archive/Pakformat.h"
#include "images/Assetimage.h"
#include "images/Bitmaphelpers.h"
#include "images/Ddsimage.h"
#include "images/Decompressdxt.h"
#include "images/Picturekind.h"
#include "jobs/Job.h"
#include "jobs/Previewjob.h"
#include "support/Utf8.h"

namespace twJobs {

using twFailures::DecodeCode;
using twFailures::Failure;
using twFailures::ReadCode;

namespace {

constexpr size_t kSniffBytes = 4096;
// Bounds the memory held by recent while letting reads that move about one place reuse chunks
// already inflated.
constexpr size_t kRecentChunks = 4;
// How much of an entry a search reads at a time.
constexpr size_t kFindWindow = size_t{1} << 20;

// Level k's side: the level-0 side halved k times, at least 1 (level 0 keeps its own).
uint32_t LevelSide(uint32_t side, int k) {
    // A side of 0 stays 0 at this level only, which is how ReadPicture notices a picture without
    // pixels.
    if (k == 0) return side;
    // Shifting a 32-bit value by 32 or more is undefined, so such levels are taken as 0 and come
    // out as 1. A side of 5 gives 2 at level 1 and 1 from level 2 on.
    const uint32_t shrunk = k >= 32 ? 0 : side >> k;
    return std::max<uint32_t>(1, shrunk);
}

// Turns the decoders' red-first pixels into the bitmap's blue-first order.
void SwapRedBlue(uint8_t* pixels, size_t bytes) {
    // Green and alpha stay where they are, and the i + 3 bound leaves a trailing partial pixel
    // untouched.
    for (size_t i = 0; i + 3 < bytes; i += 4) std::swap(pixels[i], pixels[i + 2]);
}

// Decodes a plane of w x h pixels into blue, green, red, alpha order. A large plane is cut into
// bands of whole block rows, decoded side by side on the cores there are.
void DecodePlane(uint8_t* pixels, const uint8_t* src, int w, int h, TextureKind kind) {
    const size_t rowBytes = static_cast<size_t>(w) * 4;
    // The source bytes of four pixel rows. Block widths are rounded up: a plane 5 pixels wide has
    // (5 + 3) / 4 = 2 blocks per row.
    const size_t blockRowBytes = kind == TextureKind::Rgba8
                                     ? rowBytes * 4
                                     : static_cast<size_t>((w + 3) / 4) * TextureBlockBytes(kind);
    const int blockRows = (h + 3) / 4;
    const auto band = [&](int firstBlockRow, int endBlockRow) {
        const int y0 = firstBlockRow * 4;
        // The last block row may reach below the picture, so the band ends at h: with h = 10 there
        // are three block rows and the third yields only rows 8 and 9.
        const int y1 = std::min(h, endBlockRow * 4);
        uint8_t* out = pixels + static_cast<size_t>(y0) * rowBytes;
        const uint8_t* in = src + static_cast<size_t>(firstBlockRow) * blockRowBytes;
        if (kind == TextureKind::Rgba8) {
            std::memcpy(out, in, static_cast<size_t>(y1 - y0) * rowBytes);
        } else {
            DecompressBlocks(out, in, w, y1 - y0, 1, kind);
        }
        SwapRedBlue(out, static_cast<size_t>(y1 - y0) * rowBytes);
    };
    const uint64_t pixelCount = uint64_t{static_cast<uint32_t>(w)} * static_cast<uint32_t>(h);
    // Planes under 1048576 pixels stay on this thread; 1024 x 1024 is the first square size to be
    // split. There are never more threads than block rows.
    const int threads = pixelCount < (uint64_t{1} << 20) ? 1 : std::min(WorkerCount(0), blockRows);
    if (threads <= 1) {
        band(0, blockRows);
        return;
    }
    std::vector<std::thread> helpers;
    // Rounded up so that no row is left over: 512 block rows on 6 threads give 86 each, and the
    // last band takes the remaining 82.
    const int per = (blockRows + threads - 1) / threads;
    for (int t = 1; t < threads; ++t) {
        const int from = t * per;
        // Rounding up can use the rows up early: 9 block rows on 8 threads give 2 each, so the
        // band for t = 5 would start at 10 and is not made.
        if (from >= blockRows) break;
        try {
            helpers.emplace_back(band, from, std::min(blockRows, from + per));
        } catch (const std::system_error&) {
            // No thread to be had: this one decodes that band itself.
            band(from, std::min(blockRows, from + per));
        }
    }
    band(0, std::min(blockRows, per));
    // The helpers use this call's locals by reference, and destroying a thread not yet joined ends
    // the program, so each is joined before returning. The bands write separate rows and need no
    // lock.
    for (std::thread& helper : helpers) helper.join();
}

}  // namespace

// Steps from character to character until one does not decode. With cutEnd, that is forgiven if
// the text merely stops inside a character there; empty data is valid.
bool IsValidUtf8(const uint8_t* data, size_t size, bool cutEnd) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    size_t i = 0;
    while (i < size) {
        uint32_t code = 0;
        const size_t length = DecodeUtf8(text, i, &code);
        if (length == 0) return cutEnd && IsCutShortUtf8(text, i);
        i += length;
    }
    return true;
}

std::string Latin1ToUtf8(const uint8_t* data, size_t size) {
    std::string out;
    out.reserve(size + size / 8);
    // A Latin-1 byte has the same value as its Unicode code point, so it is appended as one: 0xE9
    // becomes the two bytes C3 A9.
    for (size_t i = 0; i < size; ++i) AppendUtf8(out, data[i]);
    return out;
}

// Judges by counting bytes, with the cheap tests first. Empty data passes as text, while a single
// zero byte rules text out, so UTF-16 holding plain ASCII letters is taken for binary.
bool LooksLikeText(const uint8_t* data, size_t size) {
    size_t control = 0;
    size_t high = 0;
    for (size_t i = 0; i < size; ++i) {
        const uint8_t c = data[i];
        if (c == 0) return false;
        // Tab, line ends, form feed and escape are ordinary in text files and terminal logs, so
        // they do not count as control bytes.
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f' && c != 0x1B) ++control;
        if (c == 0x7F) ++control;
        if (c >= 0x80) ++high;
    }
    // A few stray control bytes are allowed in a text; a binary file has many.
    if (control * 100 > size * 2) return false;
    // By here at most 2 in 100 bytes are control bytes: of 4096, 81 pass and 82 do not. Text that
    // is not UTF-8 must then keep its high bytes to 30 in 100, at most 1228 of 4096. The end may
    // be cut, as Suggest passes only the head of an entry.
    if (high == 0 || IsValidUtf8(data, size, true)) return true;
    // Latin-1: letters with accents here and there, not mostly high bytes.
    return high * 100 <= size * 30;
}

int64_t FindPattern(const uint8_t* data, size_t size, std::string_view pattern, size_t from,
                    bool forward, bool ignoreCase) {
    const size_t length = pattern.size();
    // Besides refusing an empty pattern, this keeps size - length below from wrapping round.
    if (length == 0 || length > size) return -1;
    const auto same = [ignoreCase](uint8_t a, char b) {
        // Where char is signed, 0xE9 would be negative: it would never equal the data's byte, and
        // std::tolower is undefined for such values.
        const auto c = static_cast<uint8_t>(b);
        if (!ignoreCase) return a == c;
        return std::tolower(a) == std::tolower(c);
    };
    const uint8_t* end = data + size;
    if (forward) {
        if (from > size - length) return -1;
        const uint8_t* at = std::search(data + from, end, pattern.begin(), pattern.end(), same);
        return at == end ? -1 : at - data;
    }
    // The last match that starts before from ends before from + length.
    const size_t limit = std::min(size, from + length - 1);
    // With from = 10 and a pattern of 3 bytes the range ends at 12, so the last match it can hold
    // starts at 9. std::find_end returns the end of the range when there is none.
    const uint8_t* last = data + limit;
    const uint8_t* at = std::find_end(data, last, pattern.begin(), pattern.end(), same);
    return at == last ? -1 : at - data;
}

PreviewReader::PreviewReader() = default;
PreviewReader::~PreviewReader() = default;

// The caches filled by later calls belong to the entry chosen here and are not cleared by this
// method, so one reader serves one entry. The key is copied, and the caller's need not outlive the
// call; a null one leaves the member as it is.
bool PreviewReader::Open(const twVX9::vxPakFile& opened, int at, const uint8_t* assetKey,
                         Failure* reason) {
    if (!archive.OpenShared(opened)) {
        *reason = archive.GetLastFailure();
        return false;
    }
    if (at < 0 || at >= archive.GetEntryCount()) {
        *reason = Failure(ReadCode::NoEntry);
        return false;
    }
    index = at;
    entry = archive.GetEntry(at);
    if (assetKey) std::memcpy(key, assetKey, sizeof key);
    return true;
}

uint64_t PreviewReader::Size() const {
    return entry.DeclaredBytes();
}

// A picture name decides without reading anything. Otherwise the first 4096 bytes do, and if they
// cannot be read the entry is shown as bytes and the reason is dropped.
PreviewKind PreviewReader::Suggest() {
    if (HasPreviewKind(entry.GetFileName())) return PreviewKind::Picture;
    std::vector<uint8_t> head;
    Failure reason;
    if (!ReadBytes(0, kSniffBytes, &head, &reason)) return PreviewKind::Bytes;
    // A cut-off head of a longer entry may end inside a character.
    return LooksLikeText(head.data(), head.size()) ? PreviewKind::Text : PreviewKind::Bytes;
}

// Reads the whole entry into one buffer sized from its declared size, which is checked against
// limit before anything is allocated. On failure *out is left alone.
bool PreviewReader::ReadAll(uint64_t limit, twMemory::LargeBuffer* out, Failure* reason) {
    const std::string path = entry.GetPath();
    if (Size() > limit) {
        *reason = Failure(DecodeCode::TooLarge, path)
                      .Sizes(static_cast<int64_t>(Size()), static_cast<int64_t>(limit));
        return false;
    }
    twMemory::LargeBuffer bytes;
    twMemory::BufferFailure failure;
    if (!bytes.Allocate(static_cast<size_t>(Size()), &failure, &buffers)) {
        *reason =
            Failure(DecodeCode::ReadEntry, path)
                .Because(Failure(ReadCode::NoMemory).Sizes(static_cast<int64_t>(failure.bytes)));
        return false;
    }
    size_t filled = 0;
    const bool read = archive.ReadEntryStream(&entry, [&](const uint8_t* data, size_t size) {
        // Returning false stops the stream. It happens on a cancel, and when more data arrives
        // than was declared, which would otherwise be written past the buffer.
        if (Cancelled() || size > bytes.size() - filled) return false;
        std::memcpy(bytes.data() + filled, data, size);
        filled += size;
        return true;
    });
    if (!read) {
        *reason = Failure(DecodeCode::ReadEntry, path).Because(archive.GetLastFailure().Beneath());
        return false;
    }
    *out = std::move(bytes);
    return true;
}

// A range reaching past the end is shortened, and one starting there succeeds with no bytes: of a
// 100-byte entry, 50 bytes from offset 90 gives 10. On failure *out is empty.
bool PreviewReader::ReadBytes(uint64_t offset, size_t size, std::vector<uint8_t>* out,
                              Failure* reason) {
    out->clear();
    const uint64_t total = Size();
    if (offset >= total || size == 0) return true;
    const size_t want = static_cast<size_t>(std::min<uint64_t>(size, total - offset));
    out->resize(want);
    const std::string path = entry.GetPath();
    if (archive.GetCompression() == twVX9::kCompressionStored) {
        const uint64_t at = static_cast<uint64_t>(entry.GetOffset()) + offset;
        // A negative offset would have turned into a huge position in the cast above, so it is
        // refused before the read.
        if (entry.GetOffset() < 0 || !archive.ReadFileBytes(at, out->data(), want)) {
            out->clear();
            *reason = Failure(DecodeCode::ReadEntry, path)
                          .Because(Failure(ReadCode::CutShort).At(archive.GetFileSize()));
            return false;
        }
        return true;
    }
    Failure why;
    if (!ReadChunked(offset, want, out->data(), &why)) {
        out->clear();
        *reason = Failure(DecodeCode::ReadEntry, path).Because(std::move(why));
        return false;
    }
    return true;
}

// True means the search ran through, with *found at -1 when there is no match; false means a
// failed or cancelled read.
bool PreviewReader::Find(std::string_view pattern, uint64_t from, bool forward, bool ignoreCase,
                         int64_t* found, Failure* reason) {
    *found = -1;
    const uint64_t total = Size();
    const size_t length = pattern.size();
    if (length == 0) return true;
    // Each window reaches length - 1 bytes into the next, so a match across them is found.
    std::vector<uint8_t> window;
    const auto search = [&](uint64_t start, uint64_t end, size_t at) {
        if (Cancelled()) {
            *reason = Failure(ReadCode::Cancelled);
            return false;
        }
        // With a 5-byte pattern a full window reads 1048580 bytes, so the last match it can hold
        // starts at its byte 1048575, just before the next window begins.
        const uint64_t stop = std::min(total, end + length - 1);
        if (!ReadBytes(start, static_cast<size_t>(stop - start), &window, reason)) return false;
        const int64_t hit =
            FindPattern(window.data(), window.size(), pattern, at, forward, ignoreCase);
        if (hit >= 0) *found = static_cast<int64_t>(start) + hit;
        return true;
    };
    if (forward) {
        for (uint64_t start = from; start < total && *found < 0; start += kFindWindow) {
            if (!search(start, std::min(total, start + kFindWindow), 0)) return false;
        }
        return true;
    }
    // Goes back window by window, taking the last match in each. From 1500000 the first covers
    // starts from 451424 up to 1499999, the second those from 0 to 451423.
    for (uint64_t end = std::min(from, total); end > 0 && *found < 0;) {
        const uint64_t start = end > kFindWindow ? end - kFindWindow : 0;
        if (!search(start, end, static_cast<size_t>(end - start))) return false;
        end = start;
    }
    return true;
}

// Copies the range chunk by chunk, inflating only the chunks it touches. out must have room for
// size bytes, and the range must lie within the entry, as ReadBytes ensures.
bool PreviewReader::ReadChunked(uint64_t offset, size_t size, uint8_t* out, Failure* reason) {
    const twVX9::ReadAt readAt = [this](uint64_t at, uint8_t* buffer, size_t n) {
        return archive.ReadFileBytes(at, buffer, n);
    };
    // The index is made on the first read and kept only once it is complete, so after a failure
    // the next call tries again.
    if (!chunks) {
        auto built = std::make_unique<twVX9::ChunkIndex>();
        if (!built->Build(entry, archive.GetFileSize(), readAt, reason)) {
            // The walk assumes the writer's chunk size; chunks of other sizes are found by
            // inflating each once.
            rebuilt = true;
            if (!built->Rebuild(readAt, reason)) return false;
        }
        chunks = std::move(built);
    }
    size_t done = 0;
    while (done < size) {
        if (Cancelled()) {
            *reason = Failure(ReadCode::Cancelled);
            return false;
        }
        const uint64_t position = offset + done;
        const size_t k = chunks->ChunkOf(position);
        // recent runs from the latest used to the longest unused: a hit is moved to the front, a
        // new chunk goes in there, and the one at the back is dropped.
        auto kept = std::find_if(recent.begin(), recent.end(),
                                 [k](const auto& chunk) { return chunk.first == k; });
        if (kept == recent.end()) {
            std::vector<uint8_t> data;
            if (!chunks->ReadChunk(k, readAt, &data, reason)) {
                // Chunks of other sizes than the writer's: find them all once, then again.
                if (rebuilt) return false;
                rebuilt = true;
                // Rebuilding can change which bytes a chunk number stands for, so data kept under
                // the old numbers must go. done has not moved, and the same position is then
                // looked up again in the new index.
                recent.clear();
                if (!chunks->Rebuild(readAt, reason)) return false;
                continue;
            }
            recent.insert(recent.begin(), {k, std::move(data)});
            if (recent.size() > kRecentChunks) recent.pop_back();
            kept = recent.begin();
        } else if (kept != recent.begin()) {
            std::rotate(recent.begin(), kept, kept + 1);
            kept = recent.begin();
        }
        const std::vector<uint8_t>& data = kept->second;
        const uint64_t inChunk = position - chunks->ChunkStart(k);
        // The chunk inflated to less than the index promised. Going on would make the subtraction
        // below wrap and read past the data.
        if (inChunk >= data.size()) {
            *reason =
                Failure(DecodeCode::ChunkShort).At(static_cast<int64_t>(chunks->ChunkStart(k)));
            return false;
        }
        const size_t piece =
            static_cast<size_t>(std::min<uint64_t>(size - done, data.size() - inChunk));
        std::memcpy(out + done, data.data() + inChunk, piece);
        done += piece;
    }
    return true;
}

// Takes at most limit bytes from the start. If they are not valid UTF-8 the whole piece is read as
// Latin-1, which cannot fail, so ok stays false only when the read itself fails.
PreviewText PreviewReader::ReadText(size_t limit) {
    PreviewText result;
    std::vector<uint8_t> bytes;
    const size_t want = static_cast<size_t>(std::min<uint64_t>(Size(), limit));
    if (!ReadBytes(0, want, &bytes, &result.reason)) return result;
    // When set, a character broken off at the end does not make the text count as invalid UTF-8.
    result.cut = Size() > bytes.size();
    if (IsValidUtf8(bytes.data(), bytes.size(), result.cut)) {
        // A character the limit cut in two is left out.
        size_t end = bytes.size();
        if (result.cut) {
            size_t back = 0;
            while (back < 3 && back < end && (bytes[end - 1 - back] & 0xC0) == 0x80) ++back;
            if (back < end && bytes[end - 1 - back] >= 0xC0) end -= back + 1;
        }
        result.text.assign(reinterpret_cast<const char*>(bytes.data()), end);
    } else {
        result.latin1 = true;
        result.text = Latin1ToUtf8(bytes.data(), bytes.size());
    }
    result.ok = true;
    return result;
}

// Reads and parses the DDS entry once for all later planes. A failure is remembered too, so a
// damaged texture is not read again for each request.
bool PreviewReader::LoadTexture(PreviewPicture* result) {
    if (textureFailure) {
        result->reason = textureFailure;
        return false;
    }
    const std::string path = entry.GetPath();
    twMemory::LargeBuffer bytes;
    Failure why;
    if (!ReadAll(kMaxPreviewEntryBytes, &bytes, &why)) {
        // An entry over the limit keeps its TooLarge failure; other read failures are retold as a
        // DDS failure with the cause beneath.
        result->reason = Size() > kMaxPreviewEntryBytes
                             ? why
                             : Failure(DecodeCode::Dds, path).Because(why.Beneath());
        // A cancelled read is tried again by the next request.
        if (!Cancelled()) textureFailure = result->reason;
        return false;
    }
    auto parsed = std::make_unique<twImageFiles::DdsLayout>();
    Failure error;
    auto image = std::make_unique<twImageFiles::DDSImage>();
    // The texture takes the bytes over: what is read of them comes first.
    const twPictures::PictureFormat format =
        twImageFiles::DescribeDdsFormat(bytes.data(), bytes.size());
    // The order matters: ParseDdsLayout still needs the bytes that Load takes away. If parsing
    // fails, Load is not run and error is already set; if Load fails, the reason comes from the
    // image.
    if (!twImageFiles::ParseDdsLayout(bytes.data(), bytes.size(), parsed.get(), &error) ||
        !image->Load(std::move(bytes), &buffers)) {
        if (!error) error = image->GetLastFailure();
        error.format = format;
        result->reason = Failure(DecodeCode::Dds, path).Because(std::move(error));
        textureFailure = result->reason;
        return false;
    }
    textureInfo = twImageFiles::DescribeTexture(*image, format);
    // texture and layout are set together and only on success, so a caller that finds texture set
    // may use layout unchecked.
    texture = std::move(image);
    layout = std::move(parsed);
    return true;
}

// Picks the largest smaller level whose two sides both fit maxSide: for 2048 x 1024 and 300, level
// 3 at 256 x 128. It gives 0 when the full picture fits, when no level does, and when the entry is
// no readable DDS; ReadPicture then reports the failure.
int PreviewReader::DraftLevel(int maxSide) {
    if (PictureKindOfName(entry.GetFileName()) != PictureKind::Dds) return 0;
    PreviewPicture failed;
    if (!texture && !LoadTexture(&failed)) return 0;
    const auto side = static_cast<uint32_t>(std::max(1, maxSide));
    const int levels = std::min(layout->mipCount, 32);
    if (layout->width <= side && layout->height <= side) return 0;
    for (int k = 1; k < levels; ++k) {
        if (LevelSide(layout->width, k) <= side && LevelSide(layout->height, k) <= side) return k;
    }
    return 0;
}

// Images in PNG form are read and decoded anew on each call and ignore plane. For a DDS, the one
// plane asked for is decoded from the texture kept by LoadTexture.
PreviewPicture PreviewReader::ReadPicture(const PicturePlane& plane) {
    PreviewPicture result;
    const std::string path = entry.GetPath();
    const PictureKind kind = PictureKindOfName(entry.GetFileName());
    if (kind == PictureKind::Png || kind == PictureKind::Asset) {
        twMemory::LargeBuffer bytes;
        Failure why;
        if (!ReadAll(kMaxPreviewEntryBytes, &bytes, &why)) {
            result.reason = Size() > kMaxPreviewEntryBytes
                                ? why
                                : Failure(DecodeCode::Png, path).Because(why.Beneath());
            return result;
        }
        size_t start = 0;
        // start stays 0 for a plain PNG. The unwrapping has to come first, as it sets where
        // decoding begins.
        if ((kind == PictureKind::Asset &&
             !UnwrapAssetImage(bytes.data(), bytes.size(), key, &start)) ||
            !(result.bitmap =
                  DecodePngToBitmap(bytes.data() + start, bytes.size() - start, &buffers))) {
            result.bitmap.reset();
            result.reason = Failure(DecodeCode::Png, path);
            return result;
        }
        result.fullWidth = result.bitmap->Width();
        result.fullHeight = result.bitmap->Height();
        result.info = PngPictureInfo(*result.bitmap, kind == PictureKind::Asset);
        return result;
    }
    if (kind != PictureKind::Dds) {
        result.reason = Failure(DecodeCode::NotAPicture, path);
        return result;
    }
    if (!texture && !LoadTexture(&result)) return result;

    const twImageFiles::DdsLayout& l = *layout;
    result.info = textureInfo;
    result.fullWidth = static_cast<int>(l.width);
    result.fullHeight = static_cast<int>(l.height);
    result.mipCount = l.mipCount;
    result.imageCount = static_cast<int>(l.imageCount);
    result.cubeMap = l.isCubeMap;
    // A plane out of range is moved to the nearest one instead of refused: level 20 of 12 shows
    // level 11. This relies on the layout having at least one level and one image.
    const int mip = std::clamp(plane.mip, 0, l.mipCount - 1);
    const int image = std::clamp(plane.image, 0, result.imageCount - 1);
    const uint32_t width = LevelSide(l.width, mip);
    const uint32_t height = LevelSide(l.height, mip);
    // LevelSide returns a depth of 0 unchanged at level 0, so it is raised to 1 here; depth is a
    // divisor below.
    const uint32_t depth = std::max<uint32_t>(1, LevelSide(l.depth, mip));
    result.sliceCount = static_cast<int>(depth);
    const int slice = std::clamp(plane.slice, 0, result.sliceCount - 1);
    if (width == 0 || height == 0) {
        result.reason = Failure(DecodeCode::DdsBitmap, path).Because(Failure(DecodeCode::NoPixels));
        return result;
    }

    // Where the plane lies in the image's data as loaded: masked pixels were widened to 4
    // bytes each, block data is kept as stored.
    const twImageFiles::DDSImage* node = texture.get();
    for (int i = 0; i < image && node; ++i) node = node->GetNext();
    const uint64_t levelBytes = l.LevelBytes(mip);
    const uint64_t sliceBytes = levelBytes / depth;
    uint64_t start = l.LevelOffset(mip) + sliceBytes * static_cast<uint64_t>(slice);
    uint64_t need = sliceBytes;
    // The layout counts bytes as stored in the file, so offsets are turned into pixels and then
    // into 4 bytes each: at 3 bytes per pixel, 12288 becomes 4096 pixels and so 16384.
    if (l.kind == TextureKind::Rgba8) {
        const auto bpp = static_cast<uint64_t>(l.bytesPerPixel);
        start = start / bpp * 4;
        need = need / bpp * 4;
    }
    // Keeps a file whose header promises more than its data holds from being read past the end.
    // Testing start first and then subtracting avoids a sum that could overflow.
    if (!node || !node->GetData() || start > node->GetDataSize() ||
        need > node->GetDataSize() - start) {
        result.reason =
            Failure(DecodeCode::DdsBitmap, path).Because(Failure(DecodeCode::NoTexture));
        return result;
    }
    const uint8_t* src = node->GetData() + start;
    const int w = static_cast<int>(width), h = static_cast<int>(height);
    // Every pixel is written by the decoding.
    auto bitmap = std::make_unique<Bitmap>();
    if (!bitmap->SetSizeToFill(w, h, PixelFormat::pf32bit, &buffers)) {
        result.reason = Failure(DecodeCode::DdsBitmap, path)
                            .Because(Failure(DecodeCode::CreateBitmap).Sizes(width, height));
        return result;
    }
    DecodePlane(bitmap->Bits(), src, w, h, l.kind);
    result.bitmap = std::move(bitmap);
    // Comes after DecodePlane because it works on the finished pixels.
    MakeOpaqueWithoutAlpha(*result.bitmap);
    return result;
}

}  // namespace twJobs
