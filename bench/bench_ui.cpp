// The main window on a large archive, offscreen: 1,000,000 entries in 10,000 folders.
// Opening it (directory, folder index, tree, root list) is compared with reading the
// directory alone and with `tovrel-cli info`; refilling the list for another folder of 1,000 files
// is a frame's work; a filter keystroke over the whole archive, a header click and a keystroke with
// a sort active on 100,000 and 1,000,000 rows to the repainted list, how long
// the window stands still while it opens the archive and while a job runs, and Extract All from the
// window against `tovrel-cli extract` of the same archive.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHeaderView>
#include <QMouseEvent>
#include <QTableView>
#include <QTreeView>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "archive/Pakwriter.h"
#include "archive/Vx9pakfile.h"
#include "bench/Eventloopgap.h"
#include "bench/Nodesktop.h"
#include "bench/Writearchive.h"
#include "support/Options.h"
#include "tests/fixtures/Tempdir.h"
#include "ui/Extractdialogs.h"
#include "ui/Filelistpanel.h"
#include "ui/Foldertree.h"
#include "ui/Formmain.h"
#include "ui/Jobrunner.h"
#include "ui/Listview.h"

namespace {

constexpr int kSmallFolders = 9990;  // 99 files each
constexpr int kBigFolders = 10;      // 1,000 files each
constexpr int kRootFiles = 990;      // 1,000,000 entries in all

TempDir& Folder() {
    static TempDir dir;
    return dir;
}

// Folders in the order a packer would write them, the big ones spread among the small ones.
const std::string& LargeArchive() {
    static const std::string path = [] {
        twVX9::PakWriter writer(0);
        char name[64];
        int big = 0;
        for (int f = 0; f < kSmallFolders; ++f) {
            if (f % (kSmallFolders / kBigFolders) == 0 && big < kBigFolders) {
                for (int i = 0; i < 1000; ++i) {
                    std::snprintf(name, sizeof name, "levels/big%02d/tile%04d.dds", big, i);
                    writer.Add(name, {});
                }
                ++big;
            }
            for (int i = 0; i < 99; ++i) {
                std::snprintf(name, sizeof name, "data/folder%04d/file%02d.dat", f, i);
                writer.Add(name, {});
            }
        }
        for (int i = 0; i < kRootFiles; ++i) {
            std::snprintf(name, sizeof name, "root%03d.txt", i);
            writer.Add(name, {});
        }
        const std::string file = Folder().File("large.pak");
        WriteArchiveOrExit(writer, file);
        return file;
    }();
    return path;
}

// Two folders of 100,000 files each.
const std::string& WideArchive() {
    static const std::string path = [] {
        twVX9::PakWriter writer(0);
        char name[64];
        for (int folder = 0; folder < 2; ++folder) {
            for (int i = 0; i < 100000; ++i) {
                std::snprintf(name, sizeof name, "wide%d/file%06d.dat", folder, i);
                writer.Add(name, {});
            }
        }
        const std::string file = Folder().File("wide.pak");
        WriteArchiveOrExit(writer, file);
        return file;
    }();
    return path;
}

// Opens path in the window and lets the event loop run until the window shows it: the window
// reads archives on a thread of its own.
void OpenAndShow(TForm_Main& form, const std::string& path) {
    form.OpenArchive(path);
    while (form.Opening()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
}

// The tree's index of a folder node, from the tree's own model.
QModelIndex FolderAt(const TForm_Main& form, int node) {
    return static_cast<const TFolderTreeModel*>(form.TreeView_Folders->model())->IndexOfNode(node);
}

void BM_ReadDirectoryOnly(benchmark::State& state) {
    const std::string& path = LargeArchive();
    for (auto _ : state) {
        twVX9::vxPakFile archive;
        if (!archive.Open(path)) state.SkipWithError("open failed");
        benchmark::DoNotOptimize(archive.GetEntryCount());
    }
}
BENCHMARK(BM_ReadDirectoryOnly)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_OpenTreeAndRootList(benchmark::State& state) {
    const std::string& path = LargeArchive();
    NoDesktop desktop;
    TForm_Main form(desktop, {});
    form.show();
    for (auto _ : state) {
        OpenAndShow(form, path);
        if (form.Files().List()->Count() != kRootFiles) state.SkipWithError("wrong root list");
    }
    state.counters["nodes"] = form.NodeCount();
}
BENCHMARK(BM_OpenTreeAndRootList)->Unit(benchmark::kMillisecond)->Iterations(3);

// While the large archive opens, a 10 ms timer ticks on the GUI thread: the largest gap
// between two ticks is how long the window stood still, against the open as a whole.
void BM_EventLoopGapWhileOpening(benchmark::State& state) {
    const std::string& path = LargeArchive();
    NoDesktop desktop;
    TForm_Main form(desktop, {});
    form.show();
    double worst = 0;
    double open = 0;
    for (auto _ : state) {
        EventLoopGap gaps;
        OpenAndShow(form, path);
        worst = std::max(worst, static_cast<double>(gaps.Largest()));
        open = std::max(open, static_cast<double>(gaps.Elapsed()));
    }
    state.counters["max_gap_ms"] = worst;
    state.counters["still_share"] = open > 0 ? worst / open : 0;
}
BENCHMARK(BM_EventLoopGapWhileOpening)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SelectFolderOf1000Files(benchmark::State& state) {
    const std::string& path = LargeArchive();
    NoDesktop desktop;
    TForm_Main form(desktop, {});
    form.show();
    OpenAndShow(form, path);
    std::vector<QModelIndex> big;
    for (int i = 0; i < form.NodeCount(); ++i) {
        if (form.NodeData(i).path.rfind("levels/big", 0) == 0) big.push_back(FolderAt(form, i));
    }
    size_t next = 0;
    for (auto _ : state) {
        form.TreeView_Folders->setCurrentIndex(big[next++ % big.size()]);
        if (form.Files().List()->Count() != 1000) state.SkipWithError("wrong folder list");
    }
}
BENCHMARK(BM_SelectFolderOf1000Files)->Unit(benchmark::kMicrosecond);

// Arg 0: report view, 1: large icons (gallery view without pictures to decode).
void BM_SelectFolderOf100000Files(benchmark::State& state) {
    const std::string& path = WideArchive();
    NoDesktop desktop;
    localOptions.galleryView = state.range(0) != 0;
    TForm_Main form(desktop, {});
    form.show();
    form.Files().SetGallery(state.range(0) != 0);
    OpenAndShow(form, path);
    int next = 1;
    for (auto _ : state) {
        form.TreeView_Folders->setCurrentIndex(FolderAt(form, next));
        next = 3 - next;
        // Whatever the view defers to its first paint is part of showing the rows.
        form.Files().List()->ActiveView()->doItemsLayout();
        if (form.Files().List()->Count() != 100000) state.SkipWithError("wrong folder list");
    }
    localOptions.galleryView = false;
}
BENCHMARK(BM_SelectFolderOf100000Files)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// One keystroke in the filter field with "whole archive" on: the name index is searched and the
// hits become the list's rows. Arg 0: a pattern with about a thousand hits; 1: a wildcard with
// 990 hits; 2: a text that nearly every entry holds (about 990,000 hits).
void BM_FilterKeystrokeWholeArchive(benchmark::State& state) {
    const std::string& path = LargeArchive();
    NoDesktop desktop;
    TForm_Main form(desktop, {});
    form.show();
    OpenAndShow(form, path);
    const char* const patterns[][2] = {
        {"tile07", "tile08"}, {"root*.txt", "root?9?.txt"}, {"file", "fil"}};
    const auto& pair = patterns[state.range(0)];
    form.Files().SetFilter(pair[1], true);  // the name index is made on the first search
    int next = 0;
    for (auto _ : state) {
        form.Files().SetFilter(pair[next], true);
        next = 1 - next;
        form.Files().List()->ActiveView()->doItemsLayout();
    }
    state.counters["hits"] = form.Files().List()->Count();
}
BENCHMARK(BM_FilterKeystrokeWholeArchive)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// CPU time of the calling thread so far, in milliseconds.
double ThreadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Clicks the header of a column as the user does: the rows are sorted within the click.
void ClickHeader(TForm_Main& form, int column) {
    QHeaderView* header = form.Files().List()->ReportView()->horizontalHeader();
    const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                    header->height() / 2);
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent event(
            type, QPointF(at), QPointF(header->viewport()->mapToGlobal(at)), Qt::LeftButton,
            type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(header->viewport(), &event);
    }
}

// What the next frame shows, laid out and drawn now.
void Repaint(TForm_Main& form) {
    QAbstractItemView* view = form.Files().List()->ActiveView();
    view->doItemsLayout();
    view->viewport()->repaint();
}

// The rows of a sort benchmark: arg 0 a folder of 100,000 files, 1 a search over the whole
// archive of 1,000,000 entries that every entry matches.
void ShowManyRows(TForm_Main& form, int64_t which) {
    if (which == 0) {
        OpenAndShow(form, WideArchive());
        form.TreeView_Folders->setCurrentIndex(FolderAt(form, 1));
    } else {
        OpenAndShow(form, LargeArchive());
        form.Files().SetFilter("*", true);
    }
    Repaint(form);
}

// A click on a column header to the repainted list. Args: the rows (ShowManyRows) and the
// column (0 name, 2 size); each click turns the order round. Counter click_ms: the click and
// the repaint, against repaint_ms, the repaint alone, in turns; first_click_ms: the first
// click, which orders the column's keys (later clicks on the column reuse that order).
void BM_HeaderClickToRepaint(benchmark::State& state) {
    NoDesktop desktop;
    TForm_Main form(desktop, {});
    form.show();
    ShowManyRows(form, state.range(0));
    const int column = static_cast<int>(state.range(1));
    double click = 0, repaint = 0, first = -1, firstCpu = -1, laterCpu = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        const double cpu = ThreadCpuMs();
        ClickHeader(form, column);
        Repaint(form);
        const double ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        if (first < 0) {
            first = ms;
            firstCpu = ThreadCpuMs() - cpu;
        } else {
            laterCpu += ThreadCpuMs() - cpu;
        }
        click += ms;
        clock.restart();
        Repaint(form);
        repaint += static_cast<double>(clock.nsecsElapsed()) / 1e6;
    }
    if (form.Files().List()->SortColumn() != column) state.SkipWithError("not sorted");
    const auto runs = static_cast<double>(state.iterations());
    state.counters["rows"] = form.Files().List()->Count();
    state.counters["click_ms"] = click / runs;
    state.counters["first_click_ms"] = first;
    // The GUI thread's CPU time: what a busy machine's wall clock hides.
    state.counters["first_click_cpu_ms"] = firstCpu;
    state.counters["later_click_cpu_ms"] = runs > 1 ? laterCpu / (runs - 1) : 0;
    state.counters["repaint_ms"] = repaint / runs;
}
BENCHMARK(BM_HeaderClickToRepaint)
    ->Args({0, 0})
    ->Args({0, 2})
    ->Args({1, 0})
    ->Args({1, 2})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(4);

