/*
 * Carries out the window's commands on archive entries: opening, saving, validating, extracting
 * and dragging out. A command on one entry goes to the tracker as a single read whose result comes
 * back to ReportExtraction or ReportValidation; a command on many becomes a TJobRequest in the
 * tracker's queue. Extraction to a chosen folder takes two jobs, a look for clashing files and
 * then the writing, with the user's answers in between. Requests hold a share of the snapshot they
 * were made from, and its serial tells a late callback whether that archive is still the open one.
 */
#include "ui/Entrycommands.h"

#include <QAction>
#include <QWidget>
#include <unordered_map>

#include "archive/Pakpaths.h"
#include "archive/Vx9pakfile.h"
#include "jobs/Extractjob.h"
#include "jobs/Validatejob.h"
#include "support/Clearfolder.h"
#include "support/Displaytext.h"
#include "support/Filesystem.h"
#include "support/Logger.h"
#include "ui/Coretexts.h"
#include "ui/Extractdialogs.h"
#include "ui/Failuretexts.h"
#include "ui/Formmainlayout.h"
#include "ui/Jobrunner.h"
#include "ui/Jobtracker.h"
#include "ui/Numbertexts.h"
#include "ui/Safeopen.h"
#include "ui/Texts.h"

using twVX9::vxPakEntry;
using twVX9::vxPakFile;

namespace {

// The most a drag writes: the cache is no place for more; Extract To takes any amount.
constexpr size_t kDragMaxEntries = 1000;
// 512 * 1024 * 1024 is 536870912 bytes; the ull suffix makes the product 64 bits wide.
constexpr uint64_t kDragMaxBytes = 512ull * 1024 * 1024;

// A Mismatch counts as written: the file is on disk, and just its checksum differs from the stored
// one. ReportExtraction and HandOverDrag both rely on this to tell a file that exists from one
// that failed.
bool Written(twJobs::EntryStatus status) {
    return status == twJobs::EntryStatus::Done || status == twJobs::EntryStatus::Mismatch;
}

}  // namespace

TEntryCommands::TEntryCommands(UiServices& uiServices, TJobTracker& jobTracker, QWidget* owner,
                               Selection shown)
    : QObject(owner),
      services(uiServices),
      tracker(jobTracker),
      window(owner),
      selection(std::move(shown)) {
    saveDialog.title = tr("Save File").toStdString();
    saveDialog.confirmOverwrite = false;
}

// To be called once for a set of actions: a second call would add the same connections again and
// run each command twice per click. The connections end by themselves when this object is
// destroyed.
void TEntryCommands::Connect(const TFormMainActions& a) {
    connect(a.open, &QAction::triggered, this, &TEntryCommands::OpenCurrent);
    connect(a.saveFile, &QAction::triggered, this, &TEntryCommands::SaveFile);
    connect(a.validateFile, &QAction::triggered, this, &TEntryCommands::ValidateFile);
    connect(a.copyPath, &QAction::triggered, this, &TEntryCommands::CopyPath);
    connect(a.openCacheFolder, &QAction::triggered, this, &TEntryCommands::OpenCacheFolder);
    connect(a.clearCache, &QAction::triggered, this, &TEntryCommands::ClearCache);
    connect(a.extractTo, &QAction::triggered, this, &TEntryCommands::ExtractSelectedTo);
    connect(a.extractFolderTo, &QAction::triggered, this, &TEntryCommands::ExtractFolderTo);
    connect(a.extractAll, &QAction::triggered, this, &TEntryCommands::ExtractAll);
    connect(a.validateFolder, &QAction::triggered, this, &TEntryCommands::ValidateFolder);
    connect(a.validateAll, &QAction::triggered, this, &TEntryCommands::ValidateAll);
    connect(a.showInFolder, &QAction::triggered, this, &TEntryCommands::ShowInFolder);
}

// Replaces this object's share alone. Queued jobs and callbacks that took their own share keep
// reading the snapshot they started with.
void TEntryCommands::SetSnapshot(ArchiveSnapshot value) {
    snapshot = std::move(value);
}

