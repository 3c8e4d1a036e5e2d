// The main window: opens one archive at a time and shows its folders as a tree and the files
// of the selected folder (or the hits of a search over the whole archive) as a list, with the
// log pane below and the status bar under it.
#pragma once

#include <QMainWindow>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "archive/Folderindex.h"
#include "archive/Namesearch.h"
#include "archive/Vx9pakfile.h"
#include "jobs/Job.h"
#include "support/Namematch.h"
#include "support/Platform.h"
#include "ui/Archivesession.h"
#include "ui/Filetypeicons.h"
#include "ui/Formmainlayout.h"
#include "ui/Imagelist.h"
#include "ui/Jobtracker.h"
#include "ui/Uiservices.h"

class TFolderTreePanel;
class TLogPane;
class TForm_About;
class TForm_ValidationResults;
class TFileRowSource;
class TGalleryThumbnails;
class TPreviewPane;
class TRecentArchivesMenu;
class QTimer;
namespace twJobs {
struct Thumbnail;
}

class TForm_Main : public QMainWindow {
    Q_OBJECT
  private:
    // Made first, in this order: the named controls below point into the layout.
    TImageList ImageList_ToolbarButtons{32, 32};
    TFormMainLayout ui;

  public:
    // args: the command-line arguments after the program's name.
    TForm_Main(UiServices& services, std::vector<std::string> args, QWidget* parent = nullptr);
    ~TForm_Main() override;

    // Archive lifecycle.
    // Starts opening path (the Open dialog when empty); false when cancelled or refused.
    // The archive is read on a thread of its own while the window goes on (its commands that
    // open or close archives disabled); one that takes longer than a moment shows a busy bar
    // in the status bar. The window shows it, or the reason it failed, once it has been read.
    // Asked again meanwhile, it refuses with a log line and returns false.
    bool OpenArchive(std::string path);
    // True while an archive is being read.
    bool Opening() const { return session->Opening(); }
    // Tests: runs on the opening thread before each archive is read (to hold an open up).
    void SetOpenHook(std::function<void()> hook) { session->SetOpenHook(std::move(hook)); }
    void CloseArchive();
    void ReloadArchive();
    void UpdateTitle();

    // File list.
    void FillFileList(bool preserveState);
    std::string GetSelectedFolderPath() const;
    void LoadSystemIcons();
    void ApplyViewStyle(bool gallery);

    // Entry commands on the selected row: extract into the cache folder (saveAs false) or to a
    // file the user picks (saveAs true), then open it with its application when asked.
    // The entry is read on a thread of its own while the window goes on; its boxes and log
    // lines come when it has been read. One entry is read at a time: a command asked for
    // meanwhile is refused with a log line.
    void ExtractSelectedEntry(bool saveAs, bool openAfterExtract);
    // True from the start of Validate File, Save File or extract and open until its outcome has
    // been shown.
    bool ReadingEntry() const { return tracker->ReadingEntry(); }
    // Tests: runs on the reading thread before an entry is read, with the read's control (its
    // cancel is set when the archive or the window closes).
    void SetEntryReadHook(std::function<void(const twJobs::JobControl&)> hook) {
        tracker->SetEntryReadHook(std::move(hook));
    }
    // The About box that Help > About shows (not owned: the window is its Qt parent).
    void SetAboutBox(TForm_About* box) { aboutBox = box; }

    // Dropped files: the local paths of one drop, in order.
    void DropFiles(const std::vector<std::string>& paths);

    // Form events (FormShow runs once, when the window is first shown).
    void FormCreate();
    void FormShow();
    void FormClose();

    // The archive the window shows (closed when none is).
    const twVX9::vxPakFile& Archive() const { return snapshot->archive; }
    int BaseIconCount() const { return baseIconCount; }
    // Absolute index of the first selected tree node, -1 when none.
    int SelectedNodeIndex() const;
    int NodeCount() const;
    // The folder of a tree node by its absolute index (the tree's model has it as UserRole).
    const twVX9::FolderNode& NodeData(int index) const;

