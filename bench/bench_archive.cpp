// The archive core against its baselines, measured in one run:
//   ComputeChecksum vs memcpy of the same 64 MiB, and vs the bitwise definition;
//   ReadEntryData of a 64 MiB chunked entry vs libdeflate and zlib inflating the same chunks
//   already in memory;
//   vxPakFile::Open of a 1,000,000-entry directory vs a plain read() of the directory bytes;
//   PakStreamWriter (pack) of 32 MiB on two compression workers vs one.
// After the benchmarks, the ratios are printed with the figures they must reach. Rates are per
// second of the process's CPU time (the kernel's page faults and reads included), which other
// work on a shared machine disturbs less than wall-clock time.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <libdeflate.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "archive/Pakformat.h"
#include "archive/Pakstreamwriter.h"
#include "archive/Pakwriter.h"
#include "archive/Vx9pakfile.h"
#include "tests/fixtures/Checksumreference.h"

namespace {

using Bytes = std::vector<uint8_t>;
constexpr size_t kBigSize = 64u << 20;
constexpr int kDirectoryEntries = 1000000;

std::string TempPath(const std::string& name) {
    return (std::filesystem::temp_directory_path() /
            ("tovrel-bench-" + std::to_string(::getpid()) + "-" + name))
        .string();
}

// Game-like content in 1 MiB stretches: block-compressed texture data (two 16-bit colours from a
// small range and mostly regular 2-bit indices per 8-byte block) alternating with script text.
// zlib level 6 makes about 45% of it. How much faster libdeflate inflates than zlib depends on
// the data: from 1.8x on noisy pixels to 3.7x on text on this machine.
Bytes GameLikeData(size_t size) {
    static const char* const words[] = {"the ", "entity ",  "position ", "= ",
                                        "{ ",   "} ",       "0.000 ",    "1 ",
                                        "\n",   "texture ", "model ",    "script "};
    std::mt19937 random(1234);
    Bytes out(size);
    constexpr size_t kStretch = 1u << 20;
    size_t at = 0;
    while (at < size) {
        const size_t stop = std::min(size, at + kStretch);
        if ((at / kStretch) % 2 == 0) {
            for (; at + 8 <= stop; at += 8) {
                const uint16_t c0 = static_cast<uint16_t>(0x1234 + (random() % 64) * 3);
                const uint16_t c1 = static_cast<uint16_t>(c0 + random() % 16);
                uint32_t indices = static_cast<uint32_t>(random());
                if (random() % 3 != 0) indices &= 0x55555555u;
                std::memcpy(&out[at], &c0, 2);
                std::memcpy(&out[at + 2], &c1, 2);
                std::memcpy(&out[at + 4], &indices, 4);
            }
        }
        while (at < stop) {
            const char* w = words[random() % 12];
            for (; *w && at < stop; ++w) out[at++] = static_cast<uint8_t>(*w);
        }
    }
    return out;
}

struct BigBuffer {
    Bytes data = GameLikeData(kBigSize);
    Bytes copy = Bytes(kBigSize, 1);
};
BigBuffer& Big() {
    static BigBuffer big;
    return big;
}

// A one-entry chunked archive of 64 MiB on disk, and the same chunks in memory.
struct ChunkedEntry {
    std::string path = TempPath("entry.pak");
    std::vector<std::pair<const uint8_t*, size_t>> chunks;
    Bytes image;
    Bytes output = Bytes(kBigSize);
    twVX9::vxPakFile pak;

    ChunkedEntry() {
        twVX9::PakWriter writer(1);
        writer.Add("big.bin", Big().data);
        image = writer.Build();
        if (!writer.WriteTo(path) || !pak.Open(path)) std::abort();
        size_t at = static_cast<size_t>(pak.GetEntry(0).GetOffset());
        while (at + 4 <= image.size()) {
            const size_t length = image[at] | (image[at + 1] << 8) | (image[at + 2] << 16) |
                                  (static_cast<size_t>(image[at + 3]) << 24);
            chunks.emplace_back(image.data() + at + 4, length);
            at += 4 + length;
        }
    }
    ~ChunkedEntry() {
        pak.Close();
        std::remove(path.c_str());
    }
};
ChunkedEntry& Entry() {
    static ChunkedEntry entry;
    return entry;
}

// An archive of a million entries with paths like a game's, and the size of its directory.
struct BigDirectory {
    std::string path = TempPath("directory.pak");
    size_t directoryBytes = 0;