// The two cache commands are left out of the list on purpose of their use: OpenCacheFolder and
// ClearCache work on the cache folder as a whole and need no open archive.
void TEntryCommands::UpdateEnabled(const TFormMainActions& a) const {
    const bool open = IsOpen();
    for (QAction* action :
         {a.open, a.saveFile, a.validateFile, a.copyPath, a.extractTo, a.extractFolderTo,
          a.extractAll, a.validateFolder, a.validateAll, a.showInFolder}) {
        action->setEnabled(open);
    }
}

// Reads the snapshot without a check, so callers test IsOpen first. The folder follows from the
// archive's file name, which is why opening an entry and dragging it out land in the same place.
twPlatform::OutputFolder TEntryCommands::CacheFolderOfArchive() const {
    return ArchiveCacheFolder(DisplayText(snapshot->archive.GetFileName()));
}

// ---- The one entry read ------------------------------------------------------------------

void TEntryCommands::OpenCurrent() {
    if (!IsOpen()) return;
    const int index = selection.current();
    if (index < 0) return;
    // The flags are saveAs and openAfterExtract: the file goes to the cache without a dialog and
    // is then handed to the desktop.
    ExtractEntry(index, false, true);
}

void TEntryCommands::SaveFile() {
    if (!IsOpen()) return;
    // Two or more selected entries become a queued extraction with its own folder dialog. With one
    // or none selected, the current entry is what gets saved, and a current index below 0 ends the
    // command quietly.
    std::vector<int> entries = selection.entries();
    if (entries.size() > 1) {
        ExtractEntries(std::move(entries), tr("Save Files").toStdString());
        return;
    }
    const int index = selection.current();
    if (index < 0) return;
    ExtractEntry(index, true, false);
}

// Starts the read of one entry into a file and returns before it is done; the outcome arrives in
// ReportExtraction. With saveAs the user picks the path, otherwise it is built below the archive's
// cache folder. The index must be valid for the present snapshot, which the callers see to.
void TEntryCommands::ExtractEntry(int index, bool saveAs, bool openAfterExtract) {
    const vxPakEntry& entry = snapshot->archive.GetEntry(index);
    const std::string name = DisplayText(entry.GetFileName());
    const std::string path = DisplayText(entry.GetPath());
    // Asked before any dialog, so that the user does not choose a file name for a read that is
    // then refused.
    if (tracker.RefuseEntryRead(saveAs ? tr("Cannot save %1 while %2 is being read")
                                       : tr("Cannot extract %1 while %2 is being read"),
                                Q(name))) {
        return;
    }
    // The name the file takes: "" for one extraction would not keep (control characters,
    // ".."), which the cache refuses and Save leaves to the user.
    twFailures::Failure unwritable;
    const std::string fileName = twJobs::CacheFileName(entry, &unwritable);
    std::string destPath;
    twPlatform::OutputFolder destFolder("");

    if (saveAs) {
        // The dialog opens in the folder of the last save with the new entry's name: after a save
        // to /home/maps/a.txt, an entry b.txt is offered as /home/maps/b.txt. A cancelled dialog
        // leaves this proposal in the field, and its folder part serves the next save just as
        // well.
        saveDialog.fileName = ExtractPathFolder(saveDialog.fileName, false) + fileName;
        destPath = services.ChooseSaveFile(window, saveDialog);
        if (destPath.empty()) return;
        saveDialog.fileName = destPath;
        destFolder = ExtractPathFolder(destPath, false);
    } else {
        // Inside the archive's cache folder, keeping the archive's folders, so that files of
        // one name in different folders never replace each other; each folder is made, and
        // entered never through a link, as the file is written.
        destFolder = CacheFolderOfArchive();
        // One part for each folder of the entry's path, with the file name last. An empty list
        // means that the entry has no acceptable place in the cache, and unwritable then holds the
        // reason, which becomes the cause of the failure shown below.
        std::vector<std::string> parts = twJobs::CacheComponents(entry, &unwritable);
        if (parts.empty()) {
            const std::string folder = destFolder.Text() + kPathSeparator;
            twFailures::Failure failure(twFailures::WriteCode::CreateFile,
                                        folder + entry.GetPath());
            const std::string error =
                TranslatedFailure(failure.Because(std::move(unwritable))).toStdString();
            services.ShowMessage(window, error, tr("Unable to extract file").toStdString(),
                                 TMessageIcon::Error);
            LogError(error);
            return;
        }
        destPath = destFolder.Text();
        for (std::string& part : parts) destPath += kPathSeparator + part;
        // With the parts "maps" and "a.txt", destPath ends in maps/a.txt while below gains just
        // "maps", as the file name is passed on separately. Taking end() - 1 needs at least one
        // part, which the check above ensures.
        destFolder.below.insert(destFolder.below.end(), parts.begin(), parts.end() - 1);
    }

    // Through a new temporary file renamed into place, never over the open archive.
    const std::string rawName = entry.GetFileName();
    // Kept by value for the callback, which may run after another archive has been opened;
    // comparing it with the snapshot's serial then shows whether the index still means the same
    // entry.
    const uint64_t serial = snapshot->serial;
    // The work gets an archive object of its own as a parameter and captures plain values, not
    // this, so it touches no member of the window's side. The second callback does the reporting
    // and may use them.
    tracker.StartEntryRead(
        snapshot->archive, (saveAs ? tr("Saving %1...") : tr("Extracting %1...")).arg(Q(name)),
        Q(name),
        [index, destPath, destFolder](vxPakFile& own, const twJobs::JobControl& control) {
            return twJobs::ExtractEntryToFolder(own, index, destFolder,
                                                ExtractFileSystemName(destPath), control);
        },
        [this, index, path, rawName, destPath, serial,
         openAfterExtract](const twJobs::EntryResult& result) {
            ReportExtraction(result, index, path, rawName, destPath, serial, openAfterExtract);
        });
}

