// Seeds for fuzz_entry: entry sizes with chunk sequences written by PakWriter.
#include <string>
#include <vector>

#include "archive/Pakwriter.h"
#include "fuzz/Fuzzentry.h"
#include "fuzz/Seeds.h"

void WriteSeeds_entry(const std::string& dir) {
    std::vector<uint8_t> text;
    for (int i = 0; i < 3000; ++i)
        text.push_back(static_cast<uint8_t>("tovrel pak entry "[i % 17]));
    std::vector<uint8_t> noise(600);
    uint32_t x = 1;
    for (uint8_t& b : noise) b = static_cast<uint8_t>((x = x * 1103515245u + 12345u) >> 24);

    const auto add = [&dir](const std::string& name, const std::vector<uint8_t>& data,
                            const std::vector<uint32_t>& chunks) {
        WriteSeed(
            dir, name,
            EntryInput(static_cast<int32_t>(data.size()), twVX9::ChunkCompress(data, chunks)));
    };
    add("one-chunk", text, {});
    add("three-chunks", text, {1000, 1000, 1000});
    add("tiny-chunks", std::vector<uint8_t>(text.begin(), text.begin() + 40), {1, 3, 36});
    add("noise", noise, {});
    WriteSeed(dir, "noise-level-0",
              EntryInput(static_cast<int32_t>(noise.size()), twVX9::ChunkCompress(noise, {}, 0)));
    WriteSeed(dir, "stored", EntryInput(static_cast<int32_t>(noise.size()), noise));
    WriteSeed(dir, "empty", EntryInput(0, {}));
    // A chunk whose stream yields more than the size says.
    WriteSeed(dir, "too-long", EntryInput(100, twVX9::ChunkCompress(text, {})));
}
