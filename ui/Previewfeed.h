// What feeds the preview pane's three views: the picture, the text and the bytes of one entry,
// read and decoded by the core (jobs/Previewreader) on three threads of the feed's own (its
// lanes), each with its own stream on the archive, so the window never waits. The main lane
// reads the picture and the text, one the bytes the hex view asks for, one searches the bytes.
// A newer request in a lane supersedes an older one still being read: the older is asked to
// stop and its result is dropped.
#pragma once

#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "jobs/Previewreader.h"

class TextRows;
namespace twVX9 {
class vxPakFile;
}

// What a read brings back to the GUI thread.
struct TPreviewResult {
    enum class Kind { Picture, Draft, Text, Suggestion, Bytes, Found };
    Kind kind = Kind::Bytes;
    QString reason;  // on failure, in the window's words, names escaped
    // Picture and Draft (a smaller level of the texture shown until the one asked for comes).
    QImage image;
    twPictures::PictureInfo info;
    int mipCount = 1, imageCount = 1, sliceCount = 1;
    bool cubeMap = false;
    QSize fullSize;
    // Text, and Suggestion when the entry looks like text.
    twJobs::PreviewKind suggested = twJobs::PreviewKind::Bytes;
    twJobs::PreviewText head;
    std::shared_ptr<const TextRows> rows;  // the text cut into rows, off the GUI thread
    // Bytes: the bytes from offset. Found: where the match starts (-1 when there is none).
    uint64_t offset = 0;
    std::vector<uint8_t> bytes;
    int64_t found = -1;
    size_t foundSize = 0;
};

class TPreviewFeed : public QObject {
    Q_OBJECT
  public:
    explicit TPreviewFeed(QObject* parent = nullptr);
    ~TPreviewFeed() override;

    // Opens the entry at index of the archive for both threads (key: the asset image key, 16
    // bytes). False with *reason in the window's words; no entry is open then.
    bool Open(const twVX9::vxPakFile& archive, int index, const uint8_t* key, QString* reason);
    // Drops the entry: nothing read for it is delivered any more.
    void Close();
    bool IsOpen() const { return lanes[0].reader != nullptr; }
    // A picture or text (Busy) or a search (Finding) is still awaited.
    bool Busy() const { return lanes[static_cast<int>(LaneId::Main)].waiting; }
    bool Finding() const { return lanes[static_cast<int>(LaneId::Find)].waiting; }

    // Delivers a Suggestion: the view that suits the entry, with its text when it looks like
    // text.
    void Suggest();
    // Delivers the plane as a Picture. draftSide > 0: a large texture first delivers a Draft,
    // a level of its own of about that many pixels a side.
    void ReadPicture(const twJobs::PicturePlane& plane, int draftSide);
    void ReadText();
    // Delivers Bytes [offset, offset + size) of the entry.
    void ReadBytes(uint64_t offset, size_t size);
    // Delivers Found: the next match of pattern at or after `from` (forward) or the last one
    // that starts before it, in the entry's bytes; letter case of ASCII ignored when asked.
    void Find(std::string pattern, uint64_t from, bool forward, bool ignoreCase);

  signals:
    void Delivered(std::shared_ptr<TPreviewResult> result);

  private:
    class Worker;
    enum class LaneId { Main, Bytes, Find };
    static constexpr int kLanes = 3;
    struct Lane {
        std::unique_ptr<Worker> worker;
        std::shared_ptr<twJobs::PreviewReader> reader;  // used by the lane's worker only
        uint64_t generation = 0;  // counts requests: older results are dropped
        bool waiting = false;
    };
    // A result for the GUI thread; last: the request's final one.
    using Deliver = std::function<void(std::shared_ptr<TPreviewResult>, bool last)>;
    void Post(LaneId lane,
              std::function<void(twJobs::PreviewReader&, TPreviewResult&, const Deliver&)> task);

    Lane lanes[kLanes];
};
