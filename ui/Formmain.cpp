/*
 * Runs the main window by connecting the archive session, folder tree, file list, preview pane,
 * job tracker and log. They work on one shared snapshot of the archive, which SetSnapshot replaces
 * as a whole. An opening can outlast the call that starts it: OpenArchive asks the session, and
 * its signals lead to OpeningStarted and then to ShowOpened or OpenFailed. Choosing a folder
 * refills the list, and the list's current row drives the path label and the preview. FormShow
 * loads the options before applying them, and FormClose stores the window's state before saving
 * them.
 */
#include "ui/Formmain.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScreen>
#include <QScrollBar>
#include <QSplitter>
#include <QStyle>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QUrl>
#include <algorithm>
#include <cctype>
#include <sstream>
#include <unordered_map>

#include "archive/Pakpaths.h"
#include "images/Assetimage.h"
#include "images/Bitmaphelpers.h"
#include "jobs/Extractjob.h"
#include "jobs/Previewjob.h"
#include "jobs/Thumbnailjob.h"
#include "jobs/Validatejob.h"
#include "support/App.h"
#include "support/Appinfo.h"
#include "support/Displaytext.h"
#include "support/Filesystem.h"
#include "support/Logger.h"
#include "support/Options.h"
#include "support/Platform.h"
#include "ui/Archivesession.h"
#include "ui/Backgroundtask.h"
#include "ui/Coretexts.h"
#include "ui/Elidedlabel.h"
#include "ui/Entrycommands.h"
#include "ui/Failuretexts.h"
#include "ui/Filelistpanel.h"
#include "ui/Foldertree.h"
#include "ui/Formabout.h"
#include "ui/Jobrunner.h"
#include "ui/Jobtracker.h"
#include "ui/Listview.h"
#include "ui/Listviewstate.h"
#include "ui/Logpane.h"
#include "ui/Placement.h"
#include "ui/Previewpane.h"
#include "ui/Recentarchives.h"
#include "ui/Richedithelpers.h"
#include "ui/Safeopen.h"
#include "ui/Texts.h"
#include "ui/Uiservices.h"
#include "ui/Validationresults.h"

using twVX9::vxPakEntry;
using twVX9::vxPakFile;

namespace {

// The program's icon: the installed theme's, else a drawn one.
QIcon ProgramIcon() {
    const QIcon themed = QIcon::fromTheme("example.tarnwell.Tovrel");
    if (!themed.isNull()) return themed;
    QIcon icon;
    for (int size : {16, 32, 48, 64, 128}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        // One unit is a sixteenth of the side, so the drawing keeps its proportions at each size.
        // At 32 pixels m is 2: the box starts at (2, 4) and measures 28 x 26, and the stripe runs
        // from x = 13 to 19, centred on 16.
        const qreal m = size / 16.0;
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0x2f, 0x6f, 0xb3));
        painter.drawRoundedRect(QRectF(m, m * 2, size - 2 * m, size - 3 * m), 2 * m, 2 * m);
        painter.setBrush(QColor(0xf2, 0xb1, 0x34));
        painter.drawRect(QRectF(size / 2.0 - 1.5 * m, m * 2, 3 * m, size - 3 * m));
        icon.addPixmap(pixmap);
    }
    return icon;
}

}  // namespace