    // Search: the filter text and whether it covers the whole archive.
    void SetFilter(const std::string& text, bool wholeArchive);
    // Selects the entry's row in its own folder (clearing a search over the whole archive).
    bool ShowEntryInFolder(int entryIndex);
    // Entry indexes of the selected rows, in the order shown.
    std::vector<int> SelectedEntries() const;
    // The texts of the status bar: folder, selection, archive.
    std::vector<std::string> StatusTexts() const;
    // The archives of File > Recent, newest first.
    const std::vector<std::string>& RecentArchives() const;
    // Opens an archive of File > Recent; one that no longer exists is removed, with a log line.
    void OpenRecent(const std::string& path);
    // The gallery's thumbnails, made off the GUI thread.
    TGalleryThumbnails& Gallery() { return *thumbnails; }
    // The preview pane beside the list (View > Preview Pane).
    TPreviewPane& Preview() { return *preview; }
    // Shows or hides the preview pane and keeps the choice in the options.
    void PreviewPane1Click();
    // The jobs that run extraction and validation off the GUI thread.
    TJobRunner& Jobs() { return tracker->Jobs(); }
    // The result of the job that ended last.
    const twJobs::JobResult& LastJobResult() const { return tracker->LastJobResult(); }
    // The window of validation results, null until a validation has ended.
    TForm_ValidationResults* ValidationResults() const { return tracker->ValidationResults(); }
    // Selects the entry of a validation result in its folder, if the archive it indexes is
    // still the one open (archiveSerial); otherwise says so in the log. False when nothing
    // was selected.
    bool ShowValidatedEntry(uint64_t serial, int entryIndex);
    // Commands on many entries (the destination folder comes from the folder dialog).
    void ExtractSelectedTo();
    void ExtractFolderTo();
    void ExtractAll();
    void ValidateFolder();
    void ValidateAll();

    // The Parts' named controls, menus and actions. They point into the layout; the window
    // owns them all, and none of them is ever replaced.
    QToolButton* const ToolButton_OpenPAK;
    QToolButton* const ToolButton_ClosePAK;
    QToolButton* const ToolButton_ReloadPAK;
    QToolButton* const ToolButton_SaveFile;
    QToolButton* const ToolButton_ValidateFile;
    QToolButton* const ToolButton_OpenCacheFolder;
    QToolButton* const ToolButton_ExpandTree;
    QToolButton* const ToolButton_GalleryView;
    QToolButton* const ToolButton_Exit;
    QLabel* const Label_CurrentPath;
    QLabel* const Label_CurrentFilePath;
    QPushButton* const Button_CopyPath;
    QTreeView* const TreeView_Folders;
    TListView* const ListView_Files;
    QGroupBox* const GroupBox_Log;
    QTextEdit* const RichEdit_Log;
    QAction* const OpenPAK1;
    QAction* const ReloadPAK1;
    QAction* const ClosePAK1;
    QAction* const SaveFile1;
    QAction* const ValidateFile1;
    QAction* const Close1;
    QAction* const OpenCacheFolder1;
    QAction* const ExpandTree1;
    QAction* const GalleryView1;
    QAction* const About1;
    QAction* const Popup_CopyPath;
    QAction* const ClearLog1;

    // The save dialog; its file name is kept from one save to the next.
    TFileDialogRequest SaveDialog_SaveFile;

    // Image lists.
    TImageList ImageList_LargeIcons{128, 128};
    TImageList ImageList_SmallIcons{16, 16};
    // Stays empty: the file-type icons are drawn straight into the two lists above, and
    // fileTypeIcons counts them.
    TImageList ImageList_SystemIcons{16, 16};

    // Event handlers: the Parts' names, each a thin slot of one action.
    void OpenPAK1Click();
    void ClosePAK1Click();
    void ReloadPAK1Click();
    void Close1Click();
    void ExpandTree1Click();
    void GalleryView1Click();
    void TreeView_FoldersChange();
    void ListView_FilesChange();
    void ListView_FilesDblClick();
    void Button_CopyPathClick();
    void SaveFile1Click();
    void ValidateFile1Click();
    void OpenCacheFolder1Click();
    void About1Click();
    void FormResize();

  protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    UiServices& services;