// A filter keystroke to the repainted list with the rows sorted by name, against the same
// keystroke unsorted, in turns. Arg 0: the folder of 100,000 files, its rows filtered
// ("file01" / "file02": 10,000 rows each); 1: the whole archive of 1,000,000 entries
// ("fil" / "file": about 990,000 hits each).
void BM_FilterKeystrokeSorted(benchmark::State& state) {
    NoDesktop desktop;
    TForm_Main form(desktop, {});
    form.show();
    const bool whole = state.range(0) != 0;
    ShowManyRows(form, state.range(0));
    const char* const patterns[][2] = {{"file01", "file02"}, {"fil", "file"}};
    const auto& pair = patterns[state.range(0)];
    TListView* list = form.Files().List();
    double sorted = 0, unsorted = 0;
    int next = 0;
    double sortedCpu = 0, unsortedCpu = 0;
    const auto keystroke = [&](double& cpuMs) {
        QElapsedTimer clock;
        clock.start();
        const double cpu = ThreadCpuMs();
        form.Files().SetFilter(pair[next], whole);
        next = 1 - next;
        Repaint(form);
        cpuMs += ThreadCpuMs() - cpu;
        return static_cast<double>(clock.nsecsElapsed()) / 1e6;
    };
    for (auto _ : state) {
        list->SortBy(0, Qt::AscendingOrder);
        sorted += keystroke(sortedCpu);
        list->SortBy(-1, Qt::AscendingOrder);
        unsorted += keystroke(unsortedCpu);
    }
    const auto runs = static_cast<double>(state.iterations());
    state.counters["rows"] = list->Count();
    state.counters["sorted_ms"] = sorted / runs;
    state.counters["unsorted_ms"] = unsorted / runs;
    state.counters["sorted_x_unsorted"] = unsorted > 0 ? sorted / unsorted : 0;
    state.counters["sorted_cpu_ms"] = sortedCpu / runs;
    state.counters["unsorted_cpu_ms"] = unsortedCpu / runs;
    state.counters["sorted_x_unsorted_cpu"] = unsortedCpu > 0 ? sortedCpu / unsortedCpu : 0;
}
BENCHMARK(BM_FilterKeystrokeSorted)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(4);

