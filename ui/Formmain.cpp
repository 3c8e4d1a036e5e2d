#include "ui/Formmain.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QStyle>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <cctype>

#include "images/Assetimage.h"
#include "images/Bitmaphelpers.h"
#include "support/App.h"
#include "support/Appinfo.h"
#include "support/Filesystem.h"
#include "support/Logger.h"
#include "support/Options.h"
#include "support/Platform.h"
#include "ui/Formabout.h"
#include "ui/Listview.h"
#include "ui/Listviewstate.h"
#include "ui/Richedithelpers.h"
#include "ui/Uiservices.h"

using twVX9::vxPakEntry;
using twVX9::vxPakFile;

namespace {

// Begin/end update of the list's items as a scope, so that a fill cut short by an exception
// (the application shows it and goes on) does not leave the list frozen.
class ListUpdate {
  public:
    explicit ListUpdate(TListView* list) : list(list) { list->BeginUpdate(); }
    ~ListUpdate() { list->EndUpdate(); }
    ListUpdate(const ListUpdate&) = delete;
    ListUpdate& operator=(const ListUpdate&) = delete;

  private:
    TListView* list;
};

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

// The selection stays highlighted while the control does not have the focus.
void KeepSelectionVisible(QWidget* widget) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Inactive, QPalette::Highlight,
                     palette.color(QPalette::Active, QPalette::Highlight));
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                     palette.color(QPalette::Active, QPalette::HighlightedText));
    widget->setPalette(palette);
}

constexpr QRgb kGalleryBackground = 0xABABAB;

// A label that shortens a path too long for it in the middle, keeping both ends.
class TPathLabel : public QLabel {
  public:
    using QLabel::QLabel;

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QRect area = contentsRect();
        const QString shown = fontMetrics().elidedText(text(), Qt::ElideMiddle, area.width());
        style()->drawItemText(&painter, area, alignment(), palette(), isEnabled(), shown,
                              foregroundRole());
    }
};

}  // namespace

TForm_Main::TForm_Main(UiServices& services, std::vector<std::string> args, QWidget* parent)
    : QMainWindow(parent), services(services), commandLine(std::move(args)) {
    setObjectName("Form_Main");
    setWindowTitle("Form_Main");
    SetUpIconTheme();
    CreateControls();
    CreateMenus();
    CreateToolBar();
    ConnectEntryCommands();
    resize(968, 608 + ToolBar1->sizeHint().height() + menuBar()->sizeHint().height());
    FormCreate();
}

TForm_Main::~TForm_Main() {
    if (GetLogSink() == logSink.get()) SetLogSink(nullptr);
}