// Shared by extraction and validation. The path has to be escaped by the caller already, since it
// goes into the message as it is.
void TEntryCommands::ReportFailure(const std::string& path, const twJobs::EntryResult& result,
                                   const QString& caption) {
    const std::string error =
        tr("%1: %2").arg(Q(path), TranslatedFailure(result.failure)).toStdString();
    services.ShowMessage(window, error, caption.toStdString(), TMessageIcon::Error);
    LogError(error);
}

// Sorts the outcomes in order: a read that was not run is just logged, a failed one gets a message
// box, and whatever was written goes on to the open or save report. rawName is the name as the
// archive holds it, because ReasonNotToOpen judges that one, while path was made fit for display
// before.
void TEntryCommands::ReportExtraction(const twJobs::EntryResult& result, int index,
                                      const std::string& path, const std::string& rawName,
                                      const std::string& destPath, uint64_t serial,
                                      bool openAfterExtract) {
    const QString name = Shown(rawName);
    if (result.status == twJobs::EntryStatus::NotRun) {
        LogError(tr("Stopped reading %1 because the PAK file was closed").arg(name).toStdString());
        return;
    }
    if (!Written(result.status)) {
        ReportFailure(path, result, tr("Unable to extract file"));
        return;
    }
    // Logged without a return: the file was written in spite of the differing checksum, so the
    // steps below still report it and may open it.
    if (result.status == twJobs::EntryStatus::Mismatch) {
        LogError(tr("File checksum (%1) does not match PAK checksum (%2) for %3")
                     .arg(QString::number(result.computed), QString::number(result.stored),
                          Shown(destPath))
                     .toStdString());
    }
    if (!openAfterExtract) {
        LogMessage(tr("Extracted %1 to %2").arg(name, Shown(destPath)).toStdString(), false);
        return;
    }
    // An empty reason means that the file may be opened. Both the entry's own name and the path it
    // was written to are passed in, as the two can differ.
    const std::string refusal = ReasonNotToOpen(rawName, destPath);
    if (!refusal.empty()) {
        LogError(tr("Extracted %1 to %2 but did not open it: %3")
                     .arg(name, Shown(destPath), Q(refusal))
                     .toStdString());
        // The offer to save it stands while the archive it came from is still the one open.
        if (serial == snapshot->serial &&
            services.Confirm(window,
                             tr("%1 was not opened: %2. Opening it would run it.\n\n"
                                "Save it to a file instead?")
                                 .arg(name, Q(refusal))
                                 .toStdString(),
                             tr("Not opened").toStdString(), tr("Save File...").toStdString())) {
            // Goes through the save dialog this time, with openAfterExtract false, so the new file
            // is not opened and this question does not come up again for it.
            ExtractEntry(index, true, false);
        }
        return;
    }
    if (services.OpenLocalPath(destPath)) {
        LogMessage(
            tr("Extracted %1 to %2 and opened file").arg(name, Shown(destPath)).toStdString(),
            false);
    } else {
        LogError(tr("Extracted %1 to %2 but the desktop could not open it")
                     .arg(name, Shown(destPath))
                     .toStdString());
    }
}

