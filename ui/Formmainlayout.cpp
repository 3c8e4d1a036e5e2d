/*
 * Builds the main window's whole interface in code: the actions, the splitters with the tree, the
 * list and the log, the menus, the tool bar and the status bar. One call fills the tool bar's
 * image list, makes the actions from it, then makes the controls and puts the same actions into
 * menus, popups and buttons, so that their enabled and checked states are shared. The result is a
 * plain structure of pointers, while the objects belong to the window through Qt's parent chain.
 * No action is connected to a handler here; the caller does that through the returned pointers. A
 * separate function later measures the built controls to say how much width the tree, the list and
 * the preview pane need.
 */
#include "ui/Formmainlayout.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>

#include "ui/Elidedlabel.h"
#include "ui/Filetypeicons.h"
#include "ui/Imagelist.h"
#include "ui/Listview.h"
#include "ui/Numbertexts.h"
#include "ui/Palettecolours.h"
#include "ui/Placement.h"

namespace {

// Makes the controls; their texts are translated in the main window's context.
class TLayoutBuilder {
    // The macro gives the class a static tr() that looks texts up under TForm_Main. The free
    // helpers below have no such tr(), so they take texts that are already translated.
    Q_DECLARE_TR_FUNCTIONS(TForm_Main)
  public:
    // Needs the image list filled first, as it picks the icons by fixed index.
    static void BuildActions(QMainWindow& window, const TImageList& images, TFormMainActions& a);
    static TFormMainLayout Build(QMainWindow& window, TImageList& toolbarImages);
};

// A label that shortens a path too long for it in the middle, keeping both ends.
class TPathLabel : public QLabel {
  public:
    using QLabel::QLabel;

  protected:
    // Shortens only what is drawn: text() keeps the full path, so code reading the label still
    // gets all of it. The width is measured at each paint, so a moved splitter needs no further
    // handling. A path that fits is drawn unchanged.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QRect area = contentsRect();
        const QString shown = fontMetrics().elidedText(text(), Qt::ElideMiddle, area.width());
        style()->drawItemText(&painter, area, alignment(), palette(), isEnabled(), shown,
                              foregroundRole());
    }
};

// Tool tips of tool buttons name the shortcut of their action as well: "Close PAK file
// (Ctrl+W)". The button's own tool tip stays the plain text.
class TShortcutTips : public QObject {
  public:
    using QObject::QObject;

  protected:
    // Returning false lets the event go on to the button, which then shows its plain tool tip.
    // That is the way out for other events, for objects that are not tool buttons, and for buttons
    // without an action or a shortcut.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::ToolTip) return false;
        auto* button = qobject_cast<QToolButton*>(watched);
        if (!button || !button->defaultAction()) return false;
        const QKeySequence key = button->defaultAction()->shortcut();
        if (key.isEmpty()) return false;
        // The cast needs no check, because Qt sends events of type ToolTip as QHelpEvent, and the
        // type was tested above.
        const auto* help = static_cast<QHelpEvent*>(event);
        QToolTip::showText(help->globalPos(),
                           button->toolTip() + " (" + key.toString(QKeySequence::NativeText) + ")",
                           button);
        // True ends the event here; otherwise the button would go on to show its own tip in place
        // of this one.
        return true;
    }
};

// Makes an action owned by the window. The object name is the key for finding it with findChild,
// and it is not translated.
QAction* MakeAction(QMainWindow& window, const char* name, const QString& text,
                    const QKeySequence& shortcut = QKeySequence()) {
    auto* action = new QAction(text, &window);
    action->setObjectName(name);
    if (!shortcut.isEmpty()) action->setShortcut(shortcut);
    // Shortcuts work wherever the focus is in the window, also while a menu is closed.
    action->setShortcutContext(Qt::WindowShortcut);
    // Qt only answers the shortcut of an action that belongs to some widget. Adding it to the
    // window covers actions that stand in no menu, such as the one for Shift+F10.
    window.addAction(action);
    return action;
}

// A text of the status bar that gives way down to minimumChars characters.
TElidedLabel* StatusText(QStatusBar* bar, int minimumChars, const char* name,
                         const QString& accessibleName) {
    // The bar is only the parent so far; the label takes its place in the bar when Build adds it.
    auto* label = new TElidedLabel(minimumChars, bar);
    label->setObjectName(name);
    label->setAccessibleName(accessibleName);
    return label;
}

