#include "images/Picturekind.h"

#include <gtest/gtest.h>

#include <string>

// The extension of the file name decides, in any letter case; a dot in a folder's name or at
// the end of the name gives no kind.
TEST(Picturekind, TheFileNamesExtensionInAnyCase) {
    const struct {
        std::string name;
        PictureKind kind;
    } cases[] = {
        {"a.png", PictureKind::Png},
        {"ui/Logo.PNG", PictureKind::Png},
        {"tex\\stone.Dds", PictureKind::Dds},
        {"c:sky.dds", PictureKind::Dds},
        {"face.img", PictureKind::Asset},
        {"archive.tar.IMG", PictureKind::Asset},
        {"a.png.txt", PictureKind::None},
        {"folder.dds/readme", PictureKind::None},
        {"folder.png\\name", PictureKind::None},
        {"png", PictureKind::None},
        {"name.", PictureKind::None},
        {".dds", PictureKind::Dds},
        {"", PictureKind::None},
        {"a.pngx", PictureKind::None},
        {"a.p\xC3\xB1g", PictureKind::None},
    };
    for (const auto& c : cases) EXPECT_EQ(PictureKindOfName(c.name), c.kind) << c.name;
}