void TForm_Main::CreateControls() {
    auto* central = new QWidget(this);
    setCentralWidget(central);
    auto* outer = new QVBoxLayout(central);
    outer->setContentsMargins(4, 4, 4, 4);

    auto* vertical = new QSplitter(Qt::Vertical, central);
    outer->addWidget(vertical);
    auto* horizontal = new QSplitter(Qt::Horizontal, vertical);

    auto* left = new QWidget(horizontal);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    Label_CurrentPath = new TPathLabel(left);
    Label_CurrentPath->setObjectName("Label_CurrentPath");
    Label_CurrentPath->setTextFormat(Qt::PlainText);
    Label_CurrentPath->setMinimumWidth(1);
    Label_CurrentPath->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    TreeView_Folders = new QTreeWidget(left);
    TreeView_Folders->setObjectName("TreeView_Folders");
    TreeView_Folders->setHeaderHidden(true);
    TreeView_Folders->setColumnCount(1);
    TreeView_Folders->setIndentation(19);
    TreeView_Folders->setUniformRowHeights(true);
    TreeView_Folders->setSelectionMode(QAbstractItemView::SingleSelection);
    TreeView_Folders->setSelectionBehavior(QAbstractItemView::SelectRows);
    TreeView_Folders->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TreeView_Folders->setAllColumnsShowFocus(true);
    TreeView_Folders->setSortingEnabled(false);
    TreeView_Folders->setIconSize(QSize(16, 16));
    KeepSelectionVisible(TreeView_Folders);
    leftLayout->addWidget(Label_CurrentPath);
    leftLayout->addWidget(TreeView_Folders);

    auto* right = new QWidget(horizontal);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    auto* pathRow = new QHBoxLayout;
    Label_CurrentFilePath = new QLabel(right);
    Label_CurrentFilePath->setObjectName("Label_CurrentFilePath");
    Label_CurrentFilePath->setTextFormat(Qt::PlainText);
    Label_CurrentFilePath->setTextInteractionFlags(Qt::TextSelectableByMouse);
    Label_CurrentFilePath->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    QFont bold = Label_CurrentFilePath->font();
    bold.setBold(true);
    Label_CurrentFilePath->setFont(bold);
    Button_CopyPath = new QPushButton("Copy Path", right);
    Button_CopyPath->setObjectName("Button_CopyPath");
    Button_CopyPath->setFixedHeight(Button_CopyPath->sizeHint().height() - 4);
    pathRow->addWidget(Label_CurrentFilePath, 1);
    pathRow->addWidget(Button_CopyPath);
    ListView_Files = new TListView(right);
    ListView_Files->setObjectName("ListView_Files");
    ListView_Files->AddColumn("Filename", 250);
    ListView_Files->AddColumn("Offset", 100);
    ListView_Files->AddColumn("Size", 100);
    ListView_Files->AddColumn("Checksum", 100);
    ListView_Files->SetLargeImages(&ImageList_LargeIcons);
    ListView_Files->SetSmallImages(&ImageList_SmallIcons);
    rightLayout->addLayout(pathRow);
    rightLayout->addWidget(ListView_Files);

    horizontal->addWidget(left);
    horizontal->addWidget(right);
    horizontal->setStretchFactor(1, 1);
    horizontal->setSizes({329, 968 - 329});

    GroupBox_Log = new QGroupBox("Log", vertical);
    GroupBox_Log->setObjectName("GroupBox_Log");
    auto* logLayout = new QVBoxLayout(GroupBox_Log);
    logLayout->setContentsMargins(4, 4, 4, 4);
    RichEdit_Log = new QTextEdit(GroupBox_Log);
    RichEdit_Log->setObjectName("RichEdit_Log");
    RichEdit_Log->setReadOnly(true);
    RichEdit_Log->setAcceptRichText(false);
    RichEdit_Log->setLineWrapMode(QTextEdit::WidgetWidth);
    RichEdit_Log->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    RichEdit_Log->setPlainText("RichEdit_Log");
    logLayout->addWidget(RichEdit_Log);
    vertical->addWidget(horizontal);
    vertical->addWidget(GroupBox_Log);
    vertical->setStretchFactor(0, 1);
    vertical->setSizes({440, 150});

    // The list's default file icon and the tree's folder icon.
    ImageList_LargeIcons.AddIcon(ThemeIcon("application-x-generic", QStyle::SP_FileIcon));
    ImageList_SmallIcons.AddIcon(ThemeIcon("application-x-generic", QStyle::SP_FileIcon));
    ImageList_FolderIcons.AddIcon(ThemeIcon("folder", QStyle::SP_DirIcon));

    connect(TreeView_Folders, &QTreeWidget::itemSelectionChanged, this,
            &TForm_Main::TreeView_FoldersChange);
    connect(ListView_Files, &TListView::Change, this, &TForm_Main::ListView_FilesChange);
}

