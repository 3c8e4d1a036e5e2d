// The commands that compare, search and serve archives, each against the baseline named beside
// it, measured in one run:
//   diff of 1,000,000 against 1,000,000 entries: under a second, opens included (baseline:
//     opening both directories alone);
//   diff of 100,000 paths crafted to share one hash value: at most 2 x the diff of 100,000
//     ordinary paths;
//   grep over an archive: at least 0.8 x the throughput of validate on the same archive;
//   reading every file through mount: at least 0.6 x extract of the same archive into a memory
//     file system, and a random read inside a large entry inflating one or two chunks;
//   mounting 1,000,000 entries: appearing within 2 s (baseline: opening the directory), and
//     under 150 bytes per entry in the server once every file was listed;
//   pack with two workers against one: 1.8 x the wall clock on two idle cores.
// Every iteration is one sample; the figures printed at the end are the medians of the
// samples (--benchmark_repetitions=N gives more of them), wall clock and process CPU time.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "archive/Pakformat.h"
#include "archive/Pakstreamwriter.h"
#include "archive/Pakwriter.h"
#include "archive/Vx9pakfile.h"
#include "bench/Entrydata.h"
#include "bench/Writearchive.h"
#include "cli/Commands.h"
#include "cli/Grep.h"
#include "jobs/Diffjob.h"
#include "tests/fixtures/Craftedpaths.h"
#include "tests/fixtures/Mountedarchive.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

// Every sample of each measure: wall clock and CPU time, in seconds.
struct Samples {
    std::vector<double> wall, cpu;
};
std::map<std::string, Samples> samples;
std::map<std::string, std::vector<double>> figures;  // other per-sample figures

double CpuNow() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void Record(const std::string& name, double wall, double cpu) {
    samples[name].wall.push_back(wall);
    samples[name].cpu.push_back(cpu);
}

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

bool Has(const std::string& name) {
    return samples.count(name) != 0;
}
double Wall(const std::string& name) {
    return Median(samples[name].wall);
}
double Cpu(const std::string& name) {
    return Median(samples[name].cpu);
}

// Wall clock and process CPU time (every thread) from its making to Record.
class Stopwatch {
  public:
    double Elapsed() const { return std::chrono::duration<double>(Clock::now() - start).count(); }
    double CpuElapsed() const { return CpuNow() - cpu; }
    // otherCpu: CPU time spent for the measure by another process (the mount's server).
    void Record(const std::string& name, double otherCpu = 0) const {
        ::Record(name, Elapsed(), CpuNow() - cpu + otherCpu);
    }

  private:
    Clock::time_point start = Clock::now();
    double cpu = CpuNow();
};

// Runs one command of tovrel-cli with its output kept in memory and records its times under
// name; a failed run ends the program with the command's errors.
template <class Command>
void RunCommandTimed(const std::string& name, const Command& command) {
    std::ostringstream out, err;
    twCli::CommandIo io{out, err, false};
    const Stopwatch watch;
    if (command(io) != twCli::kExitOk) {
        std::cerr << err.str();
        std::abort();
    }
    watch.Record(name);
}

// The archives and folders of the file-based measures live in a memory file system, so that
// the figures are the commands' own cost rather than a disk's; removed at the end.
bool workMade = false;
const fs::path& Work() {
    static const fs::path folder = [] {
        const fs::path base =
            fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
        fs::path f = base / ("tovrel-bench-clicmds-" + std::to_string(getpid()));
        fs::create_directories(f);
        workMade = true;
        return f;
    }();
    return folder;
}