void TEntryCommands::ValidateFile() {
    if (!IsOpen()) return;
    // As in SaveFile, two or more selected entries become one queued job, and otherwise the
    // current entry is read by itself. A missing selection is logged here.
    std::vector<int> entries = selection.entries();
    if (entries.size() > 1) {
        ValidateEntries(std::move(entries), tr("Validate Files").toStdString());
        return;
    }
    const int index = selection.current();
    if (index < 0) {
        LogError(tr("Cannot validate file because no file is selected").toStdString());
        return;
    }
    const vxPakEntry& entry = snapshot->archive.GetEntry(index);
    const std::string path = DisplayText(entry.GetPath());
    if (tracker.RefuseEntryRead(tr("Cannot validate %1 while %2 is being read"),
                                Q(DisplayText(entry.GetFileName())))) {
        return;
    }
    // Read piece by piece: memory stays in the order of a chunk whatever the entry's size.
    tracker.StartEntryRead(
        snapshot->archive, tr("Validating %1...").arg(Q(path)), Q(DisplayText(entry.GetFileName())),
        [index](vxPakFile& own, const twJobs::JobControl& control) {
            return twJobs::ValidateEntry(own, index, control);
        },
        [this, path](const twJobs::EntryResult& result) { ReportValidation(result, path); });
}

// NotRun and Unreadable are dealt with first, because computed is worth comparing just for data
// that was read to its end. The verdict then rests on the two numbers themselves and not on the
// status.
void TEntryCommands::ReportValidation(const twJobs::EntryResult& result, const std::string& path) {
    if (result.status == twJobs::EntryStatus::NotRun) {
        LogError(
            tr("Stopped reading %1 because the PAK file was closed").arg(Q(path)).toStdString());
        return;
    }
    if (result.status == twJobs::EntryStatus::Unreadable) {
        // No checksum of data that was never read.
        ReportFailure(path, result, tr("Validate Failed"));
        return;
    }
    const QString computed = QString::number(result.computed);
    const QString stored = QString::number(result.stored);
    if (result.computed == result.stored) {
        const std::string text = tr("%1: file checksum (%2) matches PAK checksum (%3)")
                                     .arg(Q(path), computed, stored)
                                     .toStdString();
        services.ShowMessage(window, text, tr("Validate Successful").toStdString(),
                             TMessageIcon::Information);
        LogMessage(text, false);
    } else {
        const std::string text = tr("%1: file checksum (%2) does not match PAK checksum (%3)")
                                     .arg(Q(path), computed, stored)
                                     .toStdString();
        services.ShowMessage(window, text, tr("Validate Failed").toStdString(),
                             TMessageIcon::Error);
        LogError(text);
    }
}

// ---- Small commands ----------------------------------------------------------------------

void TEntryCommands::CopyPath() {
    // There is no IsOpen check here: the path comes from the selection, and an empty one stands
    // for nothing selected.
    const std::string path = selection.shownPath().toStdString();
    if (path.empty()) {
        LogError(
            tr("Cannot copy file to clipboard path because no file is selected").toStdString());
        return;
    }
    services.SetClipboardText(path);
    // Read back from the clipboard, so the log shows what it really holds after the call and not
    // what was asked for.
    LogMessage(tr("Copied '%1' to clipboard").arg(Shown(services.GetClipboardText())).toStdString(),
               true);
}