void TForm_Main::CreateMenus() {
    auto action = [this](QMenu* menu, const char* name, const char* caption) {
        QAction* item = menu->addAction(caption);
        item->setObjectName(name);
        return item;
    };
    File1 = menuBar()->addMenu("&File");
    File1->setObjectName("File1");
    OpenPAK1 = action(File1, "OpenPAK1", "&Open PAK");
    ReloadPAK1 = action(File1, "ReloadPAK1", "&Reload PAK");
    ReloadPAK1->setShortcut(Qt::Key_F5);
    ClosePAK1 = action(File1, "ClosePAK1", "C&lose PAK");
    File1->addSeparator();
    SaveFile1 = action(File1, "SaveFile1", "&Save File");
    SaveFile1->setShortcut(Qt::Key_F2);
    ValidateFile1 = action(File1, "ValidateFile1", "&Validate File");
    ValidateFile1->setShortcut(Qt::Key_F4);
    File1->addSeparator();
    Close1 = action(File1, "Close1", "&Close");

    View1 = menuBar()->addMenu("&View");
    View1->setObjectName("View1");
    OpenCacheFolder1 = action(View1, "OpenCacheFolder1", "Open &Cache Folder");
    View1->addSeparator();
    ExpandTree1 = action(View1, "ExpandTree1", "Expand &Tree");
    ExpandTree1->setCheckable(true);
    GalleryView1 = action(View1, "GalleryView1", "&Gallery View");
    GalleryView1->setCheckable(true);

    Help1 = menuBar()->addMenu("&Help");
    Help1->setObjectName("Help1");
    About1 = action(Help1, "About1", "&About");

    PopupMenu_FilesList = new QMenu(this);
    PopupMenu_FilesList->setObjectName("PopupMenu_FilesList");
    Popup_CopyPath =
        action(PopupMenu_FilesList, "Popup_CopyPath", "&Copy Prefix+Path to Clipboard");
    PopupMenu_FilesList->addSeparator();
    Popup_SaveFile1 = action(PopupMenu_FilesList, "Popup_SaveFile1", "Save File");
    Popup_ValidateFile1 = action(PopupMenu_FilesList, "Popup_ValidateFile1", "&Validate File");
    PopupMenu_FilesList->addSeparator();
    Popup_Cancel1 = action(PopupMenu_FilesList, "Popup_Cancel1", "Cancel");

    PopupMenu_Log = new QMenu(this);
    PopupMenu_Log->setObjectName("PopupMenu_Log");
    ClearLog1 = action(PopupMenu_Log, "ClearLog1", "&Clear Log");
    PopupMenu_Log->addSeparator();
    Cancel1 = action(PopupMenu_Log, "Cancel1", "Cancel");

    // A checkable item flips itself before the handler runs; the handler sets it from the option.
    connect(OpenPAK1, &QAction::triggered, this, &TForm_Main::OpenPAK1Click);
    connect(ReloadPAK1, &QAction::triggered, this, &TForm_Main::ReloadPAK1Click);
    connect(ClosePAK1, &QAction::triggered, this, &TForm_Main::ClosePAK1Click);
    connect(Close1, &QAction::triggered, this, &TForm_Main::Close1Click);
    connect(ExpandTree1, &QAction::triggered, this, &TForm_Main::ExpandTree1Click);
    connect(GalleryView1, &QAction::triggered, this, &TForm_Main::GalleryView1Click);
    connect(ClearLog1, &QAction::triggered, this, &TForm_Main::ClearLog1Click);

    ListView_Files->setContextMenuPolicy(Qt::NoContextMenu);
    connect(ListView_Files, &TListView::ContextPopup, this,
            [this](const QPoint& pos) { PopupMenu_FilesList->popup(pos); });
    RichEdit_Log->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(RichEdit_Log, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { PopupMenu_Log->popup(RichEdit_Log->mapToGlobal(pos)); });
}

QToolButton* TForm_Main::AddToolButton(const char* name, const char* text, const char* hint,
                                       int image, bool showText) {
    auto* button = new QToolButton(ToolBar1);
    button->setObjectName(name);
    button->setText(text ? text : hint);
    button->setToolTip(hint ? hint : text);
    button->setIcon(QIcon(ImageList_ToolbarButtons.Image(image)));
    button->setIconSize(QSize(32, 32));
    button->setAutoRaise(true);
    if (showText) {
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setFixedSize(std::max(101, button->sizeHint().width() + 4), 38);
    } else {
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
        button->setFixedSize(42, 38);
    }
    ToolBar1->addWidget(button);
    return button;
}

