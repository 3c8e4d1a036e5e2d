// validate and extract against their baseline: libdeflate inflating the same chunks and
// running the CRC, one core, all data in memory. Reports the ratios the commands are held to:
// one worker against the baseline, and two workers against one.
#include <benchmark/benchmark.h>
#include <libdeflate.h>

#include <unistd.h>

#include <sys/resource.h>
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
#include "bench/Entrydata.h"
#include "cli/Commands.h"
#include "cli/Packer.h"

namespace fs = std::filesystem;

namespace {

// The width is 64 bits because Record multiplies it by the iteration count: 3 runs make
// 3,221,225,472 bytes, more than a 32-bit int holds.
constexpr int64_t kTotalBytes = int64_t{1} << 30;  // entry data in each archive
constexpr int kEntrySize = 1 << 20;                // validate: 1024 entries of 1 MiB
// Each file gets 1,073,741,824 / 20,000 = 53,687 bytes after truncation, so the set is 1,824 bytes
// short of kTotalBytes, which Record still counts in full.
constexpr int kExtractFiles = 20000;               // extract: 20,000 files, 1 GiB in all

struct Corpus {
    fs::path folder;
    std::string archive;
    // Stored without the 4-byte length prefixes, so the baseline can hand each element straight to
    // libdeflate.
    std::vector<std::vector<uint8_t>> chunks;  // every zlib stream of the archive, in order
};

std::vector<fs::path> madeFolders;  // removed at the end

// An archive of `count` entries sharing kTotalBytes in the folder `base`/NAME-PID, and its
// chunks in memory.
Corpus MakeCorpus(const fs::path& base, const std::string& name, int count) {
    Corpus c;
    c.folder = base / (name + "-" + std::to_string(getpid()));
    fs::create_directories(c.folder);
    // Registered before anything is written into it; main removes the folders listed here once the
    // benchmarks are done.
    madeFolders.push_back(c.folder);
    c.archive = (c.folder / "bench.pak").string();
    std::vector<std::string> paths;
    for (int i = 0; i < count; ++i) {
        // Spreads the entries over 100 subfolders: entry 12345 becomes data/45/12345.bin.
        paths.push_back("data/" + std::to_string(i % 100) + "/" + std::to_string(i) + ".bin");
    }
    twCli::PakStreamWriter writer(twVX9::kCompressionChunked, 1);
    // The fixed seed gives every run of the program the same data. One generator serves all
    // entries, so changing the count or the size changes what later entries contain.
    std::mt19937 random(7);
    // Begin takes all the paths at once and AddEntry takes none, so the data must be added in the
    // order of paths.
    if (!writer.Begin(c.archive, paths)) std::abort();
    const size_t size = static_cast<size_t>(kTotalBytes / count);
    for (int i = 0; i < count; ++i) {
        const std::vector<uint8_t> data = EntryData(random, size);
        if (!writer.AddEntry(data.data(), data.size())) std::abort();
    }
    if (!writer.Finish()) std::abort();

    // The baseline's input: the same chunks, read once into memory.
    twVX9::vxPakFile pak;
    if (!pak.Open(c.archive)) std::abort();
    std::FILE* file = std::fopen(c.archive.c_str(), "rb");
    for (int i = 0; i < pak.GetEntryCount(); ++i) {
        const twVX9::vxPakEntry& e = pak.GetEntry(i);
        std::fseek(file, e.GetOffset(), SEEK_SET);
        // Steps by inflated size, because a chunk holds at most kChunkMaxOutput bytes of output:
        // an entry has its size divided by that, rounded up, in chunks, and an empty entry has
        // none. One seek per entry is enough, since each read ends where the next chunk's length
        // begins.
        for (int produced = 0; produced < e.GetSize(); produced += twVX9::kChunkMaxOutput) {
            uint8_t length[4];
            if (std::fread(length, 1, 4, file) != 4) std::abort();
            // The length is little-endian: bytes 10 02 00 00 in hex give 16 + 2 x 256 = 528. The
            // top byte is widened to unsigned before its shift, as a value of 128 or more would
            // overflow a signed int.
            const uint32_t n = length[0] | length[1] << 8 | length[2] << 16 |
                               static_cast<uint32_t>(length[3]) << 24;
            std::vector<uint8_t> chunk(n);
            if (std::fread(chunk.data(), 1, n, file) != n) std::abort();
            c.chunks.push_back(std::move(chunk));
        }
    }
    std::fclose(file);
    return c;
}

// Built on the first call, so a filter that leaves out its benchmarks also saves building it.
// Callers fetch it before their timing loop, which keeps the building out of the figures.
Corpus& GetCorpus() {
    static Corpus corpus =
        MakeCorpus(fs::temp_directory_path(), "tovrel-bench-cli", kTotalBytes / kEntrySize);
    return corpus;
}

// The extraction corpus and its output live in a memory file system, so that the figure is
// the job's own cost (inflate, CRC, file creation, writes) rather than a disk's.
Corpus& GetExtractCorpus() {
    // Without /dev/shm the temporary folder is used, and a disk's cost may then enter the figures.
    // The place needs room for the archive and about 1 GiB of extracted files.
    static Corpus corpus =
        MakeCorpus(fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path(),
                   "tovrel-bench-extract", kExtractFiles);
    return corpus;
}

// Keyed by the names given to Record, such as "raw" or "extract2"; main looks up the same strings,
// so a name must be changed in both places.
std::map<std::string, double> secondsPerRun;
std::map<std::string, double> cpuSecondsPerRun;

// CPU time of the whole process, every thread: on a shared machine the wall clock alone
// cannot tell slow code from a busy core.
double ProcessCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// System CPU time of the process: what creating and writing files costs in the kernel.
double SystemCpuSeconds() {
    rusage usage{};
    // RUSAGE_SELF adds up all threads of the process, so the time of extract's workers is
    // included.
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_stime.tv_usec) * 1e-6;
}