// Members are initialised in the order the class declares them, not in the order of this list. The
// ui member has to be declared before those that read from it, and tracker before commands, which
// dereferences it.
TForm_Main::TForm_Main(UiServices& uiServices, std::vector<std::string> args, QWidget* parent)
    : QMainWindow(parent),
      ui(BuildFormMainLayout(*this, ImageList_ToolbarButtons)),
      ToolButton_OpenPAK(ui.toolOpenPAK),
      ToolButton_ClosePAK(ui.toolClosePAK),
      ToolButton_ReloadPAK(ui.toolReloadPAK),
      ToolButton_SaveFile(ui.toolSaveFile),
      ToolButton_ValidateFile(ui.toolValidateFile),
      ToolButton_OpenCacheFolder(ui.toolOpenCacheFolder),
      ToolButton_ExpandTree(ui.toolExpandTree),
      ToolButton_GalleryView(ui.toolGalleryView),
      ToolButton_Exit(ui.toolExit),
      Label_CurrentPath(ui.currentPath),
      Label_CurrentFilePath(ui.currentFilePath),
      Button_CopyPath(ui.copyPathButton),
      TreeView_Folders(ui.folders),
      GroupBox_Log(ui.logBox),
      RichEdit_Log(ui.log),
      OpenPAK1(ui.actions.openPAK),
      ReloadPAK1(ui.actions.reloadPAK),
      ClosePAK1(ui.actions.closePAK),
      SaveFile1(ui.actions.saveFile),
      ValidateFile1(ui.actions.validateFile),
      Close1(ui.actions.exit),
      OpenCacheFolder1(ui.actions.openCacheFolder),
      ExpandTree1(ui.actions.expandTree),
      GalleryView1(ui.actions.galleryView),
      About1(ui.actions.about),
      Popup_CopyPath(ui.actions.copyPath),
      ClearLog1(ui.actions.clearLog),
      services(uiServices),
      commandLine(std::move(args)),
      session(new TArchiveSession(this)),
      folderTree(new TFolderTreePanel(ui.folders, ui.treePopup, this)),
      tracker(new TJobTracker(ui, this)),
      commands(new TEntryCommands(uiServices, *tracker, this, EntrySelection())),
      totals(ui.statusFolder, ui.statusSelection, ui.statusArchive),
      recentMenu(new TRecentArchivesMenu(ui.recentMenu, this)),
      files(new TFileListPanel(ui.filter, ui.wholeArchive, ui.files, this)),
      preview(new TPreviewPane(uiServices, ui.horizontal)) {
    setObjectName("Form_Main");
    setWindowTitle("Form_Main");
    setWindowIcon(ProgramIcon());
    ui.horizontal->addWidget(preview);
    // The preview is the splitter's third part, after the tree and the list, and code below relies
    // on that order when it reads sizes 0, 1 and 2. A stretch factor of 0 leaves extra window
    // width to the other parts.
    ui.horizontal->setStretchFactor(2, 0);
    preview->hide();
    preview->SetActions(ui.actions.savePreviewPng, ui.actions.copyPreviewImage,
                        ui.actions.goToOffset);
    ConnectActions();
    // The bars are added on top of the 608, so a toolbar of 40 and a menu bar of 22 give a height
    // of 670.
    resize(968, 608 + ui.toolBar->sizeHint().height() + menuBar()->sizeHint().height());
    FormCreate();
}

TForm_Main::~TForm_Main() {
    // FormClose does the same, but a window can be destroyed without having been closed. Child
    // objects are deleted by the base class after this class's own members are gone, so running
    // work is quietened first.
    tracker->Silence();
    files->Gallery().Stop();
}

void TForm_Main::ConnectActions() {
    const TFormMainActions& a = ui.actions;
    // Each action has one handler; the Parts' other handler names forward to it.
    connect(a.openPAK, &QAction::triggered, this, &TForm_Main::OpenPAK1Click);
    connect(a.reloadPAK, &QAction::triggered, this, &TForm_Main::ReloadPAK1Click);
    connect(a.closePAK, &QAction::triggered, this, &TForm_Main::ClosePAK1Click);
    connect(a.exit, &QAction::triggered, this, &TForm_Main::Close1Click);
    // These are connected to triggered, not toggled: setChecked called from code does not emit
    // triggered, so the methods that set a check mark do not set off their own handlers.
    connect(a.expandTree, &QAction::triggered, this, &TForm_Main::ExpandTree1Click);
    connect(a.galleryView, &QAction::triggered, this, &TForm_Main::GalleryView1Click);
    connect(a.find, &QAction::triggered, files, &TFileListPanel::FocusFilter);
    connect(a.previewPane, &QAction::triggered, this, &TForm_Main::PreviewPane1Click);
    connect(a.savePreviewPng, &QAction::triggered, this, [this] { preview->SavePicture(this); });
    connect(a.copyPreviewImage, &QAction::triggered, preview, &TPreviewPane::CopyPicture);
    connect(a.goToOffset, &QAction::triggered, this, [this] { preview->GoToOffset(this); });
    connect(a.about, &QAction::triggered, this, &TForm_Main::About1Click);
    // The commands on entries: each action to its slot.
    commands->Connect(a);
    connect(a.contextMenu, &QAction::triggered, this, &TForm_Main::ContextMenuOfFocus);

    connect(Button_CopyPath, &QPushButton::clicked, commands, &TEntryCommands::CopyPath);
    connect(folderTree, &TFolderTreePanel::FolderChosen, this, &TForm_Main::TreeView_FoldersChange);
    connect(files, &TFileListPanel::SelectionChanged, this, &TForm_Main::UpdateStatus);
    connect(files, &TFileListPanel::CurrentEntryChanged, this, &TForm_Main::FileChanged);
    // Double-click and Enter open the focused row's file.
    connect(files, &TFileListPanel::EntriesActivated, commands, &TEntryCommands::OpenCurrent);
    // The drag gets its files once a job has written them: nothing is handed over at once.
    connect(files, &TFileListPanel::DragRequested, commands,
            [this](const std::vector<int>& entries, QList<QUrl>*) { commands->DragOut(entries); });
    connect(files, &TFileListPanel::ContextMenuRequested, this,
            [this](const QPoint& pos) { ui.filesPopup->popup(pos); });

    // Ctrl+A selects every row while the list has the focus.
    auto* selectAll = ui.actions.selectAll;
    selectAll->setShortcut(QKeySequence::SelectAll);
    // This context is counted from the widget the action is added to, so the addAction call below
    // is what ties the key to the list.
    selectAll->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    ui.files->addAction(selectAll);
    connect(selectAll, &QAction::triggered, ui.files, &TListView::SelectAll);

    connect(session, &TArchiveSession::OpeningStarted, this, &TForm_Main::OpeningStarted);
    connect(session, &TArchiveSession::Opened, this, &TForm_Main::ShowOpened);
    connect(session, &TArchiveSession::OpenFailed, this, &TForm_Main::OpenFailed);
    connect(session, &TArchiveSession::Closed, this, &TForm_Main::ShowClosed);
    connect(tracker, &TJobTracker::EntryChosen, this, &TForm_Main::ShowValidatedEntry);
    connect(recentMenu, &TRecentArchivesMenu::Chosen, this,
            [this](const std::string& path) { OpenArchive(path); });
}

