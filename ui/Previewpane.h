// The pane beside the file list that shows the selected entry: a picture, a text or its bytes,
// or why it cannot. The core reads and decodes (jobs/Previewreader) on the pane's own threads,
// each with its own stream on the archive, so the window never waits; a newer entry or plane
// supersedes an older one still being read, whose result is dropped.
#pragma once

#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "jobs/Previewreader.h"

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QSpinBox;
class QStackedWidget;
class QTabBar;
class QToolButton;
class THexView;
class TPictureView;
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

    // State, for the window and the tests.
    Page CurrentPage() const;
    int Entry() const { return entryIndex; }
    // A read is under way whose result the pane still waits for.
    bool Busy() const;
    QString InfoText() const;
    // The width the pane needs to show its row of picture tools in full.
    int RoomForTools() const;
    QString NoteText() const;
    QString MessageText() const;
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

  private:
    struct Worker;
    struct Result;
    void Post(Worker& worker, std::function<void()> task);
    void Deliver(const std::shared_ptr<Result>& result);
    void ReadPicture();
    void ReadText();
    void ShowMessage(const QString& text);
    void UpdateInfo();
    void UpdatePlaneControls();
    void UpdateCommands();

    UiServices& services;
    std::set<std::string> qtFormats;  // lower-case suffixes Qt's image readers know

    // The entry shown and what has been read of it.
    std::shared_ptr<twJobs::PreviewReader> reader;     // used by the main worker only
    std::shared_ptr<twJobs::PreviewReader> hexReader;  // used by the hex worker only
    uint64_t archiveSerial = 0;
    int entryIndex = -1;
    std::string entryName;
    uint64_t entrySize = 0;
    uint64_t generation = 0;  // counts entries and requests: older results are dropped
    uint64_t hexGeneration = 0;
    bool waiting = false;
    bool isPicture = false;
    bool pictureLoaded = false;
    bool textLoaded = false;
    bool hexLoaded = false;
    std::string info;  // the core's line about the picture
    int mipCount = 1, imageCount = 1, sliceCount = 1;
    bool cubeMap = false;
    twJobs::PicturePlane plane;
    std::string lastSaveFolder;

    std::unique_ptr<Worker> mainWorker;
    std::unique_ptr<Worker> hexWorker;

    QTabBar* tabs;
    QLabel* infoLabel;
    QLabel* zoomLabel;
    QLabel* noteLabel;
    QWidget* pictureTools;
    QWidget* planeTools;
    QWidget* bytesTools;
    QToolButton* fitButton;
    QToolButton* actualButton;
    QComboBox* backgroundBox;
    QCheckBox* alphaBox;
    QComboBox* channelBox;
    QSpinBox* mipBox;
    QComboBox* imageBox;
    QSpinBox* sliceBox;
    QLabel* mipLabel;
    QLabel* imageLabel;
    QLabel* sliceLabel;
    QToolButton* saveButton;
    QToolButton* copyButton;
    QToolButton* goToButton;
    QStackedWidget* stack;
    TPictureView* pictureView;
    TTextView* textView;
    THexView* hexView;
    QLabel* messageLabel;
    QAction* saveAction = nullptr;
    QAction* copyAction = nullptr;
    QAction* goToAction = nullptr;
};
