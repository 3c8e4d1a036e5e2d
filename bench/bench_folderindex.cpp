// A folder's files from the FolderIndex against the baseline the window would otherwise run:
// testing every entry with EntryBelongsToFolder. 1,000,000 entries in 1000 folders, their
// files interleaved (the worst case) or, as packers write them, each folder's files together.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "archive/Folderindex.h"
#include "archive/Pakwriter.h"
#include "archive/Vx9pakfile.h"

namespace {

constexpr int kEntries = 1000000;
constexpr int kFolders = 1000;

twVX9::vxPakFile& Archive(bool inRuns = false) {
    static twVX9::vxPakFile archives[2];
    twVX9::vxPakFile& archive = archives[inRuns ? 1 : 0];
    if (!archive.IsOpen()) {
        twVX9::PakWriter writer(0);
        for (int i = 0; i < kEntries; ++i) {
            const int folder = inRuns ? i / (kEntries / kFolders) : i % kFolders;
            writer.Add(
                "textures/set" + std::to_string(folder) + "/file" + std::to_string(i) + ".dds", {});
        }
        const std::string path = "/tmp/tovrel-bench-folderindex-" + std::to_string(getpid());
        if (!writer.WriteTo(path) || !archive.Open(path)) std::abort();
        std::remove(path.c_str());  // the open stream keeps it readable
    }
    return archive;
}

void BM_ScanEveryEntry(benchmark::State& state) {
    const twVX9::vxPakFile& archive = Archive();
    for (auto _ : state) {
        int found = 0;
        for (const twVX9::vxPakEntry& e : archive.GetEntries()) {
            found += !e.IsEmpty() && twVX9::EntryBelongsToFolder(e, "Textures/SET500/");
        }
        if (found != kEntries / kFolders) std::abort();
    }
}
BENCHMARK(BM_ScanEveryEntry)->Unit(benchmark::kMicrosecond);

void BM_FolderIndexFilesOf(benchmark::State& state) {
    twVX9::FolderIndex index;
    index.Build(Archive());
    for (auto _ : state) {
        const std::vector<int> files = index.FilesOf("Textures/SET500/");
        if (files.size() != kEntries / kFolders) std::abort();
        benchmark::DoNotOptimize(files.data());
    }
}
BENCHMARK(BM_FolderIndexFilesOf)->Unit(benchmark::kMicrosecond);

// Arg 0: interleaved folders, 1: each folder's files together.
void BM_FolderIndexBuild(benchmark::State& state) {
    const twVX9::vxPakFile& archive = Archive(state.range(0) != 0);
    for (auto _ : state) {
        twVX9::FolderIndex index;
        index.Build(archive);
        benchmark::DoNotOptimize(&index);
    }
}
BENCHMARK(BM_FolderIndexBuild)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_BuildFolderTree(benchmark::State& state) {
    const twVX9::vxPakFile& archive = Archive(state.range(0) != 0);
    for (auto _ : state) benchmark::DoNotOptimize(twVX9::BuildFolderTree(archive).size());
}
BENCHMARK(BM_BuildFolderTree)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The tree as the window makes it, from the folders its index has collected.
void BM_BuildFolderTreeFromIndex(benchmark::State& state) {
    twVX9::FolderIndex index;
    index.Build(Archive(true));
    for (auto _ : state) benchmark::DoNotOptimize(twVX9::BuildFolderTree(index).size());
}
BENCHMARK(BM_BuildFolderTreeFromIndex)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
