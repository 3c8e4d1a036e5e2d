// The SHA-256 of every file an extraction writes, and the check of an extracted folder
// against the archive: files missing, extra or different.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "jobs/Extractjob.h"
#include "jobs/Job.h"

namespace twJobs {

using Sha256 = std::array<uint8_t, 32>;

// Lower-case hexadecimal, 64 characters.
std::string Sha256Hex(const Sha256& digest);

// The SHA-256 of each planned file's data, read piece by piece on the workers control asks
// for. (*digests)[i] belongs to plan.files[i] and is valid when the entry read well: the
// result lists, in plan order, every file that is not Done (Unreadable with the reason,
// Mismatch when the bytes do not match the stored checksum: no digest of them is valid,
// NotRun). Entries that share one data region (FindDataRegions) are read once.
JobResult ComputeManifest(const twVX9::vxPakFile& archive, const ExtractPlan& plan,
                          const JobControl& control, std::vector<Sha256>* digests);

// What an extracted folder holds against the plan.
struct TreeCheck {
    // Planned files that are not there as regular files reached without links, by their
    // index in plan.files.
    std::vector<size_t> missing;
    // Planned files whose content differs, with the reason ("size N, the entry holds M",
    // "content differs from byte N", "a link", "not a regular file"), by index in plan.files.
    std::vector<std::pair<size_t, std::string>> different;
    // Planned files there that could not be read (the system's reason: permission denied, an
    // I/O error), by index in plan.files.
    std::vector<std::pair<size_t, std::string>> unreadable;
    // Files (and links or other non-folders) under the folder that no planned file names,
    // relative paths with "/", in byte order.
    std::vector<std::string> extra;
    // Entries that could not be read (Unreadable, NotRun) or whose checksum does not match
    // (Mismatch), a fatal text (the folder does not exist or cannot be read), cancel, time.
    JobResult job;
    bool Same() const {
        return missing.empty() && different.empty() && unreadable.empty() && extra.empty();
    }
};

// Compares every planned file with the file at its output path under `folder`, byte for byte
// (entries are read piece by piece, never whole, their checksums checked on the way), on the
// workers control asks for, and lists what lies there besides. The folder is walked folder by
// folder as extraction writes it, so trees of any depth are checked; links under it are never
// followed.
TreeCheck VerifyTree(const twVX9::vxPakFile& archive, const ExtractPlan& plan,
                     const std::string& folder, const JobControl& control);

}  // namespace twJobs