// ---- Form events -------------------------------------------------------------------------

void TForm_Main::FormCreate() {
    logPane = std::make_unique<TLogPane>(RichEdit_Log, ui.logPopup, ui.actions, nullptr);
    SetSnapshot(session->Current());
}

// Runs once, from the first showEvent. The options are loaded before anything reads them, and the
// tree, list and log sizes are restored before the preview takes its share of the width. The
// archive from the command line comes late, so that it is opened with the options already applied;
// arguments after the first are not used.
void TForm_Main::FormShow() {
    CloseArchive();
    LoadOptions();
    files->LoadFileTypeIcons();
    SetGalleryView(localOptions.galleryView);
    SetExpandTreeShown(localOptions.fullyExpandTree);
    RestorePanes();
    SetPreviewShown(localOptions.previewPane);
    recentMenu->Load();

    RestoreWindowPlacement(*this, localOptions.mainForm);

    if (!commandLine.empty() && !commandLine.front().empty()) OpenArchive(commandLine.front());
    setAcceptDrops(true);
}

// The placement and pane sizes are taken while the window still has its layout, and before
// SaveOptions, which would otherwise run with the earlier values. Jobs and the gallery are stopped
// first so that they do not report into views being emptied.
void TForm_Main::FormClose() {
    tracker->Silence();
    files->Gallery().Stop();
    setAcceptDrops(false);
    StoreWindowPlacement(*this, localOptions.mainForm);
    StorePanes();
    SaveOptions();
    // The archive goes with the window: its views are emptied and nothing shows it any more.
    files->Clear();
    session->Close();
}

void TForm_Main::RestorePanes() {
    const int treeWidth = localOptions.treeWidth;
    const int logHeight = localOptions.logHeight;
    // Zero or less counts as nothing stored and leaves the layout's own sizes. Otherwise tree and
    // list keep their common width: with 240 and 728 on screen and 300 stored, they become 300 and
    // 668. The list gets at least 1, because a splitter treats a size of 0 as collapsed.
    if (treeWidth > 0) {
        QList<int> sizes = ui.horizontal->sizes();
        const int total = sizes.value(0) + sizes.value(1);
        sizes[0] = treeWidth;
        sizes[1] = std::max(1, total - treeWidth);
        ui.horizontal->setSizes(sizes);
    }
    if (logHeight > 0) {
        const QList<int> sizes = ui.vertical->sizes();
        const int total = sizes.value(0) + sizes.value(1);
        ui.vertical->setSizes({std::max(1, total - logHeight), logHeight});
    }
    // Reads the comma-separated form that StorePanes writes. Text that is not a number counts as
    // 0, so "180,abc,9000" becomes 180, 0 and, after the clamp, 4000. An empty option gives an
    // empty list of widths.
    std::vector<int> widths;
    std::istringstream in(localOptions.fileColumnWidths);
    std::string part;
    while (std::getline(in, part, ',')) widths.push_back(std::atoi(part.c_str()));
    // Widths from a damaged file are kept within reason.
    for (int& width : widths) width = std::clamp(width, 0, 4000);
    ui.files->SetColumnWidths(widths);
}