void TEntryCommands::OpenCacheFolder() {
    const std::string folder = ResolveCacheFolder();
    if (services.OpenLocalPath(folder)) {
        LogMessage(tr("Opened the cache folder %1").arg(Shown(folder)).toStdString(), false);
    } else {
        LogError(
            tr("The desktop could not open the cache folder %1").arg(Shown(folder)).toStdString());
    }
}

void TEntryCommands::ClearCache() {
    // Resolved once and used for the question, the deletion and the messages, so the folder the
    // user agreed to is the one that is emptied.
    const std::string folder = ResolveCacheFolder();
    if (!services.Confirm(window,
                          tr("Delete every file in the cache folder %1?\n\nFiles you opened from "
                             "the archives are deleted, with any changes made to them.")
                              .arg(Shown(folder))
                              .toStdString(),
                          tr("Clear Cache").toStdString(), tr("Delete").toStdString())) {
        return;
    }
    // Returns what could not be deleted, so an empty list is success. Items that failed do not
    // stop the report: the rest of the folder may well be gone by then.
    const std::vector<twPlatform::NotRemoved> left = twPlatform::ClearFolder(folder);
    if (left.empty()) {
        LogMessage(tr("Cleared the cache folder %1").arg(Shown(folder)).toStdString(), false);
        return;
    }
    // Each named in the log; the box names the first few.
    constexpr size_t kShown = 10;
    QStringList lines;
    for (const twPlatform::NotRemoved& item : left) {
        // An empty item path stands for the cache folder itself. Otherwise the two are joined with
        // nothing in between, so the separator has to be part of one of them.
        const std::string path = item.path.empty() ? folder : folder + item.path;
        const QString line = tr("%1: %2").arg(Shown(path), TranslatedSystemError(item.systemError));
        LogError(tr("Not removed from the cache: %1").arg(line).toStdString());
        if (static_cast<size_t>(lines.size()) < kShown) lines.push_back(line);
    }
    // With 13 items left, the log gets 13 lines, while the box shows 10 and "and 3 more".
    if (left.size() > kShown) lines.push_back(tr("and %1 more").arg(left.size() - kShown));
    services.ShowMessage(window,
                         tr("%1 could not be removed from the cache folder (open in another "
                            "program?):\n\n%2")
                             .arg(QString::number(left.size()), lines.join("\n"))
                             .toStdString(),
                         tr("Clear Cache").toStdString(), TMessageIcon::Warning);
}

void TEntryCommands::ShowInFolder() {
    if (!IsOpen()) return;
    const int index = selection.current();
    if (index < 0) return;
    const std::string path = DisplayText(snapshot->archive.GetEntry(index).GetPath());
    // The selection does the move and says whether it worked; a false result leaves just the log
    // entry.
    if (selection.showInFolder(index)) {
        LogMessage(tr("Showing %1 in its folder").arg(Q(path)).toStdString(), false);
    } else {
        LogError(tr("%1: cannot be selected in the list").arg(Q(path)).toStdString());
    }
}

// ---- Jobs over many entries --------------------------------------------------------------

bool TEntryCommands::ChooseExtraction(const std::string& title, const std::string& relativeFolder,
                                      TExtractChoice* choice) {
    // choice goes both ways: it is filled from the last answers, changed by the dialog and then
    // read by the caller. On false the remembered answers stay as they were, but choice has been
    // written to and is of no use. The archive must be open.
    choice->title = title;
    choice->destination = lastExtractFolder;
    choice->archiveFolderName = ArchiveFolderName(snapshot->archive.GetFileName());
    choice->intoArchiveFolder = lastIntoArchiveFolder;
    // The root folder "/" is the same as no folder: there is nothing above the entries to leave
    // out.
    choice->relativeFolder = relativeFolder == "/" ? std::string() : relativeFolder;
    choice->layout = lastLayout;
    // A Relative layout needs a folder to be relative to. Extract All, which names none, therefore
    // starts from Whole even when Relative was used last.
    if (choice->layout == twJobs::FolderLayout::Relative && choice->relativeFolder.empty()) {
        choice->layout = twJobs::FolderLayout::Whole;
    }
    if (!services.ChooseExtraction(window, choice) || choice->destination.empty()) return false;
    lastExtractFolder = choice->destination;
    lastIntoArchiveFolder = choice->intoArchiveFolder;
    lastLayout = choice->layout;
    // Comes after the answer was remembered: an archive that yields no folder name switches the
    // option off for this extraction, while the user's wish stays for the next archive.
    if (choice->archiveFolderName.empty()) choice->intoArchiveFolder = false;
    return true;
}