void TForm_Main::CreateToolBar() {
    struct ToolImage {
        const char* theme;
        QStyle::StandardPixmap standard;
    };
    const ToolImage images[] = {
        {"document-open", QStyle::SP_DialogOpenButton},        // 0 open
        {"window-close", QStyle::SP_DialogCloseButton},        // 1 close
        {"view-refresh", QStyle::SP_BrowserReload},            // 2 reload
        {"folder-open", QStyle::SP_DirOpenIcon},               // 3 cache folder
        {"view-list-tree", QStyle::SP_FileDialogListView},     // 4 expand tree
        {"view-grid", QStyle::SP_FileDialogContentsView},      // 5 gallery
        {"application-exit", QStyle::SP_TitleBarCloseButton},  // 6 exit
        {"emblem-ok", QStyle::SP_DialogApplyButton},           // 7 validate
        {"document-save", QStyle::SP_DialogSaveButton},        // 8 save
    };
    for (const ToolImage& image : images) {
        ImageList_ToolbarButtons.AddIcon(ThemeIcon(image.theme, image.standard));
    }

    ToolBar1 = addToolBar("ToolBar1");
    ToolBar1->setObjectName("ToolBar1");
    ToolBar1->setMovable(false);
    ToolBar1->setFloatable(false);
    ToolBar1->setIconSize(QSize(32, 32));
    ToolBar1->setFixedHeight(41);
    ToolBar1->toggleViewAction()->setEnabled(false);
    setContextMenuPolicy(Qt::NoContextMenu);

    ToolButton_OpenPAK = AddToolButton("ToolButton_OpenPAK", "Open PAK", nullptr, 0, true);
    ToolButton_ClosePAK = AddToolButton("ToolButton_ClosePAK", nullptr, "Close PAK file", 1, false);
    ToolButton_ReloadPAK = AddToolButton("ToolButton_ReloadPAK", "Reload PAK", nullptr, 2, true);
    ToolBar1->addSeparator();
    ToolButton_SaveFile = AddToolButton("ToolButton_SaveFile", nullptr, "Save File", 8, false);
    ToolButton_ValidateFile =
        AddToolButton("ToolButton_ValidateFile", nullptr, "Validate File", 7, false);
    ToolBar1->addSeparator();
    ToolButton_OpenCacheFolder = AddToolButton("ToolButton_OpenCacheFolder", nullptr,
                                               "Open cache folder in File Explorer", 3, false);
    ToolBar1->addSeparator();
    ToolButton_ExpandTree =
        AddToolButton("ToolButton_ExpandTree", nullptr, "Fully expand tree", 4, false);
    ToolButton_ExpandTree->setCheckable(true);
    ToolButton_GalleryView =
        AddToolButton("ToolButton_GalleryView", "Gallery View", nullptr, 5, true);
    ToolButton_GalleryView->setCheckable(true);
    ToolBar1->addSeparator();
    ToolButton_Exit = AddToolButton("ToolButton_Exit", nullptr, "Exit", 6, false);

    connect(ToolButton_OpenPAK, &QToolButton::clicked, this, &TForm_Main::ToolButton_OpenPAKClick);
    connect(ToolButton_ClosePAK, &QToolButton::clicked, this,
            &TForm_Main::ToolButton_ClosePAKClick);
    connect(ToolButton_ReloadPAK, &QToolButton::clicked, this,
            &TForm_Main::ToolButton_ReloadPAKClick);
    connect(ToolButton_ExpandTree, &QToolButton::clicked, this,
            &TForm_Main::ToolButton_ExpandTreeClick);
    connect(ToolButton_GalleryView, &QToolButton::clicked, this,
            &TForm_Main::ToolButton_GalleryViewClick);
    connect(ToolButton_Exit, &QToolButton::clicked, this, &TForm_Main::ToolButton_ExitClick);
}

// ---- Form events -------------------------------------------------------------------------

void TForm_Main::FormCreate() {
    RichEdit_Log->clear();
    logSink = std::make_unique<RichEditLogSink>(RichEdit_Log);
    SetLogSink(logSink.get());
    archive = std::make_unique<vxPakFile>();
}

void TForm_Main::FormShow() {
    CloseArchive();
    LoadOptions();
    LoadSystemIcons();
    ApplyViewStyle(localOptions.galleryView);
    SetGalleryViewShown(localOptions.galleryView);
    SetExpandTreeShown(localOptions.fullyExpandTree);

    const auto& placement = localOptions.mainForm;
    if (placement.WindowState != -1) {
        Qt::WindowStates state = Qt::WindowNoState;
        if (placement.WindowState == 1) state = Qt::WindowMinimized;
        if (placement.WindowState == 2) state = Qt::WindowMaximized;
        setWindowState(state);
        // Bounds on no screen any more (a monitor that has gone) would hide the window.
        const QRect bounds(placement.left, placement.top, placement.width, placement.height);
        bool onScreen = false;
        for (const QScreen* screen : QGuiApplication::screens()) {
            onScreen = onScreen || screen->availableGeometry().intersects(bounds);
        }
        if (onScreen) setGeometry(bounds);
        // Here the bounds only set where the window returns to; the state stays.
        if (state != Qt::WindowNoState) setWindowState(state);
    }

    if (!commandLine.empty() && !commandLine.front().empty()) OpenArchive(commandLine.front());
    setAcceptDrops(true);
}

void TForm_Main::FormClose() {
    setAcceptDrops(false);
    auto& placement = localOptions.mainForm;
    const Qt::WindowStates state = windowState();
    placement.WindowState = 0;
    if (state & Qt::WindowMinimized) placement.WindowState = 1;
    if (state & Qt::WindowMaximized) placement.WindowState = 2;
    const QRect bounds = geometry();
    placement.top = bounds.top();
    placement.left = bounds.left();
    placement.width = bounds.width();
    placement.height = bounds.height();
    SaveOptions();
    // The archive object goes last; the views still point into it until they are emptied.
    TreeView_Folders->blockSignals(true);
    TreeView_Folders->clear();
    TreeView_Folders->blockSignals(false);
    treeItems.clear();
    treeNodeData.clear();
    ListView_Files->Clear();
    folderIndex.Clear();
    archive = std::make_unique<vxPakFile>();
    ImageList_LargeIcons.Clear();
    ImageList_SmallIcons.Clear();
    ImageList_SystemIcons.Clear();
}