void TForm_Main::StorePanes() {
    localOptions.treeWidth = ui.horizontal->sizes().value(0);
    // A hidden pane has a width of 0 in the splitter, which would overwrite the width kept for its
    // next showing. FormClose runs during the close event, when the window is still visible, so an
    // open pane passes this test.
    if (preview->isVisible()) localOptions.previewWidth = ui.horizontal->sizes().value(2);
    localOptions.logHeight = ui.vertical->sizes().value(1);
    std::string widths;
    for (int width : ui.files->ColumnWidths()) {
        if (!widths.empty()) widths += ",";
        widths += std::to_string(width);
    }
    localOptions.fileColumnWidths = widths;
}

void TForm_Main::showEvent(QShowEvent* event) {
    // Show events can come again later in the window's life, and the flag keeps the start-up work
    // to the first. It is set before FormShow so that a show event arriving during that call does
    // not start it again.
    if (!shown) {
        shown = true;
        FormShow();
        // The frame is known once the window is on the screen: its title bar is kept there.
        QTimer::singleShot(0, this, [this] { KeepFrameOnScreen(*this); });
    }
    QMainWindow::showEvent(event);
}

void TForm_Main::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) files->ApplyPaletteColours();
}

// A close passes up to two gates: an opening in progress postpones it, and running jobs other than
// validation need a confirmation. Validation is stopped without asking. The question is the last
// operand, so it appears only when the conditions before it hold.
void TForm_Main::closeEvent(QCloseEvent* event) {
    // The archive being read is not given up half way: the window closes once it is read.
    if (session->Opening()) {
        // ShowOpened and OpenFailed look at this flag when the opening ends and then ask for the
        // close again, which passes through this method a second time.
        closeWhenOpened = true;
        event->ignore();
        return;
    }
    // Files being extracted (or looked for before an extraction) are not given up without
    // asking.
    if (!closed && tracker->Jobs().Busy() &&
        tracker->Jobs().RunningKind() != TJobRequest::Kind::Validate &&
        !services.Confirm(
            this,
            tr("Files are still being extracted. Quit and stop the extraction?").toStdString(),
            tr("Quit").toStdString(), tr("Quit").toStdString())) {
        event->ignore();
        return;
    }
    // A window already closed can receive another close event; the flag keeps FormClose from
    // storing its state twice.
    if (!closed) {
        closed = true;
        FormClose();
    }
    event->accept();
}

void TForm_Main::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    FormResize();
}

void TForm_Main::FormResize() {
    ui.files->Arrange();
    // Once the splitter has taken the new width.
    QTimer::singleShot(0, this, &TForm_Main::KeepListRoom);
}

// ---- Drop --------------------------------------------------------------------------------

