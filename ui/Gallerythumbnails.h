// The gallery's thumbnails, made without holding up the window: the core's thumbnail job runs
// on its own thread, and each picture comes back to the GUI thread as it is made. Those made
// before in this session come from the cache at once. The failures of a fill are written to the
// log in row order, each when every row before it has its result.
#pragma once

#include <QObject>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "jobs/Thumbnailjob.h"

namespace twVX9 {
class vxPakFile;
}

class TGalleryThumbnails : public QObject {
    Q_OBJECT
  public:
    // The cache's bound: 256 MiB, about 1,000 thumbnails at pixel ratio 2, 4,000 at 1.
    static constexpr size_t kCacheBytes = size_t{256} << 20;

    explicit TGalleryThumbnails(QObject* parent = nullptr);
    ~TGalleryThumbnails() override;

    // Starts the thumbnails of entries (the gallery's rows, in row order) of the open archive,
    // box x box and smallBox x smallBox pixels, dropping the work of the earlier start. Those the
    // cache holds arrive within this call, in row order; the others later, from the event loop.
    void Start(const twVX9::vxPakFile& archive, const std::vector<int>& entries, const uint8_t* key,
               int box, int smallBox);
    // Drops the pending work: nothing of it arrives any more (what is made still goes into the
    // cache). The job stops when the event loop next runs, unless a Start before then asks for
    // the very pictures it is still making (a folder filled twice in a row): it goes on for that.
    void Cancel();
    // Entries (rows on screen) whose thumbnails are wanted before the others.
    void Prioritize(const std::vector<int>& entries);
    // Results of the current start still to come.
    bool Pending() const { return missing > 0; }
    // The size and format of an entry's picture in the current start; empty when none (yet).
    twPictures::PictureInfo InfoOf(int entry) const;

    // True until the thread of every job, the current one's and those dropped, has ended and
    // its last results have come back to this thread.
    bool Working() const { return !threads.empty(); }
    // Entries decoded in this session (tests and benchmarks count with it).
    int Decodes() const { return decodes.load(); }
    twJobs::ThumbnailCache& Cache() { return cache; }
    // Workers per job (0: one per core).
    void SetWorkers(int count) { workers = count; }

  signals:
    // An entry of the current start has its picture.
    void Arrived(int entry, const std::shared_ptr<const twJobs::Thumbnail>& thumbnail);
    // Every entry of the current start has its result.
    void Finished();

  private:
    struct Job;
    void Drain(const std::shared_ptr<Job>& job);
    void Take(int entry, const std::shared_ptr<const twJobs::Thumbnail>& thumbnail);
    void FlushLog();
    void JoinEnded(bool all);
    void DropParked();

    twJobs::ThumbnailCache cache{kCacheBytes};
    std::atomic<int> decodes{0};
    int workers = 0;
    uint8_t lastKey[16] = {};
    bool keySet = false;

    // The current start.
    std::shared_ptr<Job> current;
    std::shared_ptr<Job> parked;  // cancelled by Cancel, stopped by DropParked or taken up again
    std::vector<int> rows;        // entries in row order
    std::unordered_map<int, size_t> positionOf;                     // entry -> row position
    std::vector<std::shared_ptr<const twJobs::Thumbnail>> results;  // by position
    size_t logged = 0;  // rows before this one have had their log lines
    size_t missing = 0;

    // Threads of jobs, the current one and those cancelled but not yet ended.
    std::vector<std::pair<std::thread, std::shared_ptr<Job>>> threads;
};