// count entries of 256 KiB of stored, noise-like data, entry i named name(i), written once to
// file in the benchmarks' folder.
std::string WriteStoredArchive(const char* file, int count, uint32_t seed,
                               const std::function<std::string(int)>& name) {
    twVX9::PakWriter writer(0);
    std::vector<uint8_t> data(256 * 1024);
    uint32_t x = seed;
    for (int i = 0; i < count; ++i) {
        for (uint8_t& b : data) {
            x = x * 1103515245u + 12345u;
            b = static_cast<uint8_t>(x >> 24);
        }
        writer.Add(name(i), data);
    }
    const std::string path = Folder().File(file);
    WriteArchiveOrExit(writer, path);
    return path;
}

// 512 entries (128 MiB), for the jobs.
const std::string& DataArchive() {
    static const std::string path = WriteStoredArchive(
        "data.pak", 512, 12345, [](int i) { return "data/file" + std::to_string(i) + ".bin"; });
    return path;
}

// While Validate All runs, a 10 ms timer ticks on the GUI thread: the largest gap between two
// ticks is how long the window stood still.
void BM_EventLoopGapWhileValidating(benchmark::State& state) {
    const std::string& path = DataArchive();
    NoDesktop desktop;
    TForm_Main form(desktop, {});
    form.show();
    OpenAndShow(form, path);
    double worst = 0;
    for (auto _ : state) {
        EventLoopGap gaps;
        form.findChild<QAction*>("ValidateAll1")->trigger();
        while (form.Jobs().Busy())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        worst = std::max(worst, static_cast<double>(gaps.Largest()));
    }
    state.counters["max_gap_ms"] = worst;
}
BENCHMARK(BM_EventLoopGapWhileValidating)->Unit(benchmark::kMillisecond)->Iterations(3);

