// The pane beside the file list that shows the selected entry: a picture, a text or its bytes,
// or why it cannot. Its feed (ui/Previewfeed) reads and decodes on threads of its own, so the
// window never waits; its controls are laid out by TPreviewTools. Ctrl+F in the text or the
// bytes opens a find bar over them.
#pragma once

#include <QWidget>
#include <cstdint>
#include <memory>
#include <set>
#include <string>

#include "jobs/Previewreader.h"

class QAction;
class QLabel;
class QStackedWidget;
class THexView;
class TPictureView;
class TPreviewFeed;
struct TPreviewResult;
struct TPreviewTools;
class TTextView;
class UiServices;
namespace twVX9 {
class vxPakFile;
}

class TPreviewPane : public QWidget {
    Q_OBJECT
  public:
    // What the pane shows.
    enum class Page { Picture, Text, Bytes, Message };

    explicit TPreviewPane(UiServices& services, QWidget* parent = nullptr);
    ~TPreviewPane() override;

    // The window's commands that act on the pane; its tool buttons hold them.
    void SetActions(QAction* savePng, QAction* copyImage, QAction* goToOffset);

    // Shows the entry at index of the open archive (serial names the archive object, so that
    // the same index of a reopened archive is read anew); nothing happens when it is already
    // shown. key: the asset image key (16 bytes).
    void ShowEntry(const twVX9::vxPakFile& archive, uint64_t serial, int index, const uint8_t* key);
    // Shows no entry.
    void Clear();

    // The commands.
    void SavePicture(QWidget* owner);
    void CopyPicture();
    void GoToOffset(QWidget* owner);
    // Opens the find bar over the text or the bytes shown (Ctrl+F there), its field focused.
    void OpenFind();

    // State, for the window and the tests.
    Page CurrentPage() const;
    int Entry() const { return entryIndex; }
    // A read or a search is under way whose result the pane still waits for.
    bool Busy() const;
    QString InfoText() const;
    // The narrowest width at which every control of the pane shows whole.
    int RoomForTools() const;
    QSize minimumSizeHint() const override;
    QString NoteText() const;
    QString MessageText() const;
    // What the find bar says of the last search ("Not found"), empty when it found a match.
    QString FindStatus() const;
    TPictureView* Picture() const { return pictureView; }
    TTextView* Text() const { return textView; }
    THexView* Hex() const { return hexView; }
    // Shows a page, reading for it what it still needs (Message is not chosen this way).
    void ShowPage(Page page);
    // The plane of a texture: mip level, image (cube face or array element), volume slice.
    void ShowPlane(int mip, int image, int slice);
    // Whether the pane can show the entry's name as a picture (the core's kinds and those of
    // Qt's image readers).
    bool IsPictureName(const std::string& name) const;

  signals:
    // A result was shown (or a read failed and its reason is shown).
    void Updated();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void Deliver(const std::shared_ptr<TPreviewResult>& result);
    void ShowPicture(const TPreviewResult& result);
    void ShowText(TPreviewResult& result);
    void ShowFound(const TPreviewResult& result);
    void ReadPicture();
    void ShowMessage(const QString& text);
    // Shows the tools of the page (none for a message).
    void ShowTools(Page page);
    void UpdateInfo();
    void UpdatePlaneControls();
    void UpdateCommands();
    void Find(bool forward);
    void CloseFind();
    void SetFindStatus(const QString& text);

    UiServices& services;
    std::set<std::string> qtFormats;  // lower-case suffixes Qt's image readers know
    TPreviewFeed* feed;

    // The entry shown and what has been read of it.
    uint64_t archiveSerial = 0;
    int entryIndex = -1;
    std::string entryName;
    uint64_t entrySize = 0;
    bool isPicture = false;
    bool pictureLoaded = false;
    bool textLoaded = false;
    bool hexLoaded = false;
    twPictures::PictureInfo info;  // what the core tells of the picture
    int mipCount = 1, imageCount = 1, sliceCount = 1;
    bool cubeMap = false;
    twJobs::PicturePlane plane;
    std::string lastSaveFolder;
    // A search in the bytes under way: after a miss it goes on once from the other end.
    struct ByteSearch {
        std::string pattern;
        bool forward = true;
        bool ignoreCase = true;
        bool wrapped = false;
    } byteSearch;

    std::unique_ptr<TPreviewTools> tools;
    QStackedWidget* stack;
    TPictureView* pictureView;
    TTextView* textView;
    THexView* hexView;
    QLabel* messageLabel;
    QAction* saveAction = nullptr;
    QAction* copyAction = nullptr;
    QAction* goToAction = nullptr;
};
