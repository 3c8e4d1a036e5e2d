// The commands on the archive's entries: extract and open with the desktop, Save File,
// Validate File, Copy Path, Open Cache Folder, Extract To, Extract Folder To, Extract All,
// Validate Folder, Validate All, Show in Folder and dragging entries out. Every read runs off
// the GUI thread (the one entry read or a job of the tracker), so the window never waits for
// one; each command leaves one log line, and a failure names the entry and the cause.
#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "jobs/Extractjob.h"
#include "jobs/Job.h"
#include "support/Platform.h"
#include "ui/Archivesession.h"
#include "ui/Extractdialogs.h"
#include "ui/Uiservices.h"

class QWidget;
namespace twVX9 {
class vxPakFile;
}
class TJobTracker;
struct TClashScan;
struct TFormMainActions;

class TEntryCommands : public QObject {
    Q_OBJECT
  public:
    // What the commands act on, asked of the window's panels when a command runs.
    struct Selection {
        // Entry indexes of the selected rows, in the order shown.
        std::function<std::vector<int>()> entries;
        // The current row's entry, -1 when none.
        std::function<int()> current;
        // The folder chosen in the tree (its tree form, "/" the root), "" when none.
        std::function<std::string()> folder;
        // The current file's path as the window shows it, "" when none.
        std::function<QString()> shownPath;
        // Selects the entry's row in its own folder; false when it cannot be.
        std::function<bool(int)> showInFolder;
    };

    // window: the owner of the boxes and dialogs.
    TEntryCommands(UiServices& services, TJobTracker& tracker, QWidget* window,
                   Selection selection);

    // Connects each command's action to its slot.
    void Connect(const TFormMainActions& actions);
    // The archive the commands work on from here on.
    void SetSnapshot(ArchiveSnapshot value);
    // Each command's one enabled state: those that need an archive are greyed out while none
    // is open.
    void UpdateEnabled(const TFormMainActions& actions) const;

    // The commands, each the slot of one action.
    // Extracts the current file into the archive's cache folder and hands it to the desktop,
    // unless it runs or installs code (then Save File is offered).
    void OpenCurrent();
    // One selected file to a file the user picks; several to a folder the user picks, as a job.
    void SaveFile();
    // One selected file in a box naming it; several as a job with its results window.
    void ValidateFile();
    void CopyPath();
    void OpenCacheFolder();
    // Asks, then removes everything in the cache folder (never through a link), and names what
    // could not be removed (a file another program holds, say).
    void ClearCache();
    void ExtractSelectedTo();
    void ExtractFolderTo();
    void ExtractAll();
    void ValidateFolder();
    void ValidateAll();
    void ShowInFolder();
    // A drag of these entries has begun: their files are written into the
    // archive's cache folder as a job, and handed to the drag when written. Nothing is handed
    // over at once (the urls stay empty).
    void DragOut(const std::vector<int>& entries);

  private:
    // The one entry read: into the cache folder (saveAs false) or a file the user picks.
    void ExtractEntry(int index, bool saveAs, bool openAfterExtract);
    void ReportExtraction(const twJobs::EntryResult& result, int index, const std::string& path,
                          const std::string& rawName, const std::string& destPath, uint64_t serial,
                          bool openAfterExtract);
    void ReportValidation(const twJobs::EntryResult& result, const std::string& path);
    // A failed read of an entry: its path and the cause, in a box captioned `caption` and in red.
    void ReportFailure(const std::string& path, const twJobs::EntryResult& result,
                       const QString& caption);
    // The extraction dialog, starting with the last choice; false when cancelled.
    // relativeFolder: the tree folder paths may be made relative to ("" none).
    bool ChooseExtraction(const std::string& title, const std::string& relativeFolder,
                          TExtractChoice* choice);
    // Asks what to do with the planned files that something at folder (or an earlier file of
    // the plan) already takes, as the scan found them, and puts the answers in *policy; false
    // when cancelled.
    bool AskAboutExisting(const TClashScan& scan, const twPlatform::OutputFolder& folder,
                          twJobs::ExistingPolicy* policy);
    // Jobs over many entries; Extract asks for the destination and the layout first, then
    // what to do with files already there.
    void ExtractEntries(std::vector<int> entries, const std::string& title,
                        const std::string& relativeFolder = std::string());
    void ValidateEntries(std::vector<int> entries, const std::string& title);
    // The files a drag's job wrote (of `archive`, the one it read), to the drag.
    void HandOverDrag(const twVX9::vxPakFile& archive, const twJobs::JobResult& result,
                      const std::vector<int>& entries, const twPlatform::OutputFolder& folder);
    twPlatform::OutputFolder CacheFolderOfArchive() const;
    bool IsOpen() const { return snapshot && snapshot->IsOpen(); }

    UiServices& services;
    TJobTracker& tracker;
    QWidget* window;
    Selection selection;
    ArchiveSnapshot snapshot;
    // The save dialog's file name is kept from one save to the next, as is the last folder
    // that files were extracted to.
    TFileDialogRequest saveDialog;
    std::string lastExtractFolder;
    bool lastIntoArchiveFolder = false;
    twJobs::FolderLayout lastLayout = twJobs::FolderLayout::Whole;
};