// A bar of the status bar without text, twelve digits wide, from 0 to maximum (0: no amount,
// it only shows that work goes on).
QProgressBar* StatusProgress(QStatusBar* bar, const char* name, const QString& accessibleName,
                             int maximum) {
    auto* progress = new QProgressBar(bar);
    progress->setObjectName(name);
    progress->setAccessibleName(accessibleName);
    progress->setRange(0, maximum);
    progress->setTextVisible(false);
    // Measured in the bar's own font, so the width follows the font size. It is fixed so that the
    // neighbouring texts do not shift while the bar runs.
    progress->setFixedWidth(progress->fontMetrics().horizontalAdvance('0') * 12);
    return progress;
}

// Makes a button that mirrors its action: text, icon, tool tip, enabled and checked state come
// from the action, and a click triggers it. Change the action, not the button. With showText false
// only the icon is shown, and the tool tip has to name the command.
QToolButton* AddToolButton(QToolBar* bar, QAction* action, const char* name, bool showText,
                           QObject* tips) {
    auto* button = new QToolButton(bar);
    button->setObjectName(name);
    button->setDefaultAction(action);
    // Its name for screen readers: the action's text without the mnemonic and the dots.
    button->setAccessibleName(action->iconText());
    button->setIconSize(QSize(32, 32));
    button->setAutoRaise(true);
    if (showText) {
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        // Measured last, as the size hint depends on the action's text, the icon size and the
        // style set above. A hint of 90 gives 94 and so the least width, 101; a longer translation
        // with a hint of 120 gives 124. The width is fixed from then on, so a text changed later
        // would not widen the button.
        button->setFixedSize(std::max(101, button->sizeHint().width() + 4), 38);
    } else {
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
        button->setFixedSize(42, 38);
    }
    button->installEventFilter(tips);
    bar->addWidget(button);
    return button;
}

