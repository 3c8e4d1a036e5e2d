/*
 * Runs the preview's reads on background threads and brings their results back to the GUI thread.
 * Each request goes through Post, which hands a task to its lane's worker; the task fills a result
 * of its own, and a queued call emits it. Workers touch only the reader and the result they are
 * given, while generation counters and waiting flags belong to the GUI thread and so need no lock.
 * An entry has to be opened before a request has any effect, and closing it makes results still
 * under way stale.
 */
#include "ui/Previewfeed.h"

#include <QBuffer>
#include <QByteArray>
#include <QCoreApplication>
#include <QImageReader>
#include <QMetaObject>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "jobs/Previewjob.h"
#include "support/Textrows.h"
#include "ui/Failuretexts.h"
#include "ui/Texts.h"

namespace {

// The bitmap as an image without copying its pixels: blue, green, red, alpha in memory is
// ARGB32 on a little-endian machine. The image owns the bitmap.
QImage ImageOf(std::unique_ptr<Bitmap> bitmap) {
    // Ownership passes to the image's cleanup function, which runs when the last QImage sharing
    // these pixels goes, on whichever thread that happens.
    Bitmap* owned = bitmap.release();
    return QImage(
        owned->Bits(), owned->Width(), owned->Height(), owned->Stride(), QImage::Format_ARGB32,
        [](void* info) { delete static_cast<Bitmap*>(info); }, owned);
}

// Takes what follows the last dot, in lower case: "Wall.PNG" gives "png", and a name without a dot
// gives an empty string. The cast to unsigned char matters, since tolower is undefined for
// negative values, which bytes above 127 can be.
std::string LowerExtension(const std::string& name) {
    const size_t dot = name.rfind('.');
    std::string ext = dot == std::string::npos ? std::string() : name.substr(dot + 1);
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

// A picture of a format of Qt's image readers (the core decodes the others).
void DecodeWithQt(twJobs::PreviewReader& read, TPreviewResult* result) {
    // Declared before the QByteArray and the buffer, which only point into these bytes: the
    // storage has to outlive both of them.
    twMemory::LargeBuffer bytes;
    twFailures::Failure reason;
    if (!read.ReadAll(twJobs::kMaxPreviewEntryBytes, &bytes, &reason)) {
        result->reason = TranslatedFailure(reason);
        return;
    }
    QByteArray encoded = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()),
                                                 static_cast<qsizetype>(bytes.size()));
    QBuffer buffer(&encoded);
    buffer.open(QIODevice::ReadOnly);
    const std::string ext = LowerExtension(read.Entry().GetFileName());
    QImageReader imageReader(&buffer, QByteArray::fromStdString(ext));
    // The data picks the decoder rather than the name, so a PNG named .jpg can still be read. The
    // extension keeps its use in the failure text.
    imageReader.setDecideFormatFromContent(true);
    const QImage image = imageReader.read();
    if (image.isNull()) {
        result->reason = QCoreApplication::translate("TPreviewPane",
                                                     "Unable to decode %1 image for entry %2 (%3)")
                             .arg(QString::fromStdString(ext).toUpper(),
                                  Shown(read.Entry().GetPath()), imageReader.errorString());
        return;
    }
    const QByteArray format = imageReader.format().toUpper();
    // The pane expects 32-bit ARGB whatever the decoder produced. The mip, image and slice counts
    // keep their default of 1, so no plane controls show for such a picture.
    result->image = image.convertToFormat(QImage::Format_ARGB32);
    result->info.width = image.width();
    result->info.height = image.height();
    result->info.format = twPictures::PictureFormat::Of(twPictures::PictureFormat::Kind::Named, 0,
                                                        format.toStdString());
}

void TakePicture(twJobs::PreviewPicture picture, TPreviewResult* result) {
    // A missing bitmap is how the reader reports failure; the result then carries a reason and a
    // null image.
    if (!picture.bitmap) {
        result->reason = TranslatedFailure(picture.reason);
        return;
    }
    result->image = ImageOf(std::move(picture.bitmap));
    result->info = picture.info;
    result->mipCount = picture.mipCount;
    result->imageCount = picture.imageCount;
    result->sliceCount = picture.sliceCount;
    result->cubeMap = picture.cubeMap;
    result->fullSize = QSize(picture.fullWidth, picture.fullHeight);
}

