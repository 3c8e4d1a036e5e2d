// Seeds for fuzz_dds: small textures of every kind the reader knows, built by the fixtures.
#include <string>
#include <vector>

#include "fuzz/Seeds.h"
#include "tests/fixtures/Imagefixtures.h"

using namespace fixtures;

void WriteSeeds_dds(const std::string& dir) {
    auto add = [&dir](const std::string& name, DdsSpec spec) {
        spec.pattern = Pattern::Shapes;
        WriteSeed(dir, name, MakeDds(spec));
    };
    add("dxt1-mips", DxtSpec(TextureKind::Dxt1, 8, 8, 4));
    add("dxt1-odd", DxtSpec(TextureKind::Dxt1, 9, 10));
    add("dxt3", DxtSpec(TextureKind::Dxt3, 8, 8));
    add("dxt5-mips", DxtSpec(TextureKind::Dxt5, 16, 8, 5));
    add("rgb565", MaskedSpec(16, 0xF800, 0x07E0, 0x001F, 0, 8, 8));
    add("argb1555", MaskedSpec(16, 0x7C00, 0x03E0, 0x001F, 0x8000, 8, 8, 2));
    add("rgb888", MaskedSpec(24, 0xFF0000, 0xFF00, 0xFF, 0, 8, 8));
    add("argb8888", MaskedSpec(32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, 8, 8, 3));
    add("dx10-rgba8", Dx10Spec(28, 8, 8));
    add("dx10-bc1-srgb", Dx10Spec(72, 8, 8));
    add("dx10-bc3-array", Dx10Spec(77, 8, 8, 3));
    DdsSpec cube = DxtSpec(TextureKind::Dxt1, 8, 8);
    cube.caps2 = 0xFE00;
    add("dxt1-cube", cube);
    DdsSpec cube10 = Dx10Spec(74, 8, 8);
    cube10.miscFlag = 4;
    add("dx10-bc2-cube", cube10);
    DdsSpec volume = DxtSpec(TextureKind::Dxt5, 8, 8, 2);
    volume.depth = 3;
    add("dxt5-volume", volume);
    add("tiny-6x6", DxtSpec(TextureKind::Dxt1, 6, 6));
    for (TextureKind kind :
         {TextureKind::Bc4, TextureKind::Bc4s, TextureKind::Bc5, TextureKind::Bc5s,
          TextureKind::Bc6h, TextureKind::Bc6hs, TextureKind::Bc7}) {
        std::string name = std::string("dx10-") + TextureKindName(kind);
        for (char& c : name)
            if (c == ' ') c = '-';
        add(name, BcSpec(kind, 10, 9, 2));
    }
    DdsSpec ati2 = DxtSpec(TextureKind::Dxt1, 8, 8);
    ati2.fourCC = FourCC("ATI2");
    add("ati2", ati2);
}
