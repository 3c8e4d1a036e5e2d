// Seeds for fuzz_textrows: the first byte picks the row width, the rest is the text.
#include <string>
#include <vector>

#include "fuzz/Seeds.h"

namespace {

std::vector<uint8_t> Seed(uint8_t width, const std::string& text) {
    std::vector<uint8_t> bytes{width};
    bytes.insert(bytes.end(), text.begin(), text.end());
    return bytes;
}

}  // namespace

void WriteSeeds_textrows(const std::string& dir) {
    WriteSeed(dir, "lines", Seed(4, "first line\nsecond\r\nthird\rfourth\n"));
    WriteSeed(dir, "long-line", Seed(0, std::string(300, 'a')));
    WriteSeed(dir, "utf8-cuts",
              Seed(1, "ab\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80xyz\xF0\x9F\x98\x80"));
    WriteSeed(dir, "empty-lines", Seed(2, "\n\n\r\r\n\n"));
    WriteSeed(dir, "nul-bytes", Seed(3, std::string(40, '\0')));
}