// 4096 entries (1 GiB) in 64 folders, for Extract All.
const std::string& GigabyteArchive() {
    static const std::string path = WriteStoredArchive("gigabyte.pak", 4096, 54321, [](int i) {
        return "set" + std::to_string(i % 64) + "/file" + std::to_string(i) + ".bin";
    });
    return path;
}

// A desktop whose folder dialog answers with the given folder.
class FolderDesktop : public NoDesktop {
  public:
    explicit FolderDesktop(std::string answer) : folder(std::move(answer)) {}
    bool ChooseExtraction(QWidget*, TExtractChoice* choice) override {
        choice->destination = folder;
        return true;
    }
    TExistingAnswer AskExisting(QWidget*, const TExistingQuestion&, bool* applyToAll) override {
        *applyToAll = true;
        return TExistingAnswer::Replace;
    }

  private:
    std::string folder;
};

// tovrel-cli with these arguments, its output thrown away, waited for; false when it did not
// exit with 0.
bool RunCli(const std::vector<std::string>& args) {
    std::vector<char*> argv{const_cast<char*>(TOVREL_CLI_PATH)};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0) dup2(null, STDOUT_FILENO);
        execv(TOVREL_CLI_PATH, argv.data());
        _exit(127);
    }
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

// Extract All of 1 GiB from the window and `tovrel-cli extract` of it, in turns (which goes
// first changes each time: the run after another one's 1 GiB has been deleted pays more), into
// fresh folders of a memory file system, each removed after its run. The window waits for its
// job as it does when used, with nothing ticking; one more run of it then measures the largest
// gap between ticks of a 10 ms timer.
void BM_ExtractAllWindowAndCli(benchmark::State& state) {
    const std::string& path = GigabyteArchive();
    const std::string out = "/dev/shm/tovrel-bench-ui-" + std::to_string(getpid());
    FolderDesktop desktop(out);
    TForm_Main form(desktop, {});
    form.show();
    OpenAndShow(form, path);
    const auto extractAll = [&form] {
        form.findChild<QAction*>("ExtractAll1")->trigger();
        // The look for files already there, then the extraction: each a job of its own.
        while (form.Jobs().Busy()) {
            QEventLoop waiting;
            QObject::connect(&form.Jobs(), &TJobRunner::JobFinished, &waiting, &QEventLoop::quit);
            waiting.exec();
        }
    };
    double window = 0, cli = 0;
    const std::function<void()> runWindow = [&] {
        QElapsedTimer clock;
        clock.start();
        extractAll();
        window += static_cast<double>(clock.nsecsElapsed()) / 1e6;
    };
    const std::function<void()> runCli = [&] {
        QElapsedTimer clock;
        clock.start();
        if (!RunCli({"extract", path, "-o", out})) state.SkipWithError("tovrel-cli extract failed");
        cli += static_cast<double>(clock.nsecsElapsed()) / 1e6;
    };
    std::error_code error;
    bool windowFirst = true;
    for (auto _ : state) {
        (windowFirst ? runWindow : runCli)();
        std::filesystem::remove_all(out, error);
        (windowFirst ? runCli : runWindow)();
        std::filesystem::remove_all(out, error);
        windowFirst = !windowFirst;
    }
    double worst = 0;
    {
        EventLoopGap gaps;
        extractAll();
        worst = static_cast<double>(gaps.Largest());
        std::filesystem::remove_all(out, error);
    }
    const auto runs = static_cast<double>(state.iterations());
    state.counters["window_ms"] = window / runs;
    state.counters["cli_ms"] = cli / runs;
    state.counters["window_speed_x_cli"] = window > 0 ? cli / window : 0;
    state.counters["max_gap_ms"] = worst;
}
BENCHMARK(BM_ExtractAllWindowAndCli)->Unit(benchmark::kMillisecond)->Iterations(4);

// The window's open of the million entries (directory, folder index, tree, totals, root list)
// against `tovrel-cli info` of the same archive (directory, tree, totals, in a process of its
// own), in turns.
void BM_OpenWindowAgainstCliInfo(benchmark::State& state) {
    const std::string& path = LargeArchive();
    NoDesktop desktop;
    TForm_Main form(desktop, {});
    form.show();
    double window = 0, cli = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        OpenAndShow(form, path);
        window += static_cast<double>(clock.nsecsElapsed()) / 1e6;
        clock.restart();
        if (!RunCli({"info", path})) state.SkipWithError("tovrel-cli info failed");
        cli += static_cast<double>(clock.nsecsElapsed()) / 1e6;
    }
    const auto runs = static_cast<double>(state.iterations());
    state.counters["window_ms"] = window / runs;
    state.counters["cli_info_ms"] = cli / runs;
    state.counters["window_x_cli"] = cli > 0 ? window / cli : 0;
}
BENCHMARK(BM_OpenWindowAgainstCliInfo)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The window loads and saves options: keep them away from the user's own.
    static TempDir config;
    setenv("XDG_CONFIG_HOME", config.Path().c_str(), 1);
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
