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
#include "archive/Vx9pakfile.h"
#include "jobs/Job.h"
#include "support/Platform.h"
#include "ui/Archivesession.h"
#include "ui/Entrycommands.h"
#include "ui/Formmainlayout.h"
#include "ui/Imagelist.h"
#include "ui/Jobtracker.h"
#include "ui/Statustotals.h"
#include "ui/Uiservices.h"

class TFolderTreePanel;
class TLogPane;
class TForm_About;
class TForm_ValidationResults;
class TFileListPanel;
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

    // The file list with its filter row and the gallery.
    TFileListPanel& Files() const { return *files; }
    std::string GetSelectedFolderPath() const;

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
    // Absolute index of the first selected tree node, -1 when none.
    int SelectedNodeIndex() const;
    int NodeCount() const;
    // The folder of a tree node by its absolute index (the tree's model has it as UserRole).
    const twVX9::FolderNode& NodeData(int index) const;

    // Selects the entry's row in its own folder (clearing a search over the whole archive).
    bool ShowEntryInFolder(int entryIndex);
    // The texts of the status bar: folder, selection, archive.
    std::vector<std::string> StatusTexts() const;
    // The archives of File > Recent, newest first.
    const std::vector<std::string>& RecentArchives() const;
    // Opens an archive of File > Recent; one that no longer exists is removed, with a log line.
    void OpenRecent(const std::string& path);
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
    // still the one open (serial) or its file opened again with that entry; otherwise says so
    // in the log. False when nothing was selected.
    bool ShowValidatedEntry(uint64_t serial, int entryIndex);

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

    // Event handlers: the Parts' names, each a thin slot of one action.
    void OpenPAK1Click();
    void ClosePAK1Click();
    void ReloadPAK1Click();
    void Close1Click();
    void ExpandTree1Click();
    void GalleryView1Click();
    void TreeView_FoldersChange();
    void About1Click();
    void FormResize();

  protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

    UiServices& services;

  private:
    void ConnectActions();
    void SetExpandTreeShown(bool on);
    void SetPreviewShown(bool on);
    // The tree, the list and the pane share the splitter's width by ShareWidths, the pane
    // wanting paneWant.
    void ShareSplitter(int paneWant);
    // With the pane shown: gives the list its columns and the tree its least back when the
    // window has taken them (a narrower window, a width saved at another scale).
    void KeepListRoom();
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
    // What the entry commands act on: the list's selection and the tree's folder.
    TEntryCommands::Selection EntrySelection();
    // Shift+F10: the context menu of the control with the focus.
    void ContextMenuOfFocus();
    // Open, Reload, Close and File > Recent: enabled as the session and the archive allow.
    void SetOpenCommandsEnabled();
    // The focused row's entry changed: the file's path and the preview follow.
    void FileChanged(int entry);
    void SetGalleryView(bool on);
    // The status bar's texts: the shown rows as counted, the selection summed now.
    void UpdateStatus();
    void RestorePanes();
    void StorePanes();

    std::vector<std::string> commandLine;
    TArchiveSession* session;
    // The archive the views show; the list's rows point into it.
    ArchiveSnapshot snapshot;
    // Made by FormCreate; gone before the log control, so no line is written into it after.
    std::unique_ptr<TLogPane> logPane;
    TForm_About* aboutBox = nullptr;
    bool shown = false;
    bool closed = false;
    // A close asked for while an archive is being read; a reload under way.
    bool closeWhenOpened = false;
    bool reloading = false;
    // Everything in the background: the open, the entry read, the jobs.
    TFolderTreePanel* folderTree;
    TJobTracker* tracker;
    TEntryCommands* commands;         // the commands on entries
    TStatusTotals totals;             // the status bar's totals
    TRecentArchivesMenu* recentMenu;  // File > Recent
    TFileListPanel* files;
    TPreviewPane* preview;  // in the splitter beside the list
};
