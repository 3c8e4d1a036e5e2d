// Runs the core's extraction and validation jobs one after another on a worker thread, so the
// window stays usable: progress is read on the GUI thread a few times a second, a cancel is
// passed on to the job, and each job's result comes back to the GUI thread when it ends.
#pragma once

#include <QObject>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "jobs/Extractjob.h"
#include "jobs/Job.h"
#include "support/Platform.h"

class QThread;
class QTimer;

namespace twVX9 {
class vxPakFile;
}

// What a look for files already at an extraction's destination found, for its `done`.
struct TClashScan {
    twJobs::ExtractPlan plan;     // the extraction planned with its options
    std::vector<size_t> clashes;  // twJobs::FindClashes of that plan
};

struct TJobRequest {
    // FindClashes: an extraction's plan and the files already at its destination, into `scan`
    // (nothing is written; no summary line, only `done`).
    enum class Kind { Extract, Validate, FindClashes };
    Kind kind = Kind::Validate;
    // The archive the job reads, kept open by the job while it runs, whatever the window
    // opens or closes meanwhile.
    std::shared_ptr<const twVX9::vxPakFile> archive;
    uint64_t serial = 0;  // the window's count for that archive (TArchiveSnapshot::serial)
    std::vector<int> entries;
    twPlatform::OutputFolder outputFolder{""};  // Extract only
    twJobs::PlanOptions extractOptions;         // Extract, FindClashes: layout, existing files
    std::shared_ptr<TClashScan> scan;           // FindClashes: filled by the job
    std::string title;                          // "Extract All", "Validate Folder textures/"...
    // Runs on the GUI thread with the job's result once it has been summarised (not after the
    // window has closed); may be empty.
    std::function<void(const twJobs::JobResult&)> done;
};

class TJobRunner : public QObject {
    Q_OBJECT
  public:
    explicit TJobRunner(QObject* parent = nullptr);
    // Cancels the running job and waits for it.
    ~TJobRunner() override;

    // Queues the job; it starts when the jobs before it have ended.
    void Enqueue(TJobRequest request);
    // Stops the running job (its result still arrives, marked cancelled).
    void CancelCurrent();
    // Drops the queued jobs and cancels the running one; its result arrives when it has
    // stopped.
    void CancelAll();
    bool Busy() const { return thread != nullptr; }
    // The running job's kind, when Busy().
    TJobRequest::Kind RunningKind() const {
        return running ? running->request.kind : TJobRequest::Kind::Validate;
    }
    int QueuedCount() const { return static_cast<int>(queue.size()); }
    // While JobFinished is emitted: the result it carries, for a receiver that keeps it
    // without copying a list of every entry; null at any other time.
    std::shared_ptr<const twJobs::JobResult> FinishedResult() const { return finished; }

  signals:
    void JobStarted(const QString& title, int queued);
    void JobProgress(const twJobs::JobProgress& progress);
    void JobFinished(const TJobRequest& request, const twJobs::JobResult& result);

  private:
    void StartNext();
    void ThreadEnded();
    void PollProgress();

    std::deque<TJobRequest> queue;
    QThread* thread = nullptr;
    QTimer* poll;
    // Shared with the running job.
    struct Running {
        TJobRequest request;
        twJobs::JobResult result;
        std::atomic<bool> cancel{false};
        std::atomic<uint64_t> entriesDone{0}, entriesTotal{0}, bytesDone{0}, bytesTotal{0};
    };
    std::unique_ptr<Running> running;
    std::shared_ptr<const twJobs::JobResult> finished;
};