    BigDirectory() {
        twVX9::PakWriter writer(1);
        writer.Entries().reserve(kDirectoryEntries);
        static const char* const folders[] = {"textures/characters/", "textures/level03/props/",
                                              "sounds/ambient/", "models/weapons/", "scripts/ai/"};
        for (int i = 0; i < kDirectoryEntries; ++i) {
            writer.Add(std::string(folders[i % 5]) + "item_" + std::to_string(i) + ".dds", {});
        }
        const Bytes image = writer.Build();
        directoryBytes = image.size() - twVX9::kPakHeaderSize;
        FILE* f = std::fopen(path.c_str(), "wb");
        if (!f || std::fwrite(image.data(), 1, image.size(), f) != image.size()) std::abort();
        std::fclose(f);
    }
    ~BigDirectory() { std::remove(path.c_str()); }
};
BigDirectory& Directory() {
    static BigDirectory directory;
    return directory;
}

void BM_Checksum(benchmark::State& state) {
    const Bytes& data = Big().data;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            twVX9::ComputeChecksum(data.data(), static_cast<int>(data.size())));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}

void BM_Memcpy(benchmark::State& state) {
    BigBuffer& big = Big();
    for (auto _ : state) {
        std::memcpy(big.copy.data(), big.data.data(), big.data.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * big.data.size()));
}

void BM_ChecksumBitwise(benchmark::State& state) {
    const Bytes& data = Big().data;
    for (auto _ : state) benchmark::DoNotOptimize(BitwiseChecksum(data.data(), data.size()));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}

void BM_ReadEntryData(benchmark::State& state) {
    ChunkedEntry& e = Entry();
    const twVX9::vxPakEntry& entry = e.pak.GetEntry(0);
    for (auto _ : state) {
        auto block = e.pak.ReadEntryData(&entry);
        if (!block) state.SkipWithError("read failed");
        benchmark::DoNotOptimize(block.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBigSize));
}

// The same by a reader that keeps its buffers for the next entry (a worker reading in turn).
void BM_ReadEntryDataPooled(benchmark::State& state) {
    ChunkedEntry& e = Entry();
    const twVX9::vxPakEntry& entry = e.pak.GetEntry(0);
    twMemory::BufferPool pool;
    for (auto _ : state) {
        auto block = e.pak.ReadEntryData(&entry, &pool);
        if (!block) state.SkipWithError("read failed");
        benchmark::DoNotOptimize(block.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBigSize));
}

void BM_LibdeflateChunks(benchmark::State& state) {
    ChunkedEntry& e = Entry();
    libdeflate_decompressor* d = libdeflate_alloc_decompressor();
    for (auto _ : state) {
        size_t produced = 0;
        for (const auto& chunk : e.chunks) {
            size_t actual = 0;
            if (libdeflate_zlib_decompress(d, chunk.first, chunk.second, e.output.data() + produced,
                                           e.output.size() - produced,
                                           &actual) != LIBDEFLATE_SUCCESS) {
                state.SkipWithError("inflate failed");
            }
            produced += actual;
        }
        benchmark::DoNotOptimize(e.output.data());
    }
    libdeflate_free_decompressor(d);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBigSize));
}

// The same with a new output block for every entry, as a caller of libdeflate alone would need.
void BM_LibdeflateChunksNewBlock(benchmark::State& state) {
    ChunkedEntry& e = Entry();
    libdeflate_decompressor* d = libdeflate_alloc_decompressor();
    for (auto _ : state) {
        std::unique_ptr<uint8_t[]> block(new uint8_t[kBigSize]);
        size_t produced = 0;
        for (const auto& chunk : e.chunks) {
            size_t actual = 0;
            if (libdeflate_zlib_decompress(d, chunk.first, chunk.second, block.get() + produced,
                                           kBigSize - produced, &actual) != LIBDEFLATE_SUCCESS) {
                state.SkipWithError("inflate failed");
            }
            produced += actual;
        }
        benchmark::DoNotOptimize(block.get());
    }
    libdeflate_free_decompressor(d);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBigSize));
}

