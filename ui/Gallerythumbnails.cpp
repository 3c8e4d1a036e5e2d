#include "ui/Gallerythumbnails.h"

#include <QMetaObject>
#include <QTimer>
#include <algorithm>
#include <cstring>
#include <mutex>
#include <system_error>
#include <unordered_set>

#include "archive/Vx9pakfile.h"
#include "support/Logger.h"
#include "ui/Failuretexts.h"

// One start's work, shared by the GUI thread and the job's thread.
struct TGalleryThumbnails::Job {
    std::atomic<bool> cancel{false};
    std::atomic<bool> ended{false};
    twVX9::vxPakFile archive;  // its own copy: the window may close its archive meanwhile
    std::unique_ptr<twJobs::ThumbnailQueue> queue;
    std::unordered_map<int, int> groupOf;  // entry -> group of the queue
    std::vector<int> entries;              // the entries it makes
    std::unordered_set<int> drained;       // those whose result the GUI thread has had
    twJobs::ThumbnailOptions options;
    uint8_t key[16] = {};
    twPlatform::FileIdentity identity;

    std::mutex mutex;
    std::vector<std::pair<int, std::shared_ptr<const twJobs::Thumbnail>>> inbox;  // under mutex
    bool posted = false;                                                          // under mutex
    twFailures::Failure fatal;                                                    // under mutex
};

TGalleryThumbnails::TGalleryThumbnails(QObject* parent) : QObject(parent) {}

TGalleryThumbnails::~TGalleryThumbnails() {
    JoinEnded(true);
}

void TGalleryThumbnails::JoinEnded(bool all) {
    for (auto it = threads.begin(); it != threads.end();) {
        if (all) it->second->cancel = true;
        if (all || it->second->ended) {
            it->first.join();
            it = threads.erase(it);
        } else {
            ++it;
        }
    }
}

void TGalleryThumbnails::DropParked() {
    if (parked) parked->cancel = true;
    parked.reset();
}

void TGalleryThumbnails::Cancel() {
    if (current) {
        DropParked();
        parked = std::move(current);
        QTimer::singleShot(0, this, [this] { DropParked(); });
    }
    current.reset();
    rows.clear();
    positionOf.clear();
    results.clear();
    logged = 0;
    missing = 0;
}

void TGalleryThumbnails::Start(const twVX9::vxPakFile& archive, const std::vector<int>& entries,
                               const uint8_t* key, int box, int smallBox) {
    Cancel();
    // What the job left behind has made and not yet handed over goes to the cache first.
    if (parked) Drain(parked);
    JoinEnded(false);
    // Asset images made with another key are other pictures.
    if (!keySet || std::memcmp(lastKey, key, sizeof lastKey) != 0) {
        cache.Clear();
        std::memcpy(lastKey, key, sizeof lastKey);
        keySet = true;
    }
    rows = entries;
    results.assign(rows.size(), nullptr);
    missing = rows.size();
    for (size_t i = 0; i < rows.size(); ++i) positionOf.emplace(rows[i], i);

    const twPlatform::FileIdentity identity = archive.GetIdentity();
    std::vector<int> toMake;
    for (int entry : rows) {
        std::shared_ptr<const twJobs::Thumbnail> kept = cache.Find({identity, entry, box});
        if (kept) {
            Take(entry, kept);
        } else {
            toMake.push_back(entry);
        }
    }
    FlushLog();
    if (toMake.empty()) {
        DropParked();
        emit Finished();
        return;
    }
    if (parked && !parked->ended && twPlatform::IsUnchangedFile(parked->identity, identity) &&
        parked->options.box == box && parked->options.smallBox == smallBox &&
        std::memcmp(parked->key, key, sizeof parked->key) == 0) {
        // Still making every picture asked for: it goes on for this start.
        // (Not one it made already: that one is in the cache, or was dropped from it.)
        const std::unordered_set<int> making(parked->entries.begin(), parked->entries.end());
        if (std::all_of(toMake.begin(), toMake.end(),
                        [&](int e) { return making.count(e) && !parked->drained.count(e); })) {
            current = std::move(parked);
            return;
        }
    }
    DropParked();

    auto job = std::make_shared<Job>();
    job->entries = toMake;
    job->identity = identity;
    std::memcpy(job->key, key, sizeof job->key);
    job->options.box = box;
    job->options.smallBox = smallBox;
    job->options.key = job->key;
    job->options.decodes = &decodes;
    const auto fail = [&](const twFailures::Failure& reason) {
        // Nothing can be read: the rows keep their icons, as for any picture that cannot be made.
        for (int entry : toMake) {
            auto none = std::make_shared<twJobs::Thumbnail>();
            none->reason = reason;
            none->quiet = true;
            Take(entry, none);
        }
        FlushLog();
        emit Finished();
    };
    if (!job->archive.OpenShared(archive)) {
        fail(job->archive.GetLastFailure());
        return;
    }
    auto groups = twJobs::GroupByDataRegion(archive, toMake);
    for (size_t g = 0; g < groups.size(); ++g)
        for (int entry : groups[g]) job->groupOf.emplace(entry, static_cast<int>(g));
    job->queue = std::make_unique<twJobs::ThumbnailQueue>(std::move(groups));
    current = job;
    const int count = workers;
    try {
        // Room first: once the thread runs, nothing may throw before it is kept.
        threads.reserve(threads.size() + 1);
        threads.emplace_back(
            std::thread([this, job, count] {
                twJobs::JobControl control;
                control.workers = count;
                control.cancel = &job->cancel;
                const auto post = [this, job] {
                    // Under job->mutex: one drain is waiting at a time and takes all there is.
                    if (job->posted) return;
                    job->posted = true;
                    QMetaObject::invokeMethod(
                        this, [this, job] { Drain(job); }, Qt::QueuedConnection);
                };
                const twJobs::JobResult result = twJobs::RunThumbnailJob(
                    job->archive, *job->queue, job->options, control,
                    [&](int entry, std::shared_ptr<const twJobs::Thumbnail> thumbnail) {
                        std::lock_guard<std::mutex> lock(job->mutex);
                        job->inbox.emplace_back(entry, std::move(thumbnail));
                        post();
                    });
                std::lock_guard<std::mutex> lock(job->mutex);
                job->fatal =
                    result.fatal ? result.fatal : twFailures::Failure(twFailures::JobCode::Stopped);
                job->ended = true;
                post();
            }),
            job);
    } catch (const std::system_error& error) {
        current.reset();
        fail(twFailures::Account(twFailures::AccountCode::Exception, error.what()));
    }
}