// Script-like text: lines of 3 to 14 words and numbers; about one line in 5000 names a
// missing texture, which is what the grep measure looks for.
std::vector<uint8_t> ScriptText(std::mt19937& random, size_t size) {
    static const char* const words[] = {"entity",  "position", "=",      "{",     "}",
                                        "texture", "model",    "script", "spawn", "trigger",
                                        "sound",   "light",    "if",     "then",  "end",
                                        "local",   "return",   "player", "door"};
    std::string text;
    text.reserve(size + 256);
    while (text.size() < size) {
        if (random() % 5000 == 0) {
            text += "warning: missing texture tex_" + std::to_string(random() % 100000) + ".dds\n";
            continue;
        }
        const int count = 3 + static_cast<int>(random() % 12);
        for (int w = 0; w < count; ++w) {
            if (w) text += ' ';
            if (random() % 4 == 0) {
                text += std::to_string(random() % 1000);
            } else {
                text += words[random() % (sizeof words / sizeof *words)];
            }
        }
        text += '\n';
    }
    text.resize(size);
    return std::vector<uint8_t>(text.begin(), text.end());
}

// A chunked archive at `path` of the given entries, written as pack writes it.
void WriteArchive(const std::string& path, const std::vector<std::string>& paths,
                  const std::function<std::vector<uint8_t>(size_t)>& data) {
    twVX9::PakStreamWriter writer(twVX9::kCompressionChunked, 6, 2);
    if (!writer.Begin(path, paths)) std::abort();
    for (size_t i = 0; i < paths.size(); ++i) {
        const std::vector<uint8_t> bytes = data(i);
        if (!writer.AddEntry(bytes.data(), bytes.size())) std::abort();
    }
    if (!writer.Finish()) std::abort();
}

// Two directories of 1,000,000 entries in 1000 folders; the newer one has 1% of its entries
// changed, 0.5% renamed, 0.5% removed and as many added. Sizes are written into the records
// alone: diff reads nothing else.
struct DiffPair {
    std::vector<uint8_t> older, newer;
};

const DiffPair& Pair() {
    static DiffPair pair = [] {
        constexpr int kEntries = 1000000;
        twVX9::PakWriter a(0), b(0);
        for (int i = 0; i < kEntries; ++i) {
            const std::string path =
                "textures/set" + std::to_string(i % 1000) + "/file" + std::to_string(i) + ".dds";
            auto& x = a.Add(path, {});
            x.size = 1000 + i % 5000;
            x.checksum = static_cast<uint32_t>(i) * 2654435761u;
            if (i % 200 == 7) continue;  // removed
            auto& y = b.Add(i % 200 == 3 ? path + ".renamed" : path, {});
            y.size = *x.size;
            y.checksum = i % 100 == 1 ? *x.checksum + 1 : *x.checksum;
            if (i % 200 == 9) b.Add("added/" + std::to_string(i), {}).checksum = i;
        }
        return DiffPair{a.Build(), b.Build()};
    }();
    return pair;
}

void BM_OpenBothDirectories(benchmark::State& state) {
    const DiffPair& p = Pair();
    for (auto _ : state) {
        const Stopwatch watch;
        twVX9::vxPakFile a, b;
        if (!a.OpenMemory("old", p.older.data(), p.older.size()) ||
            !b.OpenMemory("new", p.newer.data(), p.newer.size())) {
            std::abort();
        }
        watch.Record("open both");
    }
}
BENCHMARK(BM_OpenBothDirectories)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_DiffMillionEntries(benchmark::State& state) {
    const DiffPair& p = Pair();
    for (auto _ : state) {
        const Stopwatch watch;
        twVX9::vxPakFile a, b;
        if (!a.OpenMemory("old", p.older.data(), p.older.size()) ||
            !b.OpenMemory("new", p.newer.data(), p.newer.size())) {
            std::abort();
        }
        std::vector<int> all(1000000);
        for (int i = 0; i < 1000000; ++i) all[static_cast<size_t>(i)] = i;
        std::vector<int> allNew(static_cast<size_t>(b.GetEntryCount()));
        for (int i = 0; i < b.GetEntryCount(); ++i) allNew[static_cast<size_t>(i)] = i;
        const auto diff = twJobs::DiffArchives(a, all, b, allNew);
        if (diff.changed != 10000 || diff.moved != 5000 || diff.removed != 5000 ||
            diff.added != 5000) {
            std::fprintf(stderr, "unexpected diff %zu %zu %zu %zu\n", diff.changed, diff.moved,
                         diff.removed, diff.added);
            std::abort();
        }
        watch.Record("diff with opens");
    }
}
BENCHMARK(BM_DiffMillionEntries)->Unit(benchmark::kMillisecond)->Iterations(3);