void BM_ZlibChunks(benchmark::State& state) {
    ChunkedEntry& e = Entry();
    for (auto _ : state) {
        size_t produced = 0;
        for (const auto& chunk : e.chunks) {
            uLongf length = static_cast<uLongf>(e.output.size() - produced);
            if (uncompress(e.output.data() + produced, &length, chunk.first,
                           static_cast<uLong>(chunk.second)) != Z_OK) {
                state.SkipWithError("uncompress failed");
            }
            produced += length;
        }
        benchmark::DoNotOptimize(e.output.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBigSize));
}

void BM_OpenDirectory(benchmark::State& state) {
    BigDirectory& dir = Directory();
    for (auto _ : state) {
        twVX9::vxPakFile pak;
        if (!pak.Open(dir.path) || pak.GetEntryCount() != kDirectoryEntries) {
            state.SkipWithError("open failed");
        }
    }
    state.SetItemsProcessed(state.iterations() * kDirectoryEntries);
}

// Opened again and again with one pool, as a window reloads its archive: the directory's
// blocks are the last open's.
void BM_ReopenDirectory(benchmark::State& state) {
    BigDirectory& dir = Directory();
    twMemory::BufferPool pool(size_t{256} << 20);
    for (auto _ : state) {
        twVX9::vxPakFile pak;
        if (!pak.Open(dir.path, &pool) || pak.GetEntryCount() != kDirectoryEntries) {
            state.SkipWithError("open failed");
        }
    }
    state.SetItemsProcessed(state.iterations() * kDirectoryEntries);
}

void BM_ReadDirectoryBytes(benchmark::State& state) {
    BigDirectory& dir = Directory();
    Bytes buffer(dir.directoryBytes);
    for (auto _ : state) {
        const int fd = ::open(dir.path.c_str(), O_RDONLY);
        if (fd < 0 || ::lseek(fd, twVX9::kPakHeaderSize, SEEK_SET) < 0) state.SkipWithError("open");
        size_t done = 0;
        while (done < buffer.size()) {
            const ssize_t n = ::read(fd, buffer.data() + done, buffer.size() - done);
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
        ::close(fd);
        benchmark::DoNotOptimize(buffer.data());
    }
    // Counted in entries, like the open, so that the two rates compare directly.
    state.SetItemsProcessed(state.iterations() * kDirectoryEntries);
}

// pack's writer on 32 entries of 1 MiB of the game-like data, into a file of the temporary
// folder, with one and with two compression workers. Timed by the wall clock, with the
// process's CPU time (every thread) beside it.
void PackWith(benchmark::State& state, int workers) {
    const Bytes& data = Big().data;
    constexpr size_t kEntry = 1u << 20;
    constexpr int kEntries = 32;
    std::vector<std::string> paths;
    for (int i = 0; i < kEntries; ++i) paths.push_back("data/part" + std::to_string(i) + ".bin");
    const std::string path = TempPath("pack.pak");
    for (auto _ : state) {
        twVX9::PakStreamWriter writer(twVX9::kCompressionChunked, 6, workers);
        bool ok = writer.Begin(path, paths);
        for (int i = 0; ok && i < kEntries; ++i) {
            ok = writer.AddEntry(data.data() + static_cast<size_t>(i) * kEntry, kEntry);
        }
        if (!ok || !writer.Finish()) state.SkipWithError("pack failed");
    }
    std::remove(path.c_str());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kEntries * kEntry);
}
void BM_PackOneWorker(benchmark::State& state) {
    PackWith(state, 1);
}
void BM_PackTwoWorkers(benchmark::State& state) {
    PackWith(state, 2);
}

