/*
 * Turns the values of a picture record into one line of English text. PictureInfoText writes the
 * size, the format, then the mip and image counts that say something, and takes the format's
 * wording from PictureFormatText.
 */
#include "support/Pictureinfo.h"

namespace twPictures {

std::string PictureFormatText(const PictureFormat& format) {
    using Kind = PictureFormat::Kind;
    const std::string number = std::to_string(format.number);
    switch (format.kind) {
        case Kind::None:
            break;
        case Kind::Png:
            return "PNG";
        case Kind::Asset:
            return "asset image";
        case Kind::Named:
            return format.name;
        case Kind::Signed:
            return format.name + " signed";
        case Kind::Rgba:
            return number + "-bit RGBA";
        case Kind::Rgb:
            return number + "-bit RGB";
        case Kind::Masked:
            return number + "-bit masked pixels";
        case Kind::Astc:
            return "ASTC " + format.name;
        case Kind::Dxgi:
            // Without a name the brackets go too, so number 2 alone gives "DXGI format 2".
            return "DXGI format " + number + (format.name.empty() ? "" : " (" + format.name + ")");
        case Kind::D3d:
            return "D3D format " + number;
        case Kind::FourCC:
            return "FourCC '" + format.name + "'";
    }
    // Reached by Kind::None and by a value outside the enumerators, since the switch has no
    // default.
    return "unknown";
}

std::string PictureInfoText(const PictureInfo& info) {
    // A record with a size but no known format is not empty and gives, say, "64 x 64, unknown".
    if (info.Empty()) return "";
    std::string text = std::to_string(info.width) + " x " + std::to_string(info.height) + ", " +
                       PictureFormatText(info.format);
    if (info.mips > 0)
        text += ", " + std::to_string(info.mips) + (info.mips == 1 ? " mip" : " mips");
    if (info.cubeMap) {
        text += ", cube map";
    } else if (info.images > 1) {
        text += ", array of " + std::to_string(info.images);
    }
    if (info.slices > 1) text += ", " + std::to_string(info.slices) + " slices";
    return text;
}

}  // namespace twPictures
