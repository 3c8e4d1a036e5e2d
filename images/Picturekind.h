// Which pictures the program decodes, told by the name's extension: the one rule the preview,
// the gallery, the thumbnails, the thumbnailer and tovrel-cli preview share.
#pragma once

#include <string_view>

enum class PictureKind {
    None,   // no picture the program decodes itself
    Png,    // ".png"
    Asset,  // ".img": a PNG inside the asset container (images/Assetimage)
    Dds,    // ".dds": a DirectDraw Surface texture
};

// The kind of the entry or file named by path, by its extension in any letter case.
PictureKind PictureKindOfName(std::string_view path);
