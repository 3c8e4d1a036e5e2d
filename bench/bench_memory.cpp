// Memory rather than time: what the programs keep resident, each figure beside its target.
//   tovrel-cli preview of a large texture in a stored archive (4096 x 4096, DXT5 and 32-bit
//   RGBA): the peak resident memory of the child process against the entry's size plus the
//   decoded picture plus 10 % (and against the same command run on nothing, the program's own
//   share);
//   opening a 1,000,000-entry archive with its folder index and name search, and closing it
//   again: the resident memory of a child process before and after (needs <= 20 MB more).
// Usage: bench_memory [--cli PATH]   (the tovrel-cli built beside it unless given)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "archive/Folderindex.h"
#include "archive/Namesearch.h"
#include "archive/Pakwriter.h"
#include "archive/Vx9pakfile.h"
#include "bench/Writearchive.h"
#include "tests/fixtures/Imagefixtures.h"
#include "tests/fixtures/Tempdir.h"

namespace {

constexpr double kMiB = 1024.0 * 1024.0;

// The resident memory of this process now, in bytes.
size_t ResidentNow() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) return std::stoull(line.substr(6)) * 1024;
    }
    return 0;
}

// Runs the program with its arguments, output thrown away; its peak resident memory in bytes.
// *ok tells whether it succeeded.
size_t PeakOfChild(const std::vector<std::string>& command, bool* ok) {
    *ok = false;
    const pid_t child = fork();
    if (child == 0) {
        std::vector<char*> argv;
        for (const std::string& a : command) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        if (!freopen("/dev/null", "w", stdout) || !freopen("/dev/null", "w", stderr)) _exit(127);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (child < 0 || wait4(child, &status, 0, &usage) != child || !WIFEXITED(status)) return 0;
    *ok = WEXITSTATUS(status) == 0;
    return static_cast<size_t>(usage.ru_maxrss) * 1024;
}

std::vector<uint8_t> TextureFile(const fixtures::DdsSpec& spec, size_t dataBytes) {
    std::vector<uint8_t> file = fixtures::MakeDdsHeader(spec);
    const size_t header = file.size();
    file.resize(header + dataBytes);
    std::mt19937 random(7);
    for (size_t i = header; i < file.size(); ++i) file[i] = static_cast<uint8_t>(random());
    return file;
}

void PreviewPeak(const std::string& cli, const TempDir& dir) {
    struct Texture {
        const char* name;
        fixtures::DdsSpec spec;
        size_t dataBytes;
    };
    const Texture textures[] = {
        {"terrain_dxt5.dds", fixtures::DxtSpec(TextureKind::Dxt5, 4096, 4096), size_t{16} << 20},
        {"terrain_rgba.dds",
         fixtures::MaskedSpec(32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000u, 4096, 4096),
         size_t{64} << 20},
    };
    twVX9::PakWriter writer(0);
    for (const Texture& t : textures) writer.Add(t.name, TextureFile(t.spec, t.dataBytes));
    const std::string archive = WriteArchiveOrExit(writer, dir.File("textures.pak"));
    // The program itself, on an entry it refuses at once.
    bool ok = false;
    const size_t base =
        PeakOfChild({cli, "preview", archive, "no-such-entry", "-o", dir.File("none.png")}, &ok);
    std::printf("tovrel-cli preview, the program alone (no entry):   %7.1f MiB\n", base / kMiB);
    for (const Texture& t : textures) {
        const size_t entry = t.dataBytes + 128;
        const size_t picture = size_t{4096} * 4096 * 4;
        const size_t peak =
            PeakOfChild({cli, "preview", archive, t.name, "-o", dir.File("out.png")}, &ok);
        const double target = (entry + picture) * 1.1;
        std::printf(
            "tovrel-cli preview %s: peak %7.1f MiB, less the program %7.1f MiB; entry + picture "
            "+ 10 %% = %.1f MiB  %s\n",
            t.name, peak / kMiB, (peak - base) / kMiB, target / kMiB,
            !ok ? "FAILED" : (peak - base <= target ? "ok" : "MISSED"));
    }
}

void ResidentAfterClose(const TempDir& dir) {
    twVX9::PakWriter writer(1);
    static const char* const kFolders[] = {"textures/characters/", "textures/level03/props/",
                                           "sounds/ambient/", "models/weapons/", "scripts/ai/"};
    constexpr int kEntries = 1000000;
    writer.Entries().reserve(kEntries);
    for (int i = 0; i < kEntries; ++i)
        writer.Add(std::string(kFolders[i % 5]) + "item_" + std::to_string(i) + ".dds", {});
    const std::string path = WriteArchiveOrExit(writer, dir.File("directory.pak"));
    writer.Entries().clear();

    // In a child of its own, so that what this program made so far is not counted.
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return;
    const pid_t child = fork();
    if (child == 0) {
        size_t figures[3] = {ResidentNow(), 0, 0};
        {
            twVX9::vxPakFile pak;
            twVX9::FolderIndex folders;
            twVX9::NameSearchIndex names;
            if (!pak.Open(path)) _exit(1);
            folders.Build(pak);
            names.Build(pak);
            figures[1] = ResidentNow();
            names.Clear();
            folders.Clear();
            pak.Close();
        }
        figures[2] = ResidentNow();
        if (write(pipeEnds[1], figures, sizeof figures) != sizeof figures) _exit(1);
        _exit(0);
    }
    close(pipeEnds[1]);
    size_t figures[3] = {};
    const bool got = read(pipeEnds[0], figures, sizeof figures) == sizeof figures;
    close(pipeEnds[0]);
    waitpid(child, nullptr, 0);
    if (!got) {
        std::printf("open and close of 1,000,000 entries: FAILED\n");
        return;
    }
    const double more = (static_cast<double>(figures[2]) - static_cast<double>(figures[0])) / kMiB;
    std::printf(
        "open of 1,000,000 entries with folder index and name search: resident %.1f MiB before, "
        "%.1f MiB open, %.1f MiB after closing: %+.1f MiB  (needs <= 20 MB)  %s\n",
        figures[0] / kMiB, figures[1] / kMiB, figures[2] / kMiB, more,
        more * kMiB <= 20e6 ? "ok" : "MISSED");
}

}  // namespace

int main(int argc, char** argv) {
    std::string cli = TOVREL_CLI_PATH;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::string(argv[i]) == "--cli") cli = argv[i + 1];
    TempDir dir;
    PreviewPeak(cli, dir);
    ResidentAfterClose(dir);
    return 0;
}
