// One piece of the core's work on a thread of its own while the window goes on: the window's
// commands on one entry (validate, save, extract and open) read it here, so that a large entry
// never holds the window up. Progress and cancel reach the work through its JobControl.
#pragma once

#include <QObject>
#include <atomic>
#include <functional>
#include <memory>

#include "jobs/Job.h"

class QThread;

class TBackgroundTask : public QObject {
    Q_OBJECT
  public:
    explicit TBackgroundTask(QObject* parent = nullptr);
    // Cancels the work and waits for it; `done` does not run any more.
    ~TBackgroundTask() override;

    using Work = std::function<void(const twJobs::JobControl& control)>;
    // Runs work on a new thread; done runs on this object's thread once work has returned
    // (also when it was cancelled). work must not throw. False, and nothing started, while
    // Busy().
    bool Start(Work work, std::function<void()> done);
    // From Start until done is called.
    bool Busy() const { return busy; }
    // Asks the work to stop and waits until it has returned; done still runs, from the event
    // loop, as after any end.
    void Stop();
    // What the work reported last.
    twJobs::JobProgress Progress() const;

  private:
    struct Shared {
        std::atomic<bool> cancel{false};
        std::atomic<uint64_t> entriesDone{0}, entriesTotal{0}, bytesDone{0}, bytesTotal{0};
    };
    void Ended();

    QThread* thread = nullptr;  // owned; deleted once it has ended
    std::shared_ptr<Shared> shared;
    std::function<void()> whenDone;
    bool busy = false;
};
