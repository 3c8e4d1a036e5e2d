// Thumbnails of many entries at once, for a gallery that must not wait for them: pictures are
// decoded on parallel workers through the preview decoding, scaled into a square keeping their
// aspect ratio, and handed over one by one as they are made, in an order the caller may change
// while the job runs (the rows on screen first). A cache keeps them for the session.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "images/Bitmap.h"
#include "jobs/Job.h"
#include "support/Failure.h"
#include "support/Pictureinfo.h"
#include "support/Platform.h"

namespace twVX9 {
class vxPakFile;
}

namespace twJobs {

// One entry's thumbnail, or why there is none.
struct Thumbnail {
    Bitmap large;                  // box x box (ThumbnailOptions), empty on failure
    Bitmap small;                  // smallBox x smallBox, empty on failure
    twPictures::PictureInfo info;  // on success: size and format (PreviewResult::info)
    twFailures::Failure reason;    // on failure: PreviewResult::reason
    bool quiet = false;            // on failure: PreviewResult::quiet
    bool Ok() const { return !large.Empty(); }
    // Memory held, for the cache's bound.
    size_t Bytes() const;
};

// The entries of a folder that share one data region (same offset and size, same kind of name)
// show the same picture: one group each, in the order of their first entry. Each group is
// decoded once.
std::vector<std::vector<int>> GroupByDataRegion(const twVX9::vxPakFile& archive,
                                                const std::vector<int>& entries);

// The groups still to decode, in the order they are taken; safe to use from any thread.
class ThumbnailQueue {
  public:
    explicit ThumbnailQueue(std::vector<std::vector<int>> groups);
    int Count() const { return static_cast<int>(groups.size()); }
    const std::vector<int>& Group(int group) const { return groups[static_cast<size_t>(group)]; }
    // Moves the groups given, those not yet taken, to the front in the order given.
    void Prioritize(const std::vector<int>& first);
    // The next group to decode, -1 when none is left.
    int Take();

  private:
    const std::vector<std::vector<int>> groups;
    std::mutex mutex;
    std::deque<int> order;    // under mutex
    std::vector<char> taken;  // under mutex
};

struct ThumbnailOptions {
    int box = 128;                 // side of Thumbnail::large in pixels
    int smallBox = 16;             // side of Thumbnail::small
    const uint8_t* key = nullptr;  // the asset image key (MakeAssetKey), 16 bytes
    // Counts the entries decoded (a seam for tests and benchmarks); may be null.
    std::atomic<int>* decodes = nullptr;
};

// Called from the workers, once per entry of each group decoded, as each is made. The
// entries of a group whose picture was made share one Thumbnail; a group whose first entry
// fails has each of its other entries decoded on its own, so each gets its own reason.
using ThumbnailSink = std::function<void(int entry, std::shared_ptr<const Thumbnail>)>;

// Decodes the queue's groups on the workers control asks for, each with its own open copy of
// archive, until the queue is empty or control's cancel is set (then within one picture's
// decoding). Returns when every worker has ended; no sink call follows the return.
JobResult RunThumbnailJob(const twVX9::vxPakFile& archive, ThumbnailQueue& queue,
                          const ThumbnailOptions& options, const JobControl& control,
                          const ThumbnailSink& sink);

// Which thumbnail: the archive file (its identity, so that a file changed on disk is another
// archive), the entry and the thumbnail's side in pixels (the screen's pixel ratio).
struct ThumbnailKey {
    twPlatform::FileIdentity archive;
    int entry = -1;
    int box = 0;
    bool operator==(const ThumbnailKey& other) const;
};

struct ThumbnailKeyHash {
    size_t operator()(const ThumbnailKey& key) const;
};

// Thumbnails made in this session, bounded in bytes: the least recently used go first. Not
// thread-safe: one thread uses it.
class ThumbnailCache {
  public:
    explicit ThumbnailCache(size_t maxBytes) : limit(maxBytes) {}
    // The thumbnail, now the most recently used; null when it is not kept.
    std::shared_ptr<const Thumbnail> Find(const ThumbnailKey& key);
    // Keeps the thumbnail (replacing one of the same key), then drops the least recently used
    // until the bytes are within the bound. One larger than the bound is not kept.
    void Insert(const ThumbnailKey& key, std::shared_ptr<const Thumbnail> thumbnail);
    void Clear();
    size_t Bytes() const { return bytes; }
    size_t Count() const { return items.size(); }
    uint64_t Hits() const { return hits; }
    uint64_t Misses() const { return misses; }

  private:
    using Item = std::pair<ThumbnailKey, std::shared_ptr<const Thumbnail>>;
    size_t limit;
    size_t bytes = 0;
    uint64_t hits = 0;
    uint64_t misses = 0;
    std::list<Item> items;  // most recently used first
    std::unordered_map<ThumbnailKey, std::list<Item>::iterator, ThumbnailKeyHash> index;
};

}  // namespace twJobs