  private:
    void ConnectActions();
    // Gallery: the rows' thumbnails arrive after the fill, each into both image lists; when
    // all are in, they are put in row order. Leaving the folder drops what is still to come.
    void StartThumbnails();
    void StopThumbnails();
    void PlaceThumbnail(int entry, const std::shared_ptr<const twJobs::Thumbnail>& thumbnail);
    void SettleThumbnails();
    void PrioritizeVisibleThumbnails();
    void SetExpandTreeShown(bool on);
    void SetGalleryViewShown(bool on);
    void SetPreviewShown(bool on);
    // The selected row's entry into the preview pane, when it is shown.
    void UpdatePreview();
    // The session's answers: an open started, read or failed, the archive closed.
    void OpeningStarted(const std::string& path);
    void OpeningEnded();
    void ShowOpened(const ArchiveSnapshot& opened);
    void OpenFailed(const std::string& path, const twFailures::Failure& failure);
    void ShowClosed();
    // The views' archive from here on.
    void SetSnapshot(ArchiveSnapshot value);
    // The shown archive, for a job that keeps it while it runs.
    std::shared_ptr<const twVX9::vxPakFile> SharedArchive() const;
    // Open, Reload, Close and File > Recent: enabled as the session and the archive allow.
    void SetOpenCommandsEnabled();
    // The entry of a shown row, null when out of range.
    const twVX9::vxPakEntry* EntryOfRow(int row) const;
    // The list's rows for the current folder or the whole-archive search.
    void FillRows();
    void FilterChanged();
    void ApplyRowFilter();
    // The rows shown and their bytes, counted once when rows are filled or filtered.
    void CountShownRows();
    // The status bar's texts: the shown rows as counted, the selection summed now.
    void UpdateStatus();
    // The archive's own folder in the cache folder, ending with the separator.
    twPlatform::OutputFolder CacheFolderOfArchive() const;
    // The entry commands on one entry, by its index.
    void ExtractEntry(int index, bool saveAs, bool openAfterExtract);
    // The outcome of an entry read, in boxes and log lines.
    void ReportExtraction(const twJobs::EntryResult& result, int index, const std::string& name,
                          const std::string& rawName, const std::string& destPath, uint64_t serial,
                          bool openAfterExtract);
    void ReportValidation(const twJobs::EntryResult& result, const QString& name);
    // Entry commands on many entries.
    std::string ChooseDestination(const std::string& title);
    void ExtractEntries(std::vector<int> entries, const std::string& title);
    void ValidateEntries(std::vector<int> entries, const std::string& title);
    void ShowSelectedInFolder();
    void RestorePanes();
    void StorePanes();
    // Writes the dragged entries into the archive's cache folder (keeping their folders) and
    // returns the URLs of the files written; none, with a red log line, for a selection too
    // large to drag.
    QList<QUrl> ExtractForDrag(const std::vector<intptr_t>& rows);

    std::vector<std::string> commandLine;
    TArchiveSession* session;
    // The archive the views show; the list's rows point into it.
    ArchiveSnapshot snapshot;
    twVX9::NameSearchIndex nameIndex;
    // Made by FormCreate; gone before the log control, so no line is written into it after.
    std::unique_ptr<TLogPane> logPane;
    std::unique_ptr<TFileRowSource> rowSource;
    TFileTypeIcons fileTypeIcons;
    int baseIconCount = 0;
    uint8_t assetKey[16] = {};  // made anew at the start of every fill
    TForm_About* aboutBox = nullptr;
    bool shown = false;
    bool closed = false;
    // A close asked for while an archive is being read; a reload under way.
    bool closeWhenOpened = false;
    bool reloading = false;
    // Search.
    NameFilter filter;
    bool searchWholeArchive = false;
    bool showingSearch = false;  // the list holds whole-archive hits
    std::string lastExtractFolder;
    int shownCount = -1;
    uint64_t shownBytes = 0;
    bool filling = false;  // a fill or filter is under way: selection changes skip the status
    // Everything in the background: the open, the entry read, the jobs.
    TFolderTreePanel* folderTree;
    TJobTracker* tracker;
    TRecentArchivesMenu* recentMenu;  // File > Recent
    TGalleryThumbnails* thumbnails;
    QTimer* galleryPriority;                  // the rows on screen first, after a scroll
    std::vector<int> galleryEntries;          // entries of the fill that may get a thumbnail
    std::unordered_map<int, int> galleryRow;  // entry -> model row, for those entries
    qreal galleryRatio = 1;                   // device pixel ratio of the fill's thumbnails
    TPreviewPane* preview;                    // in the splitter beside the list
};
