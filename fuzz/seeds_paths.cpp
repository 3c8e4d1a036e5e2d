// Seeds for fuzz_foldertree and fuzz_extractplan, which read the same input: archive paths,
// one per line (see Fuzzpaths.h), hostile in the ways archives are.
#include <string>
#include <vector>

#include "fuzz/Fuzzpaths.h"
#include "fuzz/Seeds.h"

namespace {

void WritePathSeeds(const std::string& dir) {
    const std::string nul(1, '\0');
    const struct {
        const char* name;
        std::vector<std::string> paths;
    } seeds[] = {
        {"plain", {"readme.txt", "textures/ui/button.dds", "textures/b.dds", "models/hero.mdl"}},
        {"letter-case", {"Textures/a.dds", "textures/b.dds", "TEXTURES/UI/c.dds", "\xC3\x89/x"}},
        {"separators", {"a\\b\\c.txt", "a//b/d.txt", "/abs/x", "\\abs\\y", "./a/./e", "a/"}},
        {"dot-dot", {"../up.txt", "a/../../b", "a/..", "..\\w"}},
        {"colon", {"c:x.bin", "C:\\windows\\x", "a/b:stream", "dir:/x"}},
        {"control", {"a\x01/b", "tab\there", "del\x7f/x", "a/" + nul + "b", "esc\x1b[2J"}},
        {"collisions", {"a/b", "a/b", "a/b/c", "A/b", "a", "x/y/z", "x/y"}},
        {"not-utf8", {"\xff\xfe/x", "\xC3/y", "\xC3\xA9/z", "\xED\xA0\x80/w"}},
        {"deep", {RepeatLine("a/", 16000) + "f", "zzz/f", "m/n/f"}},
        {"deep-components", {RepeatLine("/a", 50000), RepeatLine("../", 1000)}},
        {"empty", {"", "/", "\\", "."}},
    };
    for (const auto& seed : seeds) WriteSeed(dir, seed.name, InputFromPaths(seed.paths));
}

}  // namespace

void WriteSeeds_foldertree(const std::string& dir) {
    WritePathSeeds(dir);
}

void WriteSeeds_extractplan(const std::string& dir) {
    WritePathSeeds(dir);
}