void TForm_Main::showEvent(QShowEvent* event) {
    if (!shown) {
        shown = true;
        FormShow();
    }
    QMainWindow::showEvent(event);
}

void TForm_Main::closeEvent(QCloseEvent* event) {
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
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void TForm_Main::dropEvent(QDropEvent* event) {
    std::vector<std::string> paths;
    for (const QUrl& url : event->mimeData()->urls()) {
        // Only files of this machine count; anything else makes the drop hold no file.
        if (!url.isLocalFile()) return;
        paths.push_back(url.toLocalFile().toStdString());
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
        LogError("Cannot open dropped file " + path + " (" + extension +
                 " files are not supported)");
        return;
    }
    LogMessage("Opening dropped file " + path + "...", false);
    OpenArchive(path);
}

// ---- Archive lifecycle -------------------------------------------------------------------

bool TForm_Main::OpenArchive(std::string path) {
    if (path.empty()) {
        TFileDialogRequest request;
        request.title = "Open PAK";
        request.filter = "PAK files|*.pak|All files|*.*";
        request.initialDir = localOptions.lastPAKDir;
        request.fileName = "";
        path = services.ChooseOpenFile(this, request);
        if (path.empty()) return false;
    }

    auto opened = std::make_unique<vxPakFile>();
    if (!opened->Open(path)) {
        const std::string error = opened->GetLastError();
        services.ShowMessage(this, error, "Open PAK Failed", TMessageIcon::Error);
        LogError(error);
        return false;
    }

    localOptions.lastPAKDir = ExtractPathFolder(path, false);
    // The views hold nothing of the old archive past this point: they are rebuilt below.
    archive = std::move(opened);
    folderIndex.Build(*archive);

    const std::string& p = archive->GetFilePath();
    LogMessage("Loaded " + p, true);
    LogMessage(p + (archive->IsCompressed() ? " is compressed" : " is uncompressed"), false);
    const int n = archive->GetEntryCount();
    if (n == 1) {
        LogMessage(p + " contains 1 entry", false);
    } else {
        LogMessage(p + " contains " + std::to_string(n) + " entries", false);
    }

    UpdateTitle();
    BuildFolderTree();
    FillFileList(false);
    ToolButton_ReloadPAK->setEnabled(true);
    ToolButton_ClosePAK->setEnabled(true);
    return true;
}

void TForm_Main::CloseArchive() {
    ToolButton_ReloadPAK->setEnabled(false);
    ToolButton_ClosePAK->setEnabled(false);
    archive->Close();
    folderIndex.Clear();
    UpdateTitle();
    BuildFolderTree();
    FillFileList(false);
}

void TForm_Main::ReloadArchive() {
    if (!archive->IsOpen()) {
        LogError("Cannot reload PAK file becase no file is open");
        return;
    }
    const int selected = SelectedNodeIndex();
    std::unique_ptr<ListViewState> state;
    if (selected >= 0) {
        state = std::make_unique<ListViewState>(ListView_Files);
        state->Capture();
    }
    // A failed reopen leaves the window as it was: nothing to select again or scroll back.
    if (!OpenArchive(archive->GetFilePath())) return;
    if (selected >= 0 && selected < NodeCount()) {
        TreeView_Folders->setCurrentItem(treeItems[static_cast<size_t>(selected)]);
        state->Restore();
    }
}

void TForm_Main::UpdateTitle() {
    setWindowTitle(Q(archive->GetFileName() + " - " + AppTitle + " v" + AppVersion +
                     " (build: " + GetBuildStamp() + ")"));
}

// ---- Folder tree -------------------------------------------------------------------------

int TForm_Main::SelectedNodeIndex() const {
    int first = -1;
    for (QTreeWidgetItem* item : TreeView_Folders->selectedItems()) {
        const int index = item->data(0, Qt::UserRole).toInt();
        if (first < 0 || index < first) first = index;
    }
    return first;
}

QTreeWidgetItem* TForm_Main::NodeAt(int index) const {
    if (index < 0 || index >= NodeCount()) return nullptr;
    return treeItems[static_cast<size_t>(index)];
}

const CategoryTreeNodeData& TForm_Main::NodeData(int index) const {
    return treeNodeData.at(static_cast<size_t>(index));
}

int TForm_Main::FindChildNode(QTreeWidgetItem* parent, const std::string& caption) const {
    for (int i = 0; i < parent->childCount(); ++i) {
        if (twVX9::FolderNamesEqual(parent->child(i)->text(0).toStdString(), caption)) return i;
    }
    return -1;
}

void TForm_Main::BuildFolderTree() {
    // Clearing fires no change: the fill that follows decides what the list shows.
    TreeView_Folders->blockSignals(true);
    TreeView_Folders->clear();
    TreeView_Folders->blockSignals(false);
    treeItems.clear();
    treeNodeData.clear();
    if (!archive->IsOpen()) return;

    const std::vector<twVX9::FolderNode> nodes = twVX9::BuildFolderTree(*archive);
    if (nodes.empty()) return;
    const QIcon folderIcon(ImageList_FolderIcons.Image(0));
    treeItems.reserve(nodes.size());
    treeNodeData.reserve(nodes.size());
    // The items are linked up before the tree sees them, so it takes them in one insertion.
    for (size_t i = 0; i < nodes.size(); ++i) {
        auto* item = new QTreeWidgetItem;
        item->setText(0, Q(nodes[i].caption));
        item->setIcon(0, folderIcon);
        item->setData(0, Qt::UserRole, static_cast<int>(i));
        if (nodes[i].parent >= 0) treeItems[static_cast<size_t>(nodes[i].parent)]->addChild(item);
        treeItems.push_back(item);
        treeNodeData.push_back(CategoryTreeNodeData{nodes[i].path});
    }
    TreeView_Folders->addTopLevelItem(treeItems.front());
    if (localOptions.fullyExpandTree) TreeView_Folders->expandAll();
    TreeView_Folders->setCurrentItem(treeItems.front());
}

void TForm_Main::SetExpandTreeShown(bool on) {
    ToolButton_ExpandTree->setChecked(on);
    ExpandTree1->setChecked(on);
}

void TForm_Main::ExpandTree1Click() {
    localOptions.fullyExpandTree = !localOptions.fullyExpandTree;
    SetExpandTreeShown(localOptions.fullyExpandTree);
    if (localOptions.fullyExpandTree) {
        TreeView_Folders->expandAll();
    } else {
        TreeView_Folders->collapseAll();
    }
}

void TForm_Main::ToolButton_ExpandTreeClick() {
    ExpandTree1Click();
}

void TForm_Main::TreeView_FoldersChange() {
    FillFileList(false);
}

// ---- File list ---------------------------------------------------------------------------

std::string TForm_Main::GetSelectedFolderPath() const {
    const int index = SelectedNodeIndex();
    if (index < 0) return std::string();
    return treeNodeData[static_cast<size_t>(index)].path;
}

void TForm_Main::FillFileList(bool preserveState) {
    Label_CurrentFilePath->clear();
    Button_CopyPath->hide();
    const std::string folder = GetSelectedFolderPath();
    if (folder.empty()) {
        {
            ListUpdate update(ListView_Files);
            ListView_Files->Clear();
        }
        Label_CurrentPath->clear();
        return;
    }
    Label_CurrentPath->setText(folder == "/" ? QString() : Q(folder));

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

        for (int i : folderIndex.FilesOf(folder)) {
            const vxPakEntry& entry = archive->GetEntry(i);
            if (entry.IsEmpty()) continue;
            TListItem row;
            const std::string caption = ExtractPathFileName(entry.GetPath());
            row.caption = Q(caption);
            row.subItems[0] = QString::number(entry.GetOffset());
            row.subItems[1] = QString::number(entry.GetSize());
            row.subItems[2] = QString::number(entry.GetChecksum());
            row.data = i;
            const int thumbnail = localOptions.galleryView ? AddThumbnail(entry, caption) : -1;
            if (thumbnail >= 0) {
                row.imageIndex = thumbnail;
            } else if (localOptions.useSystemIcons) {
                row.imageIndex = fileTypeIcons.IconIndexOf(caption) + 1;
                row.overlayIndex = 0;
            } else {
                row.imageIndex = 0;
            }
            ListView_Files->AddItem(row);
        }
    }

    if (state) {
        state->Restore();
    } else if (ListView_Files->Count() > 0) {
        ListView_Files->SetItemIndex(0);
    }
}

