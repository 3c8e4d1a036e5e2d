// tovrel-cli manifest and verify-tree: the SHA-256 of every file extract would write, and a
// folder checked against them. Ask the core's manifest job and print its result.
#pragma once

#include <optional>
#include <string>

namespace twCli {

struct CommandIo;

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
