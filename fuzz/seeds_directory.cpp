// Seeds for fuzz_directory: whole archive images, small, in both compression modes.
#include <string>
#include <vector>

#include "archive/Pakwriter.h"
#include "fuzz/Seeds.h"

void WriteSeeds_directory(const std::string& dir) {
    using twVX9::PakWriter;
    for (uint8_t compression : {0, 1}) {
        const std::string mode = compression ? "chunked" : "stored";
        PakWriter empty(compression);
        WriteSeed(dir, mode + "-empty", empty.Build());

        PakWriter some(compression);
        some.Add("textures/ui/button.dds", {'D', 'D', 'S', ' ', 1, 2, 3, 4});
        some.Add("a\\b\\c.txt", {'h', 'e', 'l', 'l', 'o'});
        some.Add("c:x.bin", std::vector<uint8_t>(300, 7));
        some.Add("", {});
        some.Add("readme.txt", {'a', 'b', 'c'});
        WriteSeed(dir, mode + "-five", some.Build());

        PakWriter zeros(compression);
        zeros.Add(std::string("a/\0b.bin", 8), {0});  // a 0 byte inside a path
        WriteSeed(dir, mode + "-zero-in-path", zeros.Build());
    }
    PakWriter many(1);
    for (int i = 0; i < 40; ++i) many.Add("f/" + std::to_string(i), {static_cast<uint8_t>(i)});
    WriteSeed(dir, "chunked-many", many.Build());
}