// Shared by Suggest and ReadText, so that a suggestion of text already brings the text with it and
// needs no second request.
void TakeText(twJobs::PreviewReader& read, TPreviewResult* result) {
    result->head = read.ReadText();
    if (!result->head.ok) result->reason = TranslatedFailure(result->head.reason);
    // Made here, off the GUI thread, as the view takes it.
    result->rows = std::make_shared<const TextRows>(std::move(result->head.text));
}

}  // namespace

// One thread that runs the latest task it was given; a task given while another runs asks that
// one to stop (through the flag the readers watch) and replaces any task still waiting.
class TPreviewFeed::Worker {
  public:
    std::atomic<bool> cancel{false};

    Worker() : thread([this] { Run(); }) {}
    ~Worker() {
        {
            // stop is set under the mutex so that the thread can't check it, miss the change and
            // then sleep through the notification. cancel asks a task that is still running to end
            // early, because join waits for it.
            std::lock_guard<std::mutex> lock(mutex);
            stop = true;
            cancel = true;
        }
        wake.notify_all();
        thread.join();
    }
    void Give(std::function<void()> task) {
        {
            // Overwriting pending drops a task that hasn't started. cancel is raised under the
            // same lock in which Run lowers it, so the request to stop hits the task before this
            // one and never this one.
            std::lock_guard<std::mutex> lock(mutex);
            pending = std::move(task);
            cancel = true;
        }
        wake.notify_all();
    }

  private:
    void Run() {
        for (;;) {
            std::function<void()> task;
            {
                std::unique_lock<std::mutex> lock(mutex);
                // The condition also covers a task given before the thread got here and wakeups
                // without cause. stop is looked at first, so a task still waiting at shutdown is
                // not run.
                wake.wait(lock, [this] { return stop || pending; });
                if (stop) return;
                task = std::move(pending);
                // A moved-from std::function may still hold something, so it is emptied
                // explicitly; otherwise the wait could end again with no new task.
                pending = nullptr;
                cancel = false;
            }
            // Runs without the lock, so Give never waits for a read. The task is destroyed at the
            // end of each round, and its hold on the reader with it.
            task();
        }
    }

    std::mutex mutex;
    std::condition_variable wake;
    std::function<void()> pending;  // under mutex
    bool stop = false;              // under mutex
    // Declared last because the thread starts in the constructor and uses the members above at
    // once; they have to exist by then.
    std::thread thread;
};

TPreviewFeed::TPreviewFeed(QObject* parent) : QObject(parent) {
    for (Lane& lane : lanes) lane.worker = std::make_unique<Worker>();
}

TPreviewFeed::~TPreviewFeed() {
    // The threads end before the object they report to.
    for (Lane& lane : lanes) lane.worker.reset();
}

bool TPreviewFeed::Open(const twVX9::vxPakFile& archive, int index, const uint8_t* key,
                        QString* reason) {
    // Closing first makes results for the previous entry stale and leaves no entry open if one of
    // the readers below fails.
    Close();
    // The readers are opened into locals and move into the lanes only when all have succeeded. If
    // the third fails, the first two are released on return and the lanes stay empty.
    std::shared_ptr<twJobs::PreviewReader> opened[kLanes];
    for (int i = 0; i < kLanes; ++i) {
        opened[i] = std::make_shared<twJobs::PreviewReader>();
        twFailures::Failure why;
        if (!opened[i]->Open(archive, index, key, &why)) {
            *reason = TranslatedFailure(why);
            return false;
        }
        // The flag belongs to the worker, not to the reader, so it serves one task after another:
        // Give raises it and Run lowers it for the next.
        opened[i]->SetCancel(&lanes[i].worker->cancel);
    }
    for (int i = 0; i < kLanes; ++i) lanes[i].reader = std::move(opened[i]);
    return true;
}

void TPreviewFeed::Close() {
    for (Lane& lane : lanes) {
        // Raising the generation is what makes results already queued stale. A task under way
        // keeps its reader through its own shared pointer, so dropping the lane's reader here
        // can't pull it away.
        ++lane.generation;
        lane.reader.reset();
        lane.waiting = false;
    }
}