int TForm_Main::AddThumbnail(const vxPakEntry& entry, const std::string& name) {
    std::unique_ptr<Bitmap> preview = DecodePreviewBitmap(*archive, entry, name, assetKey);
    if (!preview) return -1;
    Bitmap small;
    Bitmap large;
    if (!ScaleBitmap(*preview, small, ImageList_SmallIcons.Width(),
                     ImageList_SmallIcons.Height()) ||
        !ScaleBitmap(*preview, large, ImageList_LargeIcons.Width(),
                     ImageList_LargeIcons.Height())) {
        return -1;
    }
    preview.reset();
    // Small first: both lists keep the same count, so one index means one picture in both.
    ImageList_SmallIcons.AddBitmap(small);
    ImageList_LargeIcons.AddBitmap(large);
    return ImageList_LargeIcons.Count() - 1;
}

void TForm_Main::LoadSystemIcons() {
    if (!localOptions.useSystemIcons) return;
    fileTypeIcons.Load();
    ImageList_SystemIcons.Clear();
    for (int i = 0; i < fileTypeIcons.Count(); ++i) {
        const QIcon& icon = fileTypeIcons.Icon(i);
        ImageList_SystemIcons.AddIcon(icon);
        // Drawn at each list's own size rather than stretched from the small picture.
        ImageList_LargeIcons.AddIcon(icon);
        ImageList_SmallIcons.AddIcon(icon);
    }
    baseIconCount = ImageList_SystemIcons.Count();
    LogMessage("Loaded system icons", false);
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
    ToolButton_GalleryView->setChecked(on);
    GalleryView1->setChecked(on);
}

