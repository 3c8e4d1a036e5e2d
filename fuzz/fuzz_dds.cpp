// DDS textures as hostile input: parse, then turn level 0 of the first image into a bitmap.
#include <cstdint>

#include "images/Ddsimage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    twImageFiles::DDSImage image;
    if (!image.LoadFromMemory(data, size)) return 0;
    auto bitmap = image.ToBitmap();
    // Walk the chain as a caller may.
    size_t total = bitmap ? static_cast<size_t>(bitmap->Width()) : 0;
    for (const twImageFiles::DDSImage* i = &image; i; i = i->GetNext()) total += i->GetDataSize();
    volatile size_t sink = total;
    (void)sink;
    return 0;
}
