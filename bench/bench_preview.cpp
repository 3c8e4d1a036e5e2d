// The preview pane on a 4096 x 4096 DXT5 texture with its 13 mip levels, in a compressed archive:
// from the selection to the first picture drawn in the pane (a level of the texture about the
// pane's size) and to level 0 drawn, against the gallery's decoding of the same entry alone
// (read, inflate, decompress) in the same run. Also how long the event loop stood still
// meanwhile: the reading and decoding run off the GUI thread. And the texts that used to hold
// the window up (one line of 20 MiB, 20 MiB of zeros, 64 MiB of short lines): the longest
// stall and the memory the shown text holds, whose targets are 50 ms and 64 MB.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "archive/Pakwriter.h"
#include "archive/Vx9pakfile.h"
#include "bench/Eventloopgap.h"
#include "bench/Nodesktop.h"
#include "bench/Writearchive.h"
#include "images/Assetimage.h"
#include "jobs/Previewjob.h"
#include "tests/fixtures/Imagefixtures.h"
#include "tests/fixtures/Tempdir.h"
#include "ui/Pictureview.h"
#include "ui/Previewpane.h"

namespace {

constexpr double kTargetMs = 200;

struct Texture {
    TempDir dir;
    std::string archive;
    Texture() {
        fixtures::DdsSpec spec = fixtures::DxtSpec(TextureKind::Dxt5, 4096, 4096, 13);
        spec.pattern = fixtures::Pattern::Shapes;
        twVX9::PakWriter writer(1);
        writer.Add("textures/terrain_4096_dxt5.dds", fixtures::MakeDds(spec));
        // A log of 12 MiB: the pane shows its first 8 MiB.
        std::string log;
        for (int i = 0; log.size() < (size_t{12} << 20); ++i) {
            log += "line " + std::to_string(i) + ": the quick brown fox jumps over the lazy dog\n";
        }
        writer.Add("logs/session.log", std::vector<uint8_t>(log.begin(), log.end()));
        // Texts that held the window up: one line of 20 MiB, 20 MiB of zeros (shown on the
        // text page when asked), 64 MiB of one-byte lines.
        writer.Add("hostile/oneline.txt", std::vector<uint8_t>(size_t{20} << 20, 'a'));
        writer.Add("hostile/zeros.bin", std::vector<uint8_t>(size_t{20} << 20, 0));
        std::vector<uint8_t> lines(size_t{64} << 20, '\n');
        for (size_t i = 0; i < lines.size(); i += 2) lines[i] = 'a';
        writer.Add("hostile/lines.txt", std::move(lines));
        archive = dir.File("preview.pak");
        WriteArchiveOrExit(writer, archive);
    }
};

Texture& Data() {
    static Texture data;
    return data;
}

void BM_PreviewTexture4096(benchmark::State& state) {
    twVX9::vxPakFile archive;
    if (!archive.Open(Data().archive)) {
        state.SkipWithError("cannot open the archive");
        return;
    }
    uint8_t key[kAssetKeySize];
    MakeAssetKey(kDefaultAssetKeyPhrase, key);
    NoDesktop services;
    TPreviewPane pane(services);
    pane.resize(640, 640);
    pane.show();
    QApplication::processEvents();

    uint64_t serial = 0;
    double paneMs = 0, firstMs = 0, decodeMs = 0, worstGap = 0;
    for (auto _ : state) {
        // The baseline: the gallery's decoding of the entry, nothing shown.
        QElapsedTimer clock;
        clock.start();
        const twJobs::PreviewResult decoded = twJobs::DecodePreview(archive, 0, key);
        const double decode = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        if (!decoded.bitmap) {
            state.SkipWithError("the texture did not decode");
            return;
        }

        EventLoopGap gaps;
        clock.restart();
        pane.ShowEntry(archive, ++serial, 0, key);
        // First the pane's draft (a level of the texture's own about the pane's size), then
        // level 0 itself.
        double first = -1;
        while (pane.Busy()) {
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
            if (first < 0 && !pane.Picture()->Picture().isNull()) {
                pane.Picture()->repaint();
                first = static_cast<double>(clock.nsecsElapsed()) / 1e6;
            }
        }
        pane.Picture()->repaint();
        const double shown = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        if (first < 0) first = shown;
        if (pane.Picture()->Picture().width() != 4096) {
            state.SkipWithError("the pane shows no picture");
            return;
        }
        paneMs += shown;
        firstMs += first;
        decodeMs += decode;
        worstGap = std::max(worstGap, static_cast<double>(gaps.Largest()));
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["first_shown_ms"] = firstMs / n;
    state.counters["level0_shown_ms"] = paneMs / n;
    state.counters["decode_ms"] = decodeMs / n;
    state.counters["x_decode"] = paneMs / decodeMs;
    state.counters["target_ms"] = kTargetMs;
    state.counters["max_gap_ms"] = worstGap;
}
BENCHMARK(BM_PreviewTexture4096)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

// A preview pane of 640 x 640 on screen (offscreen), and the benchmarks' archive open for it.
struct ShownPane {
    NoDesktop services;
    TPreviewPane pane{services};
    twVX9::vxPakFile archive;
    uint8_t key[kAssetKeySize] = {};
    // False, with the benchmark skipped, when the archive cannot be opened.
    bool Open(benchmark::State& state) {
        if (!archive.Open(Data().archive)) {
            state.SkipWithError("cannot open the archive");
            return false;
        }
        pane.resize(640, 640);
        pane.show();
        QApplication::processEvents();
        return true;
    }
};

// The first 8 MiB of a 12 MiB text: read and cut into rows off the GUI thread, the rows on
// screen drawn by the text view.
void BM_PreviewText8MiB(benchmark::State& state) {
    ShownPane shown;
    if (!shown.Open(state)) return;
    TPreviewPane& pane = shown.pane;
    const twVX9::vxPakFile& archive = shown.archive;
    const uint8_t* key = shown.key;
    uint64_t serial = 0;
    double worstGap = 0, shownMs = 0;
    for (auto _ : state) {
        EventLoopGap gaps;
        QElapsedTimer clock;
        clock.start();
        pane.ShowEntry(archive, ++serial, 1, key);
        while (pane.Busy()) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QApplication::processEvents();
        shownMs += static_cast<double>(clock.nsecsElapsed()) / 1e6;
        worstGap = std::max(worstGap, static_cast<double>(gaps.Largest()));
        if (pane.CurrentPage() != TPreviewPane::Page::Text) {
            state.SkipWithError("the pane shows no text");
            return;
        }
    }
    state.counters["shown_ms"] = shownMs / static_cast<double>(state.iterations());
    state.counters["max_gap_ms"] = worstGap;
}
BENCHMARK(BM_PreviewText8MiB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

// Resident memory of this process in bytes.
int64_t ResidentBytes() {
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (!status) return 0;
    char line[256];
    long long kb = 0;
    while (std::fgets(line, sizeof line, status)) {
        if (std::sscanf(line, "VmRSS: %lld kB", &kb) == 1) break;
    }
    std::fclose(status);
    return static_cast<int64_t>(kb) * 1024;
}

// The hostile texts on the text page, as the user reaches them: the longest stall of the event
// loop from the selection to the text shown, and the memory the shown text holds.
void BM_PreviewHostileText(benchmark::State& state) {
    ShownPane shown;
    if (!shown.Open(state)) return;
    TPreviewPane& pane = shown.pane;
    const twVX9::vxPakFile& archive = shown.archive;
    const uint8_t* key = shown.key;
    const int entry = 2 + static_cast<int>(state.range(0));
    uint64_t serial = 0;
    double worstGap = 0;
    int64_t held = 0;
    for (auto _ : state) {
        const int64_t before = ResidentBytes();
        EventLoopGap gaps;
        pane.ShowEntry(archive, ++serial, entry, key);
        while (pane.Busy()) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (pane.CurrentPage() != TPreviewPane::Page::Text) {
            pane.ShowPage(TPreviewPane::Page::Text);
            while (pane.Busy()) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        QApplication::processEvents();
        worstGap = std::max(worstGap, static_cast<double>(gaps.Largest()));
        held = std::max(held, ResidentBytes() - before);
        if (pane.CurrentPage() != TPreviewPane::Page::Text) {
            state.SkipWithError("the pane shows no text");
            return;
        }
    }
    state.counters["max_gap_ms"] = worstGap;
    state.counters["held_mb"] = static_cast<double>(held) / (1 << 20);
}
BENCHMARK(BM_PreviewHostileText)
    ->ArgName("oneline_zeros_lines")
    ->DenseRange(0, 2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
