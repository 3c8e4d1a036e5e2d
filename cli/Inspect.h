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

struct GrepOptions {
    std::string pattern;
    std::string archive;
    bool ignoreCase = false;
    bool fixed = false;     // -F: a plain string
    bool extended = false;  // -E: a regular expression (also the default)
    bool namesOnly = false;
    std::optional<std::string> folder;  // this folder and its subfolders
    std::optional<std::string> glob;    // only paths that match, by the window filter's rules
    bool json = false;
    int jobs = 0;
};
// "path:line:text" per matching line of a text entry, "path: binary match at offset N" per
// binary entry, or the paths alone (-l). Exit 0 when something matched and every entry could
// be read, 1 otherwise.
int RunGrep(const GrepOptions& options, CommandIo& io);

#ifndef _WIN32
struct MountOptions {
    std::string archive;
    std::string folder;
    bool foreground = false;
};
// Serves the archive read-only at the folder until `fusermount3 -u` ends it.
int RunMount(const MountOptions& options, CommandIo& io);
#endif

}  // namespace twCli