// Makes every action of the window. The numbers given to icon() are positions in the image table
// of Build, so the two must be changed together. Save File and Save as PNG share image 8.
void TLayoutBuilder::BuildActions(QMainWindow& window, const TImageList& images,
                                  TFormMainActions& a) {
    // Drawn in the palette's text colour, light or dark, as it is when shown.
    const auto icon = [&images](int index) { return PaletteIcon(QIcon(images.Image(index))); };
    // The standard keys, here and for Find, let Qt choose the platform's usual shortcut; the
    // others are fixed combinations.
    a.openPAK = MakeAction(window, "OpenPAK1", tr("&Open PAK"), QKeySequence::Open);
    a.openPAK->setIcon(icon(0));
    a.reloadPAK = MakeAction(window, "ReloadPAK1", tr("&Reload PAK"), Qt::Key_F5);
    a.reloadPAK->setIcon(icon(2));
    a.closePAK = MakeAction(window, "ClosePAK1", tr("C&lose PAK"), Qt::CTRL | Qt::Key_W);
    a.closePAK->setIcon(icon(1));
    // Without this Qt derives the tool tip from the action's text. Close has a button with an icon
    // only, so the tip is where its user reads what it does.
    a.closePAK->setToolTip(tr("Close PAK file"));
    a.saveFile = MakeAction(window, "SaveFile1", tr("&Save File"), Qt::Key_F2);
    a.saveFile->setIcon(icon(8));
    a.validateFile = MakeAction(window, "ValidateFile1", tr("&Validate File"), Qt::Key_F4);
    a.validateFile->setIcon(icon(7));
    a.extractAll = MakeAction(window, "ExtractAll1", tr("&Extract All..."), Qt::CTRL | Qt::Key_E);
    a.validateAll = MakeAction(window, "ValidateAll1", tr("Validate &All..."));
    a.exit = MakeAction(window, "Close1", tr("&Close"), Qt::CTRL | Qt::Key_Q);
    a.exit->setIcon(icon(6));
    a.exit->setToolTip(tr("Exit"));
    // On macOS the role moves the action into the application menu, whatever the translated text
    // says. About gets its role for the same reason.
    a.exit->setMenuRole(QAction::QuitRole);

    a.openCacheFolder = MakeAction(window, "OpenCacheFolder1", tr("Open &Cache Folder"));
    a.openCacheFolder->setIcon(icon(3));
    a.openCacheFolder->setToolTip(tr("Open cache folder in File Explorer"));
    a.clearCache = MakeAction(window, "ClearCache1", tr("C&lear Cache..."));
    a.expandTree = MakeAction(window, "ExpandTree1", tr("Expand &Tree"));
    a.expandTree->setIcon(icon(4));
    a.expandTree->setToolTip(tr("Fully expand tree"));
    // Checkable on the action itself, so the menu's tick and the tool button's pressed look cannot
    // differ.
    a.expandTree->setCheckable(true);
    a.galleryView = MakeAction(window, "GalleryView1", tr("&Gallery View"));
    a.galleryView->setIcon(icon(5));
    a.galleryView->setCheckable(true);
    a.find = MakeAction(window, "Find1", tr("&Find..."), QKeySequence::Find);
    a.validationResults = MakeAction(window, "ValidationResults1", tr("Validation &Results"));
    a.validationResults->setEnabled(false);  // until a validation has ended
    a.previewPane = MakeAction(window, "PreviewPane1", tr("&Preview Pane"), Qt::Key_F3);
    a.previewPane->setCheckable(true);
    a.savePreviewPng = MakeAction(window, "SavePreviewPng1", tr("Save as P&NG..."));
    a.savePreviewPng->setIcon(icon(8));
    a.savePreviewPng->setToolTip(tr("Save the picture shown in the preview pane as PNG"));
    a.copyPreviewImage = MakeAction(window, "CopyPreviewImage1", tr("Copy &Image"),
                                    Qt::CTRL | Qt::SHIFT | Qt::Key_C);
    // Taken straight from the theme, since the image list holds only the nine tool bar pictures.
    a.copyPreviewImage->setIcon(ThemeIcon("edit-copy", QStyle::SP_FileDialogDetailedView));
    a.copyPreviewImage->setToolTip(tr("Copy the picture shown in the preview pane"));
    a.goToOffset = MakeAction(window, "GoToOffset1", tr("Go To &Offset..."), Qt::CTRL | Qt::Key_G);

    a.about = MakeAction(window, "About1", tr("&About"));
    a.about->setMenuRole(QAction::AboutRole);

    a.open = MakeAction(window, "Popup_Open1", tr("&Open"));
    a.extractTo = MakeAction(window, "Popup_ExtractTo1", tr("E&xtract To..."));
    a.copyPath = MakeAction(window, "Popup_CopyPath", tr("&Copy Prefix+Path to Clipboard"));
    a.showInFolder = MakeAction(window, "Popup_ShowInFolder1", tr("Show in Fol&der"));
    a.selectAll = MakeAction(window, "SelectAll1", tr("Select &All"));
    a.extractFolderTo = MakeAction(window, "Popup_ExtractFolderTo1", tr("Extract Fol&der To..."));
    a.validateFolder = MakeAction(window, "Popup_ValidateFolder1", tr("Valida&te Folder"));
    a.cancelPopup = MakeAction(window, "Popup_Cancel1", tr("Cancel"));
    a.contextMenu = MakeAction(window, "ContextMenu1", tr("Context Menu"), Qt::SHIFT | Qt::Key_F10);

    a.copyLog = MakeAction(window, "CopyLog1", tr("&Copy"));
    a.selectAllLog = MakeAction(window, "SelectAllLog1", tr("Select &All"));
    a.clearLog = MakeAction(window, "ClearLog1", tr("C&lear Log"));
}

}  // namespace

// The way in from outside, as the builder is local to this file. The image list should come empty,
// because the actions count its images from 0. It is filled as a side effect.
TFormMainLayout BuildFormMainLayout(QMainWindow& window, TImageList& toolbarImages) {
    return TLayoutBuilder::Build(window, toolbarImages);
}

