// The main window's controls, menus, tool bar and status bar, made and laid out in one place.
// Every command is one QAction, held by the menu, the tool bar and the context menus alike;
// the window connects each action to its handler.
#pragma once

class QAction;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMainWindow;
class QMenu;
class QProgressBar;
class QPushButton;
class QSplitter;
class QTextEdit;
class QToolBar;
class QToolButton;
class QTreeView;
class TElidedLabel;
class TImageList;
class TListView;

// List columns. Saved widths go by column, so a new column comes last.
enum TFileColumn {
    kColumnName,
    kColumnOffset,
    kColumnSize,
    kColumnChecksum,
    kColumnFolder,
    kColumnPacked,
    kColumnRatio
};

struct TFormMainActions {
    // File
    QAction* openPAK;
    QAction* reloadPAK;
    QAction* closePAK;
    QAction* saveFile;
    QAction* validateFile;
    QAction* extractAll;
    QAction* validateAll;
    QAction* exit;
    // View
    QAction* openCacheFolder;
    QAction* clearCache;
    QAction* expandTree;
    QAction* galleryView;
    QAction* find;
    QAction* validationResults;
    QAction* previewPane;
    // The preview pane
    QAction* savePreviewPng;
    QAction* copyPreviewImage;
    QAction* goToOffset;
    // Help
    QAction* about;
    // The list and the tree
    QAction* open;
    QAction* extractTo;
    QAction* copyPath;
    QAction* showInFolder;
    QAction* selectAll;
    QAction* extractFolderTo;
    QAction* validateFolder;
    QAction* cancelPopup;
    QAction* contextMenu;  // Shift+F10: the focused control's context menu
    // The log
    QAction* copyLog;
    QAction* selectAllLog;
    QAction* clearLog;
};

struct TFormMainLayout {
    QToolBar* toolBar;
    QToolButton* toolOpenPAK;
    QToolButton* toolClosePAK;
    QToolButton* toolReloadPAK;
    QToolButton* toolSaveFile;
    QToolButton* toolValidateFile;
    QToolButton* toolOpenCacheFolder;
    QToolButton* toolExpandTree;
    QToolButton* toolGalleryView;
    QToolButton* toolExit;

    QSplitter* vertical;    // the browser above, the log below
    QSplitter* horizontal;  // the tree left, the list right
    QLabel* currentPath;
    QTreeView* folders;
    QLabel* currentFilePath;
    QPushButton* copyPathButton;
    QLineEdit* filter;
    QCheckBox* wholeArchive;
    TListView* files;
    QGroupBox* logBox;
    QTextEdit* log;

    QMenu* fileMenu;
    QMenu* recentMenu;
    QMenu* viewMenu;
    QMenu* helpMenu;
    QMenu* filesPopup;
    QMenu* treePopup;
    QMenu* logPopup;

    // The status bar's texts give way, elided, when the window is narrow: the totals first
    // (down to a few characters), the parts that tell of work under way keep more.
    TElidedLabel* statusFolder;
    TElidedLabel* statusSelection;
    TElidedLabel* statusArchive;
    TElidedLabel* statusOpen;    // the archive being opened, once that takes a while
    QProgressBar* openProgress;  // busy while it is opened
    TElidedLabel* statusRead;    // the entry read by Validate File, Save File or extract and open
    QProgressBar* readProgress;  // its bytes, once that takes a while
    TElidedLabel* statusJob;
    QProgressBar* jobProgress;
    QPushButton* jobCancel;

    TFormMainActions actions;
};

struct PaneNeeds;
// What the tree and the list need of the splitter's width (see ShareWidths); the pane's least
// and wanted widths are the caller's. The tree's least: about 12 characters of a
// name below the root; its want: its width now.
PaneNeeds PaneNeedsOf(const TFormMainLayout& layout, int paneLeast, int paneWant);

// Makes every control of the main window inside window; the tool bar's pictures are added to
// toolbarImages (open, close, reload, cache folder, expand tree, gallery, exit, validate, save).
TFormMainLayout BuildFormMainLayout(QMainWindow& window, TImageList& toolbarImages);
