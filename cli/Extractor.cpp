#include "cli/Extractor.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include "archive/Vx9pakfile.h"
#include "cli/Commands.h"
#include "cli/Inspect.h"
#include "cli/Progress.h"
#include "cli/Selection.h"
#include "support/Platform.h"

namespace twCli {

std::vector<std::string> OutputComponents(const std::string& archivePath, std::string* reason) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= archivePath.size()) {
        size_t end = archivePath.find_first_of("/\\", start);
        if (end == std::string::npos) end = archivePath.size();
        std::string part = archivePath.substr(start, end - start);
        start = end + 1;
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            *reason = "a \"..\" part would lead outside the output folder";
            return {};
        }
        if (part.find(':') != std::string::npos) {
            *reason = "a \":\" in a name could name a drive or stream";
            return {};
        }
        if (std::any_of(part.begin(), part.end(),
                        [](char c) { return static_cast<unsigned char>(c) < 0x20; })) {
            *reason = "a name holds a control character";
            return {};
        }
        parts.push_back(std::move(part));
    }
    if (parts.empty()) *reason = "the path names no file";
    return parts;
}

std::vector<PlannedFile> PlanExtraction(const twVX9::vxPakFile& archive,
                                        const std::vector<int>& entries,
                                        std::vector<std::string>* skipped) {
    std::vector<PlannedFile> plan;
    // The output tree, one node per path component (node 0 is DIR itself), so that planning
    // costs what the paths hold however deep they go.
    std::map<std::pair<int, std::string>, int> children;
    std::vector<bool> isFile{false};
    for (int index : entries) {
        const std::string& path = archive.GetEntry(index).GetPath();
        std::string reason;
        std::vector<std::string> parts = OutputComponents(path, &reason);
        if (parts.empty()) {
            skipped->push_back(TextField(path) + ": skipped: " + reason);
            continue;
        }
        // Walk what exists: an earlier file where this entry needs a folder, or anything
        // already at its own place, means the later entry is skipped.
        int node = 0;
        size_t existing = 0;
        bool clash = false;
        for (; existing < parts.size(); ++existing) {
            auto found = children.find({node, parts[existing]});
            if (found == children.end()) break;
            node = found->second;
            if (isFile[static_cast<size_t>(node)] || existing + 1 == parts.size()) {
                clash = true;
                break;
            }
        }
        if (clash) {
            std::string joined;
            for (const std::string& part : parts) joined += (joined.empty() ? "" : "/") + part;
            skipped->push_back(TextField(path) + ": skipped: an earlier entry already lands on " +
                               TextField(joined));
            continue;
        }
        for (size_t i = existing; i < parts.size(); ++i) {
            const int child = static_cast<int>(isFile.size());
            isFile.push_back(i + 1 == parts.size());
            children.emplace(std::make_pair(node, parts[i]), child);
            node = child;
        }
        plan.push_back(PlannedFile{index, std::move(parts)});
    }
    return plan;
}

bool RunOnWorkers(const std::string& archivePath, int count, int workers,
                  const std::function<void(twVX9::vxPakFile&, int item)>& work,
                  const std::function<void(int done)>& progress) {
    workers = std::max(1, std::min(workers, count));
    std::atomic<int> next{0};
    std::atomic<int> done{0};
    std::atomic<bool> openFailed{false};
    std::mutex mutex;
    std::condition_variable finished;
    int running = workers;

    const auto worker = [&]() {
        twVX9::vxPakFile archive;
        if (!archive.Open(archivePath)) {
            openFailed = true;
        } else {
            for (int item = next++; item < count; item = next++) {
                work(archive, item);
                ++done;
            }
        }
        std::lock_guard<std::mutex> lock(mutex);
        --running;
        finished.notify_one();
    };

    std::vector<std::thread> threads;
    for (int i = 0; i < workers; ++i) threads.emplace_back(worker);
    {
        std::unique_lock<std::mutex> lock(mutex);
        while (running > 0) {
            finished.wait_for(lock, std::chrono::milliseconds(100));
            if (progress) progress(done);
        }
    }
    for (std::thread& t : threads) t.join();
    return !openFailed;
}

// The commands ---------------------------------------------------------------------------

namespace {

// What happened to one entry; filled by a worker, printed afterwards in directory order.
struct Outcome {
    bool done = false;
    bool ok = false;
    uint32_t computed = 0;
    std::string message;
};

}  // namespace