// The order of the parts matters: images before actions, actions before the controls, menus and
// buttons that use them.
TFormMainLayout TLayoutBuilder::Build(QMainWindow& window, TImageList& toolbarImages) {
    // Comes before the first ThemeIcon call, so that the theme is in place when the icons are
    // looked up.
    SetUpIconTheme();
    struct ToolImage {
        const char* theme;
        QStyle::StandardPixmap standard;
    };
    // The position in this table is the image's index in BuildActions. Add new images at the end;
    // one put in the middle would shift the icons of all actions after it. Each row pairs a theme
    // icon's name with a standard picture of Qt's style.
    const ToolImage images[] = {
        {"document-open", QStyle::SP_DialogOpenButton},  // 0 open
        // Close and Exit as the theme's one-colour glyphs, which take the palette's colour.
        {"window-close-symbolic", QStyle::SP_DialogCloseButton},        // 1 close
        {"view-refresh", QStyle::SP_BrowserReload},                     // 2 reload
        {"folder-open", QStyle::SP_DirOpenIcon},                        // 3 cache folder
        {"view-list-tree", QStyle::SP_FileDialogListView},              // 4 expand tree
        {"view-grid", QStyle::SP_FileDialogContentsView},               // 5 gallery
        {"application-exit-symbolic", QStyle::SP_TitleBarCloseButton},  // 6 exit
        {"emblem-ok", QStyle::SP_DialogApplyButton},                    // 7 validate
        {"document-save", QStyle::SP_DialogSaveButton},                 // 8 save
    };
    for (const ToolImage& image : images) {
        toolbarImages.AddIcon(ThemeIcon(image.theme, image.standard));
    }

    TFormMainLayout l{};
    // A reference into the result, so BuildActions writes straight into what is returned.
    TFormMainActions& a = l.actions;
    BuildActions(window, toolbarImages, a);

    // Controls.
    auto* central = new QWidget(&window);
    // The window takes ownership of the central widget, and everything placed below it is
    // destroyed with it.
    window.setCentralWidget(central);
    auto* outer = new QVBoxLayout(central);
    outer->setContentsMargins(4, 4, 4, 4);

    l.vertical = new QSplitter(Qt::Vertical, central);
    l.vertical->setObjectName("Splitter_Log");
    outer->addWidget(l.vertical);
    l.horizontal = new QSplitter(Qt::Horizontal, l.vertical);
    l.horizontal->setObjectName("Splitter_Tree");

    auto* left = new QWidget(l.horizontal);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    l.currentPath = new TPathLabel(left);
    l.currentPath->setObjectName("Label_CurrentPath");
    l.currentPath->setTextFormat(Qt::PlainText);
    l.currentPath->setMinimumWidth(1);
    // Ignored keeps the text's length out of the layout. Otherwise a deep path would set a least
    // width for the left side and stop the splitter from making the tree narrower.
    l.currentPath->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    l.currentPath->setAccessibleName(tr("Current folder"));
    l.folders = new QTreeView(left);
    l.folders->setObjectName("TreeView_Folders");
    l.folders->setAccessibleName(tr("Folders"));
    l.folders->setHeaderHidden(true);
    l.folders->setIndentation(19);
    // Lets the view measure one row and use that height for all, which keeps large trees quick. It
    // holds only while no row is taller than the others.
    l.folders->setUniformRowHeights(true);
    l.folders->setSelectionMode(QAbstractItemView::SingleSelection);
    l.folders->setSelectionBehavior(QAbstractItemView::SelectRows);
    l.folders->setEditTriggers(QAbstractItemView::NoEditTriggers);
    l.folders->setAllColumnsShowFocus(true);
    l.folders->setSortingEnabled(false);
    l.folders->setIconSize(QSize(16, 16));
    // Deep folders stay readable: the column is as wide as its widest visible row and the
    // tree scrolls sideways.
    l.folders->header()->setStretchLastSection(false);
    l.folders->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    l.folders->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    l.folders->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // With this policy the tree shows no menu itself but emits customContextMenuRequested;
    // treePopup opens only if that signal is handled.
    l.folders->setContextMenuPolicy(Qt::CustomContextMenu);
    KeepSelectionVisible(l.folders);
    leftLayout->addWidget(l.currentPath);
    leftLayout->addWidget(l.folders);

    auto* right = new QWidget(l.horizontal);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    auto* pathRow = new QHBoxLayout;
    l.currentFilePath = new QLabel(right);
    l.currentFilePath->setObjectName("Label_CurrentFilePath");
    l.currentFilePath->setTextFormat(Qt::PlainText);
    l.currentFilePath->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // As with the folder's path, a long text must not widen the window. This label does not
    // shorten its text, so that the mouse can select it; what does not fit is cut off.
    l.currentFilePath->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    l.currentFilePath->setAccessibleName(tr("Selected file"));
    // font() gives a copy, so the bold one has to be set back.
    QFont bold = l.currentFilePath->font();
    bold.setBold(true);
    l.currentFilePath->setFont(bold);
    l.copyPathButton = new QPushButton(tr("Copy Path"), right);
    l.copyPathButton->setObjectName("Button_CopyPath");
    l.copyPathButton->setAccessibleName(tr("Copy Path"));
    l.copyPathButton->setFixedHeight(l.copyPathButton->sizeHint().height() - 4);
    pathRow->addWidget(l.currentFilePath, 1);
    pathRow->addWidget(l.copyPathButton);

    auto* filterRow = new QHBoxLayout;
    l.filter = new QLineEdit(right);
    l.filter->setObjectName("Edit_Filter");
    l.filter->setClearButtonEnabled(true);
    l.filter->setAccessibleName(tr("Filter"));
    // The placeholder names the shortcut of Find as the platform writes it, for example Ctrl+F.
    // This is why the actions must exist by now. It is read once, so a shortcut changed later
    // would not show here.
    l.filter->setPlaceholderText(tr("Filter by name: text or *.dds, ui_??.png (%1)")
                                     .arg(a.find->shortcut().toString(QKeySequence::NativeText)));
    l.wholeArchive = new QCheckBox(tr("&Whole archive"), right);
    l.wholeArchive->setObjectName("CheckBox_WholeArchive");
    l.wholeArchive->setAccessibleName(tr("Whole archive"));
    l.wholeArchive->setToolTip(tr("Search every folder and list the hits with their folder"));
    filterRow->addWidget(l.filter, 1);
    filterRow->addWidget(l.wholeArchive);

    l.files = new TListView(right);
    l.files->setObjectName("ListView_Files");
    const Qt::Alignment number = Qt::AlignRight | Qt::AlignVCenter;
    // Number columns as wide as their widest usual text (and their caption) needs.
    const auto fit = [&](const QString& caption, const QString& widest) {
        return FittedColumnWidth(l.files->fontMetrics(), caption, widest);
    };
    // Ten digits, 2147483647, stand for the widest offset. The checksum column below is measured
    // with the largest unsigned 32-bit number, 4294967295.
    const QString offset = TNumberTexts::Number(INT32_MAX);
    const QString size = TNumberTexts::WidestByteSize();
    // The order of these calls gives the columns their indexes, counted from 0: Checksum is 3,
    // Folder 4. It has to agree with kColumnFolder below and with kColumnChecksum in PaneNeedsOf.
    l.files->AddColumn(tr("Filename"), 250);
    l.files->AddColumn(tr("Offset"), fit(tr("Offset"), offset), number);
    l.files->AddColumn(tr("Size"), fit(tr("Size"), size), number);
    l.files->AddColumn(tr("Checksum"), fit(tr("Checksum"), QString::number(UINT32_MAX)), number);
    l.files->AddColumn(tr("Folder"), 200);
    l.files->AddColumn(tr("Packed"), fit(tr("Packed"), size), number);
    l.files->AddColumn(tr("Ratio"), fit(tr("Ratio"), TNumberTexts::Ratio(100, 100)), number);
    // Hidden rather than left out, so the columns after it keep their indexes whether it is shown
    // or not.
    l.files->SetColumnHidden(kColumnFolder, true);
    l.files->SetMultiSelect(true);
    l.files->SetDragEnabled(true);
    l.files->setAccessibleName(tr("Files"));
    // The list's two looks, which take the focus in its place.
    for (QAbstractItemView* view : l.files->findChildren<QAbstractItemView*>()) {
        // The cast tells the two looks apart: a QListView is the gallery, and anything else is
        // named as the file list.
        view->setAccessibleName(qobject_cast<QListView*>(view) ? tr("Gallery") : tr("File list"));
    }
    rightLayout->addLayout(pathRow);
    rightLayout->addLayout(filterRow);
    rightLayout->addWidget(l.files);

    l.horizontal->addWidget(left);
    l.horizontal->addWidget(right);
    // Only the right side has a stretch factor, so a wider window gives its extra room to the list
    // and the tree keeps its width.
    l.horizontal->setStretchFactor(1, 1);
    // Starting widths of 329 and 639. The splitter treats them as proportions when its real width
    // is not their sum.
    l.horizontal->setSizes({329, 968 - 329});

    l.logBox = new QGroupBox(tr("Log"), l.vertical);
    l.logBox->setObjectName("GroupBox_Log");
    l.logBox->setAccessibleName(tr("Log"));
    auto* logLayout = new QVBoxLayout(l.logBox);
    logLayout->setContentsMargins(4, 4, 4, 4);
    l.log = new QTextEdit(l.logBox);
    l.log->setObjectName("RichEdit_Log");
    l.log->setAccessibleName(tr("Log"));
    l.log->setReadOnly(true);
    l.log->setAcceptRichText(false);
    l.log->setLineWrapMode(QTextEdit::WidgetWidth);
    l.log->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Reachable with Tab, and Tab inside it moves on rather than typing.
    l.log->setTabChangesFocus(true);
    l.log->setFocusPolicy(Qt::StrongFocus);
    // Set after setReadOnly, which replaces these flags with its own choice. Selection by keyboard
    // lets the log be read and copied without a mouse.
    l.log->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    l.log->setPlainText("RichEdit_Log");
    logLayout->addWidget(l.log);
    // Both already have the splitter as parent; adding them here settles their order. The upper
    // part is index 0, which the stretch factor and the sizes below rely on, so the log keeps its
    // height when the window grows.
    l.vertical->addWidget(l.horizontal);
    l.vertical->addWidget(l.logBox);
    l.vertical->setStretchFactor(0, 1);
    l.vertical->setSizes({440, 150});

    // Menus.
    QMenuBar* bar = window.menuBar();
    l.fileMenu = bar->addMenu(tr("&File"));
    l.fileMenu->setObjectName("File1");
    l.fileMenu->addAction(a.openPAK);
    // Left empty here; its entries depend on the archives opened before.
    l.recentMenu = l.fileMenu->addMenu(tr("Open &Recent"));
    l.recentMenu->setObjectName("Recent1");
    l.fileMenu->addAction(a.reloadPAK);
    l.fileMenu->addAction(a.closePAK);
    l.fileMenu->addSeparator();
    l.fileMenu->addAction(a.saveFile);
    l.fileMenu->addAction(a.validateFile);
    l.fileMenu->addAction(a.extractTo);
    l.fileMenu->addSeparator();
    l.fileMenu->addAction(a.extractFolderTo);
    l.fileMenu->addAction(a.validateFolder);
    l.fileMenu->addAction(a.extractAll);
    l.fileMenu->addAction(a.validateAll);
    l.fileMenu->addSeparator();
    l.fileMenu->addAction(a.exit);

    l.viewMenu = bar->addMenu(tr("&View"));
    l.viewMenu->setObjectName("View1");
    l.viewMenu->addAction(a.openCacheFolder);
    l.viewMenu->addAction(a.clearCache);
    l.viewMenu->addSeparator();
    l.viewMenu->addAction(a.expandTree);
    l.viewMenu->addAction(a.galleryView);
    l.viewMenu->addAction(a.previewPane);
    l.viewMenu->addSeparator();
    l.viewMenu->addAction(a.find);
    l.viewMenu->addAction(a.showInFolder);
    l.viewMenu->addAction(a.validationResults);
    l.viewMenu->addSeparator();
    l.viewMenu->addAction(a.savePreviewPng);
    l.viewMenu->addAction(a.copyPreviewImage);
    l.viewMenu->addAction(a.goToOffset);

    l.helpMenu = bar->addMenu(tr("&Help"));
    l.helpMenu->setObjectName("Help1");
    l.helpMenu->addAction(a.about);

    // The popups are only made and filled here. They hold the same actions as the menu bar, so a
    // command disabled there is disabled here too.
    l.filesPopup = new QMenu(&window);
    l.filesPopup->setObjectName("PopupMenu_FilesList");
    l.filesPopup->addAction(a.open);
    l.filesPopup->addAction(a.extractTo);
    l.filesPopup->addAction(a.saveFile);
    l.filesPopup->addAction(a.validateFile);
    l.filesPopup->addSeparator();
    l.filesPopup->addAction(a.copyPath);
    l.filesPopup->addAction(a.showInFolder);
    l.filesPopup->addSeparator();
    // One Cancel action serves both this popup and the log's; choosing it closes the menu, as
    // choosing any entry does.
    l.filesPopup->addAction(a.cancelPopup);

    l.treePopup = new QMenu(&window);
    l.treePopup->setObjectName("PopupMenu_Folders");
    l.treePopup->addAction(a.extractFolderTo);
    l.treePopup->addAction(a.validateFolder);

    l.logPopup = new QMenu(&window);
    l.logPopup->setObjectName("PopupMenu_Log");
    l.logPopup->addAction(a.copyLog);
    l.logPopup->addAction(a.selectAllLog);
    l.logPopup->addSeparator();
    l.logPopup->addAction(a.clearLog);
    l.logPopup->addAction(a.cancelPopup);

    // Tool bar.
    l.toolBar = window.addToolBar(tr("Tool bar"));
    l.toolBar->setObjectName("ToolBar1");
    l.toolBar->setAccessibleName(tr("Tool bar"));
    l.toolBar->setMovable(false);
    l.toolBar->setFloatable(false);
    l.toolBar->setIconSize(QSize(32, 32));
    l.toolBar->setFixedHeight(41);
    // The toggle action would hide the tool bar, and no menu here offers a way to bring it back.
    // Disabling it and turning off the window's own context menu, which lists such toggles, keep
    // the bar in view.
    l.toolBar->toggleViewAction()->setEnabled(false);
    window.setContextMenuPolicy(Qt::NoContextMenu);
    // One filter serves all the buttons, as it keeps no state and learns the button from each
    // event. The window owns it.
    auto* tips = new TShortcutTips(&window);
    l.toolOpenPAK = AddToolButton(l.toolBar, a.openPAK, "ToolButton_OpenPAK", true, tips);
    l.toolClosePAK = AddToolButton(l.toolBar, a.closePAK, "ToolButton_ClosePAK", false, tips);
    l.toolReloadPAK = AddToolButton(l.toolBar, a.reloadPAK, "ToolButton_ReloadPAK", true, tips);
    l.toolBar->addSeparator();
    l.toolSaveFile = AddToolButton(l.toolBar, a.saveFile, "ToolButton_SaveFile", false, tips);
    l.toolValidateFile =
        AddToolButton(l.toolBar, a.validateFile, "ToolButton_ValidateFile", false, tips);
    l.toolBar->addSeparator();
    l.toolOpenCacheFolder =
        AddToolButton(l.toolBar, a.openCacheFolder, "ToolButton_OpenCacheFolder", false, tips);
    l.toolBar->addSeparator();
    l.toolExpandTree = AddToolButton(l.toolBar, a.expandTree, "ToolButton_ExpandTree", false, tips);
    l.toolGalleryView =
        AddToolButton(l.toolBar, a.galleryView, "ToolButton_GalleryView", true, tips);
    l.toolBar->addSeparator();
    l.toolExit = AddToolButton(l.toolBar, a.exit, "ToolButton_Exit", false, tips);

    // Status bar: the folder, the selection, the archive, an archive being opened, an entry
    // being read, and a running job.
    QStatusBar* status = window.statusBar();
    // The least of each text that stays when the bar is short of room, in characters.
    constexpr int kTotalsChars = 3;
    constexpr int kWorkChars = 6;
    status->setObjectName("StatusBar1");
    l.statusFolder = StatusText(status, kTotalsChars, "Status_Folder", tr("Folder status"));
    l.statusSelection =
        StatusText(status, kTotalsChars, "Status_Selection", tr("Selection status"));
    l.statusArchive = StatusText(status, kTotalsChars, "Status_Archive", tr("Archive status"));
    l.statusOpen = StatusText(status, kWorkChars, "Status_Open", tr("Archive being opened"));
    // How long opening takes is not known in advance: the bar shows that work goes on.
    l.openProgress = StatusProgress(status, "Progress_Open", tr("Opening progress"), 0);
    l.statusRead = StatusText(status, kWorkChars, "Status_Read", tr("Entry being read"));
    // The range is a fixed 1000 steps rather than the amount itself, so progress has to be scaled
    // before it is set: half done is 500. The job's bar works the same way.
    l.readProgress = StatusProgress(status, "Progress_Read", tr("Reading progress"), 1000);
    l.statusJob = StatusText(status, kWorkChars, "Status_Job", tr("Running job"));
    l.jobProgress = StatusProgress(status, "Progress_Job", tr("Job progress"), 1000);
    // Its text shows: wide enough for the longest one, in the language shown, at any font size
    // and scale.
    l.jobProgress->setTextVisible(true);
    int progressWidth = 0;
    // Either amount can be the wider one, depending on language and font, so both are measured
    // inside the full text. In English they give "0000000 / 0000000 files, 0000 MiB" and the same
    // with "1023 bytes". The three values go into one arg() call, which fills all places at once
    // and does not search the inserted texts for further markers.
    for (const QString& amount : {QString("0000 MiB"), tr("%1 bytes").arg(1023)}) {
        progressWidth = std::max(
            progressWidth,
            l.jobProgress->fontMetrics().horizontalAdvance(
                tr("%1 / %2 files, %3").arg(QString("0000000"), QString("0000000"), amount)));
    }
    // Replaces the twelve-digit width set by StatusProgress. The extra 32 pixels leave room around
    // the text for the bar's frame.
    l.jobProgress->setFixedWidth(progressWidth + 32);
    l.jobCancel = new QPushButton(tr("Cancel"), status);
    l.jobCancel->setObjectName("Button_CancelJob");
    l.jobCancel->setAccessibleName(tr("Cancel job"));
    // Widgets added this way stand on the left and are covered while the bar shows a temporary
    // message. The permanent ones stand on the right and stay visible, so running work can still
    // be followed and cancelled.
    status->addWidget(l.statusFolder);
    status->addWidget(l.statusSelection);
    status->addWidget(l.statusArchive);
    status->addPermanentWidget(l.statusOpen);
    status->addPermanentWidget(l.openProgress);
    status->addPermanentWidget(l.statusRead);
    status->addPermanentWidget(l.readProgress);
    status->addPermanentWidget(l.statusJob);
    status->addPermanentWidget(l.jobProgress);
    status->addPermanentWidget(l.jobCancel);
    // Hidden explicitly, because children without their own hide() appear together with the
    // window. Whatever starts the work has to show its text and its bar.
    l.statusOpen->hide();
    l.openProgress->hide();
    l.statusRead->hide();
    l.readProgress->hide();
    l.statusJob->hide();
    l.jobProgress->hide();
    l.jobCancel->hide();

    // Qt's own buttons: the menu bar's and the tool bar's for what does not fit (a narrow
    // window, a large scale), and the list's corner button that selects every row.
    if (auto* more = bar->findChild<QToolButton*>("qt_menubar_ext_button")) {
        more->setAccessibleName(tr("More menus"));
    }
    if (auto* more = l.toolBar->findChild<QToolButton*>("qt_toolbar_ext_button")) {
        more->setAccessibleName(tr("More tools"));
    }
    // Names every button that exists below the list at this point, so a further button made inside
    // the list would be given this name as well.
    for (QAbstractButton* corner : l.files->findChildren<QAbstractButton*>()) {
        corner->setAccessibleName(tr("Select all rows"));
    }
    // Copying the structure is cheap and leaves ownership alone, as the window owns what its
    // pointers name.
    return l;
}

