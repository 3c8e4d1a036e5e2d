#include "ui/Formmain.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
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
#include "ui/Failuretexts.h"
#include "ui/Foldertree.h"
#include "ui/Formabout.h"
#include "ui/Gallerythumbnails.h"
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

std::string_view NameOf(std::string_view path) {
    return path.substr(NameStart(path));
}

}  // namespace

// The list's texts and order, made from the archive's entries when a row is drawn or sorted.
class TFileRowSource : public TListRowSource {
  public:
    void SetArchive(const vxPakFile* value) { archive = value; }
    void SetGallery(const TGalleryThumbnails* value) { gallery = value; }

    // The name, and under it the picture's size and format once its thumbnail is made.
    QString ToolTip(intptr_t data) const override {
        QString tip = Text(data, kColumnName);
        const std::string info = gallery ? gallery->InfoOf(static_cast<int>(data)) : "";
        if (!info.empty()) tip += "\n" + CorePictureInfo(info);
        return tip;
    }

    QString Text(intptr_t data, int column) const override {
        const vxPakEntry& entry = archive->GetEntry(static_cast<int>(data));
        switch (column) {
            case kColumnName:
                return Shown(ExtractPathFileName(entry.GetPath()));
            case kColumnOffset:
                return QString::number(entry.GetOffset());
            case kColumnSize:
                return QString::number(entry.GetSize());
            case kColumnChecksum:
                return QString::number(entry.GetChecksum());
            case kColumnFolder:
                return Shown(entry.GetFolder());
            default:
                return QString();
        }
    }

    int Compare(intptr_t a, intptr_t b, int column) const override {
        const vxPakEntry& x = archive->GetEntry(static_cast<int>(a));
        const vxPakEntry& y = archive->GetEntry(static_cast<int>(b));
        const auto three = [](auto p, auto q) { return p < q ? -1 : (q < p ? 1 : 0); };
        switch (column) {
            case kColumnName:
                return CompareNames(x.GetPath(), y.GetPath());
            case kColumnOffset:
                return three(x.GetOffset(), y.GetOffset());
            case kColumnSize:
                return three(x.GetSize(), y.GetSize());
            case kColumnChecksum:
                return three(x.GetChecksum(), y.GetChecksum());
            case kColumnFolder: {
                const int folders = CompareFolders(x.GetPath(), y.GetPath());
                return folders != 0 ? folders : CompareNames(x.GetPath(), y.GetPath());
            }
            default:
                return 0;
        }
    }

  private:
    static int CompareNames(std::string_view a, std::string_view b) {
        const std::string_view x = NameOf(a);
        const std::string_view y = NameOf(b);
        return NaturalCompare(x.data(), x.size(), y.data(), y.size());
    }
    // The folders as GetFolder spells them ("\\" read as "/"). Without a "\\" in either, that
    // is the paths' own prefix up to the name, compared in place.
    static int CompareFolders(std::string_view a, std::string_view b) {
        const std::string_view x = a.substr(0, NameStart(a));
        const std::string_view y = b.substr(0, NameStart(b));
        if (x.find('\\') == std::string_view::npos && y.find('\\') == std::string_view::npos) {
            return NaturalCompare(x.data(), x.size(), y.data(), y.size());
        }
        return NaturalCompare(ExtractPathFolder(std::string(x), true),
                              ExtractPathFolder(std::string(y), true));
    }
    const vxPakFile* archive = nullptr;
    const TGalleryThumbnails* gallery = nullptr;
};

namespace {

// Begin/end update of the list's items as a scope, so that a fill cut short by an exception
// (the application shows it and goes on) does not leave the list frozen.
class ListUpdate {
  public:
    explicit ListUpdate(TListView* target) : list(target) { list->BeginUpdate(); }
    ~ListUpdate() { list->EndUpdate(); }
    ListUpdate(const ListUpdate&) = delete;
    ListUpdate& operator=(const ListUpdate&) = delete;

