/*
 * Turns background work into status bar widgets, log lines and a results window. An open and an
 * entry read each arm a single-shot timer, so only slow ones become visible, and their end must
 * stop that timer. Jobs over many entries go to the TJobRunner, whose signals drive JobStarted,
 * JobProgressed and JobFinished; the last of these logs the outcome, keeps the result and, for a
 * validation of the archive shown, builds the report that ShowValidationResults and
 * EntryInReopened work from. Once silent is set, outcomes no longer reach the requesters'
 * callbacks.
 */
#include "ui/Jobtracker.h"

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cstdio>

#include "archive/Pakpaths.h"
#include "archive/Vx9pakfile.h"
#include "support/Displaytext.h"
#include "support/Filesystem.h"
#include "support/Logger.h"
#include "ui/Backgroundtask.h"
#include "ui/Elidedlabel.h"
#include "ui/Failuretexts.h"
#include "ui/Formmainlayout.h"
#include "ui/Numbertexts.h"
#include "ui/Texts.h"
#include "ui/Validationresults.h"

namespace {

// Work that takes longer than this shows itself in the status bar.
constexpr int kQuietMs = 300;

}  // namespace

TJobTracker::TJobTracker(const TFormMainLayout& layout, QWidget* owner)
    : QObject(owner),
      ui(layout),
      window(owner),
      jobs(new TJobRunner(this)),
      entryRead(new TBackgroundTask(this)),
      openQuiet(new QTimer(this)),
      entryReadQuiet(new QTimer(this)),
      entryReadPoll(new QTimer(this)),
      lastResult(std::make_shared<const twJobs::JobResult>()) {
    // Single shot: the bar appears once, 300 ms after ShowOpening, unless OpeningEnded stops the
    // timer first. An open that takes 200 ms shows nothing.
    openQuiet->setSingleShot(true);
    openQuiet->setInterval(kQuietMs);
    connect(openQuiet, &QTimer::timeout, this, [this] {
        ui.statusOpen->show();
        ui.openProgress->show();
    });

    entryReadQuiet->setSingleShot(true);
    entryReadQuiet->setInterval(kQuietMs);
    connect(entryReadQuiet, &QTimer::timeout, this, [this] {
        ui.readProgress->setValue(0);
        ui.statusRead->show();
        ui.readProgress->show();
        // Polling begins only when the bar is shown, so a quick read costs no progress updates.
        entryReadPoll->start();
    });
    entryReadPoll->setInterval(100);
    connect(entryReadPoll, &QTimer::timeout, this, [this] {
        const twJobs::JobProgress p = entryRead->Progress();
        // The total is 0 until the work reports one; the bar then stays at 0 and the division
        // below is avoided.
        if (p.bytesTotal == 0) return;
        const double fraction =
            static_cast<double>(p.bytesDone) / static_cast<double>(p.bytesTotal);
        // The bar counts in thousandths: 1500 of 6000 bytes sets 250. The clamp holds the value in
        // range should the bytes done exceed the total.
        ui.readProgress->setValue(static_cast<int>(std::clamp(fraction, 0.0, 1.0) * 1000));
    });

    // Cancel stops the running job alone; the jobs queued behind it still run. StopAll is what
    // drops those as well.
    connect(ui.jobCancel, &QPushButton::clicked, jobs, &TJobRunner::CancelCurrent);
    connect(jobs, &TJobRunner::JobStarted, this, &TJobTracker::JobStarted);
    connect(jobs, &TJobRunner::JobProgress, this, &TJobTracker::JobProgressed);
    connect(jobs, &TJobRunner::JobFinished, this, &TJobTracker::JobFinished);
    connect(ui.actions.validationResults, &QAction::triggered, this,
            &TJobTracker::ShowValidationResults);
}

TJobTracker::~TJobTracker() = default;

// ---- The open --------------------------------------------------------------------------

void TJobTracker::ShowOpening(const std::string& path) {
    // A moment first: an archive read in no time shows no bar.
    ui.statusOpen->setText(tr("Opening %1...").arg(Shown(ExtractFileSystemName(path))));
    openQuiet->start();
}

