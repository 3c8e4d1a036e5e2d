#include "images/Picturekind.h"

#include "support/Namematch.h"

PictureKind PictureKindOfName(std::string_view path) {
    const std::string extension = LowerExtension(path);
    if (extension == ".png") return PictureKind::Png;
    if (extension == ".img") return PictureKind::Asset;
    if (extension == ".dds") return PictureKind::Dds;
    return PictureKind::None;
}
