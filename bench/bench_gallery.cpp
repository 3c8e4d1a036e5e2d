// Gallery view: filling the list of a folder of 200 large textures, thumbnails included, against
// reading and decoding the same entries alone, in the same run.
//
//   BM_ReadAndDecode    the core's preview decoding (twJobs::DecodePreview) of every entry of
//                       the folder (read, unzip, decode), one after another on one thread
//   BM_GalleryFill/W    the file list's Refill in gallery view on that folder with an empty
//                       thumbnail cache, until the last thumbnail is in, with W workers (0: one
//                       per core). Meanwhile a 10 ms timer ticks on the GUI thread: max_gap_ms is
//                       the longest the window stood still; first_screen_ms is when the first
//                       20 thumbnails (a screenful) were in.
//
// The window runs on Qt's offscreen platform. Each runs three times, taking turns in random
// order; the ratios of the medians are printed after the table.
#include <benchmark/benchmark.h>

#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QToolButton>
#include <QTreeView>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "archive/Pakwriter.h"
#include "archive/Vx9pakfile.h"
#include "bench/Eventloopgap.h"
#include "bench/Nodesktop.h"
#include "bench/Writearchive.h"
#include "images/Assetimage.h"
#include "jobs/Previewjob.h"
#include "support/Options.h"
#include "tests/fixtures/Imagefixtures.h"
#include "tests/fixtures/Tempdir.h"
#include "ui/Filelistpanel.h"
#include "ui/Foldertree.h"
#include "ui/Formmain.h"
#include "ui/Gallerythumbnails.h"
#include "ui/Listview.h"

namespace {

using namespace fixtures;

constexpr int kTextures = 200;

// textures/: PNG, DXT1, DXT5 and scrambled asset images of 256 x 256 to 1024 x 1024 in turn.
// Pictures of one kind and size are made once and stored again under other names.
struct Textures {
    TempDir dir;
    std::string archive;

