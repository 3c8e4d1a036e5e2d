#include "jobs/Workers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <new>
#include <stdexcept>
#include <thread>

#include "tests/fixtures/Environment.h"
#include "tests/fixtures/Tempdir.h"
#include "tests/jobs/Jobfixtures.h"

using namespace twJobs;

namespace {

struct Opened {
    TempDir dir;
    twVX9::vxPakFile archive;
    Opened() {
        twVX9::PakWriter writer(1);
        for (int i = 0; i < 50; ++i) writer.Add("f" + std::to_string(i), Bytes("data"));
        const std::string path = dir.File("w.pak");
        EXPECT_TRUE(writer.WriteTo(path));
        EXPECT_TRUE(archive.Open(path));
    }
};

}  // namespace

// Issue 9: an exception inside a worker becomes the job's message; every thread is joined.
TEST(Workers, ExceptionInAWorkerBecomesTheFatalText) {
    Opened o;
    for (bool badAlloc : {false, true}) {
        JobControl control;
        control.workers = 3;
        JobResult result;
        std::vector<char> ran;
        RunOnWorkers(
            o.archive, 50, 0, control,
            [&](WorkerContext&, int item) {
                if (item == 7) {
                    if (badAlloc) throw std::bad_alloc();
                    throw std::runtime_error("worker broke");
                }
            },
            &result, &ran);
        EXPECT_EQ(twFailures::FailureText(result.fatal),
                  badAlloc ? "Not enough memory" : "worker broke");
        EXPECT_FALSE(ran[7]);
        EXPECT_FALSE(result.Ok());
    }
}

// Cancel ends the items that run at their next check and starts no more: judged by order,
// not by time. The second item to start cancels; no item then runs all its pieces.
TEST(Workers, CancelStopsTheRunningItemsAndStartsNoMore) {
    Opened o;
    std::atomic<bool> cancel{false};
    JobControl control;
    control.workers = 2;
    control.cancel = &cancel;
    int progressCalls = 0;
    const std::thread::id caller = std::this_thread::get_id();
    control.progress = [&](const JobProgress& p) {
        EXPECT_EQ(std::this_thread::get_id(), caller);
        EXPECT_EQ(p.entriesTotal, 50u);
        ++progressCalls;
    };
    std::atomic<int> started{0};
    std::atomic<int> ranToTheEnd{0};
    JobResult result;
    std::vector<char> ran;
    // Each item is long but checks Stopping() between its pieces, as reading does.
    RunOnWorkers(
        o.archive, 50, 0, control,
        [&](WorkerContext& context, int) {
            if (++started == 2) cancel = true;
            int piece = 0;
            for (; piece < 1000 && !context.Stopping(); ++piece) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            if (piece == 1000) ++ranToTheEnd;
        },
        &result, &ran);
    EXPECT_TRUE(result.cancelled);
    EXPECT_EQ(ranToTheEnd.load(), 0);
    EXPECT_LT(result.entriesDone, 50u);
    EXPECT_LE(started.load(), 2 + control.workers);  // none started long after the cancel
    EXPECT_GE(progressCalls, 1);
}

// Issue 10, fault 3: a worker that finds another archive at the path stops the job.
TEST(Workers, Fault3ReplacedArchiveStopsTheJobPosix) {
    if (kOnWindows) GTEST_SKIP() << "an open file cannot be renamed over on Windows";
    Opened o;
    twVX9::PakWriter other(1);
    for (int i = 0; i < 50; ++i) other.Add("g" + std::to_string(i), Bytes("other"));
    ASSERT_TRUE(other.WriteTo(o.dir.File("other.pak")));
    std::filesystem::rename(o.dir.File("other.pak"), o.dir.File("w.pak"));
    JobControl control;
    control.workers = 2;
    JobResult result;
    std::vector<char> ran;
    std::atomic<int> calls{0};
    RunOnWorkers(
        o.archive, 50, 0, control, [&](WorkerContext&, int) { ++calls; }, &result, &ran);
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(result.fatal.Is(twFailures::OpenCode::Changed));
    EXPECT_EQ(result.fatal.path, o.dir.File("w.pak"));
}

// One count of how the entries ended for every summary: the unlisted Done entries come from
// entriesDone, which counts the failures that ran to the end too; a mismatch is written.
TEST(Workers, SummarizeCountsEachEntryOnceListedOrNot) {
    using S = EntryStatus;
    struct Case {
        const char* what;
        std::vector<S> listed;
        uint64_t entriesDone;
        uint64_t done, written, failed, kept, notRun;
    } cases[] = {
        {"all done, none listed", {}, 7, 7, 7, 0, 0, 0},
        {"the window's extraction: refused, unreadable, mismatch",
         {S::Skipped, S::Skipped, S::Unreadable, S::Mismatch},
         4,
         2,
         3,
         4,
         0,
         0},
        {"done entries listed (reportDone)", {S::Done, S::Unreadable, S::Done}, 3, 2, 2, 1, 0, 0},
        {"kept and write failures ran", {S::Kept, S::WriteFailed, S::Done}, 3, 1, 1, 1, 1, 0},
        {"stopped early", {S::NotRun, S::NotRun, S::WriteFailed}, 2, 1, 1, 1, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        JobResult result;
        for (S status : c.listed) {
            EntryResult e;
            e.status = status;
            result.entries.push_back(e);
        }
        result.entriesDone = c.entriesDone;
        const JobSummary summary = Summarize(result);
        EXPECT_EQ(summary.done, c.done);
        EXPECT_EQ(summary.Written(), c.written);
        EXPECT_EQ(summary.Failed(), c.failed);
        EXPECT_EQ(summary.kept, c.kept);
        EXPECT_EQ(summary.notRun, c.notRun);
    }
}
