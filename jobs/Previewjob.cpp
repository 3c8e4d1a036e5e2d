#include "jobs/Previewjob.h"

#include <vector>

#include "archive/Vx9pakfile.h"
#include "images/Assetimage.h"
#include "images/Bitmaphelpers.h"
#include "images/Ddsimage.h"
#include "images/Picturekind.h"

namespace twJobs {

bool HasPreviewKind(const std::string& name) {
    return PictureKindOfName(name) != PictureKind::None;
}

PreviewResult DecodePreview(twVX9::vxPakFile& archive, int index, const uint8_t* key,
                            twMemory::BufferPool* pool) {
    PreviewResult result;
    const twVX9::vxPakEntry& entry = archive.GetEntry(index);
    const std::string& path = entry.GetPath();
    const PictureKind kind = PictureKindOfName(entry.GetFileName());
    if (kind == PictureKind::None) {
        result.reason = path + ": no preview can be made of this kind of entry";
        result.quiet = true;
        return result;
    }
    if (entry.GetSize() > kMaxPreviewEntryBytes) {
        result.reason = path + ": " + std::to_string(entry.GetSize()) +
                        " bytes, more than a preview reads (" +
                        std::to_string(kMaxPreviewEntryBytes) + ")";
        return result;
    }
    const bool png = kind != PictureKind::Dds;
    twMemory::LargeBuffer bytes = archive.ReadEntryData(&entry, pool);
    if (!bytes) {
        result.reason = png ? "Unable to decode PNG image for entry " + path
                            : "Unable to decode DDS image for entry " + path + " (" +
                                  twFailures::FailureHeadline(archive.GetLastFailure()) + ")";
        result.quiet = !png;
        return result;
    }
    if (png) {
        // A container cut short inside its header is as undecodable as a damaged PNG.
        size_t start = 0;
        if (kind == PictureKind::Asset &&
            !UnwrapAssetImage(bytes.data(), bytes.size(), key, &start)) {
            result.reason = "Unable to decode PNG image for entry " + path;
            result.quiet = true;
            return result;
        }
        result.bitmap = DecodePngToBitmap(bytes.data() + start, bytes.size() - start, pool);
        if (!result.bitmap) {
            result.reason = "Unable to decode PNG image for entry " + path;
            result.quiet = true;
            return result;
        }
        result.info = std::to_string(result.bitmap->Width()) + " x " +
                      std::to_string(result.bitmap->Height()) +
                      (kind == PictureKind::Asset ? ", asset image" : ", PNG");
        return result;
    }
    // The texture takes the entry's bytes over (the header is named first).
    const std::string format = twImageFiles::DescribeDdsFormat(bytes.data(), bytes.size());
    twImageFiles::DDSImage texture;
    if (!texture.Load(std::move(bytes), pool)) {
        result.reason =
            "Unable to decode DDS image for entry " + path + " (" + texture.GetLastError() + ")";
        return result;
    }
    result.bitmap = texture.ToBitmap(0, pool);
    if (!result.bitmap) {
        result.reason = "Unable to decode DDS image to bitmap for entry " + path + " (" +
                        texture.GetLastError() + ")";
        return result;
    }
    result.info = twImageFiles::DescribeTexture(texture, format);
    return result;
}

}  // namespace twJobs