    Textures() {
        uint8_t key[kAssetKeySize];
        MakeAssetKey(kDefaultAssetKeyPhrase, key);
        const int sizes[] = {512, 1024, 2048};
        const Pattern patterns[] = {Pattern::Shapes, Pattern::Noise, Pattern::Gradient};
        std::map<std::pair<int, int>, std::vector<uint8_t>> made;
        twVX9::PakWriter writer(1);
        for (int i = 0; i < kTextures; ++i) {
            const int kind = i % 4;
            const int sizeIndex = (i / 4) % 3;
            const int size = sizes[sizeIndex];
            std::vector<uint8_t>& data = made[{kind, sizeIndex}];
            if (data.empty()) {
                const Pattern pattern = patterns[sizeIndex];
                if (kind == 0) data = MakePng(size, size, pattern);
                if (kind == 1 || kind == 2) {
                    DdsSpec spec =
                        DxtSpec(kind == 1 ? TextureKind::Dxt1 : TextureKind::Dxt5, size, size);
                    spec.pattern = pattern;
                    data = MakeDds(spec);
                }
                if (kind == 3) data = MakeAssetImage(MakePng(size, size, pattern), 1, true, key);
            }
            static const char* const extensions[] = {".png", ".dds", ".dds", ".img"};
            writer.Add("textures/t" + std::to_string(1000 + i) + extensions[kind], data);
        }
        archive = dir.File("textures.pak");
        WriteArchiveOrExit(writer, archive);
    }
};

Textures& Data() {
    static Textures data;
    return data;
}

void BM_ReadAndDecode(benchmark::State& state) {
    twVX9::vxPakFile archive;
    if (!archive.Open(Data().archive)) {
        state.SkipWithError("cannot open the archive");
        return;
    }
    uint8_t key[kAssetKeySize];
    MakeAssetKey(kDefaultAssetKeyPhrase, key);
    for (auto _ : state) {
        int decoded = 0;
        for (int i = 0; i < archive.GetEntryCount(); ++i) {
            decoded += twJobs::DecodePreview(archive, i, key).bitmap != nullptr;
        }
        if (decoded != kTextures) state.SkipWithError("a texture did not decode");
    }
}
BENCHMARK(BM_ReadAndDecode)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

void BM_GalleryFill(benchmark::State& state) {
    NoDesktop services;
    TForm_Main form(services, {Data().archive});
    form.show();
    if (!localOptions.galleryView) form.GalleryView1->trigger();
    form.Files().Gallery().Thumbnails().SetWorkers(static_cast<int>(state.range(0)));
    int folder = -1;
    for (int i = 0; i < form.NodeCount(); ++i)
        if (form.NodeData(i).path == "textures/") folder = i;
    if (folder < 0) {
        state.SkipWithError("no textures/ folder");
        return;
    }
    form.TreeView_Folders->setCurrentIndex(
        static_cast<const TFolderTreeModel*>(form.TreeView_Folders->model())->IndexOfNode(folder));
    while (form.Files().Gallery().Thumbnails().Pending())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    const int screenful = 20;
    double worstGap = 0;
    double firstScreen = 0;
    for (auto _ : state) {
        form.Files().Gallery().Thumbnails().Cache().Clear();
        qint64 screen = -1;
        EventLoopGap gaps;
        form.Files().Refill(false);
        // Sleeps until an event comes, as the window's own loop does (the tick wakes it at
        // least every 10 ms); processEvents with a time would spin and take a core.
        while (form.Files().Gallery().Thumbnails().Pending()) {
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
            if (screen < 0 && static_cast<int>(form.Files().Gallery().Count()) >= screenful)
                screen = gaps.Elapsed();
        }
        QApplication::processEvents();
        worstGap = std::max(worstGap, static_cast<double>(gaps.Largest()));
        firstScreen = std::max(firstScreen, static_cast<double>(screen));
    }
    state.counters["max_gap_ms"] = worstGap;
    state.counters["first_screen_ms"] = firstScreen;
    if (static_cast<int>(form.Files().Gallery().Count()) != kTextures) {
        std::fprintf(stderr, "thumbnails %d of %d, %d decodes, rows %d\n",
                     static_cast<int>(form.Files().Gallery().Count()), kTextures,
                     form.Files().Gallery().Thumbnails().Decodes(), form.Files().List()->Count());
        state.SkipWithError("not every texture got a thumbnail");
    }
    form.close();
}
BENCHMARK(BM_GalleryFill)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3);

// Keeps each benchmark's real and CPU time per iteration (the median of the repetitions).
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    std::map<std::string, std::pair<double, double>> times;
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            // With repetitions the median stands for the benchmark, else its one run.
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
            if (run.run_type == Run::RT_Iteration && run.repetitions > 1) continue;
            const std::string& args = run.run_name.args;
            times[run.run_name.function_name + (args.empty() ? "" : "/" + args)] = {
                run.GetAdjustedRealTime(), run.GetAdjustedCPUTime()};
        }
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The window reads and writes its options: keep them away from the user's own.
    TempDir config;
    setenv("XDG_CONFIG_HOME", config.Path().c_str(), 1);
    QApplication application(argc, argv);
    QApplication::setApplicationName("Tovrel");
    // The two benchmarks take turns, so that a busy machine slows both alike.
    std::vector<char*> args(argv, argv + argc);
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave);
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    argc = count;
    argv = args.data();
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    Data();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto fill = reporter.times.find("BM_GalleryFill/0");
    const auto one = reporter.times.find("BM_GalleryFill/1");
    const auto alone = reporter.times.find("BM_ReadAndDecode");
    if (fill != reporter.times.end() && alone != reporter.times.end()) {
        std::printf("\nRatios in this run, real time:\n");
        std::printf("gallery fill, every core / read and decode alone  %8.3f\n",
                    fill->second.first / alone->second.first);
        if (one != reporter.times.end()) {
            std::printf("gallery fill, one worker / read and decode alone  %8.3f (want <= 1.15)\n",
                        one->second.first / alone->second.first);
            std::printf(
                "gallery fill, one worker / every core             %8.3f (want >= 1.7 on 2 "
                "cores)\n",
                one->second.first / fill->second.first);
        }
    }
    benchmark::Shutdown();
    return 0;
}
