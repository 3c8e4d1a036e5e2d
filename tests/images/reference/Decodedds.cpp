// Decodes DDS files as the program shows them, for the reference comparison script:
//   tovrel_decode_dds FILE...   writes FILE.rgba for each: width and height as two
//   little-endian 32-bit numbers, then the RGBA pixels of level 0, red first, top row first.
// Exit code 1 when a file cannot be read or decoded (its name and reason on standard error).
#include <cstdint>
#include <fstream>
#include <iostream>
#include <iterator>
#include <vector>

#include "images/Ddsimage.h"

int main(int argc, char** argv) {
    int failures = 0;
    for (int i = 1; i < argc; ++i) {
        std::ifstream in(argv[i], std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                         std::istreambuf_iterator<char>());
        twImageFiles::DDSImage image;
        std::unique_ptr<Bitmap> bitmap;
        if (image.LoadFromMemory(bytes.data(), bytes.size())) bitmap = image.ToBitmap();
        if (!bitmap) {
            std::cerr << argv[i] << ": " << twFailures::FailureText(image.GetLastFailure()) << "\n";
            ++failures;
            continue;
        }
        std::vector<uint8_t> out;
        for (uint32_t v :
             {static_cast<uint32_t>(bitmap->Width()), static_cast<uint32_t>(bitmap->Height())})
            for (int b = 0; b < 4; ++b) out.push_back(static_cast<uint8_t>(v >> (8 * b)));
        for (int y = 0; y < bitmap->Height(); ++y) {
            const uint8_t* row = bitmap->ScanLine(y);
            for (int x = 0; x < bitmap->Width(); ++x) {
                const uint8_t* p = row + 4 * x;  // blue, green, red, alpha
                out.insert(out.end(), {p[2], p[1], p[0], p[3]});
            }
        }
        std::ofstream(std::string(argv[i]) + ".rgba", std::ios::binary)
            .write(reinterpret_cast<const char*>(out.data()),
                   static_cast<std::streamsize>(out.size()));
    }
    return failures ? 1 : 0;
}