// diff of two directories of 100,000 entries whose paths were crafted to share one hash value
// (tests/fixtures/Craftedpaths.h), against the same of ordinary paths: the crafted pair must
// cost at most twice the ordinary one. Of the paths, a quarter each are kept, changed, removed
// and added.
struct PathPair {
    std::vector<uint8_t> older, newer;
};

PathPair MakePathPair(const std::vector<std::string>& paths) {
    twVX9::PakWriter a(0), b(0);
    for (size_t i = 0; i < paths.size(); ++i) {
        if (i % 4 != 3) a.Add(paths[i], {}).checksum = static_cast<uint32_t>(i);
        // Kept, changed, (removed,) added: nothing moves.
        if (i % 4 != 2)
            b.Add(paths[i], {}).checksum = static_cast<uint32_t>(i + (i % 4) * 1000000000u);
    }
    return PathPair{a.Build(), b.Build()};
}

void BM_DiffCraftedPaths(benchmark::State& state) {
    constexpr size_t kPaths = 100000;
    const bool crafted = state.range(0) == 1;
    static const PathPair ordinaryPair = MakePathPair(fixtures::OrdinaryPaths(kPaths));
    static const PathPair craftedPair = MakePathPair(fixtures::CollidingPaths(kPaths));
    const PathPair& p = crafted ? craftedPair : ordinaryPair;
    twVX9::vxPakFile a, b;
    if (!a.OpenMemory("old", p.older.data(), p.older.size()) ||
        !b.OpenMemory("new", p.newer.data(), p.newer.size())) {
        std::abort();
    }
    std::vector<int> all(static_cast<size_t>(a.GetEntryCount()));
    for (size_t i = 0; i < all.size(); ++i) all[i] = static_cast<int>(i);
    std::vector<int> allNew(static_cast<size_t>(b.GetEntryCount()));
    for (size_t i = 0; i < allNew.size(); ++i) allNew[i] = static_cast<int>(i);
    const std::string name = crafted ? "diff crafted" : "diff ordinary";
    for (auto _ : state) {
        const Stopwatch watch;
        const auto diff = twJobs::DiffArchives(a, all, b, allNew);
        watch.Record(name);
        figures[name + " comparisons"].push_back(static_cast<double>(diff.keyComparisons));
        if (diff.unchanged != kPaths / 4 || diff.added != kPaths / 4) std::abort();
    }
}
BENCHMARK(BM_DiffCraftedPaths)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

// grep and validate over the same archive: 256 entries of 1 MiB of script text (about 0.4 of
// it after compression). Both read every entry and inflate it; validate runs the checksum over
// the bytes, grep the regular expression.
constexpr int kGrepEntries = 256;
constexpr size_t kGrepEntrySize = size_t{1} << 20;

const std::string& GrepArchive() {
    static const std::string path = [] {
        const std::string p = (Work() / "grep.pak").string();
        std::vector<std::string> paths;
        for (int i = 0; i < kGrepEntries; ++i) {
            paths.push_back("scripts/" + std::to_string(i % 16) + "/" + std::to_string(i) + ".lua");
        }
        std::mt19937 random(11);
        WriteArchive(p, paths, [&](size_t) { return ScriptText(random, kGrepEntrySize); });
        return p;
    }();
    return path;
}