// Runs task on the lane's worker with a result of its own; what it fills is delivered on the
// GUI thread unless a newer request of that lane came meanwhile. task may deliver an earlier
// result (a draft) through the function it is given.
void TPreviewFeed::Post(
    LaneId id, std::function<void(twJobs::PreviewReader&, TPreviewResult&, const Deliver&)> task) {
    Lane& lane = lanes[static_cast<int>(id)];
    // With no entry open the request is dropped silently: nothing is delivered and waiting stays
    // false.
    if (!lane.reader) return;
    // Marks this request as the lane's newest. If request 5 is followed by 6, a result of 5 finds
    // the counter at 6 and is thrown away.
    const uint64_t want = ++lane.generation;
    lane.waiting = true;
    const Deliver deliver = [this, id, want](std::shared_ptr<TPreviewResult> result, bool last) {
        // Called on the worker's thread; the queued call moves the check and the signal to the
        // thread of this object, where generation and waiting may be touched.
        QMetaObject::invokeMethod(
            this,
            [this, id, want, result, last] {
                Lane& to = lanes[static_cast<int>(id)];
                if (want != to.generation) return;
                // Only the final result ends the waiting, so a draft leaves the feed busy. It is
                // cleared before the signal because a slot may post the next request at once, and
                // clearing afterwards would wipe out that one's flag.
                if (last) to.waiting = false;
                emit Delivered(result);
            },
            Qt::QueuedConnection);
    };
    // The task takes its own share of the reader, so it goes on with the entry it was posted for
    // even when the lane has moved to another.
    lane.worker->Give([read = lane.reader, task = std::move(task), deliver] {
        auto result = std::make_shared<TPreviewResult>();
        task(*read, *result, deliver);
        deliver(result, true);
    });
}

void TPreviewFeed::Suggest() {
    Post(LaneId::Main, [](twJobs::PreviewReader& read, TPreviewResult& result, const Deliver&) {
        result.kind = TPreviewResult::Kind::Suggestion;
        result.suggested = read.Suggest();
        if (result.suggested == twJobs::PreviewKind::Text) TakeText(read, &result);
    });
}

void TPreviewFeed::ReadPicture(const twJobs::PicturePlane& plane, int draftSide) {
    Post(LaneId::Main, [plane, draftSide](twJobs::PreviewReader& read, TPreviewResult& result,
                                          const Deliver& deliver) {
        result.kind = TPreviewResult::Kind::Picture;
        // The name decides the decoder here, by the same test with which the pane recognises the
        // core's formats.
        if (!twJobs::HasPreviewKind(read.Entry().GetFileName())) {
            DecodeWithQt(read, &result);
            return;
        }
        // The draft goes out on its own, before the plane is decoded.
        const int draftLevel = draftSide > 0 ? read.DraftLevel(std::max(draftSide, 256)) : 0;
        // Level 0 means there is no smaller level to show first. The side asked for is at least
        // 256, so a pane 120 pixels wide still gets a recognisable draft. A draft that fails is
        // skipped without a word, since the plane itself reports its own failure.
        if (draftLevel > 0) {
            twJobs::PreviewPicture d = read.ReadPicture({draftLevel, 0, 0});
            if (d.bitmap) {
                auto early = std::make_shared<TPreviewResult>();
                TakePicture(std::move(d), early.get());
                early->kind = TPreviewResult::Kind::Draft;
                deliver(early, false);
            }
        }
        TakePicture(read.ReadPicture(plane), &result);
    });
}

void TPreviewFeed::ReadText() {
    Post(LaneId::Main, [](twJobs::PreviewReader& read, TPreviewResult& result, const Deliver&) {
        result.kind = TPreviewResult::Kind::Text;
        TakeText(read, &result);
    });
}

void TPreviewFeed::ReadBytes(uint64_t offset, size_t size) {
    Post(LaneId::Bytes,
         [offset, size](twJobs::PreviewReader& read, TPreviewResult& result, const Deliver&) {
             result.kind = TPreviewResult::Kind::Bytes;
             result.offset = offset;
             twFailures::Failure reason;
             if (!read.ReadBytes(offset, size, &result.bytes, &reason)) {
                 result.reason = TranslatedFailure(reason);
             }
         });
}

void TPreviewFeed::Find(std::string pattern, uint64_t from, bool forward, bool ignoreCase) {
    Post(LaneId::Find, [pattern = std::move(pattern), from, forward, ignoreCase](
                           twJobs::PreviewReader& read, TPreviewResult& result, const Deliver&) {
        result.kind = TPreviewResult::Kind::Found;
        result.offset = from;
        // The match is as long as the pattern; the hex view needs that length to mark it.
        result.foundSize = pattern.size();
        twFailures::Failure reason;
        if (!read.Find(pattern, from, forward, ignoreCase, &result.found, &reason)) {
            result.reason = TranslatedFailure(reason);
        }
    });
}
