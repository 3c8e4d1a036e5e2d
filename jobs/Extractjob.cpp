#include "jobs/Extractjob.h"

#include <cerrno>
#include <filesystem>
#include <map>
#include <unordered_set>

#include "archive/Folderindex.h"
#include "archive/Pakpaths.h"
#include "archive/Vx9pakfile.h"
#include "jobs/Workers.h"
#include "support/Displaytext.h"
#include "support/Platform.h"

namespace twJobs {

using twFailures::Failure;
using twFailures::PathCode;
using twFailures::WriteCode;

namespace {

// Two names land on the same file when the file system takes them for one: on Windows letter
// case is ignored ("A.txt" and "a.txt"), elsewhere names are bytes.
std::string NameKey(const std::string& name) {
#ifdef _WIN32
    return twVX9::FolderNameKey(name);
#else
    return name;
#endif
}

}  // namespace

namespace {

// The entry's output parts as the layout keeps them. Relative: the parts below `folder` (its
// parts, compared as the tree compares folder names) when the entry lies below it.
void LayOut(std::vector<std::string>& parts, FolderLayout layout,
            const std::vector<std::string>& folder) {
    if (layout == FolderLayout::Flat) {
        parts.erase(parts.begin(), parts.end() - 1);
        return;
    }
    if (layout != FolderLayout::Relative || parts.size() <= folder.size()) return;
    for (size_t i = 0; i < folder.size(); ++i) {
        if (!twVX9::FolderNamesEqual(parts[i], folder[i])) return;
    }
    parts.erase(parts.begin(), parts.begin() + static_cast<std::ptrdiff_t>(folder.size()));
}

}  // namespace

ExtractPlan PlanExtraction(const twVX9::vxPakFile& archive, const std::vector<int>& entries,
                           const PlanOptions& options) {
    ExtractPlan plan;
    plan.existing = options.existing;
    // The folder's parts as an entry's path is split ("/" for the root has none).
    Failure noParts;
    const std::vector<std::string> folder = twVX9::OutputComponents(options.folder, &noParts);
    // The output tree, one node per path component (node 0 is the output folder itself), so
    // that planning costs what the paths hold however deep they go.
    std::map<std::pair<int, std::string>, int> children;
    std::vector<bool> isFile{false};
    for (int index : entries) {
        const std::string& path = archive.GetEntry(index).GetPath();
        EntryResult skip;
        skip.index = index;
        skip.status = EntryStatus::Skipped;
        std::vector<std::string> parts = twVX9::OutputComponents(path, &skip.failure);
        if (parts.empty()) {
            plan.skipped.push_back(std::move(skip));
            continue;
        }
        LayOut(parts, options.layout, folder);
        // Walk what exists: an earlier file where this entry needs a folder, or anything
        // already at its own place, means the later entry is not planned as it is.
        int node = 0;
        size_t existing = 0;
        bool clash = false;
        for (; existing < parts.size(); ++existing) {
            auto found = children.find({node, NameKey(parts[existing])});
            if (found == children.end()) break;
            node = found->second;
            if (isFile[static_cast<size_t>(node)] || existing + 1 == parts.size()) {
                clash = true;
                break;
            }
        }
        if (clash) {
            // The very path of an earlier file goes by the policy; a file on the way never.
            const bool samePath = existing + 1 == parts.size() && isFile[static_cast<size_t>(node)];
            const ExistingFiles policy = options.existing.For(index);
            if (samePath && policy == ExistingFiles::KeepBoth) {
                plan.files.push_back(PlannedFile{index, std::move(parts)});
                continue;
            }
            if (samePath && policy == ExistingFiles::Skip) {
                skip.status = EntryStatus::Kept;
                skip.stored = archive.GetEntry(index).GetChecksum();
            }
            skip.failure = Failure(PathCode::Clash, twVX9::JoinComponents(parts));
            plan.skipped.push_back(std::move(skip));
            continue;
        }
        for (size_t i = existing; i < parts.size(); ++i) {
            const int child = static_cast<int>(isFile.size());
            isFile.push_back(i + 1 == parts.size());
            children.emplace(std::make_pair(node, NameKey(parts[i])), child);
            node = child;
        }
        plan.files.push_back(PlannedFile{index, std::move(parts)});
    }
    return plan;
}

std::vector<size_t> FindClashes(const ExtractPlan& plan,
                                const twPlatform::OutputFolder& outputFolder,
                                const JobControl& control) {
    std::vector<size_t> clashes;
    std::unordered_set<std::string> planned;
    // Opened only where it is all there already, so that the look makes nothing.
    std::error_code code;
    twPlatform::ConfinedFolder folder;
    std::string error;
    const bool present =
        std::filesystem::is_directory(twPlatform::NativePath(outputFolder.Text()), code) &&
        folder.Open(outputFolder, &error);
    std::string key;
    for (size_t i = 0; i < plan.files.size(); ++i) {
        if (control.cancel && control.cancel->load()) break;
        key.clear();
        for (const std::string& part : plan.files[i].components) {
            key += NameKey(part);
            key += '/';  // never inside a name
        }
        bool taken = !planned.insert(key).second;
        if (!taken && present) taken = folder.Occupied(plan.files[i].components);
        if (taken) clashes.push_back(i);
    }
    return clashes;
}

std::string OutputPathOf(const twPlatform::OutputFolder& outputFolder, const PlannedFile& file) {
    twPlatform::OutputFolder inside = outputFolder;
    inside.below.insert(inside.below.end(), file.components.begin(), file.components.end());
    return inside.Text();
}

namespace {

// The system's reason a std::filesystem call gave, put to failure.
void AddSystemReason(Failure& failure, const std::error_code& code) {
#ifdef _WIN32
    failure.Because(twFailures::Account(twFailures::AccountCode::FileSystem, code.message()));
#else
    failure.System(code.value());
#endif
}

bool DiskIsFull(int errorNumber) {
#ifdef EDQUOT
    if (errorNumber == EDQUOT) return true;
#endif
    return errorNumber == ENOSPC;
}

// Why a file could not be written, as the folder told it.
struct WriteProblem {
    std::string text;      // the folder's account, naming the file by its components
    int errorNumber = 0;   // the system's error number, 0 when it gave none
    bool inWrite = false;  // a write of the data failed (else the file's creation or placing)
};

// Writes the entry at index as the file `components` below output, piece by piece, its bytes
// read and checked through ReadEntryInJob on the way: Done or Mismatch when the file was
// written, Unreadable, NotRun when the job stopped it (nothing is left behind), or WriteFailed
// with *problem set. placing says how the whole file takes its name.
EntryResult WriteEntry(twVX9::vxPakFile& archive, int index,
                       const twPlatform::ConfinedFolder& output,
                       const std::vector<std::string>& components, JobSteering& job,
                       WriteProblem* problem,
                       twPlatform::Placing placing = twPlatform::Placing::Replace) {
    EntryResult result;
    result.index = index;
    result.stored = archive.GetEntry(index).GetChecksum();
    bool produced = false;
    bool writeFailed = false;
    const bool written = output.WriteFileFrom(
        components,
        [&](const twPlatform::ConfinedFolder::PieceWriter& write) {
            produced = true;
            result = ReadEntryInJob(archive, index, job, [&](const uint8_t* data, size_t size) {
                writeFailed = !write(data, size);
                return !writeFailed;
            });
            return result.status == EntryStatus::Done || result.status == EntryStatus::Mismatch;
        },
        &problem->text, &problem->errorNumber, placing);
    if (written || result.status == EntryStatus::Unreadable) return result;
    if (produced && !writeFailed && result.status == EntryStatus::NotRun) return result;
    // The file could not be created, written or put in place.
    problem->inWrite = writeFailed;
    result.status = EntryStatus::WriteFailed;
    result.failure = {};
    return result;
}

}  // namespace

JobResult RunExtraction(const twVX9::vxPakFile& archive, const ExtractPlan& plan,
                        const twPlatform::OutputFolder& outputFolder, const JobControl& control) {
    JobResult result;
    const int count = static_cast<int>(plan.files.size());
    std::vector<EntryResult> outcomes(plan.files.size());
    uint64_t total = 0;
    for (size_t i = 0; i < plan.files.size(); ++i) {
        outcomes[i].index = plan.files[i].index;
        total += archive.GetEntry(plan.files[i].index).DeclaredBytes();
    }

    twPlatform::ConfinedFolder output;
    std::string error;
    if (!output.Open(outputFolder, &error)) {
        result.fatal = twFailures::Account(twFailures::AccountCode::FileSystem, error);
    } else {
        uint64_t free = 0;
        if (output.FreeSpace(&free) && total > free) {
            result.fatal = Failure(WriteCode::NoSpace, outputFolder.Text())
                               .Sizes(static_cast<int64_t>(total), static_cast<int64_t>(free));
        }
    }
    if (result.fatal) {
        for (EntryResult& e : outcomes) e.failure = result.fatal;
        result.entries = std::move(outcomes);
        return result;
    }
    output.ProtectFile(archive.GetFilePath());

    std::vector<char> ran;
    RunOnWorkers(
        archive, count, total, control,
        [&](WorkerContext& context, int item) {
            const PlannedFile& file = plan.files[static_cast<size_t>(item)];
            const ExistingFiles existing = plan.existing.For(file.index);
            if (existing == ExistingFiles::Skip && output.Occupied(file.components)) {
                EntryResult& outcome = outcomes[static_cast<size_t>(item)];
                outcome.stored = context.archive.GetEntry(file.index).GetChecksum();
                outcome.status = EntryStatus::Kept;
                return;
            }
            WriteProblem problem;
            EntryResult outcome =
                WriteEntry(context.archive, file.index, output, file.components, context, &problem,
                           existing == ExistingFiles::KeepBoth ? twPlatform::Placing::NewName
                                                               : twPlatform::Placing::Replace);
            if (outcome.status == EntryStatus::NotRun) {
                context.LeaveUnfinished();
            } else if (outcome.status == EntryStatus::WriteFailed) {
                outcome.failure =
                    twFailures::Account(twFailures::AccountCode::FileSystem, problem.text);
                if (DiskIsFull(problem.errorNumber)) {
                    context.StopJob(std::move(Failure(WriteCode::DiskFull, outputFolder.Text())
                                                  .Because(outcome.failure)));
                }
            }
            outcomes[static_cast<size_t>(item)] = std::move(outcome);
        },
        &result, &ran);

    // Entries that were never reached keep NotRun.
    for (size_t i = 0; i < outcomes.size(); ++i) {
        if (outcomes[i].status != EntryStatus::Done || control.reportDone) {
            result.entries.push_back(std::move(outcomes[i]));
        }
    }
    return result;
}

namespace {

bool IsWritableFileName(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (char c : name) {
        if (c == '/' || twVX9::IsControlByte(static_cast<unsigned char>(c))) return false;
    }
#ifdef _WIN32
    if (name.find_first_of("\\:") != std::string::npos) return false;
#endif
    return true;
}

}  // namespace

std::string CacheFileName(const twVX9::vxPakEntry& entry, Failure* reason) {
    Failure why;
    const std::string raw = entry.GetFileName();
    for (char c : raw) {
        if (twVX9::IsControlByte(static_cast<unsigned char>(c))) {
            why = Failure(PathCode::NameControl);
            break;
        }
    }
    std::string shown = why ? std::string() : DisplayText(raw);
    if (!why && !IsWritableFileName(shown)) {
        why = Failure(PathCode::NotWritable);
        shown.clear();
    }
    if (reason) *reason = std::move(why);
    return shown;
}

std::vector<std::string> CacheComponents(const twVX9::vxPakEntry& entry, Failure* reason) {
    *reason = Failure();
    std::vector<std::string> parts = twVX9::OutputComponents(entry.GetPath(), reason);
    for (std::string& part : parts) {
        part = DisplayText(part);
        if (!IsWritableFileName(part)) {
            *reason = Failure(PathCode::NotWritable);
            return {};
        }
    }
    return parts;
}

EntryResult ExtractEntryToFolder(twVX9::vxPakFile& archive, int index,
                                 const twPlatform::OutputFolder& folder, const std::string& name,
                                 const JobControl& control) {
    const twVX9::vxPakEntry& entry = archive.GetEntry(index);
    EntryResult result;
    result.index = index;
    result.stored = entry.GetChecksum();
    const std::string shownFolder = folder.Text();
    const std::string path = shownFolder.empty() || shownFolder.back() == '/'
                                 ? shownFolder + name
                                 : shownFolder + "/" + name;
    const Failure cannotCreate(WriteCode::CreateFile, path);
    // `name` is a file-system name chosen by the caller (a save dialog, the cache), not an
    // archive path: "\" and ":" are name characters here, except where the system says not.
    if (!IsWritableFileName(name)) {
        result.status = EntryStatus::Skipped;
        result.failure = cannotCreate;
        result.failure.Because(Failure(PathCode::NotWritable));
        return result;
    }
    std::vector<std::string> parts{name};
    twPlatform::OutputFolder where = folder;
    if (where.path.empty()) where.path = ".";
    std::error_code code;
    twPlatform::ConfinedFolder output;
    std::string error;
    if (!std::filesystem::is_directory(std::filesystem::u8path(where.path), code) ||
        !output.Open(where, &error)) {
        result.status = EntryStatus::WriteFailed;
        result.failure = cannotCreate;
        if (code) {
            AddSystemReason(result.failure, code);
        } else if (!error.empty()) {
            result.failure.Because(twFailures::Account(twFailures::AccountCode::FileSystem, error));
        } else {
            result.failure.Because(Failure(WriteCode::NotAFolder));
        }
        return result;
    }
    // The folder refuses to replace the archive in any case; asked first, the refusal is told
    // as what it is.
    if (twPlatform::IsSameFile(path, archive.GetFilePath())) {
        result.status = EntryStatus::WriteFailed;
        result.failure = Failure(WriteCode::OpenArchive, path);
        return result;
    }
    output.ProtectFile(archive.GetFilePath());
    SerialProgress progress(control, entry);
    WriteProblem problem;
    result = WriteEntry(archive, index, output, parts, progress, &problem);
    const bool written =
        result.status == EntryStatus::Done || result.status == EntryStatus::Mismatch;
    if (result.status == EntryStatus::WriteFailed) {
        // The folder's account names the file by its name; this names the whole path.
        result.failure =
            Failure(problem.inWrite ? WriteCode::WriteFile : WriteCode::CreateFile, path);
        if (problem.errorNumber != 0) {
            result.failure.System(problem.errorNumber);
        } else if (!problem.text.empty()) {
            result.failure.Because(
                twFailures::Account(twFailures::AccountCode::FileSystem, problem.text));
        }
    }
    if (written) progress.EntryDone();
    progress.End();
    return result;
}

}  // namespace twJobs