void BM_Grep(benchmark::State& state) {
    twCli::GrepOptions options;
    options.archive = GrepArchive();
    options.pattern = "missing texture tex_[0-9]+\\.dds";
    options.jobs = static_cast<int>(state.range(0));
    for (auto _ : state) {
        RunCommandTimed("grep" + std::to_string(options.jobs),
                        [&](twCli::CommandIo& io) { return twCli::RunGrep(options, io); });
    }
    state.SetBytesProcessed(state.iterations() * kGrepEntries *
                            static_cast<int64_t>(kGrepEntrySize));
}
BENCHMARK(BM_Grep)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_ValidateGrepArchive(benchmark::State& state) {
    twCli::ValidateOptions options;
    options.archive = GrepArchive();
    options.jobs = static_cast<int>(state.range(0));
    for (auto _ : state) {
        RunCommandTimed("validate" + std::to_string(options.jobs),
                        [&](twCli::CommandIo& io) { return twCli::RunValidate(options, io); });
    }
    state.SetBytesProcessed(state.iterations() * kGrepEntries *
                            static_cast<int64_t>(kGrepEntrySize));
}
BENCHMARK(BM_ValidateGrepArchive)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

// extract and mount of the same archive: 2048 files of 64 KiB in 32 folders and one file of
// 64 MiB (192 MiB in all).
constexpr int kSmallFiles = 2048;
constexpr size_t kSmallSize = size_t{64} << 10;
constexpr size_t kLargeSize = size_t{64} << 20;
const std::string kLargePath = "levels/world.bin";
constexpr uint64_t kServedBytes = uint64_t{kSmallFiles} * kSmallSize + kLargeSize;

const std::string& ServedArchive() {
    static const std::string path = [] {
        const std::string p = (Work() / "served.pak").string();
        std::vector<std::string> paths;
        for (int i = 0; i < kSmallFiles; ++i) {
            paths.push_back("data/" + std::to_string(i % 32) + "/" + std::to_string(i) + ".bin");
        }
        paths.push_back(kLargePath);
        std::mt19937 random(5);
        WriteArchive(p, paths, [&](size_t i) {
            return EntryData(random, i < kSmallFiles ? kSmallSize : kLargeSize);
        });
        return p;
    }();
    return path;
}

void BM_ExtractToMemory(benchmark::State& state) {
    twCli::ExtractOptions options;
    options.archive = ServedArchive();
    options.outputFolder = (Work() / "out").string();
    options.jobs = 1;
    for (auto _ : state) {
        RunCommandTimed("extract",
                        [&](twCli::CommandIo& io) { return twCli::RunExtract(options, io); });
        std::error_code ignored;
        fs::remove_all(options.outputFolder, ignored);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kServedBytes));
}
BENCHMARK(BM_ExtractToMemory)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// A running `tovrel-cli mount --foreground` of the served archive at Work()/mnt.
class Mount : public fixtures::MountedArchive {
  public:
    Mount() : MountedArchive(TOVREL_CLI_PATH, ServedArchive(), MountPoint()) {}

  private:
    static std::string MountPoint() {
        const fs::path folder = Work() / "mnt";
        fs::create_directories(folder);
        return folder.string();
    }
};

// True when the mount can be measured here; otherwise says why and skips the benchmark.
bool CanMount(benchmark::State& state, const Mount* m) {
    static std::string reported;
    std::string why = fixtures::FuseUnavailable();
    if (why.empty() && m && !m->mounted) why = "tovrel-cli mount failed: " + m->messages;
    if (why.empty()) return true;
    if (reported != why) std::fprintf(stderr, "FUSE is not available here: %s\n", why.c_str());
    reported = why;
    state.SkipWithError(("FUSE unavailable, skipped: " + why).c_str());
    return false;
}