void TGalleryThumbnails::Drain(const std::shared_ptr<Job>& job) {
    std::vector<std::pair<int, std::shared_ptr<const twJobs::Thumbnail>>> items;
    bool ended;
    twFailures::Failure fatal;
    {
        std::lock_guard<std::mutex> lock(job->mutex);
        items.swap(job->inbox);
        job->posted = false;
        ended = job->ended;
        fatal = job->fatal;
    }
    const bool mine = job == current;
    const size_t before = missing;
    for (auto& [entry, thumbnail] : items) {
        // A job left behind still fills the cache; its rows are gone.
        job->drained.insert(entry);
        cache.Insert({job->identity, entry, job->options.box}, thumbnail);
        if (mine) Take(entry, thumbnail);
    }
    if (mine && ended && missing > 0) {
        // The job stopped before these (an archive changed on disk): they get no picture.
        for (int entry : job->entries) {
            auto none = std::make_shared<twJobs::Thumbnail>();
            none->reason = fatal;
            none->quiet = true;
            Take(entry, none);
        }
    }
    if (mine) {
        FlushLog();
        if (before > 0 && missing == 0) emit Finished();
    }
    if (ended) JoinEnded(false);
}

void TGalleryThumbnails::Take(int entry,
                              const std::shared_ptr<const twJobs::Thumbnail>& thumbnail) {
    const auto found = positionOf.find(entry);
    if (found == positionOf.end() || results[found->second]) return;
    results[found->second] = thumbnail;
    --missing;
    if (thumbnail->Ok()) emit Arrived(entry, thumbnail);
}

void TGalleryThumbnails::FlushLog() {
    while (logged < results.size() && results[logged]) {
        const twJobs::Thumbnail& result = *results[logged];
        if (!result.Ok() && !result.quiet) LogError(TranslatedFailure(result.reason).toStdString());
        ++logged;
    }
}

void TGalleryThumbnails::Prioritize(const std::vector<int>& entries) {
    if (!current) return;
    std::vector<int> groups;
    for (int entry : entries) {
        const auto found = current->groupOf.find(entry);
        if (found != current->groupOf.end()) groups.push_back(found->second);
    }
    if (!groups.empty()) current->queue->Prioritize(groups);
}

twPictures::PictureInfo TGalleryThumbnails::InfoOf(int entry) const {
    const auto found = positionOf.find(entry);
    if (found == positionOf.end()) return {};
    const auto& result = results[found->second];
    return result && result->Ok() ? result->info : twPictures::PictureInfo();
}
