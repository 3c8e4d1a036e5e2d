// Extraction: where each entry lands inside an output folder, and the hardened, parallel,
// checked write of the entries there.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "jobs/Job.h"
#include "support/Platform.h"

namespace twVX9 {
class vxPakFile;
class vxPakEntry;
}  // namespace twVX9

namespace twJobs {

struct PlannedFile {
    int index = -1;                       // the entry
    std::vector<std::string> components;  // its output path (see twVX9::OutputComponents)
};

// What extraction does where something is already at an entry's path.
enum class ExistingFiles {
    Replace,   // the entry's file takes its place (a link there is replaced, never followed)
    Skip,      // it stays as it is and the entry is Kept, its data not read
    KeepBoth,  // it stays, and the entry's file takes the first free "name (2).ext", ...
};

// The answer for each entry: `rest` for all but those answered one by one in `byEntry`.
struct ExistingPolicy {
    ExistingFiles rest = ExistingFiles::Replace;
    std::map<int, ExistingFiles> byEntry;

    ExistingFiles For(int index) const {
        const auto found = byEntry.find(index);
        return found == byEntry.end() ? rest : found->second;
    }
};

// Which of the archive's folders an extracted file keeps.
enum class FolderLayout {
    Whole,     // its whole path
    Relative,  // its path below PlanOptions::folder (an entry not below it: its whole path)
    Flat,      // none: its file name alone, in the output folder itself
};

struct PlanOptions {
    FolderLayout layout = FolderLayout::Whole;
    std::string folder;  // Relative: a folder in the tree's form ("textures/ui/", "/")
    ExistingPolicy existing;
};

struct ExtractPlan {
    std::vector<PlannedFile> files;    // in the order of the entries asked for
    std::vector<EntryResult> skipped;  // Skipped (or Kept), with the reason, in the same order
    ExistingPolicy existing;           // as the plan was made with, for RunExtraction
};

// Output paths for the given entries, in their order, laid out as options ask. An entry is
// refused (Skipped, with the reason) when its path is unsafe, or when it needs a folder where
// an earlier entry lands as a file. An entry landing on the very path of an earlier one is
// decided by its policy: KeepBoth plans it too (its write takes a free numbered name), Skip
// leaves it out as Kept, Replace refuses it (Skipped): the first entry wins, whatever the
// threads do later.
ExtractPlan PlanExtraction(const twVX9::vxPakFile& archive, const std::vector<int>& entries,
                           const PlanOptions& options = {});

// The path of a planned file inside outputFolder, in the platform's terms (its parts joined
// with the platform's separator), as RunExtraction writes it.
std::string OutputPathOf(const twPlatform::OutputFolder& outputFolder, const PlannedFile& file);

// The planned files (indexes into plan.files, in order) whose path something in outputFolder
// already takes (a file, a folder, a link), or that an earlier planned file takes: those a
// policy decides. Nothing is created or changed; a missing outputFolder holds none. control's
// cancel stops the look (what was found so far is returned).
std::vector<size_t> FindClashes(const ExtractPlan& plan,
                                const twPlatform::OutputFolder& outputFolder,
                                const JobControl& control = {});

// Writes the planned files into outputFolder (created when missing; its path may be reached
// through a link, as the user named it, but nothing below it is, see OutputFolder), on the workers
// control asks for. Each file is written piece by piece to a new temporary file and renamed
// into place, never over the archive itself; its checksum is computed on the way (a mismatch
// is reported, the file is still written). Before writing, the declared total is compared
// with the free space there. result.entries holds, in plan order, every file that is not Done
// (Unreadable, WriteFailed, Mismatch, NotRun, Kept); a full disk, an archive that changed or a
// worker's exception stops the job with `fatal`. The plan's skipped entries are not included.
// What is at a path when the worker reaches it is decided by the plan's policy for the entry:
// Skip leaves it alone (a file, a folder or a link), KeepBoth writes the entry under the first
// name nothing takes, by an exclusive step (see twPlatform::Placing::NewName).
JobResult RunExtraction(const twVX9::vxPakFile& archive, const ExtractPlan& plan,
                        const twPlatform::OutputFolder& outputFolder, const JobControl& control);

// Writes one entry as the file `name` in the existing `folder`, on the calling thread: piece by
// piece to a new temporary file there, renamed into place (a link or file at the name is
// replaced, never written through), never over the open archive, its checksum computed on the
// way (Mismatch: written, but the checksum differs). The texts are the window's, naming the
// file as PATH = folder + name: "Unable to read entry data", "Unable to create PATH" (also for
// a name extraction would not keep as it is, such as ".." or one with a control character:
// Skipped), "Unable to write PATH", "Unable to create PATH (it is the open PAK file)"; `detail`
// holds the system's or the archive's reason when there is one. control's cancel stops the read
// between pieces: NotRun, and nothing is left behind; its progress hears of the bytes written.
EntryResult ExtractEntryToFolder(twVX9::vxPakFile& archive, int index,
                                 const twPlatform::OutputFolder& folder, const std::string& name,
                                 const JobControl& control = {});

// The name an entry's file takes in a flat folder such as the cache: its file name in the
// shown (escaped) form, so that the file written is the file a desktop is handed. "" with
// *reason (when not null) for a name extraction would not keep as it is: one with a control
// character, or one whose shown form is empty, "." or "..".
std::string CacheFileName(const twVX9::vxPakEntry& entry, twFailures::Failure* reason);

// Where an entry's file lands in its archive's cache folder: the parts of its path as
// extraction keeps them (twVX9::OutputComponents), each in its shown (escaped) form, so that
// files of one name in different folders stay apart and the file written is the file a desktop
// is handed. Empty with *reason for a path extraction refuses, or one with a part whose shown
// form cannot be written as a name (reason: not null).
std::vector<std::string> CacheComponents(const twVX9::vxPakEntry& entry,
                                         twFailures::Failure* reason);

}  // namespace twJobs
