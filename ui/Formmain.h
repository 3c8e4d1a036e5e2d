// The main window: opens one archive at a time and shows its folders as a tree and the files
// of the selected folder as a list, with the log pane below.
#pragma once

#include <QMainWindow>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "archive/Folderindex.h"
#include "archive/Vx9pakfile.h"
#include "ui/Filetypeicons.h"
#include "ui/Imagelist.h"
#include "ui/Uiservices.h"

class QAction;
class QGroupBox;
class QLabel;
class QMenu;
class QPushButton;
class QSplitter;
class QTextEdit;
class QToolBar;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class RichEditLogSink;
class TForm_About;
class TListView;

// The archive path of one folder-tree node: "/" for the root, else "a/b/".
struct CategoryTreeNodeData {
    std::string path;
};

class TForm_Main : public QMainWindow {
    Q_OBJECT
  public:
    // args: the command-line arguments after the program's name.
    TForm_Main(UiServices& services, std::vector<std::string> args, QWidget* parent = nullptr);
    ~TForm_Main() override;

    // Archive lifecycle.
    // Opens path (the Open dialog when empty); false when cancelled or when the open failed.
    bool OpenArchive(std::string path);
    void CloseArchive();
    void ReloadArchive();
    void UpdateTitle();

    // Folder tree.
    void BuildFolderTree();
    int FindChildNode(QTreeWidgetItem* parent, const std::string& caption) const;
    // File list.
    void FillFileList(bool preserveState);
    std::string GetSelectedFolderPath() const;
    void LoadSystemIcons();
    void ApplyViewStyle(bool gallery);

    // Entry commands on the selected row: extract into the cache folder (saveAs false) or to a
    // file the user picks (saveAs true), then open it with its application when asked.
    void ExtractSelectedEntry(bool saveAs, bool openAfterExtract);
    // The About box that Help > About shows (not owned; made at start-up after this window).
    void SetAboutBox(TForm_About* box) { aboutBox = box; }

    // Dropped files: the local paths of one drop, in order.
    void DropFiles(const std::vector<std::string>& paths);

    // Form events (FormShow runs once, when the window is first shown).
    void FormCreate();
    void FormShow();
    void FormClose();

    // The window's archive object; never null while the window exists.
    const twVX9::vxPakFile& Archive() const { return *archive; }
    int BaseIconCount() const { return baseIconCount; }
    // Absolute index of the first selected tree node, -1 when none.
    int SelectedNodeIndex() const;
    int NodeCount() const { return static_cast<int>(treeItems.size()); }
    QTreeWidgetItem* NodeAt(int index) const;
    const CategoryTreeNodeData& NodeData(int index) const;

    // Controls.
    QToolBar* ToolBar1;
    QToolButton* ToolButton_OpenPAK;
    QToolButton* ToolButton_ClosePAK;
    QToolButton* ToolButton_ReloadPAK;
    QToolButton* ToolButton_SaveFile;
    QToolButton* ToolButton_ValidateFile;
    QToolButton* ToolButton_OpenCacheFolder;
    QToolButton* ToolButton_ExpandTree;
    QToolButton* ToolButton_GalleryView;
    QToolButton* ToolButton_Exit;
    QLabel* Label_CurrentPath;
    QLabel* Label_CurrentFilePath;
    QPushButton* Button_CopyPath;
    QTreeWidget* TreeView_Folders;
    TListView* ListView_Files;
    QGroupBox* GroupBox_Log;
    QTextEdit* RichEdit_Log;

    // Menus.
    QMenu* File1;
    QAction* OpenPAK1;
    QAction* ReloadPAK1;
    QAction* ClosePAK1;
    QAction* SaveFile1;
    QAction* ValidateFile1;
    QAction* Close1;
    QMenu* View1;
    QAction* OpenCacheFolder1;
    QAction* ExpandTree1;
    QAction* GalleryView1;
    QMenu* Help1;
    QAction* About1;
    QMenu* PopupMenu_FilesList;
    QAction* Popup_CopyPath;
    QAction* Popup_SaveFile1;
    QAction* Popup_ValidateFile1;
    QAction* Popup_Cancel1;
    QMenu* PopupMenu_Log;
    QAction* ClearLog1;
    QAction* Cancel1;

    // The save dialog; its file name is kept from one save to the next.
    TFileDialogRequest SaveDialog_SaveFile;

    // Image lists.
    TImageList ImageList_ToolbarButtons{32, 32};
    TImageList ImageList_LargeIcons{128, 128};
    TImageList ImageList_SmallIcons{16, 16};
    TImageList ImageList_SystemIcons{16, 16};
    TImageList ImageList_FolderIcons{16, 16};

    // Event handlers.
    void ToolButton_OpenPAKClick();
    void OpenPAK1Click();
    void ToolButton_ClosePAKClick();
    void ClosePAK1Click();
    void ToolButton_ReloadPAKClick();
    void ReloadPAK1Click();
    void ToolButton_ExitClick();
    void Close1Click();
    void ToolButton_ExpandTreeClick();
    void ExpandTree1Click();
    void ToolButton_GalleryViewClick();
    void GalleryView1Click();
    void TreeView_FoldersChange();
    void ListView_FilesChange();
    void ListView_FilesDblClick();
    void Button_CopyPathClick();
    void Popup_CopyPathClick();
    void SaveFile1Click();
    void ToolButton_SaveFileClick();
    void Popup_SaveFile1Click();
    void ValidateFile1Click();
    void ToolButton_ValidateFileClick();
    void Popup_ValidateFile1Click();
    void OpenCacheFolder1Click();
    void ToolButton_OpenCacheFolderClick();
    void About1Click();
    void ClearLog1Click();
    void FormResize();

  protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

    UiServices& services;

  private:
    void CreateControls();
    void CreateMenus();
    void CreateToolBar();
    void ConnectEntryCommands();
    // Gallery: decodes the entry and adds its two thumbnails; the large one's index, or -1.
    int AddThumbnail(const twVX9::vxPakEntry& entry, const std::string& name);
    QToolButton* AddToolButton(const char* name, const char* text, const char* hint, int image,
                               bool showText);
    void SetExpandTreeShown(bool on);
    void SetGalleryViewShown(bool on);

    std::vector<std::string> commandLine;
    std::unique_ptr<twVX9::vxPakFile> archive;
    twVX9::FolderIndex folderIndex;
    std::unique_ptr<RichEditLogSink> logSink;
    TFileTypeIcons fileTypeIcons;
    std::vector<QTreeWidgetItem*> treeItems;         // absolute order, item 0 the root
    std::vector<CategoryTreeNodeData> treeNodeData;  // one per item, same order
    int baseIconCount = 0;
    uint8_t assetKey[16] = {};  // made anew at the start of every fill
    TForm_About* aboutBox = nullptr;
    bool shown = false;
    bool closed = false;
};
