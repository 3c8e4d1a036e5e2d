// What a picture is, as values: its size, its format as its file names it, its mip levels and
// images. The core fills these in; each front end words them (PictureInfoText below in English
// for text output, the window in its own language).
#pragma once

#include <cstdint>
#include <string>

namespace twPictures {

// A picture's format. `name` is a technical name, the same in every language.
struct PictureFormat {
    enum class Kind : uint8_t {
        None,    // not known
        Png,     // a PNG
        Asset,   // the engine's asset image container
        Named,   // name: "DXT5", "BC7", or a format another reader names ("BMP")
        Signed,  // name: "BC4", "BC5" or "BC6H", with signed channels
        Rgba,    // number: bits per pixel, with an alpha mask
        Rgb,     // number: bits per pixel, without one
        Masked,  // number: bits per pixel of masked pixels the reader does not decode
        Astc,    // name: the block size, "6x6"
        Dxgi,    // number: the DXGI code, name: the format's name when it is known
        D3d,     // number: the Direct3D format code
        FourCC,  // name: the four characters (those outside ASCII as '?')
    };
    Kind kind = Kind::None;
    uint32_t number = 0;
    std::string name;

    static PictureFormat Of(Kind kind, uint32_t number = 0, std::string name = {}) {
        PictureFormat format;
        format.kind = kind;
        format.number = number;
        format.name = std::move(name);
        return format;
    }
};

struct PictureInfo {
    int64_t width = 0;
    int64_t height = 0;
    PictureFormat format;
    int mips = 0;          // mip levels; 0 for a picture that has none (a PNG)
    bool cubeMap = false;  // six faces
    int64_t images = 1;    // images of an array (more than 1 is shown, unless a cube map)
    int64_t slices = 1;    // slices of a volume (more than 1 is shown)

    bool Empty() const {
        return width == 0 && height == 0 && format.kind == PictureFormat::Kind::None;
    }
};

// "DXT5", "BC5 signed", "24-bit RGB", "8-bit masked pixels", "ASTC 6x6", "DXGI format 2
// (R32G32B32A32_FLOAT)", "D3D format 113", "FourCC 'ETC1'", "PNG", "asset image", "unknown".
std::string PictureFormatText(const PictureFormat& format);
// "2048 x 2048, DXT5, 12 mips", with ", cube map", ", array of N" or ", N slices" after it
// when the picture has them; "64 x 64, PNG". Empty for an empty info.
std::string PictureInfoText(const PictureInfo& info);

}  // namespace twPictures
