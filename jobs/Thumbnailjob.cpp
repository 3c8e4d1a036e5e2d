/*
 * Turns archive entries into pairs of small pictures, a large and a small square, on several
 * workers, and keeps finished ones in a cache bounded by bytes. Entries that share the same stored
 * data are first put into groups, so that one decode can serve a whole group. The workers draw
 * groups from a queue whose order can be changed while the job runs, and hand each result to a
 * sink. The cache is separate from the job: it drops what was used longest ago, and takes no lock
 * of its own.
 */
#include "jobs/Thumbnailjob.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <tuple>

#include "archive/Vx9pakfile.h"
#include "images/Bitmaphelpers.h"
#include "images/Picturekind.h"
#include "jobs/Previewjob.h"
#include "jobs/Workers.h"

namespace twJobs {

// Pixel memory plus the strings that can grow. The cache adds this on insertion and subtracts it
// on removal, so it must give the same number both times.
size_t Thumbnail::Bytes() const {
    return sizeof(Thumbnail) + static_cast<size_t>(large.Stride()) * large.Height() +
           static_cast<size_t>(small.Stride()) * small.Height() + info.format.name.size() +
           reason.path.size();
}

namespace {

// Never returns null: a failure comes back as a thumbnail with a reason and no pixels. The decode
// counter goes up before the attempt, so failed decodes count too.
std::shared_ptr<const Thumbnail> MakeThumbnail(WorkerContext& context, int entry,
                                               const ThumbnailOptions& options) {
    twVX9::vxPakFile& archive = context.archive;
    if (options.decodes) options.decodes->fetch_add(1, std::memory_order_relaxed);
    PreviewResult preview = DecodePreview(archive, entry, options.key, &context.buffers);
    auto thumbnail = std::make_shared<Thumbnail>();
    if (!preview.bitmap) {
        thumbnail->reason = std::move(preview.reason);
        thumbnail->quiet = preview.quiet;
        return thumbnail;
    }
    // A picture without alpha shows opaque; the margins of the square stay transparent.
    MakeOpaqueWithoutAlpha(*preview.bitmap);
    // The small one from the large one: a square into a square, and a fraction of the work.
    if (!MakeThumbnailBitmap(*preview.bitmap, thumbnail->large, options.box) ||
        !MakeThumbnailBitmap(thumbnail->large, thumbnail->small, options.smallBox)) {
        // The large square may already be made when the small one fails; both are emptied so that
        // a failure holds no pixels.
        thumbnail->large = Bitmap();
        thumbnail->small = Bitmap();
        thumbnail->reason = twFailures::Failure(twFailures::DecodeCode::Thumbnail,
                                                archive.GetEntry(entry).GetPath());
        return thumbnail;
    }
    thumbnail->info = std::move(preview.info);
    return thumbnail;
}

}  // namespace

// Groups keep the order in which their first entries appear: if 4 and 9 share a region, {4, 7, 9}
// becomes {{4, 9}, {7}}. The kind taken from the name is part of the key, so equal bytes under
// names of different kinds stay apart.
std::vector<std::vector<int>> GroupByDataRegion(const twVX9::vxPakFile& archive,
                                                const std::vector<int>& entries) {
    std::vector<std::vector<int>> groups;
    std::map<std::tuple<int64_t, int64_t, PictureKind>, size_t> byRegion;
    for (int entry : entries) {
        const twVX9::vxPakEntry& e = archive.GetEntry(entry);
        const auto key =
            std::make_tuple(static_cast<int64_t>(e.GetOffset()), static_cast<int64_t>(e.GetSize()),
                            PictureKindOfName(e.GetFileName()));
        const auto found = byRegion.find(key);
        if (found != byRegion.end()) {
            groups[found->second].push_back(entry);
            continue;
        }
        // The size before the push is the index the new group is about to get.
        byRegion.emplace(key, groups.size());
        groups.push_back({entry});
    }
    return groups;
}

// The flags are sized from the member, as the parameter has been moved from; groups must therefore
// be declared before taken.
ThumbnailQueue::ThumbnailQueue(std::vector<std::vector<int>> all)
    : groups(std::move(all)), taken(groups.size(), 0) {
    for (size_t i = 0; i < groups.size(); ++i) order.push_back(static_cast<int>(i));
}

// Moves the wanted groups to the front in the order given and leaves the rest in their current
// order. With groups 0 to 3 waiting, {2, 9, 2} gives 2, 0, 1, 3: the unknown 9 and the repeated 2
// are skipped, as is a group already taken.
void ThumbnailQueue::Prioritize(const std::vector<int>& first) {
    std::lock_guard<std::mutex> lock(mutex);
    std::vector<char> wanted(groups.size(), 0);
    std::deque<int> front;
    for (int group : first) {
        if (group < 0 || group >= Count() || taken[static_cast<size_t>(group)] ||
            wanted[static_cast<size_t>(group)]) {
            continue;
        }
        wanted[static_cast<size_t>(group)] = 1;
        front.push_back(group);
    }
    for (int group : order) {
        if (!wanted[static_cast<size_t>(group)]) front.push_back(group);
    }
    order.swap(front);
}

// Removing and marking a group happen under one lock, so no two workers get the same one. Returns
// -1 once nothing is left.
int ThumbnailQueue::Take() {
    std::lock_guard<std::mutex> lock(mutex);
    while (!order.empty()) {
        const int group = order.front();
        order.pop_front();
        if (taken[static_cast<size_t>(group)]) continue;
        taken[static_cast<size_t>(group)] = 1;
        return group;
    }
    return -1;
}

JobResult RunThumbnailJob(const twVX9::vxPakFile& archive, ThumbnailQueue& queue,
                          const ThumbnailOptions& options, const JobControl& control,
                          const ThumbnailSink& sink) {
    JobResult result;
    std::vector<char> ran;
    // Each item takes the next group in the queue's order of the moment, not group `item`.
    const auto work = [&](WorkerContext& context, int) {
        const int group = queue.Take();
        if (group < 0) return;
        const std::vector<int>& entries = queue.Group(group);
        std::shared_ptr<const Thumbnail> first = MakeThumbnail(context, entries[0], options);
        sink(entries[0], first);
        for (size_t i = 1; i < entries.size(); ++i) {
            // A good thumbnail is shared by the whole group without another decode. After a
            // failure each remaining entry is tried on its own, since a failure's reason can carry
            // the path of its entry.
            if (first->Ok()) {
                sink(entries[i], first);
                continue;
            }
            if (context.Stopping()) {
                // The entries left in this group get no call to the sink.
                context.LeaveUnfinished();
                return;
            }
            sink(entries[i], MakeThumbnail(context, entries[i], options));
        }
    };
    RunOnWorkers(archive, queue.Count(), 0, control, work, &result, &ran);
    return result;
}

// The archive's size and modification time count as well as its identity, so thumbnails of a file
// since changed are no longer found.
bool ThumbnailKey::operator==(const ThumbnailKey& other) const {
    return archive.device == other.archive.device && archive.inode == other.archive.inode &&
           archive.size == other.archive.size && archive.modifiedNs == other.archive.modifiedNs &&
           entry == other.entry && box == other.box;
}

// Mixes the same fields that equality compares, so equal keys hash alike.
size_t ThumbnailKeyHash::operator()(const ThumbnailKey& key) const {
    uint64_t h = 1469598103934665603ull;
    const auto mix = [&h](uint64_t value) {
        h ^= value + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
    };
    mix(key.archive.device);
    mix(key.archive.inode);
    mix(static_cast<uint64_t>(key.archive.size));
    mix(static_cast<uint64_t>(key.archive.modifiedNs));
    mix(static_cast<uint64_t>(static_cast<uint32_t>(key.entry)));
    mix(static_cast<uint64_t>(static_cast<uint32_t>(key.box)));
    return static_cast<size_t>(h);
}

std::shared_ptr<const Thumbnail> ThumbnailCache::Find(const ThumbnailKey& key) {
    const auto found = index.find(key);
    if (found == index.end()) {
        ++misses;
        return nullptr;
    }
    ++hits;
    // Splicing moves the node to the front without invalidating iterators, so the index needs no
    // update.
    items.splice(items.begin(), items, found->second);
    return found->second->second;
}

// An older thumbnail under the same key goes first, even when the new one then proves too big to
// keep. With a limit of 100 and 70 bytes held, adding 50 makes 120; dropping an oldest item of 30
// leaves 90.
void ThumbnailCache::Insert(const ThumbnailKey& key, std::shared_ptr<const Thumbnail> thumbnail) {
    if (!thumbnail) return;
    const auto found = index.find(key);
    if (found != index.end()) {
        bytes -= found->second->second->Bytes();
        items.erase(found->second);
        index.erase(found);
    }
    const size_t size = thumbnail->Bytes();
    // Without this check, one oversized thumbnail would push out everything else and then itself.
    if (size > limit) return;
    items.emplace_front(key, std::move(thumbnail));
    index.emplace(key, items.begin());
    bytes += size;
    while (bytes > limit && !items.empty()) {
        bytes -= items.back().second->Bytes();
        // The key is read from the list's last node, so the index entry has to go before the node
        // does.
        index.erase(items.back().first);
        items.pop_back();
    }
}

// The hit and miss counts carry on, and thumbnails still held elsewhere stay alive.
void ThumbnailCache::Clear() {
    items.clear();
    index.clear();
    bytes = 0;
}

}  // namespace twJobs