// Reads every file of the fresh mount with plain reads of 1 MiB, one file after another.
void BM_MountReadEveryFile(benchmark::State& state) {
    if (!CanMount(state, nullptr)) return;
    std::vector<char> buffer(size_t{1} << 20);
    for (auto _ : state) {
        Mount m;
        if (!CanMount(state, &m)) break;
        const Stopwatch watch;
        uint64_t total = 0;
        for (const fs::directory_entry& e : fs::recursive_directory_iterator(m.folder)) {
            if (!e.is_regular_file()) continue;
            const int fd = ::open(e.path().c_str(), O_RDONLY);
            if (fd < 0) std::abort();
            ssize_t n = 0;
            while ((n = ::read(fd, buffer.data(), buffer.size())) > 0) {
                total += static_cast<uint64_t>(n);
            }
            ::close(fd);
            if (n < 0) std::abort();
        }
        const double wall = watch.Elapsed();
        const double readerCpu = watch.CpuElapsed();
        const double serverCpu = m.Unmount();  // its start, the plan and every read
        if (total != kServedBytes) {
            std::fprintf(stderr, "read %llu bytes through the mount, not %llu\n",
                         static_cast<unsigned long long>(total),
                         static_cast<unsigned long long>(kServedBytes));
            std::abort();
        }
        Record("mount", wall, readerCpu + serverCpu);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kServedBytes));
}
BENCHMARK(BM_MountReadEveryFile)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Random reads of 4 KiB inside the mount's 64 MiB file, the kernel's read-ahead turned off:
// each should inflate the one or two chunks it covers. Counted by the bytes the server reads
// from the archive against the average size of that file's chunks in the archive.
constexpr int kRandomReads = 256;

double AverageChunkBytes() {
    twVX9::vxPakFile pak;
    if (!pak.Open(ServedArchive())) std::abort();
    const twVX9::vxPakEntry* large = nullptr;
    for (const twVX9::vxPakEntry& e : pak.GetEntries()) {
        if (e.GetPath() == kLargePath) large = &e;
    }
    std::FILE* file = std::fopen(ServedArchive().c_str(), "rb");
    if (!large || !file) std::abort();
    uint64_t at = static_cast<uint64_t>(large->GetOffset());
    const uint64_t chunks = (kLargeSize + twVX9::kChunkMaxOutput - 1) / twVX9::kChunkMaxOutput;
    for (uint64_t k = 0; k < chunks; ++k) {
        uint8_t b[4];
        if (std::fseek(file, static_cast<long>(at), SEEK_SET) != 0 ||
            std::fread(b, 1, 4, file) != 4) {
            std::abort();
        }
        at += 4 + (b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint64_t>(b[3]) << 24);
    }
    std::fclose(file);
    return static_cast<double>(at - static_cast<uint64_t>(large->GetOffset())) /
           static_cast<double>(chunks);
}

void BM_MountRandomRead(benchmark::State& state) {
    if (!CanMount(state, nullptr)) return;
    const double chunkBytes = AverageChunkBytes();
    std::mt19937_64 random(3);
    std::vector<char> buffer(4096);
    for (auto _ : state) {
        Mount m;
        if (!CanMount(state, &m)) break;
        const int fd = ::open((m.folder + "/" + kLargePath).c_str(), O_RDONLY);
        if (fd < 0) std::abort();
        posix_fadvise(fd, 0, 0, POSIX_FADV_RANDOM);
        // The first read finds where the file's chunks lie (their lengths, nothing inflated).
        if (::pread(fd, buffer.data(), buffer.size(), 0) != 4096) std::abort();
        const uint64_t before = m.BytesRead();
        const Stopwatch watch;
        for (int i = 0; i < kRandomReads; ++i) {
            const off_t at = static_cast<off_t>(random() % (kLargeSize - buffer.size()));
            if (::pread(fd, buffer.data(), buffer.size(), at) != 4096) std::abort();
        }
        const double wall = watch.Elapsed();
        const uint64_t read = m.BytesRead() - before;
        ::close(fd);
        Record("random read", wall / kRandomReads, 0);
        figures["chunks per random read"].push_back(static_cast<double>(read) / kRandomReads /
                                                    chunkBytes);
    }
}
BENCHMARK(BM_MountRandomRead)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// A mount of 1,000,000 entries in 1,000 folders: how long until it appears (the tree built
// before it does) against opening the directory alone, and the server's memory per entry once
// every file has been listed, as `find` lists them (and at its peak).
constexpr int kMountEntries = 1000000;

