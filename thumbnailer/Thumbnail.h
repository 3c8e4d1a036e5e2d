// Thumbnails of PAK archives and DDS textures for file managers: a contact sheet of the first
// pictures of an archive, the picture of a texture. Reads files nobody checked, so every step
// is bounded: the records looked at, the bytes read, the pixels decoded.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "support/Platform.h"

#include "images/Bitmap.h"

namespace twThumbnail {

// What one run may look at and decode.
struct Limits {
    int maxPictures = 4;                  // pictures on an archive's contact sheet
    int maxCandidates = 16;               // picture entries tried before giving up on the rest
    int maxRecords = 65536;               // directory records looked at
    int64_t maxDirectoryBytes = 8 << 20;  // directory bytes read
    int64_t maxEntryBytes = 32 << 20;     // size of one picture entry or texture file
    int64_t maxTotalBytes = 96 << 20;     // entry bytes read in all
    uint64_t maxPngPixels = 4u << 20;     // decoded pixels of one PNG (LodePNG needs 3 buffers)
    uint64_t maxDdsPixels = 16u << 20;    // decoded pixels of one texture
};

// The thumbnail of the PAK archive or DDS texture (or PNG) at path, told apart by its first
// bytes, fitted into size x size pixels: an archive's first decodable pictures in directory
// order as a contact sheet, the archive icon when it holds none; a texture's picture, never
// enlarged. Null with *error set when the file is none of these or cannot be read.
std::unique_ptr<Bitmap> MakeThumbnail(const std::string& path, int size, std::string* error,
                                      const Limits& limits = Limits());

// Up to four pictures on a size x size transparent sheet: one fills it, two stand side by
// side, three or four fill a 2 x 2 grid; each keeps its aspect ratio, centred in its cell.
std::unique_ptr<Bitmap> ContactSheet(const std::vector<std::unique_ptr<Bitmap>>& pictures,
                                     int size);
// src scaled to fit maxWidth x maxHeight keeping its aspect ratio: averaged when shrinking,
// nearest pixel when enlarging (only when enlarge is set). Null for an empty or 24-bit src.
std::unique_ptr<Bitmap> FitBitmap(const Bitmap& src, int maxWidth, int maxHeight, bool enlarge);
// The archive icon at size x size.
std::unique_ptr<Bitmap> ArchiveIcon(int size);

}  // namespace twThumbnail