void TForm_Main::GalleryView1Click() {
    localOptions.galleryView = !localOptions.galleryView;
    SetGalleryViewShown(localOptions.galleryView);
    ApplyViewStyle(localOptions.galleryView);
}

void TForm_Main::ToolButton_GalleryViewClick() {
    GalleryView1Click();
}

void TForm_Main::ListView_FilesChange() {
    const int selected = ListView_Files->ItemIndex();
    if (selected < 0) {
        Label_CurrentFilePath->clear();
        Button_CopyPath->hide();
        return;
    }
    const vxPakEntry& entry =
        archive->GetEntry(static_cast<int>(ListView_Files->Item(selected).data));
    Label_CurrentFilePath->setText(Label_CurrentPath->text() + Q(entry.GetFileName()));
    Button_CopyPath->show();
}

// ---- Commands that only forward ----------------------------------------------------------

void TForm_Main::ToolButton_OpenPAKClick() {
    OpenArchive(std::string());
}
void TForm_Main::OpenPAK1Click() {
    OpenArchive(std::string());
}
void TForm_Main::ToolButton_ClosePAKClick() {
    CloseArchive();
}
void TForm_Main::ClosePAK1Click() {
    CloseArchive();
}
void TForm_Main::ToolButton_ReloadPAKClick() {
    ReloadArchive();
}
void TForm_Main::ReloadPAK1Click() {
    ReloadArchive();
}
void TForm_Main::ToolButton_ExitClick() {
    close();
}
void TForm_Main::Close1Click() {
    close();
}
void TForm_Main::ClearLog1Click() {
    ClearLog();
}

// ---- Entry commands ----------------------------------------------------------------------

void TForm_Main::ConnectEntryCommands() {
    SaveDialog_SaveFile.title = "Save File";
    SaveDialog_SaveFile.confirmOverwrite = false;

    connect(ListView_Files, &TListView::DblClick, this, &TForm_Main::ListView_FilesDblClick);
    connect(Button_CopyPath, &QPushButton::clicked, this, &TForm_Main::Button_CopyPathClick);
    connect(Popup_CopyPath, &QAction::triggered, this, &TForm_Main::Popup_CopyPathClick);
    connect(SaveFile1, &QAction::triggered, this, &TForm_Main::SaveFile1Click);
    connect(ToolButton_SaveFile, &QToolButton::clicked, this,
            &TForm_Main::ToolButton_SaveFileClick);
    connect(Popup_SaveFile1, &QAction::triggered, this, &TForm_Main::Popup_SaveFile1Click);
    connect(ValidateFile1, &QAction::triggered, this, &TForm_Main::ValidateFile1Click);
    connect(ToolButton_ValidateFile, &QToolButton::clicked, this,
            &TForm_Main::ToolButton_ValidateFileClick);
    connect(Popup_ValidateFile1, &QAction::triggered, this, &TForm_Main::Popup_ValidateFile1Click);
    connect(OpenCacheFolder1, &QAction::triggered, this, &TForm_Main::OpenCacheFolder1Click);
    connect(ToolButton_OpenCacheFolder, &QToolButton::clicked, this,
            &TForm_Main::ToolButton_OpenCacheFolderClick);
    connect(About1, &QAction::triggered, this, &TForm_Main::About1Click);
}