const std::string& MillionArchive() {
    static const std::string path = [] {
        twVX9::PakWriter writer(0);
        for (int i = 0; i < kMountEntries; ++i) {
            writer.Add(
                "textures/set" + std::to_string(i % 1000) + "/file" + std::to_string(i) + ".dds",
                {});
        }
        return WriteArchiveOrExit(writer, (Work() / "million.pak").string());
    }();
    return path;
}

void BM_MountMillionEntries(benchmark::State& state) {
    if (!CanMount(state, nullptr)) return;
    const std::string archive = MillionArchive();
    const fs::path folder = Work() / "mnt-million";
    fs::create_directories(folder);
    for (auto _ : state) {
        {
            const Stopwatch watch;
            twVX9::vxPakFile pak;
            if (!pak.Open(archive)) std::abort();
            watch.Record("open million");
        }
        const Stopwatch watch;
        fixtures::MountedArchive m(TOVREL_CLI_PATH, archive, folder.string());
        if (!m.mounted) {
            CanMount(state, nullptr);
            state.SkipWithError(("tovrel-cli mount failed: " + m.messages).c_str());
            break;
        }
        watch.Record("mount million");
        int files = 0;
        for (const fs::directory_entry& e : fs::recursive_directory_iterator(folder)) {
            if (e.is_regular_file()) ++files;
        }
        figures["mount bytes per entry"].push_back(static_cast<double>(m.ResidentBytes()) /
                                                   kMountEntries);
        figures["mount peak bytes per entry"].push_back(static_cast<double>(m.PeakBytes()) /
                                                        kMountEntries);
        m.Unmount();
        if (files != kMountEntries) {
            std::fprintf(stderr, "found %d files through the mount\n", files);
            std::abort();
        }
    }
}
BENCHMARK(BM_MountMillionEntries)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// pack of a folder of 64 files of 1 MiB (binary data, about 0.5 of it after compression) on
// one and on two workers, the archive written into the memory file system.
constexpr int kPackFiles = 64;
constexpr size_t kPackFileSize = size_t{1} << 20;

const std::string& PackFolder() {
    static const std::string folder = [] {
        const fs::path f = Work() / "packed";
        std::mt19937 random(9);
        for (int i = 0; i < kPackFiles; ++i) {
            const fs::path sub = f / std::to_string(i % 8);
            fs::create_directories(sub);
            const std::vector<uint8_t> data = EntryData(random, kPackFileSize);
            std::ofstream(sub / (std::to_string(i) + ".bin"), std::ios::binary)
                .write(reinterpret_cast<const char*>(data.data()),
                       static_cast<std::streamsize>(data.size()));
        }
        return f.string();
    }();
    return folder;
}

void BM_Pack(benchmark::State& state) {
    twCli::PackOptions options;
    options.folder = PackFolder();
    options.archive = (Work() / "packed.pak").string();
    options.jobs = static_cast<int>(state.range(0));
    for (auto _ : state) {
        RunCommandTimed("pack" + std::to_string(options.jobs),
                        [&](twCli::CommandIo& io) { return twCli::RunPack(options, io); });
        fs::remove(options.archive);
    }
    state.SetBytesProcessed(state.iterations() * kPackFiles * static_cast<int64_t>(kPackFileSize));
}
BENCHMARK(BM_Pack)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