bool TEntryCommands::AskAboutExisting(const TClashScan& scan,
                                      const twPlatform::OutputFolder& folder,
                                      twJobs::ExistingPolicy* policy) {
    // Files of the destination, and files of this extraction that land on one name (without
    // folders, say): each is answered for, once for all of them or one by one.
    policy->rest = twJobs::ExistingFiles::Replace;
    // Goes through the clashes in the scan's order and fills the policy from the answers. Without
    // clashes no question is asked and rest keeps the value set above. On Cancel the policy is
    // left half filled, so the caller must drop it.
    for (size_t i = 0; i < scan.clashes.size(); ++i) {
        const twJobs::PlannedFile& file = scan.plan.files[scan.clashes[i]];
        TExistingQuestion question;
        question.path = DisplayText(twJobs::OutputPathOf(folder, file));
        // Counts the files still unanswered, this one included: with 3 clashes the questions say
        // 3, 2 and 1.
        question.count = scan.clashes.size() - i;
        bool applyToAll = true;
        const TExistingAnswer answer = services.AskExisting(window, question, &applyToAll);
        twJobs::ExistingFiles chosen = twJobs::ExistingFiles::Replace;
        switch (answer) {
            case TExistingAnswer::Cancel:
                return false;
            case TExistingAnswer::Replace:
                chosen = twJobs::ExistingFiles::Replace;
                break;
            case TExistingAnswer::Skip:
                chosen = twJobs::ExistingFiles::Skip;
                break;
            case TExistingAnswer::KeepBoth:
                chosen = twJobs::ExistingFiles::KeepBoth;
                break;
        }
        // The last answer also goes for files that arrive there after the look.
        policy->rest = chosen;
        // Files without an entry in byEntry fall back to rest, so an answer for all needs no
        // further bookkeeping. If the first of 3 files gets Skip by itself and the second Replace
        // for all, byEntry holds Skip for the first, and rest gives Replace to the other two.
        if (applyToAll) break;
        policy->byEntry[file.index] = chosen;
    }
    return true;
}

// Asks for the destination and then queues a look; the extraction itself is queued by the look's
// end, once the user has settled the clashes. An empty list or a closed archive ends it before any
// dialog. relativeFolder is the archive folder the entries were taken from, if there is one.
void TEntryCommands::ExtractEntries(std::vector<int> entries, const std::string& title,
                                    const std::string& relativeFolder) {
    if (!IsOpen() || entries.empty()) return;
    TExtractChoice choice;
    if (!ChooseExtraction(title, relativeFolder, &choice)) return;
    // Made when the job starts: the chosen path as the user gave it, the new folder below it
    // never entered through a link.
    twPlatform::OutputFolder folder(choice.destination);
    if (choice.intoArchiveFolder) folder.below.push_back(choice.archiveFolderName);

    // First a job that looks for files already there, planned as Keep Both would plan, so
    // that files of one name are all seen; its end asks about them and queues the extraction.
    TJobRequest look;
    look.kind = TJobRequest::Kind::FindClashes;
    // This shared_ptr points at the archive inside the snapshot but shares ownership of the whole
    // snapshot, so the archive stays alive for the job even after SetSnapshot has put another in
    // its place.
    look.archive = std::shared_ptr<const vxPakFile>(snapshot, &snapshot->archive);
    look.serial = snapshot->serial;
    look.entries = std::move(entries);
    look.outputFolder = folder;
    look.extractOptions.layout = choice.layout;
    look.extractOptions.folder = relativeFolder;
    look.extractOptions.existing.rest = twJobs::ExistingFiles::KeepBoth;
    // Shared by the job, which fills it, and the done callback below, which reads it after the job
    // has ended.
    look.scan = std::make_shared<TClashScan>();
    look.title = tr("Looking for files already in %1").arg(Shown(folder.Text())).toStdString();
    // Copied once the common fields are set and before look.done is: both jobs then have the same
    // entries, folder and layout, so the answers stored by entry index fit the extraction, and the
    // extraction does not inherit the callback.
    TJobRequest extract = look;
    extract.kind = TJobRequest::Kind::Extract;
    extract.scan.reset();
    extract.title = title;
    // mutable, because the callback writes the answers into its own copy of the extraction and
    // then moves that copy into the queue.
    look.done = [this, scan = look.scan, extract](const twJobs::JobResult& result) mutable {
        if (result.cancelled || result.fatal) {
            LogMessage(tr("%1: cancelled").arg(Q(extract.title)).toStdString(), false);
            return;
        }
        // The questions come up here, between the two jobs, and no file has been extracted yet, so
        // a Cancel leaves nothing to undo.
        if (!AskAboutExisting(*scan, extract.outputFolder, &extract.extractOptions.existing)) {
            LogMessage(tr("%1: cancelled").arg(Q(extract.title)).toStdString(), false);
            return;
        }
        tracker.Enqueue(std::move(extract));
    };
    tracker.Enqueue(std::move(look));
}

