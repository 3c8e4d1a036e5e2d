// Memory rather than time: what the programs keep resident, each figure beside its target.
//   tovrel-cli preview of a large texture in a stored archive (4096 x 4096, DXT5 and 32-bit
//   RGBA): the peak resident memory of the child process against the entry's size plus the
//   decoded picture plus 10 % (and against the same command run on nothing, the program's own
//   share);
//   opening a 1,000,000-entry archive with its folder index and name search, and closing it
//   again: the resident memory of a child process before and after (needs <= 20 MB more).
// Usage: bench_memory [--cli PATH]   (the tovrel-cli built beside it unless given). The figures
// come from fresh runs of this program (--peak-of, --decode): a forked copy would count its
// parent's pages.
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
#include "jobs/Previewjob.h"
#include "tests/fixtures/Imagefixtures.h"
#include "tests/fixtures/Tempdir.h"

namespace {

constexpr double kMiB = 1024.0 * 1024.0;

// A figure of this process's /proc status in bytes ("VmRSS:" resident now, "VmHWM:" the
// peak so far).
size_t StatusBytes(const char* field) {
    std::ifstream status("/proc/self/status");
    const std::string name = field;
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(name, 0) == 0) return std::stoull(line.substr(name.size())) * 1024;
    }
    return 0;
}
size_t ResidentNow() {
    return StatusBytes("VmRSS:");
}
size_t PeakNow() {
    return StatusBytes("VmHWM:");
}

// Runs this program again with the arguments and returns the number it prints, 0 when it
// failed. A fresh program: a child forked from this one would count this one's pages too.
size_t RunAgain(const std::vector<std::string>& arguments) {
    int ends[2];
    if (pipe(ends) != 0) return 0;
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
        std::vector<std::string> all = {"bench_memory"};
        all.insert(all.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (const std::string& a : all) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        dup2(ends[1], STDOUT_FILENO);
        close(ends[0]);
        execv("/proc/self/exe", argv.data());
        _exit(127);
    }
    close(ends[1]);
    std::string text;
    char buffer[64];
    ssize_t n;
    while ((n = read(ends[0], buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<size_t>(n));
    close(ends[0]);
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0 || text.empty())
        return 0;
    return std::stoull(text);
}

// --peak-of COMMAND...: runs the command (output thrown away) and prints its peak resident
// memory in bytes; fails with it.
int PeakOf(char** command) {
    const pid_t child = fork();
    if (child == 0) {
        if (!freopen("/dev/null", "w", stdout) || !freopen("/dev/null", "w", stderr)) _exit(127);
        execv(command[0], command);
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (child < 0 || wait4(child, &status, 0, &usage) != child || !WIFEXITED(status)) return 1;
    std::printf("%zu\n", static_cast<size_t>(usage.ru_maxrss) * 1024);
    return WEXITSTATUS(status) == 0 ? 0 : 1;
}

// --decode ARCHIVE ENTRY: the peak resident memory while the entry is read and decoded as
// preview does, less what the program held before.
int DecodePeak(const char* archive, const char* entry) {
    twVX9::vxPakFile pak;
    if (!pak.Open(archive)) return 1;
    int index = -1;
    for (int i = 0; i < pak.GetEntryCount(); ++i)
        if (pak.GetEntry(i).GetPath() == entry) index = i;
    const size_t before = ResidentNow();
    uint8_t key[16] = {};
    const twJobs::PreviewResult result = twJobs::DecodePreview(pak, index, key);
    if (!result.bitmap) return 1;
    std::printf("%zu\n", PeakNow() - before);
    return 0;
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
    // The program itself: the no-entry run fails, so its figure comes from its --version.
    const size_t base = RunAgain({"--peak-of", cli, "--version"});
    std::printf("tovrel-cli alone (--version): %.1f MiB\n", base / kMiB);
    for (const Texture& t : textures) {
        const size_t entry = t.dataBytes + 128;
        const size_t picture = size_t{4096} * 4096 * 4;
        const size_t peak =
            RunAgain({"--peak-of", cli, "preview", archive, t.name, "-o", dir.File("out.png")});
        const size_t decode = RunAgain({"--decode", archive, t.name});
        const double target = (entry + picture) * 1.1;
        std::printf(
            "tovrel-cli preview %s: peak %.1f MiB (%.1f MiB less the program); the read and "
            "decoding alone %.1f MiB; entry + picture + 10 %% = %.1f MiB  %s\n",
            t.name, peak / kMiB, (peak - base) / kMiB, decode / kMiB, target / kMiB,
            peak == 0 ? "FAILED" : (peak - base <= target ? "ok" : "MISSED"));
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
    std::fflush(stdout);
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
    if (argc >= 3 && std::string(argv[1]) == "--peak-of") return PeakOf(argv + 2);
    if (argc == 4 && std::string(argv[1]) == "--decode") return DecodePeak(argv[2], argv[3]);
    std::string cli = TOVREL_CLI_PATH;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::string(argv[i]) == "--cli") cli = argv[i + 1];
    TempDir dir;
    PreviewPeak(cli, dir);
    ResidentAfterClose(dir);
    return 0;
}
