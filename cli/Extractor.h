// Where extracted entries land, and the parallel reading that extract and validate share.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace twVX9 {
class vxPakFile;
}

namespace twCli {

// The parts of the output path of an archive path, relative to the output folder: split at
// "/" and "\", with empty and "." parts dropped (so leading, doubled and trailing separators
// change nothing). Empty, with *reason set, when the entry cannot land safely: a ".." part,
// a part holding ":" (a drive or stream on some systems, a folder end in archive paths) or a
// control character, or no part left at all.
std::vector<std::string> OutputComponents(const std::string& archivePath, std::string* reason);

struct PlannedFile {
    int index = -1;                       // the entry
    std::vector<std::string> components;  // its output path
};

// Output paths for the given entries, in their order. An entry is refused (with a line in
// *skipped, "path: reason") when its path is unsafe, or when it would land on a path that an
// earlier entry already takes, as a file or as a folder: the first entry wins, whatever the
// threads do later.
std::vector<PlannedFile> PlanExtraction(const twVX9::vxPakFile& archive,
                                        const std::vector<int>& entries,
                                        std::vector<std::string>* skipped);

// Runs work(archive, item) for item 0 .. count-1 on `workers` threads, each with its own open
// copy of the archive at archivePath. `progress` (may be empty) is called now and then from
// the calling thread with the number of items done. False when a worker cannot open the
// archive (its items are then not run).
bool RunOnWorkers(const std::string& archivePath, int count, int workers,
                  const std::function<void(twVX9::vxPakFile&, int item)>& work,
                  const std::function<void(int done)>& progress);

}  // namespace twCli