BENCHMARK(BM_Checksum)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChecksumBitwise)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadEntryData)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadEntryDataPooled)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibdeflateChunks)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibdeflateChunksNewBlock)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibChunks)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenDirectory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReopenDirectory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadDirectoryBytes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PackOneWorker)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(BM_PackTwoWorkers)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

// Keeps the rate (bytes or items per second) of every benchmark for the ratios: with
// --benchmark_repetitions the median of the repetitions, which comes after them.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if ((run.run_type != Run::RT_Iteration && !median) || run.error_occurred) continue;
            for (const char* counter : {"bytes_per_second", "items_per_second"}) {
                auto it = run.counters.find(counter);
                if (it != run.counters.end()) rates[run.run_name.function_name] = it->second;
            }
            cpuSeconds[run.run_name.function_name] = run.GetAdjustedCPUTime();
        }
    }
    std::map<std::string, double> rates;
    std::map<std::string, double> cpuSeconds;  // CPU time per iteration, in the run's unit
};

void PrintRatio(const RatioReporter& r, const char* what, const char* a, const char* b,
                double target) {
    auto ia = r.rates.find(a);
    auto ib = r.rates.find(b);
    if (ia == r.rates.end() || ib == r.rates.end() || ib->second <= 0) return;
    const double ratio = ia->second / ib->second;
    if (target <= 0) {
        std::printf("%-48s %8.2fx\n", what, ratio);
        return;
    }
    std::printf("%-48s %8.2fx  (needs >= %.2fx)  %s\n", what, ratio, target,
                ratio >= target ? "ok" : "MISSED");
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    std::printf("\nRatios (same run):\n");
    PrintRatio(reporter, "ComputeChecksum / memcpy", "BM_Checksum", "BM_Memcpy", 0.7);
    PrintRatio(reporter, "ComputeChecksum / bitwise definition", "BM_Checksum",
               "BM_ChecksumBitwise", 50);
    PrintRatio(reporter, "ReadEntryData / libdeflate on chunks in memory", "BM_ReadEntryData",
               "BM_LibdeflateChunks", 0.9);
    PrintRatio(reporter, "ReadEntryData / the same with a new block each", "BM_ReadEntryData",
               "BM_LibdeflateChunksNewBlock", 0.9);
    PrintRatio(reporter, "ReadEntryData / zlib uncompress on them", "BM_ReadEntryData",
               "BM_ZlibChunks", 1.8);
    PrintRatio(reporter, "ReadEntryData with a pool / libdeflate in memory",
               "BM_ReadEntryDataPooled", "BM_LibdeflateChunks", 0.9);
    auto open = reporter.rates.find("BM_OpenDirectory");
    if (open != reporter.rates.end()) {
        const double seconds = kDirectoryEntries / open->second;
        std::printf("%-48s %8.0f entries/s, %.3f s per open  (needs < 1 s)  %s\n",
                    "Open of 1,000,000 entries", open->second, seconds,
                    seconds < 1.0 ? "ok" : "MISSED");
        PrintRatio(reporter, "Open / plain read() of the directory bytes", "BM_OpenDirectory",
                   "BM_ReadDirectoryBytes", 0.0);
        PrintRatio(reporter, "Open again with a pool / plain read()", "BM_ReopenDirectory",
                   "BM_ReadDirectoryBytes", 0.0);
    }
    auto one = reporter.cpuSeconds.find("BM_PackOneWorker");
    auto two = reporter.cpuSeconds.find("BM_PackTwoWorkers");
    if (one != reporter.cpuSeconds.end() && two != reporter.cpuSeconds.end()) {
        PrintRatio(reporter, "pack, 2 workers / 1 worker, wall clock", "BM_PackTwoWorkers",
                   "BM_PackOneWorker", 1.8);
        // Work done per CPU second: 1.0x means the second worker costs nothing extra.
        std::printf("%-48s %8.2fx\n", "pack, CPU time of 1 worker / of 2 workers",
                    one->second / two->second);
    }
    return 0;
}
