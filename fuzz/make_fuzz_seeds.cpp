// make_fuzz_seeds DIR: writes the seed corpus of every fuzz target into DIR/fuzz_<name>/.
// Seeds are made by code, with PakWriter and the other fixture builders, so none is stored.
//
// Each target contributes one function WriteSeeds_<name>(dir) in its own seeds_<name>.cpp;
// to add a target, declare its function below, list it in kTargets and add the source file
// to make_fuzz_seeds in CMakeLists.txt.
#include <cstdio>
#include <filesystem>
#include <string>

void WriteSeeds_directory(const std::string& dir);
void WriteSeeds_entry(const std::string& dir);
void WriteSeeds_dds(const std::string& dir);
void WriteSeeds_asset(const std::string& dir);
void WriteSeeds_foldertree(const std::string& dir);
void WriteSeeds_extractplan(const std::string& dir);
void WriteSeeds_diff(const std::string& dir);
void WriteSeeds_textrows(const std::string& dir);

namespace {

struct Target {
    const char* name;  // the fuzz target is fuzz_<name>
    void (*writeSeeds)(const std::string& dir);
};

const Target kTargets[] = {
    {"directory", WriteSeeds_directory},
    {"entry", WriteSeeds_entry},
    {"dds", WriteSeeds_dds},
    {"asset", WriteSeeds_asset},
    {"foldertree", WriteSeeds_foldertree},
    {"extractplan", WriteSeeds_extractplan},
    {"diff", WriteSeeds_diff},
    {"textrows", WriteSeeds_textrows},
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
        return 2;
    }
    for (const Target& target : kTargets) {
        const std::string dir = std::string(argv[1]) + "/fuzz_" + target.name;
        std::error_code error;
        std::filesystem::create_directories(dir, error);
        if (error) {
            std::fprintf(stderr, "cannot create %s\n", dir.c_str());
            return 1;
        }
        target.writeSeeds(dir);
    }
    return 0;
}