void TJobTracker::OpeningEnded() {
    openQuiet->stop();
    ui.statusOpen->hide();
    ui.openProgress->hide();
}

// ---- The entry read --------------------------------------------------------------------

bool TJobTracker::ReadingEntry() const {
    return entryRead->Busy();
}

bool TJobTracker::RefuseEntryRead(const QString& refusal, const QString& name) {
    if (!entryRead->Busy()) return false;
    // Both names go into one arg call, which fills the places in a single pass, so a "%2" inside
    // an entry's name is left as it is.
    LogError(refusal.arg(name, entryReadName).toStdString());
    return true;
}

void TJobTracker::StartEntryRead(const twVX9::vxPakFile& archive, const QString& busyText,
                                 const QString& name, EntryWork work,
                                 std::function<void(const twJobs::EntryResult&)> report) {
    // Its own stream over the open archive, sharing its directory: the thread never touches
    // the window's archive, which the GUI thread goes on reading.
    auto own = std::make_shared<twVX9::vxPakFile>();
    // A failure to open is not reported here but carried into the thread's work, so that the
    // caller hears of it through report like any other outcome.
    const bool shared = own->OpenShared(archive);
    // Owned by both functions below: the work writes it on its thread, and the second function
    // reads it once the work has returned.
    auto result = std::make_shared<twJobs::EntryResult>();
    entryReadName = name;
    ui.statusRead->setText(busyText);
    entryReadQuiet->start();
    // The hook is copied into the work, so setting another one during a read does not affect the
    // read under way.
    entryRead->Start(
        [own, shared, result, work = std::move(work),
         hook = entryReadHook](const twJobs::JobControl& control) {
            if (hook) hook(control);
            if (!shared) {
                // The file at the archive's path is no longer the one that was opened.
                result->status = twJobs::EntryStatus::Unreadable;
                result->failure = own->GetLastFailure();
                return;
            }
            // Work's exceptions must not leave the thread. Each becomes an Unreadable result, so
            // report receives a failure with its reason instead of a result left at its defaults.
            try {
                *result = work(*own, control);
            } catch (const std::bad_alloc&) {
                result->status = twJobs::EntryStatus::Unreadable;
                result->failure = twFailures::Failure(twFailures::ReadCode::EntryData);
                result->failure.Because(twFailures::Failure(twFailures::ReadCode::NoMemory));
            } catch (const std::exception& error) {
                result->status = twJobs::EntryStatus::Unreadable;
                result->failure =
                    twFailures::Account(twFailures::AccountCode::Exception, error.what());
            } catch (...) {
                result->status = twJobs::EntryStatus::Unreadable;
                result->failure = twFailures::Failure(twFailures::ReadCode::EntryData);
            }
        },
        [this, result, report = std::move(report)] {
            // Both timers have to stop: after a quick read entryReadQuiet is still pending and
            // would show the bar with nothing left to end it, and after a slow one entryReadPoll
            // is running.
            entryReadQuiet->stop();
            entryReadPoll->stop();
            ui.statusRead->hide();
            ui.readProgress->hide();
            // A closed window shows nothing any more.
            if (!silent) report(*result);
        });
}

// ---- Jobs ------------------------------------------------------------------------------

void TJobTracker::Enqueue(TJobRequest request) {
    jobs->Enqueue(std::move(request));
}

void TJobTracker::StopAll() {
    jobs->CancelAll();
    // The entry being read stops too; its outcome says so.
    entryRead->Stop();
}

void TJobTracker::Silence() {
    // Stopping comes first, but the results arrive later, when silent is already set. JobFinished
    // then still writes its log lines, but neither calls done nor opens the results window.
    StopAll();
    silent = true;
    if (validationResults) validationResults->close();
}

