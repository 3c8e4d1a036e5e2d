/*
 * Carries out the info, list, tree and cat commands, and holds the helpers for opening an archive
 * and wording entry errors that other commands use too. Each of the four commands opens its own
 * archive object first and gives up with kExitUnusable if that fails, before anything reaches
 * io.out. Data then goes to io.out and warnings to io.err, so piped output stays free of messages.
 * The archive object is local to the call, so no state passes from one command to the next.
 */
#include "cli/Commands.h"

#include <nlohmann/json.hpp>

#include <algorithm>

#include "archive/Folderindex.h"
#include "archive/Pakpaths.h"
#include "archive/Vx9pakfile.h"
#include "cli/Selection.h"
#include "jobs/Job.h"
#include "jobs/Listjob.h"
#include "jobs/Workers.h"
#include "support/Displaytext.h"

namespace twCli {

// Prints the reason itself on failure, so a caller only has to return its exit code and must not
// print a second message.
bool OpenArchive(twVX9::vxPakFile& archive, const std::string& path, CommandIo& io) {
    if (archive.Open(path)) return true;
    io.err << twFailures::FailureText(archive.GetLastFailure()) << "\n";
    return false;
}

namespace {

std::string CompressionName(uint8_t compression) {
    if (compression == 0) return "stored (0)";
    if (compression == 1) return "chunked (1)";
    return "unknown (" + std::to_string(compression) + ")";
}

}  // namespace

std::string TextField(const std::string& path) {
    return DisplayText(path);
}

// A mismatch is worded from the two checksums in `e`; statuses without a case of their own fall
// through to e.failure, so call this only for an entry that went wrong. With computed 7 and stored
// 9 the text is "its checksum 7 does not match the stored 9".
std::string EntryProblemText(const twJobs::EntryResult& e, const std::string& notRun) {
    switch (e.status) {
        case twJobs::EntryStatus::NotRun:
            return notRun;
        case twJobs::EntryStatus::Mismatch:
            return "its checksum " + std::to_string(e.computed) + " does not match the stored " +
                   std::to_string(e.stored);
        default:
            return twFailures::FailureText(e.failure);
    }
}

int RunInfo(const std::string& path, CommandIo& io) {
    twVX9::vxPakFile archive;
    if (!OpenArchive(archive, path, io)) return kExitUnusable;
    const uint64_t total = twVX9::TotalsOf(archive).bytes;
    size_t leftOut = 0;
    // The tree must hold at least its root: the subtraction is unsigned, and an empty tree would
    // wrap round to a huge count.
    const size_t folders = twVX9::BuildFolderTree(archive, &leftOut).size() - 1;  // not the root
    if (leftOut) io.err << twVX9::FolderTreeLimitText(leftOut) << "\n";
    io.out << "path: " << archive.GetFilePath() << "\n"
           << "compression: " << CompressionName(archive.GetCompression()) << "\n"
           << "entries: " << archive.GetEntryCount() << "\n"
           << "folders: " << folders << "\n"
           << "total size: " << total << "\n";
    return kExitOk;
}

int RunList(const ListOptions& options, CommandIo& io) {
    twVX9::vxPakFile archive;
    if (!OpenArchive(archive, options.archive, io)) return kExitUnusable;
    // The window's listing: a folder's files, or the whole archive's; nameless entries are
    // no file and listed nowhere.
    const NameFilter filter(options.glob.value_or(std::string()));
    std::vector<int> rows;
    if (options.folder) {
        twVX9::FolderIndex index;
        index.Build(archive);
        rows = twJobs::EntryListing::Folder(index, *options.folder, archive, filter);
    } else {
        rows = twJobs::EntryListing().WholeArchive(archive, filter);
    }
    // The output forms are tested in the order null, json, names, so the first of them wins when
    // several are set.
    if (options.null) {
        // For xargs -0: the paths as they are (they hold no NUL), nothing escaped.
        for (int i : rows) io.out << archive.GetEntry(i).GetPath() << '\0';
        return kExitOk;
    }
    if (options.json) {
        // Made an array explicitly, so that a listing without rows prints as [] and not as null.
        nlohmann::json list = nlohmann::json::array();
        for (int i : rows) {
            const twVX9::vxPakEntry& e = archive.GetEntry(i);
            // The index is the entry's number in the archive, not its place in this listing: if
            // the filter keeps entries 4 and 9, the rows say 4 and 9.
            list.push_back({{"index", i},
                            {"path", e.GetPath()},
                            {"offset", e.GetOffset()},
                            {"size", e.GetSize()},
                            {"checksum", e.GetChecksum()}});
        }
        // Paths that are not UTF-8 cannot be JSON text: their bad bytes become U+FFFD.
        io.out << JsonText(list, 2) << "\n";
        return kExitOk;
    }
    if (options.names) {
        for (int i : rows) io.out << TextField(archive.GetEntry(i).GetPath()) << '\n';
        return kExitOk;
    }
    for (int i : rows) {
        const twVX9::vxPakEntry& e = archive.GetEntry(i);
        io.out << i << '\t' << TextField(e.GetPath()) << '\t' << e.GetOffset() << '\t'
               << e.GetSize() << '\t' << e.GetChecksum() << '\n';
    }
    return kExitOk;
}

int RunTree(const std::string& path, CommandIo& io) {
    twVX9::vxPakFile archive;
    if (!OpenArchive(archive, path, io)) return kExitUnusable;
    size_t leftOut = 0;
    for (const twVX9::FolderNode& node : twVX9::BuildFolderTree(archive, &leftOut)) {
        io.out << TextField(node.path) << '\n';
    }
    if (leftOut) io.err << twVX9::FolderTreeLimitText(leftOut) << "\n";
    return kExitOk;
}

int RunCat(const std::string& path, const std::string& name, CommandIo& io) {
    twVX9::vxPakFile archive;
    if (!OpenArchive(archive, path, io)) return kExitUnusable;
    const int index = NamedEntry(archive, path, name, io);
    if (index < 0) return kExitFailed;
    // Piece by piece: memory stays in the order of a chunk whatever the entry's size. The
    // bytes go out as they come; a checksum that does not match is told at the end.
    const twJobs::EntryResult read =
        twJobs::ReadEntryChecked(archive, index, [&](const uint8_t* data, size_t size) {
            io.out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
            // Hands the state of the stream back after each piece, so that a closed pipe or a full
            // disk is reported to the reader as false.
            return static_cast<bool>(io.out);
        });
    // Flushed before the stream is tested below, because buffered bytes may fail only now. It also
    // puts the data ahead of any message on err.
    io.out.flush();
    if (read.status == twJobs::EntryStatus::Unreadable ||
        read.status == twJobs::EntryStatus::Mismatch) {
        io.err << TextField(archive.GetEntry(index).GetPath()) << ": " << EntryProblemText(read, "")
               << "\n";
        return kExitFailed;
    }
    // Both tests are needed: the entry can be read to its end as Done while the last flush still
    // fails.
    return io.out && read.status == twJobs::EntryStatus::Done ? kExitOk : kExitFailed;
}

}  // namespace twCli
