// tovrel-cli diff: what changed between two archives, and the entries changed since an older
// one for extract --changed-since. Asks the core's diff job and prints its result.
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

}  // namespace twCli