void TJobTracker::JobStarted(const QString& title, int queued) {
    ui.statusJob->setText(queued > 0 ? tr("%1 (%2 more queued)").arg(title, QString::number(queued))
                                     : title);
    ui.statusJob->show();
    ui.jobProgress->setValue(0);
    // Clears the file count left by the job before; JobProgressed sets a new one once the total is
    // known.
    ui.jobProgress->setFormat(QString());
    ui.jobProgress->show();
    ui.jobCancel->show();
    LogMessage(tr("%1...").arg(title).toStdString(), true);
}

void TJobTracker::JobProgressed(const twJobs::JobProgress& p) {
    // A job reports before it has counted its work: "0 / 0 files" would read as an empty job.
    if (p.entriesTotal == 0) return;
    // Bytes are the better measure where known, since files differ in size: with 3 of 4 files but
    // 100 of 1000 bytes done the bar stands at 100. Without a byte total the same 3 of 4 files
    // give 750.
    const double fraction =
        p.bytesTotal > 0 ? static_cast<double>(p.bytesDone) / static_cast<double>(p.bytesTotal)
        : p.entriesTotal > 0
            ? static_cast<double>(p.entriesDone) / static_cast<double>(p.entriesTotal)
            : 0.0;
    ui.jobProgress->setValue(static_cast<int>(std::clamp(fraction, 0.0, 1.0) * 1000));
    ui.jobProgress->setFormat(tr("%1 / %2 files, %3")
                                  .arg(static_cast<qulonglong>(p.entriesDone))
                                  .arg(static_cast<qulonglong>(p.entriesTotal))
                                  .arg(TNumberTexts::ByteSize(p.bytesDone)));
    ui.jobProgress->setTextVisible(true);
}

void TJobTracker::LogEntryFailure(const twVX9::vxPakFile& archive,
                                  const twJobs::EntryResult& entry) {
    // An index outside the archive gives an empty path, so the reason is still logged.
    const std::string path = entry.index >= 0 && entry.index < archive.GetEntryCount()
                                 ? DisplayText(archive.GetEntry(entry.index).GetPath())
                                 : std::string();
    QString reason = entry.status == twJobs::EntryStatus::Mismatch
                         ? tr("checksum %1 does not match stored %2")
                               .arg(QString::number(entry.computed), QString::number(entry.stored))
                         : TranslatedFailure(entry.failure);
    LogError(path + ": " + reason.toStdString());
}