  private:
    TListView* list;
};

constexpr QRgb kGalleryBackground = 0xABABAB;
// The most a drag writes before it starts.
constexpr size_t kDragMaxEntries = 1000;
constexpr uint64_t kDragMaxBytes = 512ull * 1024 * 1024;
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
      ListView_Files(ui.files),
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
      rowSource(std::make_unique<TFileRowSource>()),
      folderTree(new TFolderTreePanel(ui.folders, ui.treePopup, this)),
      tracker(new TJobTracker(ui, this)),
      recentMenu(new TRecentArchivesMenu(ui.recentMenu, this)),
      thumbnails(new TGalleryThumbnails(this)),
      galleryPriority(new QTimer(this)),
      preview(new TPreviewPane(uiServices, ui.horizontal)) {
    setObjectName("Form_Main");
    setWindowTitle("Form_Main");
    setWindowIcon(ProgramIcon());
    ListView_Files->SetLargeImages(&ImageList_LargeIcons);
    ListView_Files->SetSmallImages(&ImageList_SmallIcons);
    ListView_Files->SetRowSource(rowSource.get());
    rowSource->SetGallery(thumbnails);
    // The list's default file icon and the tree's folder icon.
    ImageList_LargeIcons.AddIcon(ThemeIcon("application-x-generic", QStyle::SP_FileIcon));
    ImageList_SmallIcons.AddIcon(ThemeIcon("application-x-generic", QStyle::SP_FileIcon));
    SaveDialog_SaveFile.title = tr("Save File").toStdString();
    SaveDialog_SaveFile.confirmOverwrite = false;
    ui.horizontal->addWidget(preview);
    ui.horizontal->setStretchFactor(2, 0);
    preview->hide();
    preview->SetActions(ui.actions.savePreviewPng, ui.actions.copyPreviewImage,
                        ui.actions.goToOffset);
    ConnectActions();
    resize(968, 608 + ui.toolBar->sizeHint().height() + menuBar()->sizeHint().height());
    FormCreate();
}

TForm_Main::~TForm_Main() {
    tracker->Silence();
    StopThumbnails();
}

void TForm_Main::ConnectActions() {
    const TFormMainActions& a = ui.actions;
    // Each action has one handler; the Parts' other handler names forward to it.
    connect(a.openPAK, &QAction::triggered, this, &TForm_Main::OpenPAK1Click);
    connect(a.reloadPAK, &QAction::triggered, this, &TForm_Main::ReloadPAK1Click);
    connect(a.closePAK, &QAction::triggered, this, &TForm_Main::ClosePAK1Click);
    connect(a.saveFile, &QAction::triggered, this, &TForm_Main::SaveFile1Click);
    connect(a.validateFile, &QAction::triggered, this, &TForm_Main::ValidateFile1Click);
    connect(a.extractAll, &QAction::triggered, this, &TForm_Main::ExtractAll);
    connect(a.validateAll, &QAction::triggered, this, &TForm_Main::ValidateAll);
    connect(a.exit, &QAction::triggered, this, &TForm_Main::Close1Click);
    connect(a.openCacheFolder, &QAction::triggered, this, &TForm_Main::OpenCacheFolder1Click);
    connect(a.expandTree, &QAction::triggered, this, &TForm_Main::ExpandTree1Click);
    connect(a.galleryView, &QAction::triggered, this, &TForm_Main::GalleryView1Click);
    connect(a.find, &QAction::triggered, this, [this] {
        ui.filter->setFocus(Qt::ShortcutFocusReason);
        ui.filter->selectAll();
    });
    connect(a.previewPane, &QAction::triggered, this, &TForm_Main::PreviewPane1Click);
    connect(a.savePreviewPng, &QAction::triggered, this, [this] { preview->SavePicture(this); });
    connect(a.copyPreviewImage, &QAction::triggered, preview, &TPreviewPane::CopyPicture);
    connect(a.goToOffset, &QAction::triggered, this, [this] { preview->GoToOffset(this); });
    connect(a.about, &QAction::triggered, this, &TForm_Main::About1Click);
    connect(a.open, &QAction::triggered, this, &TForm_Main::ListView_FilesDblClick);
    connect(a.extractTo, &QAction::triggered, this, &TForm_Main::ExtractSelectedTo);
    connect(a.copyPath, &QAction::triggered, this, &TForm_Main::Button_CopyPathClick);
    connect(a.showInFolder, &QAction::triggered, this, &TForm_Main::ShowSelectedInFolder);
    connect(a.extractFolderTo, &QAction::triggered, this, &TForm_Main::ExtractFolderTo);
    connect(a.validateFolder, &QAction::triggered, this, &TForm_Main::ValidateFolder);

    connect(Button_CopyPath, &QPushButton::clicked, this, &TForm_Main::Button_CopyPathClick);
    connect(folderTree, &TFolderTreePanel::FolderChosen, this, &TForm_Main::TreeView_FoldersChange);
    connect(ListView_Files, &TListView::Change, this, &TForm_Main::ListView_FilesChange);
    connect(ListView_Files, &TListView::DblClick, this, &TForm_Main::ListView_FilesDblClick);
    connect(ListView_Files, &TListView::DragStarted, this,
            [this](const std::vector<intptr_t>& rows, QList<QUrl>* urls) {
                *urls = ExtractForDrag(rows);
            });

    ListView_Files->setContextMenuPolicy(Qt::NoContextMenu);
    connect(ListView_Files, &TListView::ContextPopup, this, [this](const QPoint& pos) {
        ui.actions.showInFolder->setVisible(showingSearch);
        ui.filesPopup->popup(pos);
    });

    // Ctrl+A selects every row while the list has the focus.
    auto* selectAll = ui.actions.selectAll;
    selectAll->setShortcut(QKeySequence::SelectAll);
    selectAll->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    ListView_Files->addAction(selectAll);
    connect(selectAll, &QAction::triggered, ListView_Files, &TListView::SelectAll);

    connect(ui.filter, &QLineEdit::textChanged, this, [this] { FilterChanged(); });
    connect(ui.wholeArchive, &QCheckBox::toggled, this, [this] { FilterChanged(); });
    ui.filter->installEventFilter(this);

    connect(session, &TArchiveSession::OpeningStarted, this, &TForm_Main::OpeningStarted);
    connect(session, &TArchiveSession::Opened, this, &TForm_Main::ShowOpened);
    connect(session, &TArchiveSession::OpenFailed, this, &TForm_Main::OpenFailed);
    connect(session, &TArchiveSession::Closed, this, &TForm_Main::ShowClosed);
    connect(tracker, &TJobTracker::EntryChosen, this, &TForm_Main::ShowValidatedEntry);
    connect(recentMenu, &TRecentArchivesMenu::Chosen, this,
            [this](const std::string& path) { OpenArchive(path); });

    connect(thumbnails, &TGalleryThumbnails::Arrived, this, &TForm_Main::PlaceThumbnail);
    connect(thumbnails, &TGalleryThumbnails::Finished, this, &TForm_Main::SettleThumbnails);
    galleryPriority->setSingleShot(true);
    galleryPriority->setInterval(30);
    connect(galleryPriority, &QTimer::timeout, this, &TForm_Main::PrioritizeVisibleThumbnails);
    connect(ListView_Files->IconView()->verticalScrollBar(), &QScrollBar::valueChanged,
            galleryPriority, qOverload<>(&QTimer::start));
}

bool TForm_Main::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ui.filter && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape) {
            ui.filter->clear();
            return true;
        }
        if (key->key() == Qt::Key_Down || key->key() == Qt::Key_Return ||
            key->key() == Qt::Key_Enter) {
            // On into the hits.
            ListView_Files->setFocus();
            if (ListView_Files->ItemIndex() < 0) ListView_Files->SetItemIndex(0);
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// ---- Form events -------------------------------------------------------------------------

void TForm_Main::FormCreate() {
    logPane = std::make_unique<TLogPane>(RichEdit_Log, ui.logPopup, ui.actions, nullptr);
    SetSnapshot(session->Current());
}

void TForm_Main::FormShow() {
    CloseArchive();
    LoadOptions();
    LoadSystemIcons();
    ApplyViewStyle(localOptions.galleryView);
    SetGalleryViewShown(localOptions.galleryView);
    SetExpandTreeShown(localOptions.fullyExpandTree);
    RestorePanes();
    SetPreviewShown(localOptions.previewPane);
    recentMenu->Load();

    RestoreWindowPlacement(*this, localOptions.mainForm);

    if (!commandLine.empty() && !commandLine.front().empty()) OpenArchive(commandLine.front());
    setAcceptDrops(true);
}

void TForm_Main::FormClose() {
    tracker->Silence();
    StopThumbnails();
    setAcceptDrops(false);
    StoreWindowPlacement(*this, localOptions.mainForm);
    StorePanes();
    SaveOptions();
    // The archive goes with the window: its views are emptied and nothing shows it any more.
    ListView_Files->Clear();
    session->Close();
    ImageList_LargeIcons.Clear();
    ImageList_SmallIcons.Clear();
    ImageList_SystemIcons.Clear();
}

void TForm_Main::RestorePanes() {
    const int treeWidth = localOptions.treeWidth;
    const int logHeight = localOptions.logHeight;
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
    std::vector<int> widths;
    std::istringstream in(localOptions.fileColumnWidths);
    std::string part;
    while (std::getline(in, part, ',')) widths.push_back(std::atoi(part.c_str()));
    // Widths from a damaged file are kept within reason.
    for (int& width : widths) width = std::clamp(width, 0, 4000);
    ListView_Files->SetColumnWidths(widths);
}

void TForm_Main::StorePanes() {
    localOptions.treeWidth = ui.horizontal->sizes().value(0);
    if (preview->isVisible()) localOptions.previewWidth = ui.horizontal->sizes().value(2);
    localOptions.logHeight = ui.vertical->sizes().value(1);
    std::string widths;
    for (int width : ListView_Files->ColumnWidths()) {
        if (!widths.empty()) widths += ",";
        widths += std::to_string(width);
    }
    localOptions.fileColumnWidths = widths;
}

void TForm_Main::showEvent(QShowEvent* event) {
    if (!shown) {
        shown = true;
        FormShow();
    }
    QMainWindow::showEvent(event);
}

void TForm_Main::closeEvent(QCloseEvent* event) {
    // The archive being read is not given up half way: the window closes once it is read.
    if (session->Opening()) {
        closeWhenOpened = true;
        event->ignore();
        return;
    }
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
    if (ListView_Files->ViewStyle() == TViewStyle::vsIcon) ListView_Files->Arrange();
}

// ---- Drop --------------------------------------------------------------------------------

void TForm_Main::dragEnterEvent(QDragEnterEvent* event) {
    // Our own rows dragged out do not come back in.
    if (event->source()) return;
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void TForm_Main::dropEvent(QDropEvent* event) {
    std::vector<std::string> paths;
    for (const QUrl& url : event->mimeData()->urls()) {
        // Only files of this machine count; anything else makes the drop hold no file.
        if (!url.isLocalFile()) return;
        paths.push_back(QFile::encodeName(url.toLocalFile()).toStdString());
    }
    event->acceptProposedAction();
    DropFiles(paths);
}

void TForm_Main::DropFiles(const std::vector<std::string>& paths) {
    if (paths.size() != 1) return;
    const std::string& path = paths.front();
    const std::string name = ExtractFileSystemName(path);
    const size_t dot = name.find_last_of('.');
    const std::string extension = dot == std::string::npos ? std::string() : name.substr(dot);
    std::string upper = extension;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (upper != ".PAK") {
        LogError(tr("Cannot open dropped file %1 (%2 files are not supported)")
                     .arg(Shown(path), Shown(extension))
                     .toStdString());
        return;
    }
    LogMessage(tr("Opening dropped file %1...").arg(Shown(path)).toStdString(), false);
    OpenArchive(path);
}

// ---- Archive lifecycle -------------------------------------------------------------------

bool TForm_Main::OpenArchive(std::string path) {
    if (path.empty()) {
        TFileDialogRequest request;
        request.title = tr("Open PAK").toStdString();
        request.filter = tr("PAK files|*.pak|All files|*.*").toStdString();
        request.initialDir = localOptions.lastPAKDir;
        request.fileName = "";
        path = services.ChooseOpenFile(this, request);
        if (path.empty()) return false;
    }
    if (session->Opening()) {
        LogError(tr("Cannot open %1 while %2 is being opened")
                     .arg(Shown(path), Shown(session->OpeningPath()))
                     .toStdString());
        return false;
    }
    reloading = false;
    return session->Open(path);
}

void TForm_Main::OpeningStarted(const std::string& path) {
    SetOpenCommandsEnabled();
    tracker->ShowOpening(path);
}

void TForm_Main::OpeningEnded() {
    tracker->OpeningEnded();
    SetOpenCommandsEnabled();
}

void TForm_Main::OpenFailed(const std::string&, const twFailures::Failure& failure) {
    OpeningEnded();
    reloading = false;
    if (closeWhenOpened) {
        // The window was closed meanwhile: it goes now, with the archive it had.
        closeWhenOpened = false;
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
    const int selected = reload ? SelectedNodeIndex() : -1;
    std::unique_ptr<ListViewState> state;
    if (selected >= 0) {
        state = std::make_unique<ListViewState>(ListView_Files);
        state->Capture();
    }
    // Jobs still running finish on the archive they were started on; they are stopped here
    // because what they would show belongs to the archive that goes.
    tracker->StopAll();
    localOptions.lastPAKDir = ExtractPathFolder(opened->archive.GetFilePath(), false);
    // The views hold nothing of the old archive past this point: they are rebuilt below.
    StopThumbnails();
    preview->Clear();
    ListView_Files->Clear();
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
    if (selected >= 0 && selected < NodeCount()) {
        folderTree->SelectNode(selected);
        state->Restore();
    }
}

void TForm_Main::SetSnapshot(ArchiveSnapshot value) {
    snapshot = std::move(value);
    tracker->SetShownArchive(snapshot->serial);
    rowSource->SetArchive(&snapshot->archive);
    nameIndex.Clear();
}

void TForm_Main::SetOpenCommandsEnabled() {
    // Each command has one action; its buttons and menu items show its state.
    const bool idle = !session->Opening();
    ui.actions.openPAK->setEnabled(idle);
    ui.actions.reloadPAK->setEnabled(idle && snapshot->IsOpen());
    ui.actions.closePAK->setEnabled(idle && snapshot->IsOpen());
    recentMenu->SetIdle(idle);
}

void TForm_Main::CloseArchive() {
    session->Close();
}

void TForm_Main::ShowClosed() {
    tracker->StopAll();
    StopThumbnails();
    preview->Clear();
    ListView_Files->Clear();
    SetSnapshot(session->Current());
    SetOpenCommandsEnabled();
    UpdateTitle();
    folderTree->Show(snapshot, localOptions.fullyExpandTree);
}

void TForm_Main::ReloadArchive() {
    // The command is disabled while nothing is open.
    if (!snapshot->IsOpen()) return;
    if (OpenArchive(snapshot->archive.GetFilePath())) reloading = true;
}

void TForm_Main::UpdateTitle() {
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

const twVX9::FolderNode& TForm_Main::NodeData(int index) const {
    return folderTree->Model().Node(index);
}

void TForm_Main::SetExpandTreeShown(bool on) {
    ExpandTree1->setChecked(on);
}

void TForm_Main::ExpandTree1Click() {
    localOptions.fullyExpandTree = !localOptions.fullyExpandTree;
    SetExpandTreeShown(localOptions.fullyExpandTree);
    folderTree->SetExpanded(localOptions.fullyExpandTree);
}

void TForm_Main::TreeView_FoldersChange() {
    FillFileList(false);
}

// ---- File list ---------------------------------------------------------------------------

std::string TForm_Main::GetSelectedFolderPath() const {
    return folderTree->SelectedPath();
}

const vxPakEntry* TForm_Main::EntryOfRow(int row) const {
    if (row < 0 || row >= ListView_Files->Count()) return nullptr;
    return &snapshot->archive.GetEntry(static_cast<int>(ListView_Files->Data(row)));
}

void TForm_Main::FillFileList(bool preserveState) {
    // The selection changes below refresh the labels only; the status follows once, at the end.
    const QScopedValueRollback<bool> fill(filling, true);
    StopThumbnails();
    Label_CurrentFilePath->clear();
    Button_CopyPath->hide();
    const std::string folder = GetSelectedFolderPath();
    if (folder.empty()) {
        {
            ListUpdate update(ListView_Files);
            ListView_Files->Clear();
        }
        Label_CurrentPath->clear();
        showingSearch = false;
        CountShownRows();
        UpdateStatus();
        return;
    }
    Label_CurrentPath->setText(folder == "/" ? QString() : Shown(folder));

    std::unique_ptr<ListViewState> state;
    if (preserveState) {
        state = std::make_unique<ListViewState>(ListView_Files);
        state->Capture();
    }

    {
        ListUpdate update(ListView_Files);
        ListView_Files->Clear();
        while (ImageList_LargeIcons.Count() - 1 >= baseIconCount + 1) {
            ImageList_LargeIcons.Delete(ImageList_LargeIcons.Count() - 1);
        }
        while (ImageList_SmallIcons.Count() - 1 >= baseIconCount + 1) {
            ImageList_SmallIcons.Delete(ImageList_SmallIcons.Count() - 1);
        }

        std::fill(std::begin(assetKey), std::end(assetKey), uint8_t{0});
        if (localOptions.galleryView) {
            MakeAssetKey(localOptions.assetKeyPhrase, assetKey);  // empty: the built-in phrase
        }
        FillRows();
        // Thumbnails made before land with the rows; the others follow.
        StartThumbnails();
    }
    CountShownRows();

    if (state) {
        state->Restore();
    } else if (ListView_Files->Count() > 0) {
        ListView_Files->SetItemIndex(0);
    }
    UpdateStatus();
    // Once the icons are laid out, the rows on screen are made first.
    if (thumbnails->Pending()) galleryPriority->start(0);
}

void TForm_Main::FillRows() {
    showingSearch = searchWholeArchive && !filter.Empty() && snapshot->archive.IsOpen();
    // The hits' folder shows beside their name, both in view of a window of the usual size.
    ListView_Files->ShowColumnBeside(kColumnFolder, kColumnName, showingSearch,
                                     ListView_Files->fontMetrics().horizontalAdvance('0') * 12);
    if (showingSearch) {
        // Hits over the whole archive: the rows are the hits, without thumbnails.
        if (nameIndex.Empty()) nameIndex.Build(snapshot->archive);
        ListView_Files->SetFilter(nullptr);
        for (int i : nameIndex.Find(filter, snapshot->archive)) {
            ListView_Files->AddRow(i, localOptions.useSystemIcons ? -1 : 0, -1);
        }
        return;
    }
    ApplyRowFilter();
    for (int i : snapshot->index.FilesOf(GetSelectedFolderPath())) {
        const vxPakEntry& entry = snapshot->archive.GetEntry(i);
        if (entry.IsEmpty()) continue;
        const std::string caption = ExtractPathFileName(entry.GetPath());
        // A row that may get a thumbnail shows its icon until the thumbnail comes.
        if (localOptions.galleryView && twJobs::HasPreviewKind(caption)) {
            galleryRow.emplace(i, ListView_Files->ModelCount());
            galleryEntries.push_back(i);
        }
        if (localOptions.useSystemIcons) {
            ListView_Files->AddRow(i, fileTypeIcons.IconIndexOf(caption) + 1, 0);
        } else {
            ListView_Files->AddRow(i, 0, -1);
        }
    }
}

void TForm_Main::ApplyRowFilter() {
    if (filter.Empty()) {
        ListView_Files->SetFilter(nullptr);
        return;
    }
    ListView_Files->SetFilter([this](intptr_t rowData) {
        return filter.Matches(snapshot->archive.GetEntry(static_cast<int>(rowData)).GetPath());
    });
}

void TForm_Main::SetFilter(const std::string& text, bool wholeArchive) {
    const QSignalBlocker blockText(ui.filter);
    const QSignalBlocker blockWhole(ui.wholeArchive);
    ui.filter->setText(QString::fromStdString(text));
    ui.wholeArchive->setChecked(wholeArchive);
    FilterChanged();
}

void TForm_Main::FilterChanged() {
    filter = NameFilter(ui.filter->text().toStdString());
    searchWholeArchive = ui.wholeArchive->isChecked();
    const bool search = searchWholeArchive && !filter.Empty() && snapshot->archive.IsOpen();
    if (search || showingSearch) {
        // The rows themselves change: hits of the whole archive, or the folder again.
        FillFileList(false);
        return;
    }
    // The folder's rows stay; the proxy shows those the filter lets through.
    const QScopedValueRollback<bool> fill(filling, true);
    ApplyRowFilter();
    ListView_Files->InvalidateFilter();
    CountShownRows();
    if (ListView_Files->ItemIndex() < 0 && ListView_Files->Count() > 0) {
        ListView_Files->SetItemIndex(0);
    }
    ListView_FilesChange();
    UpdateStatus();
}

void TForm_Main::StartThumbnails() {
    if (galleryEntries.empty()) return;
    galleryRatio = ListView_Files->devicePixelRatioF();
    const auto side = [this](const TImageList& list) {
        return std::max(1, qRound(list.Width() * galleryRatio));
    };
    thumbnails->Start(snapshot->archive, galleryEntries, assetKey, side(ImageList_LargeIcons),
                      side(ImageList_SmallIcons));
}

void TForm_Main::StopThumbnails() {
    thumbnails->Cancel();
    galleryPriority->stop();
    galleryEntries.clear();
    galleryRow.clear();
}

void TForm_Main::PlaceThumbnail(int entry,
                                const std::shared_ptr<const twJobs::Thumbnail>& thumbnail) {
    const auto row = galleryRow.find(entry);
    if (row == galleryRow.end()) return;
    const auto pixmap = [this](const Bitmap& bitmap) {
        // A copy: the pixmap must not point into the cache's bitmap.
        QPixmap made = QPixmap::fromImage(QImage(bitmap.Bits(), bitmap.Width(), bitmap.Height(),
                                                 bitmap.Stride(), QImage::Format_ARGB32)
                                              .copy());
        made.setDevicePixelRatio(galleryRatio);
        return made;
    };
    // Small first: both lists keep the same count, so one index means one picture in both.
    ImageList_SmallIcons.AddPixmap(pixmap(thumbnail->small));
    const int index = ImageList_LargeIcons.AddPixmap(pixmap(thumbnail->large));
    ListView_Files->SetRowImage(row->second, index, -1);
}

void TForm_Main::SettleThumbnails() {
    // They came in the order they were made: put them in row order, as a fill in one go
    // would have them.
    const int first = baseIconCount + 1;
    std::vector<std::pair<int, int>> rows;  // model row, image index, for rows with a thumbnail
    for (int entry : galleryEntries) {
        const int row = galleryRow.at(entry);
        const int image = ListView_Files->RowImageIndex(row);
        if (image >= first) rows.push_back({row, image});
    }
    std::sort(rows.begin(), rows.end());
    bool inOrder = true;
    for (size_t i = 0; i < rows.size(); ++i)
        inOrder &= rows[i].second == first + static_cast<int>(i);
    if (inOrder) return;
    std::vector<QPixmap> large, small;
    for (const auto& [row, image] : rows) {
        large.push_back(ImageList_LargeIcons.Image(image));
        small.push_back(ImageList_SmallIcons.Image(image));
    }
    while (ImageList_LargeIcons.Count() > first)
        ImageList_LargeIcons.Delete(ImageList_LargeIcons.Count() - 1);
    while (ImageList_SmallIcons.Count() > first)
        ImageList_SmallIcons.Delete(ImageList_SmallIcons.Count() - 1);
    for (size_t i = 0; i < rows.size(); ++i) {
        ImageList_SmallIcons.AddPixmap(small[i]);
        ListView_Files->SetRowImage(rows[i].first, ImageList_LargeIcons.AddPixmap(large[i]), -1);
    }
}

void TForm_Main::PrioritizeVisibleThumbnails() {
    if (!thumbnails->Pending() || ListView_Files->ViewStyle() != TViewStyle::vsIcon) return;
    std::vector<int> visible;
    for (intptr_t row : ListView_Files->VisibleRowData()) visible.push_back(static_cast<int>(row));
    thumbnails->Prioritize(visible);
}

void TForm_Main::LoadSystemIcons() {
    if (!localOptions.useSystemIcons) return;
    fileTypeIcons.Load();
    for (int i = 0; i < fileTypeIcons.Count(); ++i) {
        const QIcon& icon = fileTypeIcons.Icon(i);
        // Drawn at each list's own size rather than stretched from the small picture.
        ImageList_LargeIcons.AddIcon(icon);
        ImageList_SmallIcons.AddIcon(icon);
    }
    baseIconCount = fileTypeIcons.Count();
    LogMessage(tr("Loaded system icons").toStdString(), false);
}

void TForm_Main::ApplyViewStyle(bool gallery) {
    if (gallery) {
        ListView_Files->SetViewStyle(TViewStyle::vsIcon);
        ListView_Files->SetBackgroundColour(QColor(kGalleryBackground));
    } else {
        ListView_Files->SetViewStyle(TViewStyle::vsReport);
        ListView_Files->ResetBackgroundColour();
    }
    localOptions.galleryView = gallery;
    FillFileList(true);
}

void TForm_Main::SetGalleryViewShown(bool on) {
    GalleryView1->setChecked(on);
}

void TForm_Main::SetPreviewShown(bool on) {
    localOptions.previewPane = on;
    ui.actions.previewPane->setChecked(on);
    if (on == !preview->isHidden()) return;
    if (!on) {
        localOptions.previewWidth = ui.horizontal->sizes().value(2);
        preview->hide();
        preview->Clear();
        return;
    }
    // The pane takes its width from the list: as stored, else a third of the list, or what its
    // picture tools need when that is more (the list keeps 120 pixels at least).
    QList<int> sizes = ui.horizontal->sizes();
    const int list = sizes.value(1);
    const int stored = localOptions.previewWidth;
    const int first = std::max(list / 3, preview->RoomForTools());
    const int width = std::clamp(stored > 0 ? stored : first, 120, std::max(120, list - 120));
    preview->show();
    sizes = ui.horizontal->sizes();
    if (sizes.size() == 3) {
        sizes[1] = std::max(1, list - width);
        sizes[2] = width;
        ui.horizontal->setSizes(sizes);
    }
    UpdatePreview();
}

void TForm_Main::PreviewPane1Click() {
    SetPreviewShown(ui.actions.previewPane->isChecked());
}

void TForm_Main::UpdatePreview() {
    if (preview->isHidden()) return;
    const vxPakEntry* entry = EntryOfRow(ListView_Files->ItemIndex());
    if (!entry) {
        preview->Clear();
        return;
    }
    preview->ShowEntry(snapshot->archive, snapshot->serial,
                       static_cast<int>(ListView_Files->Data(ListView_Files->ItemIndex())),
                       assetKey);
}

void TForm_Main::GalleryView1Click() {
    localOptions.galleryView = !localOptions.galleryView;
    SetGalleryViewShown(localOptions.galleryView);
    ApplyViewStyle(localOptions.galleryView);
}

void TForm_Main::ListView_FilesChange() {
    if (!filling) UpdateStatus();
    UpdatePreview();
    const vxPakEntry* entry = EntryOfRow(ListView_Files->ItemIndex());
    if (!entry) {
        Label_CurrentFilePath->clear();
        Button_CopyPath->hide();
        return;
    }
    // A hit of the whole archive names its own folder; a row of the folder follows the
    // tree node's spelling of it.
    const QString folder = showingSearch ? Shown(entry->GetFolder()) : Label_CurrentPath->text();
    Label_CurrentFilePath->setText(folder + Shown(entry->GetFileName()));
    Button_CopyPath->show();
}

std::vector<int> TForm_Main::SelectedEntries() const {
    std::vector<int> entries;
    for (int row : ListView_Files->SelectedRows()) {
        entries.push_back(static_cast<int>(ListView_Files->Data(row)));
    }
    return entries;
}

void TForm_Main::CountShownRows() {
    shownBytes = 0;
    shownCount = ListView_Files->Count();
    ListView_Files->ForEachShownData([this](intptr_t entry) {
        const int32_t size = snapshot->archive.GetEntry(static_cast<int>(entry)).GetSize();
        if (size > 0) shownBytes += static_cast<uint64_t>(size);
    });
}

void TForm_Main::UpdateStatus() {
    // The shown rows are counted when they are filled or filtered; a list emptied elsewhere
    // (a closing window) is counted again here.
    if (ListView_Files->Count() != shownCount) CountShownRows();
    uint64_t selectedBytes = 0;
    const std::vector<int> selected = SelectedEntries();
    for (int i : selected) {
        const int32_t size = snapshot->archive.GetEntry(i).GetSize();
        if (size > 0) selectedBytes += static_cast<uint64_t>(size);
    }
    const auto files = [](uint64_t n) {
        return n == 1 ? tr("1 file") : tr("%1 files").arg(static_cast<qulonglong>(n));
    };
    const QString where = showingSearch ? tr("Found: %1, %2") : tr("Folder: %1, %2");
    ui.statusFolder->setText(
        where.arg(files(static_cast<uint64_t>(shownCount)), FormatByteSize(shownBytes)));
    ui.statusSelection->setText(
        tr("Selected: %1, %2").arg(files(selected.size()), FormatByteSize(selectedBytes)));
    ui.statusArchive->setText(
        snapshot->archive.IsOpen()
            ? tr("Archive: %1, %2").arg(files(snapshot->files), FormatByteSize(snapshot->bytes))
            : tr("No archive open"));
}

std::vector<std::string> TForm_Main::StatusTexts() const {
    return {ui.statusFolder->text().toStdString(), ui.statusSelection->text().toStdString(),
            ui.statusArchive->text().toStdString()};
}

bool TForm_Main::ShowEntryInFolder(int entryIndex) {
    if (entryIndex < 0 || entryIndex >= snapshot->archive.GetEntryCount()) return false;
    const int node =
        folderTree->NodeOfFolder(twVX9::EntryFolderPath(snapshot->archive.GetEntry(entryIndex)));
    if (node < 0) return false;
    {
        const QSignalBlocker blockText(ui.filter);
        ui.filter->clear();
    }
    filter = NameFilter();
    folderTree->SelectNode(node);
    // The tree may already show that folder, with the hits still listed.
    if (showingSearch) FillFileList(false);
    const int row = ListView_Files->RowOfData(entryIndex);
    if (row < 0) return false;
    ListView_Files->SetItemIndex(row);
    ListView_Files->MakeVisible(row);
    return true;
}

void TForm_Main::ShowSelectedInFolder() {
    const vxPakEntry* entry = EntryOfRow(ListView_Files->ItemIndex());
    if (!entry) return;
    ShowEntryInFolder(static_cast<int>(ListView_Files->Data(ListView_Files->ItemIndex())));
}

// ---- Archive and window commands ---------------------------------------------------------

void TForm_Main::OpenPAK1Click() {
    OpenArchive(std::string());
}
void TForm_Main::ClosePAK1Click() {
    CloseArchive();
}
void TForm_Main::ReloadPAK1Click() {
    ReloadArchive();
}
void TForm_Main::Close1Click() {
    close();
}

// ---- Entry commands ----------------------------------------------------------------------

twPlatform::OutputFolder TForm_Main::CacheFolderOfArchive() const {
    return ArchiveCacheFolder(DisplayText(snapshot->archive.GetFileName()));
}

void TForm_Main::ExtractSelectedEntry(bool saveAs, bool openAfterExtract) {
    const int row = ListView_Files->ItemIndex();
    if (!EntryOfRow(row)) return;
    ExtractEntry(static_cast<int>(ListView_Files->Data(row)), saveAs, openAfterExtract);
}

void TForm_Main::ExtractEntry(int index, bool saveAs, bool openAfterExtract) {
    const vxPakEntry& entry = snapshot->archive.GetEntry(index);
    const std::string name = DisplayText(entry.GetFileName());
    if (tracker->RefuseEntryRead(saveAs ? tr("Cannot save %1 while %2 is being read")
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
        SaveDialog_SaveFile.fileName =
            ExtractPathFolder(SaveDialog_SaveFile.fileName, false) + fileName;
        destPath = services.ChooseSaveFile(this, SaveDialog_SaveFile);
        if (destPath.empty()) return;
        SaveDialog_SaveFile.fileName = destPath;
        destFolder = ExtractPathFolder(destPath, false);
    } else {
        // Made, and entered never through a link, as the file is written.
        destFolder = CacheFolderOfArchive();
        const std::string folder = destFolder.Text() + kPathSeparator;
        if (fileName.empty()) {
            twFailures::Failure failure(twFailures::WriteCode::CreateFile, folder + name);
            const std::string error =
                TranslatedFailure(failure.Because(std::move(unwritable))).toStdString();
            services.ShowMessage(this, error, tr("Unable to extract file").toStdString(),
                                 TMessageIcon::Error);
            LogError(error);
            return;
        }
        destPath = folder + fileName;
    }

    // Through a new temporary file renamed into place, never over the open archive.
    const std::string rawName = entry.GetFileName();
    const uint64_t serial = snapshot->serial;
    tracker->StartEntryRead(
        snapshot->archive, (saveAs ? tr("Saving %1...") : tr("Extracting %1...")).arg(Q(name)),
        Q(name),
        [index, destPath, destFolder](vxPakFile& own, const twJobs::JobControl& control) {
            return twJobs::ExtractEntryToFolder(own, index, destFolder,
                                                ExtractFileSystemName(destPath), control);
        },
        [this, index, name, rawName, destPath, serial,
         openAfterExtract](const twJobs::EntryResult& result) {
            ReportExtraction(result, index, name, rawName, destPath, serial, openAfterExtract);
        });
}

void TForm_Main::ReportExtraction(const twJobs::EntryResult& result, int index,
                                  const std::string& name, const std::string& rawName,
                                  const std::string& destPath, uint64_t serial,
                                  bool openAfterExtract) {
    if (result.status == twJobs::EntryStatus::NotRun) {
        LogError(
            tr("Stopped reading %1 because the PAK file was closed").arg(Q(name)).toStdString());
        return;
    }
    if (result.status != twJobs::EntryStatus::Done &&
        result.status != twJobs::EntryStatus::Mismatch) {
        const std::string error = TranslatedFailure(result.failure).toStdString();
        services.ShowMessage(this, error, tr("Unable to extract file").toStdString(),
                             TMessageIcon::Error);
        LogError(error);
        return;
    }
    if (result.status == twJobs::EntryStatus::Mismatch) {
        LogError(tr("File checksum (%1) does not match PAK checksum (%2) for %3")
                     .arg(QString::number(result.computed), QString::number(result.stored),
                          Shown(destPath))
                     .toStdString());
    }
    if (!openAfterExtract) {
        LogMessage(tr("Extracted %1 to %2").arg(Q(name), Shown(destPath)).toStdString(), false);
        return;
    }
    const std::string refusal = ReasonNotToOpen(rawName, destPath);
    if (!refusal.empty()) {
        LogError(tr("Extracted %1 to %2 but did not open it: %3")
                     .arg(Q(name), Shown(destPath), Q(refusal))
                     .toStdString());
        // The offer to save it stands while the archive it came from is still the one open.
        if (serial == snapshot->serial &&
            services.Confirm(this,
                             tr("%1 was not opened: %2. Opening it would run it.\n\n"
                                "Save it to a file instead?")
                                 .arg(Q(name), Q(refusal))
                                 .toStdString(),
                             tr("Not opened").toStdString(), tr("Save File...").toStdString())) {
            ExtractEntry(index, true, false);
        }
        return;
    }
    if (services.OpenLocalPath(destPath)) {
        LogMessage(
            tr("Extracted %1 to %2 and opened file").arg(Q(name), Shown(destPath)).toStdString(),
            false);
    } else {
        LogError(tr("Extracted %1 to %2 but the desktop could not open it")
                     .arg(Q(name), Shown(destPath))
                     .toStdString());
    }
}

void TForm_Main::ListView_FilesDblClick() {
    ExtractSelectedEntry(false, true);
}

void TForm_Main::SaveFile1Click() {
    ExtractSelectedEntry(true, false);
}

void TForm_Main::Button_CopyPathClick() {
    const std::string path = Label_CurrentFilePath->text().toStdString();
    if (path.empty()) {
        LogError(
            tr("Cannot copy file to clipboard path because no file is selected").toStdString());
        return;
    }
    services.SetClipboardText(path);
    LogMessage(tr("Copied '%1' to clipboard").arg(Shown(services.GetClipboardText())).toStdString(),
               true);
}

void TForm_Main::ValidateFile1Click() {
    const vxPakEntry* selected = EntryOfRow(ListView_Files->ItemIndex());
    if (!selected) {
        LogError(tr("Cannot validate file because no file is selected").toStdString());
        return;
    }
    const QString name = Q(DisplayText(selected->GetFileName()));
    if (tracker->RefuseEntryRead(tr("Cannot validate %1 while %2 is being read"), name)) return;
    const int index = static_cast<int>(ListView_Files->Data(ListView_Files->ItemIndex()));
    // Read piece by piece: memory stays in the order of a chunk whatever the entry's size.
    tracker->StartEntryRead(
        snapshot->archive, tr("Validating %1...").arg(name), name,
        [index](vxPakFile& own, const twJobs::JobControl& control) {
            return twJobs::ValidateEntry(own, index, control);
        },
        [this, name](const twJobs::EntryResult& result) { ReportValidation(result, name); });
}

void TForm_Main::ReportValidation(const twJobs::EntryResult& result, const QString& name) {
    if (result.status == twJobs::EntryStatus::NotRun) {
        LogError(tr("Stopped reading %1 because the PAK file was closed").arg(name).toStdString());
        return;
    }
    if (result.status == twJobs::EntryStatus::Unreadable) {
        // No checksum of data that was never read.
        const std::string error = TranslatedFailure(result.failure).toStdString();
        services.ShowMessage(this, error, tr("Validate Failed").toStdString(), TMessageIcon::Error);
        LogError(error);
        return;
    }
    const uint32_t computed = result.computed;
    const uint32_t stored = result.stored;
    if (computed == stored) {
        services.ShowMessage(this,
                             tr("File checksum (%1) matches PAK checksum (%2)")
                                 .arg(QString::number(computed), QString::number(stored))
                                 .toStdString(),
                             tr("Validate Successful").toStdString(), TMessageIcon::Information);
    } else {
        services.ShowMessage(this,
                             tr("File checksum (%1) does not match PAK checksum (%2)")
                                 .arg(QString::number(computed), QString::number(stored))
                                 .toStdString(),
                             tr("Validate Failed").toStdString(), TMessageIcon::Error);
    }
}

void TForm_Main::OpenCacheFolder1Click() {
    services.OpenLocalPath(ResolveCacheFolder());
}

void TForm_Main::About1Click() {
    if (!aboutBox) return;
    FillAboutLabels(*aboutBox);
    aboutBox->exec();
}

// ---- Jobs over many entries --------------------------------------------------------------

std::string TForm_Main::ChooseDestination(const std::string& title) {
    const std::string folder = services.ChooseFolder(this, title, lastExtractFolder);
    if (!folder.empty()) lastExtractFolder = folder;
    return folder;
}

void TForm_Main::ExtractEntries(std::vector<int> entries, const std::string& title) {
    if (!snapshot->archive.IsOpen() || entries.empty()) return;
    const std::string folder = ChooseDestination(title);
    if (folder.empty()) return;
    TJobRequest request;
    request.kind = TJobRequest::Kind::Extract;
    request.archive = SharedArchive();
    request.serial = snapshot->serial;
    request.entries = std::move(entries);
    request.outputFolder = folder;
    request.title = title;
    tracker->Enqueue(std::move(request));
}

void TForm_Main::ValidateEntries(std::vector<int> entries, const std::string& title) {
    if (!snapshot->archive.IsOpen() || entries.empty()) return;
    TJobRequest request;
    request.kind = TJobRequest::Kind::Validate;
    request.archive = SharedArchive();
    request.serial = snapshot->serial;
    request.entries = std::move(entries);
    request.title = title;
    tracker->Enqueue(std::move(request));
}

void TForm_Main::ExtractSelectedTo() {
    ExtractEntries(SelectedEntries(), tr("Extract To").toStdString());
}

void TForm_Main::ExtractFolderTo() {
    const std::string folder = GetSelectedFolderPath();
    if (folder.empty() || !snapshot->archive.IsOpen()) return;
    ExtractEntries(twVX9::EntriesUnderFolder(snapshot->archive, folder),
                   tr("Extract Folder %1 To").arg(Shown(folder)).toStdString());
}

void TForm_Main::ExtractAll() {
    if (!snapshot->archive.IsOpen()) return;
    ExtractEntries(twVX9::AllEntries(snapshot->archive), tr("Extract All To").toStdString());
}

void TForm_Main::ValidateFolder() {
    const std::string folder = GetSelectedFolderPath();
    if (folder.empty() || !snapshot->archive.IsOpen()) return;
    ValidateEntries(twVX9::EntriesUnderFolder(snapshot->archive, folder),
                    tr("Validate Folder %1").arg(Shown(folder)).toStdString());
}

void TForm_Main::ValidateAll() {
    if (!snapshot->archive.IsOpen()) return;
    ValidateEntries(twVX9::AllEntries(snapshot->archive), tr("Validate All").toStdString());
}

std::shared_ptr<const vxPakFile> TForm_Main::SharedArchive() const {
    return std::shared_ptr<const vxPakFile>(snapshot, &snapshot->archive);
}

bool TForm_Main::ShowValidatedEntry(uint64_t serial, int entryIndex) {
    if (serial != snapshot->serial || !snapshot->archive.IsOpen() || entryIndex < 0 ||
        entryIndex >= snapshot->archive.GetEntryCount()) {
        LogError(tr("Cannot select the entry: the archive it was validated in has been closed or "
                    "replaced since")
                     .toStdString());
        return false;
    }
    if (!ShowEntryInFolder(entryIndex)) {
        LogError(tr("%1: cannot be selected in the list")
                     .arg(Shown(snapshot->archive.GetEntry(entryIndex).GetPath()))
                     .toStdString());
        return false;
    }
    return true;
}

// ---- Dragging entries out ----------------------------------------------------------------

QList<QUrl> TForm_Main::ExtractForDrag(const std::vector<intptr_t>& rows) {
    QList<QUrl> urls;
    if (!snapshot->archive.IsOpen()) return urls;
    std::vector<int> entries;
    uint64_t declared = 0;
    for (intptr_t rowData : rows) {
        const int index = static_cast<int>(rowData);
        if (index < 0 || index >= snapshot->archive.GetEntryCount()) continue;
        entries.push_back(index);
        const int32_t size = snapshot->archive.GetEntry(index).GetSize();
        if (size > 0) declared += static_cast<uint64_t>(size);
    }
    if (entries.empty()) return urls;
    // The drop target waits for the files, so the drag writes them before it starts: only as
    // many as are written in a moment. Larger selections go through the job.
    if (entries.size() > kDragMaxEntries || declared > kDragMaxBytes) {
        LogError(tr("Cannot drag %1 files (%2): at most %3 files and %4 can be dragged; use "
                    "Extract To... for more")
                     .arg(QString::number(entries.size()), FormatByteSize(declared),
                          QString::number(kDragMaxEntries), FormatByteSize(kDragMaxBytes))
                     .toStdString());
        return urls;
    }

    // Into the archive's cache folder, keeping the archive's folders: two hits of the same
    // name in different folders are two files; the plan refuses unsafe paths and clashes, and
    // each file is written to a new temporary file and renamed into place.
    const twPlatform::OutputFolder folder = CacheFolderOfArchive();
    const twJobs::ExtractPlan plan = twJobs::PlanExtraction(snapshot->archive, entries);
    for (const twJobs::EntryResult& skipped : plan.skipped)
        TJobTracker::LogEntryFailure(snapshot->archive, skipped);
    twJobs::JobControl control;
    control.reportDone = true;
    const twJobs::JobResult result =
        twJobs::RunExtraction(snapshot->archive, plan, folder, control);
    if (result.fatal) LogError(TranslatedFailure(result.fatal).toStdString());

    std::unordered_map<int, const twJobs::PlannedFile*> planned;
    for (const twJobs::PlannedFile& file : plan.files) planned.emplace(file.index, &file);
    for (const twJobs::EntryResult& entry : result.entries) {
        const bool written = entry.status == twJobs::EntryStatus::Done ||
                             entry.status == twJobs::EntryStatus::Mismatch;
        if (entry.status != twJobs::EntryStatus::Done)
            TJobTracker::LogEntryFailure(snapshot->archive, entry);
        const auto file = planned.find(entry.index);
        if (!written || file == planned.end()) continue;
        std::string path = folder.Text();
        for (size_t i = 0; i < file->second->components.size(); ++i) {
            path += kPathSeparator;
            path += file->second->components[i];
        }
        // A name the desktop's file names cannot carry (not in the system's encoding) cannot
        // be handed over as a URL that leads back to it.
        const QString local = QFile::decodeName(QByteArray::fromStdString(path));
        if (QFile::encodeName(local).toStdString() != path) {
            LogError(tr("%1: the name cannot be handed over by dragging")
                         .arg(Shown(path))
                         .toStdString());
            continue;
        }
        urls.push_back(QUrl::fromLocalFile(local));
    }
    if (!urls.isEmpty()) {
        LogMessage(tr("Extracted %1 files for dragging").arg(urls.size()).toStdString(), false);
    }
    return urls;
}