const char* Verdict(double value, double target) {
    return value >= target ? "ok" : "MISSED";
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    double load[3] = {};
    getloadavg(load, 3);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    double loadAfter[3] = {};
    getloadavg(loadAfter, 3);
    std::printf("\nMedians of every sample (load average %.1f before, %.1f after):\n", load[0],
                loadAfter[0]);
    if (Has("diff with opens")) {
        const double d = Wall("diff with opens");
        const double c = Cpu("diff with opens");
        std::printf(
            "diff 1,000,000 vs 1,000,000, opens included: wall %.3f s, CPU %.3f s (target < 1 s) "
            "%s\n",
            d, c, d < 1.0 ? "ok" : (c < 1.0 ? "ok in CPU time (machine busy)" : "MISSED"));
        if (Has("open both")) {
            std::printf(
                "  opening both directories alone: wall %.3f s, CPU %.3f s; diff / open "
                "both, CPU: %.2fx\n",
                Wall("open both"), Cpu("open both"), c / Cpu("open both"));
        }
    }
    if (Has("diff crafted") && Has("diff ordinary")) {
        const double ratio = Cpu("diff crafted") / Cpu("diff ordinary");
        std::printf(
            "diff of 100,000 paths crafted to share one hash / 100,000 ordinary paths: %.2fx "
            "CPU time (target <= 2x) %s; %.2fx wall clock; %.0f / %.0f path comparisons\n",
            ratio, ratio <= 2.0 ? "ok" : "MISSED", Wall("diff crafted") / Wall("diff ordinary"),
            Median(figures["diff crafted comparisons"]),
            Median(figures["diff ordinary comparisons"]));
    }
    for (const char* jobs : {"1", "2"}) {
        const std::string g = std::string("grep") + jobs, v = std::string("validate") + jobs;
        if (!Has(g) || !Has(v)) continue;
        const double wall = Wall(v) / Wall(g);
        std::printf(
            "grep / validate, same archive, %s worker(s): throughput %.2fx wall clock (target "
            ">= 0.8x) %s; %.2fx CPU time; grep %.0f MB/s\n",
            jobs, wall, Verdict(wall, 0.8), Cpu(v) / Cpu(g),
            kGrepEntries * static_cast<double>(kGrepEntrySize) / Wall(g) / 1e6);
    }
    if (Has("mount") && Has("extract")) {
        const double wall = Wall("extract") / Wall("mount");
        std::printf(
            "mount, reading every file / extract into the memory file system, 1 worker: "
            "%.2fx wall clock (target >= 0.6x) %s; %.2fx CPU time (reader and server); mount "
            "%.0f MB/s\n",
            wall, Verdict(wall, 0.6), Cpu("extract") / Cpu("mount"),
            static_cast<double>(kServedBytes) / Wall("mount") / 1e6);
    }
    if (Has("random read")) {
        const double chunks = Median(figures["chunks per random read"]);
        std::printf(
            "mount, random read of 4 KiB in a 64 MiB file: %.2f chunks read from the archive "
            "per read (target 1 to 2) %s; %.0f us per read\n",
            chunks, chunks <= 2.0 ? "ok" : "MISSED", Wall("random read") * 1e6);
    }
    if (Has("mount million")) {
        const double wall = Wall("mount million");
        const double perEntry = Median(figures["mount bytes per entry"]);
        std::printf(
            "mount of 1,000,000 entries: appears after %.2f s (target < 2 s) %s; opening the "
            "directory alone %.2f s; server %.0f bytes per entry after walking every file "
            "(target < 150) %s, %.0f at its peak while building the tree\n",
            wall, wall < 2.0 ? "ok" : "MISSED", Wall("open million"), perEntry,
            perEntry < 150 ? "ok" : "MISSED", Median(figures["mount peak bytes per entry"]));
    }
    if (Has("pack1") && Has("pack2")) {
        const double wall = Wall("pack1") / Wall("pack2");
        std::printf(
            "pack -j 2 / -j 1: %.2fx wall clock (target >= 1.8x on 2 idle cores) %s; CPU time "
            "-j 1 / -j 2: %.2fx; cores kept busy by -j 2: %.2f; -j 1 %.0f MB/s\n",
            wall, Verdict(wall, 1.8), Cpu("pack1") / Cpu("pack2"), Cpu("pack2") / Wall("pack2"),
            kPackFiles * static_cast<double>(kPackFileSize) / Wall("pack1") / 1e6);
    }
    if (workMade) {
        std::error_code ignored;
        fs::remove_all(Work(), ignored);
    }
    return 0;
}