void TJobTracker::JobFinished(const TJobRequest& request, const twJobs::JobResult& result) {
    // The runner has cleared its thread by now, so this hides the widgets even when more jobs
    // wait; the next JobStarted shows them again. It must come before done is called, since done
    // may enqueue a job that starts at once and shows them itself.
    if (!jobs->Busy()) {
        ui.statusJob->hide();
        ui.jobProgress->hide();
        ui.jobCancel->hide();
    }
    if (request.kind == TJobRequest::Kind::FindClashes) {
        // A look before an extraction: what it found goes to its requester alone.
        if (request.done && !silent) request.done(result);
        // Leaves before the summary and before lastResult is replaced, so LastJobResult still
        // gives the extraction or validation that ended last.
        return;
    }
    const bool extract = request.kind == TJobRequest::Kind::Extract;
    for (const twJobs::EntryResult& entry : result.entries) {
        // Left as they were, as the user asked: counted below, no failure.
        if (entry.status == twJobs::EntryStatus::Done ||
            entry.status == twJobs::EntryStatus::NotRun ||
            entry.status == twJobs::EntryStatus::Kept) {
            continue;
        }
        LogEntryFailure(*request.archive, entry);
    }
    const twJobs::JobSummary counts = twJobs::Summarize(result);
    const uint64_t failures = counts.Failed();
    // An extraction counts the files written, a validation the entries checked.
    const uint64_t finished = extract ? counts.Written() : result.entriesDone;
    char seconds[32];
    std::snprintf(seconds, sizeof(seconds), "%.2f", result.seconds);
    // All five values go in with one arg call, so a "%" and digit in the title are not taken for a
    // place to fill. The parts added below are formatted separately for the same effect. The total
    // is the number of entries requested, not the number reached before a cancel or a fatal
    // failure.
    QString summary =
        tr("%1: %2 of %3 files, %4 in %5 s")
            .arg(Q(request.title), QString::number(finished),
                 QString::number(request.entries.size()), TNumberTexts::ByteSize(result.bytesDone),
                 QString::fromLatin1(seconds));
    if (extract) summary += tr(" into %1").arg(Shown(request.outputFolder.Text()));
    if (counts.kept > 0) {
        summary += tr(", %1 left as they were").arg(static_cast<qulonglong>(counts.kept));
    }
    if (failures > 0) summary += tr(", %1 failed").arg(static_cast<qulonglong>(failures));
    if (result.cancelled) summary += tr(", cancelled");
    if (result.fatal) summary += tr(", stopped: %1").arg(TranslatedFailure(result.fatal));
    // A cancelled job is logged as an error even when no entry failed, because its work is
    // incomplete.
    if (failures > 0 || result.cancelled || result.fatal) {
        LogError(summary.toStdString());
    } else {
        LogMessage(summary.toStdString(), false);
    }
    // Kept as the runner shares it: a validation's result lists every entry checked.
    lastResult = jobs->FinishedResult();
    // FinishedResult is set only while the runner emits JobFinished. If it does not hold this very
    // result, a copy is made, so lastResult is never null and always matches what was reported.
    if (lastResult.get() != &result) lastResult = std::make_shared<const twJobs::JobResult>(result);
    // The results open in their own window while the archive they index is the one shown
    // (a job stopped because its archive went has its summary in the log only).
    if (!extract && !silent && request.serial == shownSerial) {
        // Kept for EntryInReopened, which takes an archive with another path for a different one.
        lastReportArchive = request.archive->GetFilePath();
        lastReport = MakeValidationReport(*request.archive, request.serial, request.title,
                                          request.entries.size(), lastResult);
        ui.actions.validationResults->setEnabled(true);
        ShowValidationResults();
    }
    // Runs last, when the summary is logged and LastJobResult already gives this result.
    if (request.done && !silent) request.done(*lastResult);
}

// Looks the old index up in the last report, takes the path recorded there and searches the
// current archive for it. If entry 12 was "a/b.txt" and the reloaded file holds that path at 15,
// the result is 15. An entry the validation did not list gives -1.
int TJobTracker::EntryInReopened(uint64_t serial, int entryIndex,
                                 const twVX9::vxPakFile& current) const {
    if (!lastReport || lastReport->archiveSerial != serial || !current.IsOpen() ||
        current.GetFilePath() != lastReportArchive) {
        return -1;
    }
    for (const TValidationReport::Row& row : lastReport->rows) {
        // row.result is a position in the result's entries, not an archive index; the archive
        // index is that entry's own field.
        if (lastReport->result->entries[static_cast<size_t>(row.result)].index != entryIndex)
            continue;
        // The paths of all rows lie in one string, and each row marks its piece by start and
        // length.
        const std::string path = lastReport->paths.substr(row.pathStart, row.pathLength);
        // The same path, exactly: a reload of a changed archive may have moved its entries.
        const twVX9::EntryMatch match = twVX9::MatchEntry(current, path);
        if (match.index < 0 || current.GetEntry(match.index).GetPath() != path) return -1;
        return match.index;
    }
    return -1;
}

void TJobTracker::ShowValidationResults() {
    if (!lastReport) return;
    // Created on first use and then kept, so the signal is connected once and the window is placed
    // beside its owner only the first time; later calls leave it where it is.
    if (!validationResults) {
        validationResults = new TForm_ValidationResults(window);
        connect(validationResults, &TForm_ValidationResults::EntryChosen, this,
                &TJobTracker::EntryChosen);
        if (const QScreen* screen = window->screen()) {
            validationResults->PlaceBeside(window->frameGeometry(), screen->availableGeometry());
        }
    }
    // The same report shown again keeps its filter, order and current row.
    if (validationResults->Report() != lastReport.get()) validationResults->ShowReport(lastReport);
    validationResults->show();
    validationResults->raise();
}
