// Packing: the files below a folder written into a new archive, as a job with progress, cancel
// and a result per file.
#pragma once

#include <string>
#include <vector>

#include "jobs/Job.h"

namespace twJobs {

struct PackRequest {
    std::string folder;   // whose files go in
    std::string archive;  // the archive to write
    bool stored = false;  // stored entries rather than compressed chunks
    int level = 6;        // the compression level of the chunks
};

// What stopped a pack as a whole (PackResult::failure); detail holds the system's or the
// writer's text.
enum class PackFailure {
    None,
    NotAFolder,        // the folder named is not a folder
    FolderUnreadable,  // the folder cannot be listed
    WalkFailed,        // listing below the folder failed part way
    ArchiveFailed,     // the archive could not be created, written or put in place
};

struct PackResult {
    // Every file the walk met (links and other non-folders too), as its path below the folder
    // with "/" between folders, sorted byte-wise: the archive's order. job.entries[i].index is
    // a position in this list.
    std::vector<std::string> files;
    // Per file, in `files` order: Skipped (left out by the walk: a link, not a regular file,
    // too large for the format, a name extraction would change, a path too long), Unreadable
    // (it could not be opened or read, or did not fit once read: failure says why),
    // NotRun (the job stopped before it or in it), and Done ones when reportDone is set.
    // job.fatal says what `failure` names.
    JobResult job;
    PackFailure failure = PackFailure::None;
    std::string detail;
};

// Writes the regular files below request.folder into the archive request.archive, on the
// calling thread with control.workers compression threads (the archive is the same, byte for
// byte, for any number). Links are never followed (neither files nor folders), and the archive
// being replaced or written is never packed into itself. The archive is written to a new
// temporary file and renamed over request.archive only when every file that went in was added:
// a cancel (checked between files and between the pieces of a file) or a failure leaves what
// was there as it was. Progress counts files and their bytes.
PackResult RunPack(const PackRequest& request, const JobControl& control);

}  // namespace twJobs
