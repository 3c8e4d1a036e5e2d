/*
 * Takes requests from a queue in order and runs each on a fresh QThread, never two at once.
 * Enqueue starts a job when no thread exists, and ThreadEnded starts the next after handing over a
 * result. The GUI thread and the worker share one Running: the worker fills its result and atomic
 * counters, while the GUI thread sets the cancel flag, samples the counters on a timer and takes
 * the result only after waiting for the thread.
 */
#include "ui/Jobrunner.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include "archive/Vx9pakfile.h"
#include "jobs/Extractjob.h"
#include "jobs/Validatejob.h"

TJobRunner::TJobRunner(QObject* parent) : QObject(parent) {
    qRegisterMetaType<twJobs::JobProgress>("twJobs::JobProgress");
    poll = new QTimer(this);
    poll->setInterval(100);
    connect(poll, &QTimer::timeout, this, &TJobRunner::PollProgress);
}

TJobRunner::~TJobRunner() {
    queue.clear();
    if (thread) {
        running->cancel = true;
        // The worker uses a raw pointer to running, so it must have returned before the members
        // are destroyed. No JobFinished is emitted for a job ended here.
        thread->wait();
        delete thread;
        thread = nullptr;
    }
}

void TJobRunner::Enqueue(TJobRequest request) {
    queue.push_back(std::move(request));
    if (!thread) StartNext();
}

void TJobRunner::CancelCurrent() {
    if (running) running->cancel = true;
}

void TJobRunner::CancelAll() {
    queue.clear();
    if (running) running->cancel = true;
}

void TJobRunner::StartNext() {
    if (thread || queue.empty()) return;
    running = std::make_unique<Running>();
    running->request = std::move(queue.front());
    queue.pop_front();
    Running* job = running.get();
    thread = QThread::create([job] {
        const twVX9::vxPakFile& source = *job->request.archive;
        twJobs::JobControl control;
        control.cancel = &job->cancel;
        control.progress = [job](const twJobs::JobProgress& p) {
            // These are four separate atomics, so one poll may mix the counts of two reports.
            job->entriesDone = p.entriesDone;
            job->entriesTotal = p.entriesTotal;
            job->bytesDone = p.bytesDone;
            job->bytesTotal = p.bytesTotal;
        };
        // An exception leaving the thread's function would end the program, so each is turned into
        // result.fatal and the job finishes as usual.
        try {
            if (job->request.kind == TJobRequest::Kind::Extract) {
                const twJobs::ExtractPlan plan = twJobs::PlanExtraction(
                    source, job->request.entries, job->request.extractOptions);
                job->result =
                    twJobs::RunExtraction(source, plan, job->request.outputFolder, control);
                // Entries refused by the plan come first, in their order.
                job->result.entries.insert(job->result.entries.begin(), plan.skipped.begin(),
                                           plan.skipped.end());
            } else if (job->request.kind == TJobRequest::Kind::FindClashes) {
                TClashScan& scan = *job->request.scan;
                scan.plan = twJobs::PlanExtraction(source, job->request.entries,
                                                   job->request.extractOptions);
                scan.clashes = twJobs::FindClashes(scan.plan, job->request.outputFolder, control);
                job->result.cancelled = job->cancel.load();
            } else {
                // The results window lists every entry checked, the good ones too.
                control.reportDone = true;
                job->result = twJobs::RunValidation(source, job->request.entries, control);
            }
        } catch (const std::bad_alloc&) {
            job->result.fatal = twFailures::Failure(twFailures::JobCode::NoMemory);
        } catch (const std::exception& error) {
            job->result.fatal =
                twFailures::Account(twFailures::AccountCode::Exception, error.what());
        } catch (...) {
            job->result.fatal = twFailures::Failure(twFailures::JobCode::UnknownError);
        }
    });
    // Queued: the job has returned when ThreadEnded runs.
    connect(thread, &QThread::finished, this, &TJobRunner::ThreadEnded, Qt::QueuedConnection);
    // Emitted before the thread starts, so receivers hear of a job before its progress. The job
    // has already left the queue: with three waiting, the first one started reports 2.
    emit JobStarted(QString::fromStdString(running->request.title), QueuedCount());
    poll->start();
    thread->start();
}

void TJobRunner::PollProgress() {
    if (!running) return;
    twJobs::JobProgress p;
    p.entriesDone = running->entriesDone;
    p.entriesTotal = running->entriesTotal;
    p.bytesDone = running->bytesDone;
    p.bytesTotal = running->bytesTotal;
    emit JobProgress(p);
}

void TJobRunner::ThreadEnded() {
    if (!thread) return;
    poll->stop();
    thread->wait();
    delete thread;
    thread = nullptr;
    // With thread null and running emptied, a receiver of JobFinished may call Enqueue: that
    // starts the front of the queue at once, and the StartNext below then finds a thread and
    // returns. The ended job's request stays alive here meanwhile.
    const std::unique_ptr<Running> ended = std::move(running);
    finished = std::make_shared<const twJobs::JobResult>(std::move(ended->result));
    emit JobFinished(ended->request, *finished);
    finished.reset();
    StartNext();
}
