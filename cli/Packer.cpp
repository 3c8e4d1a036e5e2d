#include "cli/Packer.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <limits>

#include "archive/Pakformat.h"
#include "archive/Pakpaths.h"
#include "cli/Commands.h"
#include "cli/Extractor.h"
#include "cli/Progress.h"
#include "jobs/Job.h"
#include "support/Platform.h"
#include "support/Tempfile.h"

namespace twCli {

using namespace twVX9;

namespace {

constexpr int64_t kMaxOffset = std::numeric_limits<int32_t>::max();
constexpr size_t kMaxPathLength = std::numeric_limits<int16_t>::max();

}  // namespace

// The pack command -------------------------------------------------------------------------

int RunPack(const PackOptions& options, CommandIo& io) {
    namespace fs = std::filesystem;
    std::error_code code;
    const fs::path root = twPlatform::NativePath(options.folder);
    if (!fs::is_directory(root, code)) {
        io.err << TextField(options.folder) << " is not a folder\n";
        return kExitUnusable;
    }
    bool failed = false;
    const fs::path archivePath = twPlatform::NativePath(options.archive);
    // The archive's temporary is made first, with a fresh name, so that the walk below can
    // leave it out however the folders lie; nothing already on disk is written or removed.
    PakStreamWriter writer(options.stored ? kCompressionStored : kCompressionChunked, options.level,
                           twJobs::WorkerCount(options.jobs));
    if (!writer.Create(options.archive)) {
        io.err << TextField(writer.GetLastError()) << "\n";
        return kExitFailed;
    }
    const twPlatform::FileIdentity temporary = writer.GetTemporary().GetIdentity();
    // The archive being replaced, when there is one, asked for once rather than per file.
    twPlatform::FileIdentity replaced;
    const bool replacing = twPlatform::GetFileIdentity(archivePath.u8string(), &replaced);

    struct Source {
        std::string archivePath;
        std::string filePath;
        uint64_t size;
    };
    std::vector<Source> sources;
    // Links are never followed: the iterator does not enter linked folders, and linked files
    // are left out, so nothing outside the folder gets in.
    fs::recursive_directory_iterator it(root, fs::directory_options::none, code);
    if (code) {
        io.err << "Unable to read " << TextField(options.folder) << ": " << code.message() << "\n";
        return kExitUnusable;
    }
    for (; it != fs::recursive_directory_iterator(); it.increment(code)) {
        if (code) break;
        const fs::path& p = it->path();
        std::error_code ignored;
        const std::string relative = p.lexically_relative(root).generic_u8string();
        const fs::file_status status = it->symlink_status(ignored);
        // On Windows a junction or symbolic link is a reparse point, which the iterator would
        // enter: it is asked for every name.
        if (fs::is_symlink(status) || twPlatform::IsLink(p.u8string())) {
            if (fs::is_directory(status)) it.disable_recursion_pending();
            io.err << TextField(relative) << ": skipped: a symbolic link\n";
            failed = true;
            continue;
        }
        if (fs::is_directory(status)) continue;
        if (!fs::is_regular_file(status)) {
            io.err << TextField(relative) << ": skipped: not a regular file\n";
            failed = true;
            continue;
        }
        twPlatform::FileIdentity identity;
        if (twPlatform::GetFileIdentity(p.u8string(), &identity) &&
            ((replacing && twPlatform::IsSameFile(identity, replaced)) ||
             twPlatform::IsSameFile(identity, temporary))) {
            continue;  // the archive being replaced, or the one being written
        }
        const uint64_t size = it->file_size(ignored);
        if (size > static_cast<uint64_t>(kMaxOffset)) {
            io.err << TextField(relative)
                   << ": skipped: larger than the archive format allows (2 GiB)\n";
            failed = true;
            continue;
        }
        // Only names that extraction gives back unchanged go in: "\" and ":" are folder ends
        // in archive paths, and control bytes or ".." are refused on the way out.
        std::string reason;
        if (!IsStorableName(relative, &reason)) {
            io.err << TextField(relative) << ": skipped: " << reason << "\n";
            failed = true;
            continue;
        }
        if (relative.size() > kMaxPathLength) {
            io.err << TextField(relative)
                   << ": skipped: path longer than the archive format allows\n";
            failed = true;
            continue;
        }
        sources.push_back(Source{relative, p.u8string(), size});
    }
    if (code) {
        io.err << "Unable to read " << TextField(options.folder) << ": " << code.message() << "\n";
        return kExitFailed;
    }
    std::sort(sources.begin(), sources.end(),
              [](const Source& a, const Source& b) { return a.archivePath < b.archivePath; });

    std::vector<std::string> paths;
    uint64_t total = 0;
    for (const Source& s : sources) {
        paths.push_back(s.archivePath);
        total += s.size;
    }
    if (!writer.Begin(paths)) {
        io.err << TextField(writer.GetLastError()) << "\n";
        return kExitFailed;
    }
    Progress progress(io.progress ? &io.err : nullptr, "pack", total);
    for (const Source& s : sources) {
        // It may have become a link, a FIFO or a folder since the walk: asked again, without
        // waiting on it.
        std::string problem;
        std::FILE* in = twPlatform::OpenRegularFileNoFollow(s.filePath, &problem);
        if (!in) {
            io.err << TextField(s.archivePath) << ": skipped: unable to open it as a regular file ("
                   << TextField(problem) << ")\n";
            writer.SkipEntry();
            failed = true;
            continue;
        }
        const bool added = writer.AddEntry([&](uint8_t* buffer, size_t capacity) -> int64_t {
            const size_t n = std::fread(buffer, 1, capacity, in);
            if (n == 0 && std::ferror(in)) return -1;
            return static_cast<int64_t>(n);
        });
        std::fclose(in);
        progress.Update(writer.BytesRead());
        if (!added) {
            failed = true;
            if (writer.Failed()) {
                // The archive could not be written (a full disk): its fault, not the file's.
                progress.Finish();
                io.err << TextField(writer.GetLastError()) << "\n";
                return kExitFailed;
            }
            io.err << TextField(s.archivePath) << ": skipped: " << TextField(writer.GetLastError())
                   << "\n";
        }
    }
    progress.Finish();
    if (!writer.Finish()) {
        io.err << TextField(writer.GetLastError()) << "\n";
        return kExitFailed;
    }
    return failed ? kExitFailed : kExitOk;
}

}  // namespace twCli
