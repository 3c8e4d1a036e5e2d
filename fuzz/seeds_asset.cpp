// Seeds for fuzz_asset: PNG files of several colour types, plain and in the asset container
// (every version, scrambled with the built-in key), and one with compressed text.
#include <lodepng.h>

#include <string>
#include <vector>

#include "fuzz/Seeds.h"
#include "images/Assetimage.h"
#include "tests/fixtures/Imagefixtures.h"

using namespace fixtures;

void WriteSeeds_asset(const std::string& dir) {
    uint8_t key[kAssetKeySize];
    MakeAssetKey(kDefaultAssetKeyPhrase, key);
    const std::vector<uint8_t> rgba = MakePng(12, 10, Pattern::Shapes);
    WriteSeed(dir, "png-rgba8", rgba);
    WriteSeed(dir, "png-grey2", MakePng(9, 7, Pattern::Gradient, LCT_GREY, 2));
    WriteSeed(dir, "png-palette4-trns",
              MakePng(8, 8, Pattern::Stripes, LCT_PALETTE, 4, false, true));
    WriteSeed(dir, "png-rgb16-adam7", MakePng(11, 9, Pattern::Noise, LCT_RGB, 16, true));
    WriteSeed(dir, "png-greyalpha8", MakePng(6, 6, Pattern::Shapes, LCT_GREY_ALPHA, 8));
    WriteSeed(dir, "vtex-v1-plain", MakeAssetImage(rgba, 1, false, key));
    WriteSeed(dir, "vtex-v1-scrambled", MakeAssetImage(rgba, 1, true, key));
    WriteSeed(dir, "vtex-v2", MakeAssetImage(rgba, 2, false, key));
    WriteSeed(dir, "vtex-cut", {'V', 'T', 'E', 'X', 1});

    // Compressed text chunks go through the same inflate step as the image data.
    lodepng::State state;
    state.encoder.text_compression = 1;
    lodepng_add_text(&state.info_png, "Comment", "a comment long enough to be worth compressing");
    lodepng_add_itext(&state.info_png, "Title", "en", "Title", "an international text chunk");
    std::vector<uint8_t> pixels = MakeRgba(5, 5, Pattern::Checker), png;
    if (lodepng::encode(png, pixels, 5, 5, state) == 0) WriteSeed(dir, "png-ztxt", png);
}