// One job is enough here, since validation writes no files and has no clashes to ask about. It has
// no done callback either.
void TEntryCommands::ValidateEntries(std::vector<int> entries, const std::string& title) {
    if (!IsOpen() || entries.empty()) return;
    TJobRequest request;
    request.kind = TJobRequest::Kind::Validate;
    request.archive = std::shared_ptr<const vxPakFile>(snapshot, &snapshot->archive);
    request.serial = snapshot->serial;
    request.entries = std::move(entries);
    request.title = title;
    tracker.Enqueue(std::move(request));
}

void TEntryCommands::ExtractSelectedTo() {
    // No check of its own: ExtractEntries turns away a closed archive and an empty selection.
    ExtractEntries(selection.entries(), tr("Extract To").toStdString());
}

void TEntryCommands::ExtractFolderTo() {
    const std::string folder = selection.folder();
    // IsOpen has to be asked here although ExtractEntries asks again: its argument already reads
    // the snapshot, before the call is made.
    if (folder.empty() || !IsOpen()) return;
    // The folder is passed twice in different forms: escaped in the title, and as it is for the
    // Relative layout, which has to match it against entry paths.
    ExtractEntries(twVX9::EntriesUnderFolder(snapshot->archive, folder),
                   tr("Extract Folder %1 To").arg(Shown(folder)).toStdString(), folder);
}

void TEntryCommands::ExtractAll() {
    if (!IsOpen()) return;
    ExtractEntries(twVX9::AllEntries(snapshot->archive), tr("Extract All To").toStdString());
}

void TEntryCommands::ValidateFolder() {
    const std::string folder = selection.folder();
    if (folder.empty() || !IsOpen()) return;
    // Covers the folder's entries as the archive lists them, whatever is selected in the window at
    // the moment.
    ValidateEntries(twVX9::EntriesUnderFolder(snapshot->archive, folder),
                    tr("Validate Folder %1").arg(Shown(folder)).toStdString());
}

void TEntryCommands::ValidateAll() {
    if (!IsOpen()) return;
    ValidateEntries(twVX9::AllEntries(snapshot->archive), tr("Validate All").toStdString());
}

// ---- Dragging entries out ----------------------------------------------------------------