int RunExtract(const ExtractOptions& options, CommandIo& io) {
    twVX9::vxPakFile archive;
    if (!OpenArchive(archive, options.archive, io)) return kExitUnusable;
    bool failed = false;

    std::vector<int> chosen;
    if (options.entries.empty() && options.folder) {
        const std::string folder = NormaliseFolderPath(*options.folder);
        chosen = EntriesUnderFolder(archive, folder);
        if (chosen.empty()) {
            io.err << "No entries in " << folder << "\n";
            failed = true;
        }
    } else {
        chosen = NamedOrAllEntries(archive, options.entries, io, &failed);
    }
    if (options.changedSince && !KeepChangedSince(archive, *options.changedSince, &chosen, io)) {
        return kExitUnusable;
    }

    std::vector<std::string> skipped;
    const std::vector<PlannedFile> plan = PlanExtraction(archive, chosen, &skipped);
    for (const std::string& line : skipped) io.err << line << "\n";
    failed = failed || !skipped.empty();

    twPlatform::ConfinedFolder output;
    std::string error;
    if (!output.Open(options.outputFolder, &error)) {
        io.err << error << "\n";
        return kExitFailed;
    }

    std::vector<Outcome> outcomes(plan.size());
    Progress progress(io.progress ? &io.err : nullptr, "extract", plan.size());
    RunOnWorkers(
        options.archive, static_cast<int>(plan.size()), WorkerCount(options.jobs),
        [&](twVX9::vxPakFile& own, int item) {
            const twVX9::vxPakEntry& entry = own.GetEntry(plan[item].index);
            Outcome& outcome = outcomes[item];
            outcome.done = true;
            std::unique_ptr<uint8_t[]> data;
            if (entry.GetSize() != 0) {
                data = own.ReadEntryData(&entry);
                if (!data) {
                    outcome.message = own.GetLastError();
                    return;
                }
            }
            std::string why;
            outcome.ok = output.WriteFile(plan[item].components, data.get(),
                                          static_cast<size_t>(entry.GetSize()), &why);
            if (!outcome.ok) outcome.message = why;
        },
        [&](int done) { progress.Update(static_cast<uint64_t>(done)); });
    progress.Finish();

    size_t extracted = 0;
    for (size_t i = 0; i < plan.size(); ++i) {
        const Outcome& o = outcomes[i];
        if (o.ok) {
            ++extracted;
            continue;
        }
        failed = true;
        io.err << TextField(archive.GetEntry(plan[i].index).GetPath()) << ": "
               << (o.done ? o.message
                          : std::string("not extracted: the archive could not be opened again"))
               << "\n";
    }
    io.err << "Extracted " << extracted << " of " << (chosen.size()) << " entries to "
           << options.outputFolder << "\n";
    return failed ? kExitFailed : kExitOk;
}

int RunValidate(const ValidateOptions& options, CommandIo& io) {
    twVX9::vxPakFile archive;
    if (!OpenArchive(archive, options.archive, io)) return kExitUnusable;
    bool failed = false;
    const std::vector<int> chosen = NamedOrAllEntries(archive, options.entries, io, &failed);

    std::vector<Outcome> outcomes(chosen.size());
    Progress progress(io.progress ? &io.err : nullptr, "validate", chosen.size());
    RunOnWorkers(
        options.archive, static_cast<int>(chosen.size()), WorkerCount(options.jobs),
        [&](twVX9::vxPakFile& own, int item) {
            const twVX9::vxPakEntry& entry = own.GetEntry(chosen[item]);
            Outcome& outcome = outcomes[item];
            outcome.done = true;
            if (entry.GetSize() == 0) {
                outcome.computed = twVX9::ComputeChecksum(nullptr, 0);
            } else {
                auto data = own.ReadEntryData(&entry);
                if (!data) {
                    outcome.message = own.GetLastError();
                    return;
                }
                outcome.computed = twVX9::ComputeChecksum(data.get(), entry.GetSize());
            }
            outcome.ok = true;
        },
        [&](int done) { progress.Update(static_cast<uint64_t>(done)); });
    progress.Finish();

    size_t mismatches = 0;
    size_t unreadable = 0;
    for (size_t i = 0; i < chosen.size(); ++i) {
        const twVX9::vxPakEntry& entry = archive.GetEntry(chosen[i]);
        const Outcome& o = outcomes[i];
        if (!o.ok) {
            ++unreadable;
            io.out << "unreadable\t" << chosen[i] << '\t' << TextField(entry.GetPath()) << '\t'
                   << (o.done ? o.message : std::string("the archive could not be opened again"))
                   << '\n';
        } else if (o.computed != entry.GetChecksum()) {
            ++mismatches;
            io.out << "mismatch\t" << chosen[i] << '\t' << TextField(entry.GetPath()) << '\t'
                   << entry.GetChecksum() << '\t' << o.computed << '\n';
        }
    }
    io.out << "checked " << chosen.size() << " entries: " << mismatches << " mismatched, "
           << unreadable << " unreadable\n";
    return failed || mismatches || unreadable ? kExitFailed : kExitOk;
}

}  // namespace twCli
