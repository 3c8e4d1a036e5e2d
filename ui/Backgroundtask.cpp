/*
 * Runs one callable at a time on a new QThread and reports its end on the owner's thread. Start
 * makes a fresh Shared block that both sides hold: the worker puts its counts there and watches
 * the cancel flag in it, while Progress and Stop reach it from the owner's side. The thread's
 * finished signal is queued to Ended, which frees the thread before it calls the callback.
 */
#include "ui/Backgroundtask.h"

#include <QThread>

TBackgroundTask::TBackgroundTask(QObject* parent) : QObject(parent) {}

TBackgroundTask::~TBackgroundTask() {
    if (!thread) return;
    shared->cancel = true;
    thread->wait();
    delete thread;
}

bool TBackgroundTask::Start(Work work, std::function<void()> done) {
    if (busy) return false;
    busy = true;
    whenDone = std::move(done);
    shared = std::make_shared<Shared>();
    thread = QThread::create([work = std::move(work), state = shared] {
        twJobs::JobControl control;
        control.cancel = &state->cancel;
        control.progress = [&state](const twJobs::JobProgress& p) {
            state->entriesDone = p.entriesDone;
            state->entriesTotal = p.entriesTotal;
            state->bytesDone = p.bytesDone;
            state->bytesTotal = p.bytesTotal;
        };
        work(control);
    });
    // Queued to this object's thread: the work has returned when Ended runs.
    connect(thread, &QThread::finished, this, &TBackgroundTask::Ended, Qt::QueuedConnection);
    thread->start();
    return true;
}

void TBackgroundTask::Stop() {
    if (!thread) return;
    shared->cancel = true;
    thread->wait();
}

twJobs::JobProgress TBackgroundTask::Progress() const {
    twJobs::JobProgress p;
    if (!shared) return p;
    p.entriesDone = shared->entriesDone;
    p.entriesTotal = shared->entriesTotal;
    p.bytesDone = shared->bytesDone;
    p.bytesTotal = shared->bytesTotal;
    return p;
}

void TBackgroundTask::Ended() {
    if (!thread) return;
    thread->wait();
    delete thread;
    thread = nullptr;
    // Not busy any more while done runs: it may start the next piece of work.
    busy = false;
    // Moved to a local first, because done may call Start, which gives whenDone its next callback.
    const std::function<void()> done = std::move(whenDone);
    whenDone = nullptr;
    if (done) done();
}
