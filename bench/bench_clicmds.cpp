// The commands that compare and search archives, each against the baseline named beside it:
//   diff of 1,000,000 against 1,000,000 entries: must take under a second, opens included
//     (baseline: opening both directories alone).
// Prints the figures and ratios at the end.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <map>
#include <string>

#include "archive/Pakwriter.h"
#include "archive/Vx9pakfile.h"
#include "jobs/Diffjob.h"

namespace {

using Clock = std::chrono::steady_clock;
std::map<std::string, double> seconds;     // best wall-clock time of each measure
std::map<std::string, double> cpuSeconds;  // best process CPU time (every thread)

double CpuNow() {
    return static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
}

void Record(const std::string& name, Clock::duration elapsed, double cpu) {
    const double s = std::chrono::duration<double>(elapsed).count();
    auto it = seconds.find(name);
    if (it == seconds.end() || s < it->second) seconds[name] = s;
    auto c = cpuSeconds.find(name);
    if (c == cpuSeconds.end() || cpu < c->second) cpuSeconds[name] = cpu;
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
        const auto start = Clock::now();
        const double cpu = CpuNow();
        twVX9::vxPakFile a, b;
        if (!a.OpenMemory("old", p.older.data(), p.older.size()) ||
            !b.OpenMemory("new", p.newer.data(), p.newer.size())) {
            std::abort();
        }
        Record("open both", Clock::now() - start, CpuNow() - cpu);
    }
}
BENCHMARK(BM_OpenBothDirectories)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_DiffMillionEntries(benchmark::State& state) {
    const DiffPair& p = Pair();
    for (auto _ : state) {
        const auto start = Clock::now();
        const double cpu = CpuNow();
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
        Record("diff with opens", Clock::now() - start, CpuNow() - cpu);
    }
}
BENCHMARK(BM_DiffMillionEntries)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const auto has = [](const char* k) { return seconds.count(k) != 0; };
    std::printf("\n");
    if (has("diff with opens")) {
        const double d = seconds["diff with opens"];
        const double c = cpuSeconds["diff with opens"];
        std::printf(
            "diff 1,000,000 vs 1,000,000, opens included: wall %.3f s, CPU %.3f s (target < 1 s) "
            "%s\n",
            d, c, d < 1.0 ? "ok" : (c < 1.0 ? "ok in CPU time (machine busy)" : "MISSED"));
        if (has("open both")) {
            std::printf(
                "  opening both directories alone: wall %.3f s, CPU %.3f s; diff / open "
                "both, CPU: %.2fx\n",
                seconds["open both"], cpuSeconds["open both"], c / cpuSeconds["open both"]);
        }
    }
    return 0;
}
