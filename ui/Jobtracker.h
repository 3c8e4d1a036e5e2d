// Everything the window runs in the background, shown in one place in its status bar: the
// archive being opened, the one entry read by Validate File, Save File or extract and open,
// and the queue of jobs over many entries with their progress, Cancel, summary lines and the
// window of validation results.
#pragma once

#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "jobs/Job.h"
#include "ui/Jobrunner.h"

class QTimer;
class QWidget;
class TBackgroundTask;
class TForm_ValidationResults;
struct TFormMainLayout;
struct TValidationReport;
namespace twVX9 {
class vxPakFile;
}

class TJobTracker : public QObject {
    Q_OBJECT
  public:
    // layout: the status bar's texts, bars and Cancel that the tracker shows and hides;
    // window: the owner of the results window and of the boxes.
    TJobTracker(const TFormMainLayout& layout, QWidget* window);
    ~TJobTracker() override;

    // The archive being opened: its name and a busy bar once that takes a while.
    void ShowOpening(const std::string& path);
    void OpeningEnded();

    // The one entry read. True from StartEntryRead until its report has run.
    bool ReadingEntry() const;
    // True, with the log line refusal (%1 the entry asked for, %2 the one being read), while
    // an entry is being read.
    bool RefuseEntryRead(const QString& refusal, const QString& name);
    using EntryWork =
        std::function<twJobs::EntryResult(twVX9::vxPakFile&, const twJobs::JobControl&)>;
    // Runs work on a thread of its own with its own stream over archive, shows busyText once
    // that takes a while, and calls report with work's result when it has returned (NotRun
    // when the read was stopped). name: the entry, as refusals name it.
    void StartEntryRead(const twVX9::vxPakFile& archive, const QString& busyText,
                        const QString& name, EntryWork work,
                        std::function<void(const twJobs::EntryResult&)> report);
    // Tests: runs on the reading thread before an entry is read.
    void SetEntryReadHook(std::function<void(const twJobs::JobControl&)> hook) {
        entryReadHook = std::move(hook);
    }

    // Jobs over many entries, one after another.
    void Enqueue(TJobRequest request);
    TJobRunner& Jobs() { return *jobs; }
    const twJobs::JobResult& LastJobResult() const { return *lastResult; }
    // The archive the window shows: a validation of it opens its results when it ends.
    void SetShownArchive(uint64_t serial) { shownSerial = serial; }
    // Cancels the jobs and stops the entry read; what they did is logged, no results open.
    void StopAll();
    // From here on nothing is reported any more (the window has closed).
    void Silence();

    TForm_ValidationResults* ValidationResults() const { return validationResults; }
    // The entry of `current` that a validation result names (entryIndex in the archive of
    // `serial`) when `current` is that archive's file opened again (a reload) and still holds
    // an entry of that path; -1 otherwise.
    int EntryInReopened(uint64_t serial, int entryIndex, const twVX9::vxPakFile& current) const;
    // Shows the results of the validation that ended last (View > Validation Results).
    void ShowValidationResults();

    // One red log line for an entry a job did not do: its path and why.
    static void LogEntryFailure(const twVX9::vxPakFile& archive, const twJobs::EntryResult& entry);

  signals:
    // A row of the results window was chosen: its entry in the archive of that serial.
    void EntryChosen(uint64_t serial, int entryIndex);

  private:
    void JobStarted(const QString& title, int queued);
    void JobProgressed(const twJobs::JobProgress& progress);
    void JobFinished(const TJobRequest& request, const twJobs::JobResult& result);

    const TFormMainLayout& ui;
    QWidget* window;
    TJobRunner* jobs;
    TBackgroundTask* entryRead;
    QString entryReadName;
    QTimer* openQuiet;       // shows an open's busy bar after a moment
    QTimer* entryReadQuiet;  // shows the read in the status bar after a moment
    QTimer* entryReadPoll;   // its progress, while shown
    std::function<void(const twJobs::JobControl&)> entryReadHook;
    std::shared_ptr<const twJobs::JobResult> lastResult;
    std::shared_ptr<const TValidationReport> lastReport;
    std::string lastReportArchive;  // the file path of the archive lastReport indexes
    TForm_ValidationResults* validationResults = nullptr;  // owned by window as a child
    uint64_t shownSerial = 0;
    bool silent = false;
};