void TEntryCommands::DragOut(const std::vector<int>& dragged) {
    if (!IsOpen()) return;
    std::vector<int> entries;
    for (int index : dragged) {
        // Drops indices that name no entry: in an archive of 5 entries, -1, 2 and 5 leave just 2.
        // TotalsOf and the job can then rely on the list.
        if (index >= 0 && index < snapshot->archive.GetEntryCount()) entries.push_back(index);
    }
    if (entries.empty()) return;
    const twVX9::EntryTotals totals = twVX9::TotalsOf(snapshot->archive, entries);
    // Checked before anything is written. Both limits are inclusive: 1000 entries pass and 1001 do
    // not.
    if (entries.size() > kDragMaxEntries || totals.bytes > kDragMaxBytes) {
        LogError(tr("Cannot drag %1 files (%2): at most %3 files and %4 can be dragged; use "
                    "Extract To... for more")
                     .arg(QString::number(entries.size()), TNumberTexts::ByteSize(totals.bytes),
                          QString::number(kDragMaxEntries), TNumberTexts::ByteSize(kDragMaxBytes))
                     .toStdString());
        return;
    }
    // Into the archive's cache folder, keeping the archive's folders: two hits of the same
    // name in different folders are two files. The job refuses unsafe paths and clashes and
    // writes each file to a new temporary file renamed into place; the drag gets the files
    // once they are written.
    const twPlatform::OutputFolder folder = CacheFolderOfArchive();
    TJobRequest request;
    // The extract options stay at their defaults. HandOverDrag plans the paths again without
    // options, so a layout set here alone would make it look for the files in the wrong places.
    request.kind = TJobRequest::Kind::Extract;
    request.archive = std::shared_ptr<const vxPakFile>(snapshot, &snapshot->archive);
    request.serial = snapshot->serial;
    request.entries = entries;
    request.outputFolder = folder;
    request.title = tr("Drag out").toStdString();
    // Captures the snapshot itself, so that the plan is made from the archive that was extracted
    // even if another has been opened since. entries is copied into the request and not moved,
    // because it is needed again here.
    request.done = [this, archive = snapshot, entries, folder](const twJobs::JobResult& result) {
        HandOverDrag(archive->archive, result, entries, folder);
    };
    tracker.Enqueue(std::move(request));
}

void TEntryCommands::HandOverDrag(const vxPakFile& archive, const twJobs::JobResult& result,
                                  const std::vector<int>& entries,
                                  const twPlatform::OutputFolder& folder) {
    // A job that was cut short hands over nothing, not even the files it had finished.
    if (result.cancelled || result.fatal) return;
    // The job lists every entry that is not Done; the others were written.
    std::unordered_map<int, twJobs::EntryStatus> status;
    for (const twJobs::EntryResult& entry : result.entries) status[entry.index] = entry.status;
    // The job's own plan again: the same entries land on the same paths.
    const twJobs::ExtractPlan plan = twJobs::PlanExtraction(archive, entries);
    QList<QUrl> urls;
    for (const twJobs::PlannedFile& file : plan.files) {
        const auto found = status.find(file.index);
        // An entry missing from the map was written without a remark. If 4, 7 and 9 were dragged
        // and the result lists 7 as Mismatch and 9 as Unreadable, then 4 and 7 are handed over and
        // 9 is left out.
        if (found != status.end() && !Written(found->second)) continue;
        const std::string path = twJobs::OutputPathOf(folder, file);
        // File names are UTF-8 on every system the window runs on; a name that is not cannot
        // be handed over as a URL that leads back to it.
        const QString local = QString::fromUtf8(path.data(), static_cast<qsizetype>(path.size()));
        // fromUtf8 puts a replacement character in place of invalid bytes, so a damaged name does
        // not come back the same: a lone byte 0xFF returns as the three bytes EF BF BD. Such a
        // file is logged and skipped, and the others still go.
        if (local.toUtf8().toStdString() != path) {
            LogError(tr("%1: the name cannot be handed over by dragging")
                         .arg(Shown(path))
                         .toStdString());
            continue;
        }
        urls.push_back(QUrl::fromLocalFile(local));
    }
    if (urls.isEmpty()) return;
    // False means that the drag was over before the files were ready. They are not deleted here,
    // so the message names the folder where they can be found.
    if (services.HandOverDrag(window, urls)) {
        LogMessage(tr("Extracted %1 files for dragging").arg(urls.size()).toStdString(), false);
    } else {
        LogMessage(tr("Extracted %1 files for dragging into %2; the drag had ended before they "
                      "were written")
                       .arg(QString::number(urls.size()), Shown(folder.Text()))
                       .toStdString(),
                   false);
    }
}