// Collects the widths for sharing the splitter among tree, list and pane. It only measures and
// changes no control; the pane's two numbers are passed through from the caller.
PaneNeeds PaneNeedsOf(const TFormMainLayout& l, int paneLeast, int paneWant) {
    PaneNeeds needs;
    const QTreeView* tree = l.folders;
    const int frame = 2 * tree->frameWidth();
    // A folder's name below the root, its first dozen characters at least, whatever archive
    // is open now or next.
    needs.treeLeast = 2 * tree->indentation() + tree->iconSize().width() +
                      tree->fontMetrics().horizontalAdvance(QString(12, QChar('x'))) + frame;
    // The tree wants the width it has now, so a width the user has dragged is the starting point.
    // value(0) gives 0 instead of failing if the splitter has no parts.
    needs.treeWant = l.horizontal->sizes().value(0);
    const std::vector<int> columns = l.files->ColumnWidths();
    // Room for the vertical scroll bar and a small margin, counted even when no scroll bar is
    // showing, so that its appearing does not cover a column.
    needs.listNeed = l.files->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 4;
    // Counts the columns from Filename to Checksum only; those after it may be scrolled to. Widths
    // of 250, 80, 70 and 80 with a scroll bar of 17 give 17 + 4 + 480 = 501. The test against
    // size() keeps the loop within bounds if the list reports fewer columns.
    for (size_t c = 0; c < columns.size() && c <= kColumnChecksum; ++c) {
        needs.listNeed += columns[c];
    }
    needs.paneLeast = paneLeast;
    needs.paneWant = paneWant;
    return needs;
}