std::map<std::string, double> systemSecondsPerRun;

// Takes totals over all iterations and stores the mean per run; call it after the loop, when the
// iteration count is final. Assignment replaces an earlier value, so with --benchmark_repetitions
// the ratios in main use the last repetition.
void Record(benchmark::State& state, const std::string& name, double seconds, double cpuSeconds) {
    state.SetBytesProcessed(state.iterations() * kTotalBytes);
    const double runs = static_cast<double>(state.iterations());
    secondsPerRun[name] = seconds / runs;
    cpuSecondsPerRun[name] = cpuSeconds / runs;
    state.counters["process_cpu_s"] = cpuSeconds / runs;
}

void RawInflateCrc(benchmark::State& state, const Corpus& corpus, const std::string& name) {
    libdeflate_decompressor* d = libdeflate_alloc_decompressor();
    // One buffer the size of the largest chunk output, overwritten by each chunk: the baseline
    // needs no memory for whole entries.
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
            // The CRC is carried from chunk to chunk over the whole corpus instead of restarting
            // at each entry; the number of bytes summed is the same.
            crc = libdeflate_crc32(crc, out.data(), actual);
        }
        // The CRC is not used otherwise, and without this the compiler could drop the work that
        // computes it.
        benchmark::DoNotOptimize(crc);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const double cpu = ProcessCpuSeconds() - cpuStart;
    libdeflate_free_decompressor(d);
    Record(state, name, seconds, cpu);
}

void BM_RawInflateCrc(benchmark::State& state) {
    RawInflateCrc(state, GetCorpus(), "raw");
}
// Fixed iterations stop the library from calling the function repeatedly to find a suitable count,
// which would be slow at 1 GiB per run.
BENCHMARK(BM_RawInflateCrc)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_Validate(benchmark::State& state) {
    Corpus& corpus = GetCorpus();
    twCli::ValidateOptions options;
    options.archive = corpus.archive;
    options.jobs = static_cast<int>(state.range(0));
    double seconds = 0;
    const double cpuStart = ProcessCpuSeconds();
    for (auto _ : state) {
        // The command's output goes to memory, so a terminal's speed does not affect the time.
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

void BM_RawInflateCrcExtractCorpus(benchmark::State& state) {
    // This corpus needs its own baseline: its smaller entries are cut into chunks differently from
    // those of GetCorpus, so "raw" would not be a like-for-like comparison for extract.
    RawInflateCrc(state, GetExtractCorpus(), "rawx");
}
BENCHMARK(BM_RawInflateCrcExtractCorpus)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

// extract of 20,000 files into a fresh folder of the memory file system; removing the files
// between runs is not timed.
void BM_Extract(benchmark::State& state) {
    Corpus& corpus = GetExtractCorpus();
    twCli::ExtractOptions options;
    options.archive = corpus.archive;
    // Lies inside the corpus folder, so main's cleanup also covers whatever is left in it.
    options.outputFolder = (corpus.folder / "out").string();
    options.jobs = static_cast<int>(state.range(0));
    double seconds = 0;
    double cpu = 0;
    double system = 0;
    for (auto _ : state) {
        std::ostringstream out;
        std::ostringstream err;
        twCli::CommandIo io{out, err, false};
        // CPU time is summed run by run, unlike in BM_Validate, because one difference around the
        // whole loop would include deleting 20,000 files.
        const double cpuStart = ProcessCpuSeconds();
        const double systemStart = SystemCpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        if (twCli::RunExtract(options, io) != twCli::kExitOk) {
            std::cerr << err.str();
            std::abort();
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        cpu += ProcessCpuSeconds() - cpuStart;
        system += SystemCpuSeconds() - systemStart;
        // Pausing affects only the library's own timer; the three sums above were already taken
        // before the deletion.
        state.PauseTiming();
        std::error_code error;
        fs::remove_all(options.outputFolder, error);
        state.ResumeTiming();
    }
    Record(state, "extract" + std::to_string(options.jobs), seconds, cpu);
    systemSecondsPerRun["extract" + std::to_string(options.jobs)] =
        system / static_cast<double>(state.iterations());
    state.counters["system_cpu_s"] = system / static_cast<double>(state.iterations());
}
BENCHMARK(BM_Extract)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Tests with count because operator[] would insert a zero for a benchmark that a filter left
    // out.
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
    if (has("rawx") && has("extract1")) {
        std::cout << "extract, 1 worker / raw inflate + CRC, 1 core: "
                  << secondsPerRun["rawx"] / secondsPerRun["extract1"] << "x; CPU time "
                  << cpuSecondsPerRun["rawx"] / cpuSecondsPerRun["extract1"] << "x\n";
    }
    if (has("extract1")) {
        std::cout << "extract, 1 worker: " << cpuSecondsPerRun["extract1"]
                  << " s CPU per run, of which " << systemSecondsPerRun["extract1"]
                  << " s in the kernel (file creation, writes)\n";
    }
    if (has("extract1") && has("extract2")) {
        std::cout << "extract, 2 workers / extract, 1 worker: "
                  << secondsPerRun["extract1"] / secondsPerRun["extract2"] << "x; CPU time "
                  << "per run, 1 worker / 2 workers: "
                  << cpuSecondsPerRun["extract1"] / cpuSecondsPerRun["extract2"] << "x\n";
    }
    // Passing an error code keeps remove_all from throwing, so one folder that cannot be removed
    // does not stop the removal of the next.
    std::error_code error;
    for (const fs::path& folder : madeFolders) fs::remove_all(folder, error);
    return 0;
}
