/*
 * Decodes one archive entry into a bitmap and a description of it, or into a failure naming the
 * entry's path. DecodePreview picks the route by the entry's name: unknown names and oversized
 * entries are turned away before their data is read, PNG and asset images share one decoder, and
 * DDS textures go through a texture object. PngPictureInfo describes what the PNG route yields.
 */
#include "jobs/Previewjob.h"

#include <vector>

#include "archive/Vx9pakfile.h"
#include "images/Assetimage.h"
#include "images/Bitmaphelpers.h"
#include "images/Ddsimage.h"
#include "images/Picturekind.h"

namespace twJobs {

using twFailures::DecodeCode;
using twFailures::Failure;
using twPictures::PictureFormat;
using PreviewInfo = twPictures::PictureInfo;

bool HasPreviewKind(const std::string& name) {
    return PictureKindOfName(name) != PictureKind::None;
}

PreviewInfo PngPictureInfo(const Bitmap& bitmap, bool asset) {
    PreviewInfo info;
    info.width = bitmap.Width();
    info.height = bitmap.Height();
    info.format.kind = asset ? PictureFormat::Kind::Asset : PictureFormat::Kind::Png;
    return info;
}

PreviewResult DecodePreview(twVX9::vxPakFile& archive, int index, const uint8_t* key,
                            twMemory::BufferPool* pool) {
    PreviewResult result;
    const twVX9::vxPakEntry& entry = archive.GetEntry(index);
    const std::string& path = entry.GetPath();
    const PictureKind kind = PictureKindOfName(entry.GetFileName());
    if (kind == PictureKind::None) {
        result.reason = Failure(DecodeCode::NotAPicture, path);
        result.quiet = true;
        return result;
    }
    // The comparison is strict: an entry of exactly 384 MiB is still read.
    if (entry.GetSize() > kMaxPreviewEntryBytes) {
        result.reason =
            Failure(DecodeCode::TooLarge, path).Sizes(entry.GetSize(), kMaxPreviewEntryBytes);
        return result;
    }
    const bool png = kind != PictureKind::Dds;
    twMemory::LargeBuffer bytes = archive.ReadEntryData(&entry, pool);
    if (!bytes) {
        // Only the DDS failure carries the archive's reason as its cause, and only it is quiet; a
        // PNG or asset image gets the bare code.
        result.reason = png ? Failure(DecodeCode::Png, path)
                            : Failure(DecodeCode::Dds, path).Because(archive.GetLastFailure());
        result.quiet = !png;
        return result;
    }
    if (png) {
        // A container cut short inside its header is as undecodable as a damaged PNG.
        size_t start = 0;
        if (kind == PictureKind::Asset &&
            !UnwrapAssetImage(bytes.data(), bytes.size(), key, &start)) {
            result.reason = Failure(DecodeCode::Png, path);
            result.quiet = true;
            return result;
        }
        // start is still 0 for a plain PNG, so one call serves both kinds; for an asset image
        // UnwrapAssetImage has moved it past the container's header.
        result.bitmap = DecodePngToBitmap(bytes.data() + start, bytes.size() - start, pool);
        if (!result.bitmap) {
            result.reason = Failure(DecodeCode::Png, path);
            result.quiet = true;
            return result;
        }
        result.info = PngPictureInfo(*result.bitmap, kind == PictureKind::Asset);
        return result;
    }
    // The texture takes the entry's bytes over (the header is named first).
    const PictureFormat format = twImageFiles::DescribeDdsFormat(bytes.data(), bytes.size());
    twImageFiles::DDSImage texture;
    if (!texture.Load(std::move(bytes), pool)) {
        result.reason = Failure(DecodeCode::Dds, path).Because(texture.GetLastFailure());
        return result;
    }
    // Level 0 is the full-size picture. quiet stays false here and after a failed Load, unlike
    // after a failed read of the entry's bytes.
    result.bitmap = texture.ToBitmap(0, pool);
    if (!result.bitmap) {
        result.reason = Failure(DecodeCode::DdsBitmap, path).Because(texture.GetLastFailure());
        return result;
    }
    result.info = twImageFiles::DescribeTexture(texture, format);
    return result;
}

}  // namespace twJobs