void TForm_Main::ExtractSelectedEntry(bool saveAs, bool openAfterExtract) {
    const int selected = ListView_Files->ItemIndex();
    if (selected < 0) return;
    const vxPakEntry& entry =
        archive->GetEntry(static_cast<int>(ListView_Files->Item(selected).data));
    const std::string name = entry.GetFileName();
    std::string destPath;

    if (saveAs) {
        SaveDialog_SaveFile.fileName =
            ExtractPathFolder(SaveDialog_SaveFile.fileName, false) + name;
        destPath = services.ChooseSaveFile(this, SaveDialog_SaveFile);
        if (destPath.empty()) return;
        SaveDialog_SaveFile.fileName = destPath;
    } else {
        const std::string folder = ResolveCacheFolder() + archive->GetFileName() + kPathSeparator;
        // Not checked: a folder that cannot be made shows as a file that cannot be created.
        twPlatform::CreateFolders(folder);
        destPath = folder + name;
    }

    if (!archive->ExtractEntry(&entry, destPath)) {
        const std::string error = archive->GetLastError();
        services.ShowMessage(this, error, "Unable to extract file", TMessageIcon::Error);
        LogError(error);
        return;
    }
    if (openAfterExtract) {
        services.OpenLocalPath(destPath);
        LogMessage("Extracted " + name + " to " + destPath + " and opened file", false);
    } else {
        LogMessage("Extracted " + name + " to " + destPath, false);
    }
}

void TForm_Main::ListView_FilesDblClick() {
    ExtractSelectedEntry(false, true);
}

void TForm_Main::SaveFile1Click() {
    ExtractSelectedEntry(true, false);
}
void TForm_Main::ToolButton_SaveFileClick() {
    SaveFile1Click();
}
void TForm_Main::Popup_SaveFile1Click() {
    SaveFile1Click();
}

void TForm_Main::Button_CopyPathClick() {
    const std::string path = Label_CurrentFilePath->text().toStdString();
    if (path.empty()) {
        LogError("Cannot copy file to clipboard path because no file is selected");
        return;
    }
    services.SetClipboardText(path);
    LogMessage("Copied '" + services.GetClipboardText() + "' to clipboard", true);
}
void TForm_Main::Popup_CopyPathClick() {
    Button_CopyPathClick();
}

void TForm_Main::ValidateFile1Click() {
    const int selected = ListView_Files->ItemIndex();
    if (selected < 0) {
        LogError("Cannot validate file because no file is selected");
        return;
    }
    const vxPakEntry& entry =
        archive->GetEntry(static_cast<int>(ListView_Files->Item(selected).data));
    uint32_t computed = twVX9::ComputeChecksum(nullptr, 0);
    if (entry.GetSize() != 0) {
        std::unique_ptr<uint8_t[]> data = archive->ReadEntryData(&entry);
        if (!data) {
            // No checksum of data that was never read. A negative size (2^31 or more as
            // stored) cannot be read at all, though the archive calls it empty.
            const std::string error =
                entry.GetSize() < 0 ? "Unable to read entry data" : archive->GetLastError();
            services.ShowMessage(this, error, "Validate Failed", TMessageIcon::Error);
            LogError(error);
            return;
        }
        computed = twVX9::ComputeChecksum(data.get(), entry.GetSize());
    }
    const uint32_t stored = entry.GetChecksum();
    if (computed == stored) {
        services.ShowMessage(this,
                             "File checksum (" + std::to_string(computed) +
                                 ") matches PAK checksum (" + std::to_string(stored) + ")",
                             "Validate Successful", TMessageIcon::Information);
    } else {
        services.ShowMessage(this,
                             "File checksum (" + std::to_string(computed) +
                                 ") does not match PAK checksum (" + std::to_string(stored) + ")",
                             "Validate Failed", TMessageIcon::Error);
    }
}
void TForm_Main::ToolButton_ValidateFileClick() {
    ValidateFile1Click();
}
void TForm_Main::Popup_ValidateFile1Click() {
    ValidateFile1Click();
}

void TForm_Main::OpenCacheFolder1Click() {
    services.OpenLocalPath(ResolveCacheFolder());
}
void TForm_Main::ToolButton_OpenCacheFolderClick() {
    OpenCacheFolder1Click();
}

void TForm_Main::About1Click() {
    if (!aboutBox) return;
    FillAboutLabels(*aboutBox);
    aboutBox->exec();
}
