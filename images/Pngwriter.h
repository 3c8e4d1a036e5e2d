// PNG files of the program's pictures: 8-bit RGBA, rows unfiltered, deflated by libdeflate.
//
// A picture can be as large as a texture (4096 x 4096 is 64 MiB, 16384 x 16384 is 1 GiB), so
// the writer works in the picture's own memory rather than beside it: the rows are moved
// apart for their filter bytes, turned into RGBA where they are, and the picture
// is let go once it is compressed. At its peak it holds the picture and its compressed form,
// never a second copy of the picture.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "images/Bitmap.h"
#include "support/Platform.h"

enum class PngWriteFailure {
    None,
    NoPicture,    // the bitmap is empty or not 32-bit
    OutOfMemory,  // the compressed form could not be held
    Output,       // the sink refused a piece; it knows why
};

// How hard libdeflate works: Fast for pictures made to be shown at once (thumbnails), Small
// for files a user keeps.
enum class PngEffort { Fast, Small };

// Receives the file piece by piece, in order; false stops the writing.
using PngSink = std::function<bool(const uint8_t* data, size_t size)>;

// Writes picture (32-bit) as a PNG to sink. The picture is used up whatever the outcome.
PngWriteFailure WritePng(Bitmap&& picture, PngEffort effort, const PngSink& sink);

// The same for a picture that is kept: a copy of it is written, into *png.
PngWriteFailure EncodePng(const Bitmap& picture, PngEffort effort, std::vector<uint8_t>* png);

// Writes picture as a PNG file at path, placed as TempFile::CreateOutput places a file a user
// names ("-" is standard output, a FIFO is written into, a link is followed, a file is replaced
// whole; never the file `never`, the input read); nothing is left behind on failure, nor on
// SIGINT or SIGTERM. The picture is used up. For Output, *why holds the system's reason.
PngWriteFailure WritePngFile(Bitmap&& picture, PngEffort effort, const std::string& path,
                             const twPlatform::FileIdentity* never, std::string* why);
