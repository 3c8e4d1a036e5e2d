// validate against its baseline: libdeflate inflating the same chunks and running the CRC,
// one core, all data in memory. Reports both ratios the command is held to: validate on one
// worker per core against the baseline, and on every worker against its own single-worker run.
#include <benchmark/benchmark.h>
#include <libdeflate.h>

#include <unistd.h>

#include <time.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <map>
#include <random>
#include <sstream>
#include <thread>

#include "archive/Pakformat.h"
#include "archive/Vx9pakfile.h"
#include "cli/Commands.h"
#include "cli/Packer.h"

namespace fs = std::filesystem;

namespace {

constexpr int64_t kTotalBytes = int64_t{1} << 30;  // entry data in the archive
constexpr int kEntrySize = 1 << 20;

struct Corpus {
    fs::path folder;
    std::string archive;
    std::vector<std::vector<uint8_t>> chunks;  // every zlib stream of the archive, in order
};

// Entry data that is neither trivial nor incompressible: short runs of random
// bytes from a small alphabet between copies of earlier text.
std::vector<uint8_t> EntryData(std::mt19937& random) {
    std::vector<uint8_t> data(kEntrySize);
    size_t i = 0;
    while (i < data.size()) {
        const size_t run = 8 + random() % 56;
        if (i > 4096 && random() % 2) {
            const size_t from = i - 1 - random() % 4096;
            for (size_t k = 0; k < run && i < data.size(); ++k) data[i++] = data[from + k];
        } else {
            for (size_t k = 0; k < run && i < data.size(); ++k) {
                data[i++] = static_cast<uint8_t>(random() % 48);
            }
        }
    }
    return data;
}

fs::path madeFolder;  // removed at the end

Corpus& GetCorpus() {
    static Corpus corpus = [] {
        Corpus c;
        c.folder = fs::temp_directory_path() / ("tovrel-bench-cli-" + std::to_string(getpid()));
        fs::create_directories(c.folder);
        madeFolder = c.folder;
        c.archive = (c.folder / "bench.pak").string();
        const int count = static_cast<int>(kTotalBytes / kEntrySize);
        std::vector<std::string> paths;
        for (int i = 0; i < count; ++i) paths.push_back("data/" + std::to_string(i) + ".bin");
        twCli::PakStreamWriter writer(twVX9::kCompressionChunked, 1);
        std::mt19937 random(7);
        if (!writer.Begin(c.archive, paths)) std::abort();
        for (int i = 0; i < count; ++i) {
            const std::vector<uint8_t> data = EntryData(random);
            if (!writer.AddEntry(data.data(), data.size())) std::abort();
        }
        if (!writer.Finish()) std::abort();

        // The baseline's input: the same chunks, read once into memory.
        twVX9::vxPakFile pak;
        if (!pak.Open(c.archive)) std::abort();
        std::FILE* file = std::fopen(c.archive.c_str(), "rb");
        for (const twVX9::vxPakEntry& e : pak.GetEntries()) {
            std::fseek(file, e.GetOffset(), SEEK_SET);
            for (int produced = 0; produced < e.GetSize(); produced += twVX9::kChunkMaxOutput) {
                uint8_t length[4];
                if (std::fread(length, 1, 4, file) != 4) std::abort();
                const uint32_t n = length[0] | length[1] << 8 | length[2] << 16 |
                                   static_cast<uint32_t>(length[3]) << 24;
                std::vector<uint8_t> chunk(n);
                if (std::fread(chunk.data(), 1, n, file) != n) std::abort();
                c.chunks.push_back(std::move(chunk));
            }
        }
        std::fclose(file);
        return c;
    }();
    return corpus;
}

std::map<std::string, double> secondsPerRun;
std::map<std::string, double> cpuSecondsPerRun;

// CPU time of the whole process, every thread: on a shared machine the wall clock alone
// cannot tell slow code from a busy core.
double ProcessCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void Record(benchmark::State& state, const std::string& name, double seconds, double cpuSeconds) {
    state.SetBytesProcessed(state.iterations() * kTotalBytes);
    const double runs = static_cast<double>(state.iterations());
    secondsPerRun[name] = seconds / runs;
    cpuSecondsPerRun[name] = cpuSeconds / runs;
    state.counters["process_cpu_s"] = cpuSeconds / runs;
}

void BM_RawInflateCrc(benchmark::State& state) {
    Corpus& corpus = GetCorpus();
    libdeflate_decompressor* d = libdeflate_alloc_decompressor();
    std::vector<uint8_t> out(twVX9::kChunkMaxOutput);
    double seconds = 0;
    const double cpuStart = ProcessCpuSeconds();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        uint32_t crc = 0;
        for (const auto& chunk : corpus.chunks) {
            size_t actual = 0;
            if (libdeflate_zlib_decompress(d, chunk.data(), chunk.size(), out.data(), out.size(),
                                           &actual) != LIBDEFLATE_SUCCESS) {
                std::abort();
            }
            crc = libdeflate_crc32(crc, out.data(), actual);
        }
        benchmark::DoNotOptimize(crc);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const double cpu = ProcessCpuSeconds() - cpuStart;
    libdeflate_free_decompressor(d);
    Record(state, "raw", seconds, cpu);
}
BENCHMARK(BM_RawInflateCrc)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_Validate(benchmark::State& state) {
    Corpus& corpus = GetCorpus();
    twCli::ValidateOptions options;
    options.archive = corpus.archive;
    options.jobs = static_cast<int>(state.range(0));
    double seconds = 0;
    const double cpuStart = ProcessCpuSeconds();
    for (auto _ : state) {
        std::ostringstream out;
        std::ostringstream err;
        twCli::CommandIo io{out, err, false};
        const auto start = std::chrono::steady_clock::now();
        if (twCli::RunValidate(options, io) != twCli::kExitOk) std::abort();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    Record(state, "validate" + std::to_string(options.jobs), seconds,
           ProcessCpuSeconds() - cpuStart);
}
BENCHMARK(BM_Validate)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const auto has = [](const char* k) { return secondsPerRun.count(k) != 0; };
    if (has("raw") && has("validate1")) {
        std::cout << "validate, 1 worker / raw inflate + CRC, 1 core: "
                  << secondsPerRun["raw"] / secondsPerRun["validate1"] << "x\n";
    }
    if (has("validate1") && has("validate2")) {
        std::cout << "validate, 2 workers / validate, 1 worker: "
                  << secondsPerRun["validate1"] / secondsPerRun["validate2"] << "x\n";
    }
    if (has("raw") && has("validate2")) {
        std::cout << "validate, 2 workers / (2 x raw inflate + CRC): "
                  << secondsPerRun["raw"] / secondsPerRun["validate2"] / 2 << "x\n";
    }
    if (has("raw") && has("validate1")) {
        std::cout << "process CPU time, raw inflate + CRC / validate with 1 worker: "
                  << cpuSecondsPerRun["raw"] / cpuSecondsPerRun["validate1"] << "x\n";
    }
    if (has("raw") && has("validate2")) {
        std::cout << "process CPU time, raw inflate + CRC / validate with 2 workers: "
                  << cpuSecondsPerRun["raw"] / cpuSecondsPerRun["validate2"] << "x\n";
    }
    std::error_code error;
    if (!madeFolder.empty()) fs::remove_all(madeFolder, error);
    return 0;
}
