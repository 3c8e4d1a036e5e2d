// The commands of tovrel-cli that compare and search archives: diff, manifest, verify-tree,
// grep and mount. Each parses nothing, asks the core's jobs and prints their results, as the
// commands of Commands.h do.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace twVX9 {
class vxPakFile;
}

namespace twCli {

struct CommandIo;

struct DiffOptions {
    std::string older;
    std::string newer;
    std::optional<std::string> folder;  // this folder and its subfolders, in both
    bool json = false;
};
// Exit 0 when the archives hold the same entries, 1 when they differ.
int RunDiff(const DiffOptions& options, CommandIo& io);

// Keeps in *chosen (entries of `newer`) only those that the archive at olderPath lacks or
// holds otherwise (added, changed, moved). False, with the error on io.err, when it cannot be
// opened.
bool KeepChangedSince(const twVX9::vxPakFile& newer, const std::string& olderPath,
                      std::vector<int>* chosen, CommandIo& io);

struct ManifestOptions {
    std::string archive;
    std::optional<std::string> folder;  // this folder and its subfolders
    int jobs = 0;
};
// "SHA256  path" lines (as sha256sum writes them) of every file extract would write, paths
// as extract writes them relative to its output folder.
int RunManifest(const ManifestOptions& options, CommandIo& io);

struct VerifyTreeOptions {
    std::string archive;
    std::string folder;
    bool json = false;
    int jobs = 0;
};
// Files missing, different or extra in a folder extracted from the archive.
int RunVerifyTree(const VerifyTreeOptions& options, CommandIo& io);

}  // namespace twCli