void TForm_Main::dragEnterEvent(QDragEnterEvent* event) {
    // Our own rows dragged out do not come back in.
    if (event->source()) return;
    // This test is coarse, since it decides just whether a drop may happen. The number of files
    // and their type are checked after the drop, in DropFiles.
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void TForm_Main::dropEvent(QDropEvent* event) {
    std::vector<std::string> paths;
    for (const QUrl& url : event->mimeData()->urls()) {
        // Only files of this machine count; anything else makes the drop hold no file.
        if (!url.isLocalFile()) return;
        // File names are UTF-8 on every system the window runs on.
        paths.push_back(url.toLocalFile().toStdString());
    }
    event->acceptProposedAction();
    DropFiles(paths);
}

void TForm_Main::DropFiles(const std::vector<std::string>& paths) {
    // Exactly one file is taken. A drop of two or more, or of none, ends here without a message,
    // while a single file of another type is reported in the log.
    if (paths.size() != 1) return;
    const std::string& path = paths.front();
    const std::string name = ExtractFileSystemName(path);
    if (!twVX9::IsArchiveFileName(name)) {
        LogError(tr("Cannot open dropped file %1 (%2 files are not supported)")
                     .arg(Shown(path), Shown(twVX9::FileNameExtension(name)))
                     .toStdString());
        return;
    }
    LogMessage(tr("Opening dropped file %1...").arg(Shown(path)).toStdString(), false);
    OpenArchive(path);
}

// ---- Archive lifecycle -------------------------------------------------------------------

bool TForm_Main::OpenArchive(std::string path) {
    // An empty path means that the user is to be asked, beginning in the folder of the archive
    // last opened. Cancelling the dialog returns false and changes nothing.
    if (path.empty()) {
        TFileDialogRequest request;
        request.title = tr("Open PAK").toStdString();
        request.filter = tr("PAK files|*.pak|All files|*.*").toStdString();
        request.initialDir = localOptions.lastPAKDir;
        request.fileName = "";
        path = services.ChooseOpenFile(this, request);
        if (path.empty()) return false;
    }
    // Checked after the dialog, so that an opening begun in the meantime is noticed too.
    if (session->Opening()) {
        LogError(tr("Cannot open %1 while %2 is being opened")
                     .arg(Shown(path), Shown(session->OpeningPath()))
                     .toStdString());
        return false;
    }
    // Cleared for any opening; ReloadArchive sets it again once this method has returned true. A
    // plain opening therefore does not inherit the flag from an earlier reload.
    reloading = false;
    return session->Open(path);
}

void TForm_Main::OpeningStarted(const std::string& path) {
    SetOpenCommandsEnabled();
    tracker->ShowOpening(path);
}

void TForm_Main::OpeningEnded() {
    // Both outcomes of an opening call this first. The commands become available again only if the
    // session already answers false from Opening() when it emits its signal.
    tracker->OpeningEnded();
    SetOpenCommandsEnabled();
}

// The snapshot is left alone, so the archive shown before a failed opening stays on screen and
// usable.
void TForm_Main::OpenFailed(const std::string&, const twFailures::Failure& failure) {
    OpeningEnded();
    reloading = false;
    if (closeWhenOpened) {
        // The window was closed meanwhile: it goes now, with the archive it had.
        closeWhenOpened = false;
        // The close is queued instead of called here, because it leads to session->Close() and
        // this code is still running inside a signal of that session.
        QTimer::singleShot(0, this, &QWidget::close);
        return;
    }
    const std::string error = TranslatedFailure(failure).toStdString();
    services.ShowMessage(this, error, tr("Open PAK Failed").toStdString(), TMessageIcon::Error);
    LogError(error);
}

void TForm_Main::ShowOpened(const ArchiveSnapshot& opened) {
    OpeningEnded();
    if (closeWhenOpened) {
        closeWhenOpened = false;
        reloading = false;
        QTimer::singleShot(0, this, &QWidget::close);
        return;
    }
    // A reload comes back to the folder and the rows shown when it ends.
    const bool reload = std::exchange(reloading, false) &&
                        opened->archive.GetFilePath() == snapshot->archive.GetFilePath();
    // Read before the tree is rebuilt, which would lose the selection. The value -1 stands for a
    // plain opening and switches off the restoring at the end.
    const int selected = reload ? SelectedNodeIndex() : -1;
    std::unique_ptr<ListViewState> state;
    if (selected >= 0) {
        state = std::make_unique<ListViewState>(ui.files);
        state->Capture();
    }
    // Jobs still running finish on the archive they were started on; they are stopped here
    // because what they would show belongs to the archive that goes.
    tracker->StopAll();
    // OpenArchive offers this folder the next time it asks for a file.
    localOptions.lastPAKDir = ExtractPathFolder(opened->archive.GetFilePath(), false);
    // The views hold nothing of the old archive past this point: they are rebuilt below.
    preview->Clear();
    SetSnapshot(opened);

    const vxPakFile& archive = snapshot->archive;
    const std::string p = DisplayText(archive.GetFilePath());
    LogMessage(tr("Loaded %1").arg(Q(p)).toStdString(), true);
    LogMessage((archive.IsCompressed() ? tr("%1 is compressed") : tr("%1 is uncompressed"))
                   .arg(Q(p))
                   .toStdString(),
               false);
    const int n = archive.GetEntryCount();
    if (n == 1) {
        LogMessage(tr("%1 contains 1 entry").arg(Q(p)).toStdString(), false);
    } else {
        LogMessage(tr("%1 contains %2 entries").arg(Q(p), QString::number(n)).toStdString(), false);
    }

    UpdateTitle();
    // Selecting the root fills the list.
    folderTree->Show(snapshot, localOptions.fullyExpandTree);
    SetOpenCommandsEnabled();
    recentMenu->Add(archive.GetFilePath());
    // The file may have changed on disk: if node 12 was selected and the new tree has 9 nodes, the
    // root stays selected. Otherwise the node is selected first, because that fills the list whose
    // state is then restored.
    if (selected >= 0 && selected < NodeCount()) {
        folderTree->SelectNode(selected);
        state->Restore();
    }
}

// The one place where the shown archive changes, so that the window, commands, list and tracker
// stay on the same one. The value must not be null: with nothing open it is still an object, whose
// IsOpen() is false, and other methods dereference it unchecked. Commands get the snapshot before
// their enabled state is worked out.
void TForm_Main::SetSnapshot(ArchiveSnapshot value) {
    snapshot = std::move(value);
    commands->SetSnapshot(snapshot);
    commands->UpdateEnabled(ui.actions);
    tracker->SetShownArchive(snapshot->serial);
    files->SetSnapshot(snapshot);
}

// These callbacks capture the window and read its members when called, not now. The constructor
// can therefore pass them to commands before the list and its other parts exist, as long as none
// is called until construction is done.
TEntryCommands::Selection TForm_Main::EntrySelection() {
    TEntryCommands::Selection on;
    on.entries = [this] { return files->SelectedEntries(); };
    on.current = [this] { return files->CurrentEntry(); };
    on.folder = [this] { return GetSelectedFolderPath(); };
    on.shownPath = [this] { return Label_CurrentFilePath->text(); };
    on.showInFolder = [this](int entry) { return ShowEntryInFolder(entry); };
    return on;
}

void TForm_Main::ContextMenuOfFocus() {
    // As the Menu key does: the context menu of the control with the focus, at its current item.
    QWidget* target = QApplication::focusWidget();
    if (!target || target->window() != this) return;
    QPoint pos = target->rect().center();
    if (auto* view = qobject_cast<QAbstractItemView*>(target)) {
        // visualRect answers in the viewport's coordinates, which can be offset from the view's
        // own by headers or a frame, so the centre is mapped to the view. Without a valid current
        // item the middle of the control is used.
        const QRect item = view->visualRect(view->currentIndex());
        if (item.isValid()) pos = view->viewport()->mapTo(view, item.center());
    }
    QContextMenuEvent event(QContextMenuEvent::Keyboard, pos, target->mapToGlobal(pos));
    // Sent, not posted: the event lives on the stack and has to be handled before this method
    // returns.
    QCoreApplication::sendEvent(target, &event);
}

void TForm_Main::SetOpenCommandsEnabled() {
    // Each command has one action; its buttons and menu items show its state.
    const bool idle = !session->Opening();
    // While an archive is being read, opening, reloading and closing are all off. When idle with
    // nothing open, opening alone of the three is on.
    ui.actions.openPAK->setEnabled(idle);
    ui.actions.reloadPAK->setEnabled(idle && snapshot->IsOpen());
    ui.actions.closePAK->setEnabled(idle && snapshot->IsOpen());
    recentMenu->SetIdle(idle);
    commands->UpdateEnabled(ui.actions);
}

void TForm_Main::CloseArchive() {
    // Emptying the views is left to ShowClosed, which the session's Closed signal calls.
    session->Close();
}

// The same order as in ShowOpened: jobs are stopped and the preview is cleared before the snapshot
// changes, since the preview was handed a reference into the old archive.
void TForm_Main::ShowClosed() {
    tracker->StopAll();
    preview->Clear();
    SetSnapshot(session->Current());
    SetOpenCommandsEnabled();
    UpdateTitle();
    folderTree->Show(snapshot, localOptions.fullyExpandTree);
}

void TForm_Main::ReloadArchive() {
    // The command is disabled while nothing is open.
    if (!snapshot->IsOpen()) return;
    // The flag is set after OpenArchive, which clears it. This relies on the session emitting
    // Opened after Open has returned; an earlier signal would find the flag unset and treat the
    // reload as a plain opening.
    if (OpenArchive(snapshot->archive.GetFilePath())) reloading = true;
}

void TForm_Main::UpdateTitle() {
    // The four values go in with a single call, so a file name that contains "%2" is shown as it
    // is.
    setWindowTitle(tr("%1 - %2 v%3 (build: %4)")
                       .arg(Shown(snapshot->archive.GetFileName()), Q(AppTitle), Q(AppVersion),
                            Q(GetBuildStamp())));
}

// ---- Recent archives ---------------------------------------------------------------------

const std::vector<std::string>& TForm_Main::RecentArchives() const {
    return recentMenu->Paths();
}

void TForm_Main::OpenRecent(const std::string& path) {
    recentMenu->Choose(path);
}

// ---- Folder tree -------------------------------------------------------------------------

int TForm_Main::SelectedNodeIndex() const {
    return folderTree->SelectedNode();
}

int TForm_Main::NodeCount() const {
    return folderTree->Model().NodeCount();
}

// The index is passed on unchecked; callers keep it from 0 to NodeCount() - 1.
const twVX9::FolderNode& TForm_Main::NodeData(int index) const {
    return folderTree->Model().Node(index);
}

void TForm_Main::SetExpandTreeShown(bool on) {
    // Sets the check mark alone. The tree itself is expanded by SetExpanded, or by Show when an
    // archive is put in.
    ExpandTree1->setChecked(on);
}

void TForm_Main::ExpandTree1Click() {
    // The option holds the state and the check mark follows it, so the mark Qt has just toggled on
    // the click is not consulted.
    localOptions.fullyExpandTree = !localOptions.fullyExpandTree;
    SetExpandTreeShown(localOptions.fullyExpandTree);
    folderTree->SetExpanded(localOptions.fullyExpandTree);
}

void TForm_Main::TreeView_FoldersChange() {
    const std::string folder = GetSelectedFolderPath();
    // The root is shown as empty text, not as a slash, because FileChanged puts this label in
    // front of the file name.
    Label_CurrentPath->setText(folder == "/" ? QString() : Shown(folder));
    files->ShowFolder(folder, false);
}

// ---- File list ---------------------------------------------------------------------------

std::string TForm_Main::GetSelectedFolderPath() const {
    return folderTree->SelectedPath();
}

void TForm_Main::SetGalleryView(bool on) {
    // Option, check mark and list are changed together here, so callers should not set one of them
    // alone.
    localOptions.galleryView = on;
    GalleryView1->setChecked(on);
    files->SetGallery(on);
}

void TForm_Main::SetPreviewShown(bool on) {
    localOptions.previewPane = on;
    ui.actions.previewPane->setChecked(on);
    // isHidden() tells whether the pane itself was hidden, whatever the state of the window around
    // it. If it already matches, nothing is done, so an unchanged call does not reload the
    // preview.
    if (on == !preview->isHidden()) return;
    if (!on) {
        // Read before hiding, because the splitter gives a hidden pane a width of 0.
        localOptions.previewWidth = ui.horizontal->sizes().value(2);
        preview->hide();
        preview->Clear();
        return;
    }
    // The pane takes the width stored, else what its tools need, as far as the list's
    // columns and a readable tree leave it (ShareWidths).
    const QList<int> sizes = ui.horizontal->sizes();
    preview->show();
    // The sizes were taken before show(), so 0 in the third place means that the pane had no width
    // yet. A negative stored width is raised to 0 before it is used.
    if (sizes.size() == 3 && sizes[2] == 0) {
        ShareSplitter(std::max(localOptions.previewWidth, 0));
    }
    // Needed because changes of the current file are skipped while the pane is hidden.
    UpdatePreview();
}

// Divides the width the three parts already have, so the window keeps its size. The argument is a
// wish that ShareWidths weighs against the needs of the list and the tree.
void TForm_Main::ShareSplitter(int paneWant) {
    const QList<int> sizes = ui.horizontal->sizes();
    if (sizes.size() != 3) return;
    const PaneWidths w = ShareWidths(sizes[0] + sizes[1] + sizes[2],
                                     PaneNeedsOf(ui, preview->RoomForTools(), paneWant));
    ui.horizontal->setSizes({w.tree, w.list, w.pane});
}

void TForm_Main::KeepListRoom() {
    if (preview->isHidden()) return;
    // A window made narrower (or a width saved at another scale) takes its width from the
    // list, the one part that stretches: it is given back from the pane and the tree.
    const QList<int> sizes = ui.horizontal->sizes();
    const PaneNeeds needs = PaneNeedsOf(ui, preview->RoomForTools(), sizes.value(2));
    // Widths the user has dragged stay as they are while list and tree have what they need. If the
    // list needs 420 and has 380, the width is shared out again, with the pane's present width as
    // its wish.
    if (sizes.value(1) >= needs.listNeed && sizes.value(0) >= needs.treeLeast) return;
    ShareSplitter(sizes.value(2));
}

void TForm_Main::PreviewPane1Click() {
    // Unlike the tree and gallery commands, this one takes its state from the check mark, which Qt
    // has already toggled when triggered arrives.
    SetPreviewShown(ui.actions.previewPane->isChecked());
}

void TForm_Main::UpdatePreview() {
    if (preview->isHidden()) return;
    const int entry = files->CurrentEntry();
    if (entry < 0) {
        preview->Clear();
        return;
    }
    preview->ShowEntry(snapshot->archive, snapshot->serial, entry, files->AssetKey());
}

void TForm_Main::GalleryView1Click() {
    SetGalleryView(!localOptions.galleryView);
}

void TForm_Main::FileChanged(int entryIndex) {
    // Comes before the test below, so that losing the current row also clears the preview.
    UpdatePreview();
    if (entryIndex < 0) {
        Label_CurrentFilePath->clear();
        Button_CopyPath->hide();
        return;
    }
    const vxPakEntry& entry = snapshot->archive.GetEntry(entryIndex);
    // A hit of the whole archive names its own folder; a row of the folder follows the
    // tree node's spelling of it.
    const QString folder =
        files->ShowingSearch() ? Shown(entry.GetFolder()) : Label_CurrentPath->text();
    // No separator is added, so the folder text has to end in one: "maps/" and "a.txt" give
    // "maps/a.txt". The commands read this label through shownPath, so it should hold nothing but
    // the path.
    Label_CurrentFilePath->setText(folder + Shown(entry.GetFileName()));
    Button_CopyPath->show();
}

void TForm_Main::UpdateStatus() {
    totals.Show(*snapshot, files->ShownCount(), files->ShownBytes(), files->ShowingSearch(),
                files->SelectedEntries());
}

std::vector<std::string> TForm_Main::StatusTexts() const {
    return totals.Texts();
}

bool TForm_Main::ShowEntryInFolder(int entryIndex) {
    if (entryIndex < 0 || entryIndex >= snapshot->archive.GetEntryCount()) return false;
    // The folder is looked up before the filter is touched, so a failure here leaves the list as
    // it was. Afterwards the order matters: the filter is cleared, the folder's rows are listed,
    // and then the entry can be found among them.
    const int node =
        folderTree->NodeOfFolder(twVX9::EntryFolderPath(snapshot->archive.GetEntry(entryIndex)));
    if (node < 0) return false;
    files->ClearFilterSilently();
    folderTree->SelectNode(node);
    // The tree may already show that folder, with the hits still listed.
    if (files->ShowingSearch()) files->Refill(false);
    return files->SelectEntry(entryIndex);
}

// ---- Archive and window commands ---------------------------------------------------------

void TForm_Main::OpenPAK1Click() {
    OpenArchive(std::string());
}
void TForm_Main::ClosePAK1Click() {
    // Both values are read before closing, because ShowClosed replaces the snapshot they come
    // from.
    const bool open = snapshot->IsOpen();
    const QString path = Shown(snapshot->archive.GetFilePath());
    CloseArchive();
    if (open) LogMessage(tr("Closed %1").arg(path).toStdString(), false);
}
void TForm_Main::ReloadPAK1Click() {
    ReloadArchive();
}
void TForm_Main::Close1Click() {
    // Goes through closeEvent, so the menu command waits for an opening and asks about running
    // jobs just as the title bar's button does.
    close();
}

void TForm_Main::About1Click() {
    // Without a dialog the command does nothing. The same box is used for repeated showings, so
    // its labels are filled anew; exec() then waits until it is closed.
    if (!aboutBox) return;
    FillAboutLabels(*aboutBox);
    aboutBox->exec();
}

bool TForm_Main::ShowValidatedEntry(uint64_t serial, int entryIndex) {
    // A result of the archive shown, or of its file opened again since (a reload) whose entry
    // is still there under the same path.
    if (serial != snapshot->serial)
        entryIndex = tracker->EntryInReopened(serial, entryIndex, snapshot->archive);
    else if (!snapshot->IsOpen() || entryIndex >= snapshot->archive.GetEntryCount())
        entryIndex = -1;
    // A negative index gathers the cases tested above: nothing open, an index past the last entry,
    // or no match in a reopened archive.
    if (entryIndex < 0) {
        LogError(tr("Cannot select the entry: the archive it was validated in has been closed or "
                    "replaced since")
                     .toStdString());
        return false;
    }
    // A different failure from the one above: the entry exists, but its folder or row could not be
    // selected, so the message can name its path.
    if (!ShowEntryInFolder(entryIndex)) {
        LogError(tr("%1: cannot be selected in the list")
                     .arg(Shown(snapshot->archive.GetEntry(entryIndex).GetPath()))
                     .toStdString());
        return false;
    }
    return true;
}
