#include "thumbnailer/Thumbnail.h"

#include <lodepng.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "archive/Binaryfile.h"
#include "archive/Pakformat.h"
#include "archive/Vx9pakentry.h"
#include "images/Assetimage.h"
#include "images/Bitmaphelpers.h"
#include "images/Ddsimage.h"
#include "images/Picturekind.h"
#include "support/Tempfile.h"
#include "thumbnailer/Archiveicon.h"

namespace twThumbnail {

namespace {

std::unique_ptr<Bitmap> DecodePng(const uint8_t* data, size_t size, const Limits& limits,
                                  std::string* why) {
    // The header first: a picture too large for the thumbnailer is refused before LodePNG
    // allocates for it.
    unsigned width = 0, height = 0;
    lodepng::State header;
    if (size == 0 || lodepng_inspect(&width, &height, &header, data, size) != 0) {
        *why = "no PNG header";
        return nullptr;
    }
    if (uint64_t{width} * height > limits.maxPngPixels) {
        *why = "PNG picture too large for a thumbnail (" + std::to_string(width) + " by " +
               std::to_string(height) + ")";
        return nullptr;
    }
    auto bitmap = DecodePngToBitmap(data, size);
    if (!bitmap) *why = "damaged PNG data";
    return bitmap;
}

// The smallest mip level that still covers size x size (both sides at least 8 pixels), so
// that a large texture is decoded at the size it is shown.
int LevelFor(const twImageFiles::DDSImage& texture, int size) {
    int level = 0;
    const int levels = std::min(texture.GetMipCount(), twImageFiles::DdsLayout::kDistinctLevels);
    while (level + 1 < levels) {
        const uint32_t w = texture.LevelWidth(level + 1), h = texture.LevelHeight(level + 1);
        if (std::max(w, h) < static_cast<uint32_t>(size) || std::min(w, h) < 8) break;
        ++level;
    }
    return level;
}

std::unique_ptr<Bitmap> DecodeDds(twMemory::LargeBuffer&& bytes, int size, const Limits& limits,
                                  std::string* why) {
    // Named from the header now: the texture takes the file's bytes over.
    const twPictures::PictureFormat format =
        twImageFiles::DescribeDdsFormat(bytes.data(), bytes.size());
    twImageFiles::DDSImage texture;
    if (!texture.Load(std::move(bytes))) {
        *why = twFailures::FailureText(texture.GetLastFailure());
        if (format.kind != twPictures::PictureFormat::Kind::None)
            *why += " (" + twPictures::PictureFormatText(format) + ")";
        return nullptr;
    }
    const int level = LevelFor(texture, size);
    const uint32_t w = texture.LevelWidth(level), h = texture.LevelHeight(level);
    if (uint64_t{w} * h > limits.maxDdsPixels) {
        *why = "DDS texture too large for a thumbnail (" + std::to_string(w) + " by " +
               std::to_string(h) + ")";
        return nullptr;
    }
    auto bitmap = texture.ToBitmap(level);
    if (!bitmap) *why = twFailures::FailureText(texture.GetLastFailure());
    return bitmap;
}

// The picture of an entry or file of the given kind, fitted later to size; null with *why.
std::unique_ptr<Bitmap> DecodePicture(PictureKind kind, twMemory::LargeBuffer&& bytes, int size,
                                      const Limits& limits, std::string* why) {
    switch (kind) {
        case PictureKind::Png:
            return DecodePng(bytes.data(), bytes.size(), limits, why);
        case PictureKind::Asset: {
            uint8_t key[kAssetKeySize];
            MakeAssetKey(kDefaultAssetKeyPhrase, key);
            size_t start = 0;
            if (!UnwrapAssetImage(bytes.data(), bytes.size(), key, &start)) {
                *why = "the asset picture cannot be unwrapped";
                return nullptr;
            }
            return DecodePng(bytes.data() + start, bytes.size() - start, limits, why);
        }
        case PictureKind::Dds:
            return DecodeDds(std::move(bytes), size, limits, why);
        case PictureKind::None:
            break;
    }
    *why = "not a picture";
    return nullptr;
}

struct Candidate {
    twVX9::vxPakEntry entry;
    PictureKind kind;
};

// The first decodable pictures of the archive open in file, in directory order.
std::vector<std::unique_ptr<Bitmap>> ArchivePictures(twFiles::BinaryFile& file, int size,
                                                     const Limits& limits, std::string* error) {
    std::vector<std::unique_ptr<Bitmap>> pictures;
    file.Seek(0);
    const bool magic = file.ReadFixedString(4) == twVX9::kPakMagic;
    const int version = file.ReadInt8();
    const int compression = file.ReadInt8();
    const int32_t count = file.ReadInt32();
    if (!magic || version != twVX9::kPakVersion || file.ShortRead() || count < 0) {
        *error = "not a valid PAK file";
        return pictures;
    }

    // Only the picture entries among the first records are kept; the directory is read no
    // further than the limits, however many records the header announces.
    std::vector<Candidate> candidates;
    const int records = std::min(count, limits.maxRecords);
    for (int i = 0; i < records && static_cast<int>(candidates.size()) < limits.maxCandidates;
         ++i) {
        if (file.GetPosition() - twVX9::kPakHeaderSize > limits.maxDirectoryBytes) break;
        twVX9::vxPakEntry entry;
        entry.Load(file);
        if (file.ShortRead()) break;
        const PictureKind kind = PictureKindOfName(entry.GetFileName());
        if (kind != PictureKind::None && entry.GetSize() > 0 &&
            entry.GetSize() <= limits.maxEntryBytes)
            candidates.push_back(Candidate{entry, kind});
    }

    int64_t budget = limits.maxTotalBytes;
    for (const Candidate& candidate : candidates) {
        if (static_cast<int>(pictures.size()) >= limits.maxPictures) break;
        if (candidate.entry.GetSize() > budget) break;
        budget -= candidate.entry.GetSize();
        twFailures::Failure unread;  // an entry that cannot be read is passed over
        auto data = candidate.entry.ReadData(file, static_cast<uint8_t>(compression), &unread);
        if (!data) continue;
        std::string why;  // a picture that cannot be decoded is passed over
        if (auto picture = DecodePicture(candidate.kind, std::move(data), size, limits, &why)) {
            pictures.push_back(std::move(picture));
        }
    }
    return pictures;
}

// Blends src over dst at (x, y); both are 32-bit, src lies inside dst.
void Place(const Bitmap& src, Bitmap& dst, int x, int y) {
    for (int row = 0; row < src.Height(); ++row) {
        std::memcpy(dst.ScanLine(y + row) + static_cast<size_t>(x) * 4, src.ScanLine(row),
                    static_cast<size_t>(src.Width()) * 4);
    }
}

}  // namespace

std::unique_ptr<Bitmap> FitBitmap(const Bitmap& src, int maxWidth, int maxHeight, bool enlarge) {
    if (src.Empty() || src.Format() != PixelFormat::pf32bit || maxWidth < 1 || maxHeight < 1)
        return nullptr;
    const int sw = src.Width(), sh = src.Height();
    // The largest size of the same aspect ratio inside maxWidth x maxHeight.
    int dw = maxWidth;
    int dh = static_cast<int>(std::max<int64_t>(1, int64_t{sh} * maxWidth / sw));
    if (dh > maxHeight) {
        dh = maxHeight;
        dw = static_cast<int>(std::max<int64_t>(1, int64_t{sw} * maxHeight / sh));
    }
    if (!enlarge && (dw > sw || dh > sh)) {
        dw = sw;
        dh = sh;
    }
    auto dst = std::make_unique<Bitmap>();
    if (!dst->SetSize(dw, dh)) return nullptr;
    if (dw >= sw && dh >= sh) {
        ScaleBitmap(src, *dst, dw, dh);  // enlarging or the same size: nearest pixel
        return dst;
    }
    // Shrinking: each target pixel is the average of the source pixels it covers, colours
    // weighted by their alpha so that transparent pixels lend no colour.
    for (int y = 0; y < dh; ++y) {
        const int y0 = static_cast<int>(int64_t{y} * sh / dh);
        const int y1 = std::max(y0 + 1, static_cast<int>(int64_t{y + 1} * sh / dh));
        uint8_t* out = dst->ScanLine(y);
        for (int x = 0; x < dw; ++x) {
            const int x0 = static_cast<int>(int64_t{x} * sw / dw);
            const int x1 = std::max(x0 + 1, static_cast<int>(int64_t{x + 1} * sw / dw));
            uint64_t b = 0, g = 0, r = 0, a = 0;
            for (int sy = y0; sy < y1; ++sy) {
                const uint8_t* p = src.ScanLine(sy) + static_cast<size_t>(x0) * 4;
                for (int sx = x0; sx < x1; ++sx, p += 4) {
                    b += uint64_t{p[0]} * p[3];
                    g += uint64_t{p[1]} * p[3];
                    r += uint64_t{p[2]} * p[3];
                    a += p[3];
                }
            }
            const uint64_t n = uint64_t(y1 - y0) * (x1 - x0);
            uint8_t* q = out + static_cast<size_t>(x) * 4;
            q[0] = a ? static_cast<uint8_t>((b + a / 2) / a) : 0;
            q[1] = a ? static_cast<uint8_t>((g + a / 2) / a) : 0;
            q[2] = a ? static_cast<uint8_t>((r + a / 2) / a) : 0;
            q[3] = static_cast<uint8_t>((a + n / 2) / n);
        }
    }
    return dst;
}

std::unique_ptr<Bitmap> ContactSheet(const std::vector<std::unique_ptr<Bitmap>>& pictures,
                                     int size) {
    const int n = std::min<int>(4, static_cast<int>(pictures.size()));
    if (n == 0 || size < 2) return nullptr;
    auto sheet = std::make_unique<Bitmap>();
    if (!sheet->SetSize(size, size)) return nullptr;  // transparent
    const int columns = n == 1 ? 1 : 2;
    const int rows = n <= 2 ? 1 : 2;
    const int gap = columns == 1 ? 0 : std::max(1, size / 32);
    const int cellWidth = (size - gap * (columns - 1)) / columns;
    const int cellHeight = (size - gap * (rows - 1)) / rows;
    for (int i = 0; i < n; ++i) {
        auto fitted = FitBitmap(*pictures[static_cast<size_t>(i)], cellWidth, cellHeight, true);
        if (!fitted) continue;
        const int column = i % columns, row = i / columns;
        const int x = column * (cellWidth + gap) + (cellWidth - fitted->Width()) / 2;
        const int y = row * (cellHeight + gap) + (cellHeight - fitted->Height()) / 2;
        Place(*fitted, *sheet, x, y);
    }
    return sheet;
}

std::unique_ptr<Bitmap> ArchiveIcon(int size) {
    const std::vector<uint8_t> png(kArchiveIconPng, kArchiveIconPng + kArchiveIconPngSize);
    auto icon = DecodePngToBitmap(png);
    if (!icon) return nullptr;
    return FitBitmap(*icon, size, size, true);
}

std::unique_ptr<Bitmap> MakeThumbnail(const std::string& path, int size, std::string* error,
                                      const Limits& limits) {
    error->clear();
    twFiles::BinaryFile file;
    if (!file.OpenRead(path)) {
        *error = twFailures::FailureText(file.GetLastFailure());
        return nullptr;
    }
    const std::string magic = file.ReadFixedString(4);
    try {
        if (magic == twVX9::kPakMagic) {
            const auto pictures = ArchivePictures(file, size, limits, error);
            if (!error->empty()) return nullptr;
            if (pictures.empty()) return ArchiveIcon(size);
            return ContactSheet(pictures, size);
        }
        const PictureKind kind = magic == "DDS "      ? PictureKind::Dds
                                 : magic == "\x89PNG" ? PictureKind::Png
                                                      : PictureKind::None;
        if (kind == PictureKind::None) {
            *error = "neither a PAK archive nor a DDS texture";
            return nullptr;
        }
        if (file.GetSize() > limits.maxEntryBytes) {
            *error = "larger than a thumbnail is made of";
            return nullptr;
        }
        twMemory::LargeBuffer bytes;
        twMemory::BufferFailure failure;
        if (!bytes.Allocate(static_cast<size_t>(std::max<int64_t>(0, file.GetSize())), &failure)) {
            *error = twMemory::DescribeFailure(failure);
            return nullptr;
        }
        file.Seek(0);
        if (file.ReadBytes(bytes.data(), static_cast<int>(bytes.size())) !=
            static_cast<int>(bytes.size())) {
            *error = "cannot be read";
            return nullptr;
        }
        std::string why;
        auto picture = DecodePicture(kind, std::move(bytes), size, limits, &why);
        auto thumbnail = picture ? FitBitmap(*picture, size, size, false) : nullptr;
        if (!thumbnail) {
            *error = "holds no picture that can be decoded: " +
                     (why.empty() ? std::string("not enough memory") : why);
        }
        return thumbnail;
    } catch (const std::bad_alloc&) {
        *error = "not enough memory";
        return nullptr;
    }
}

}  // namespace twThumbnail
