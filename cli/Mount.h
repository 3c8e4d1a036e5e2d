// tovrel-cli mount: the archive as a read-only file system (FUSE, POSIX only).
#pragma once

#include <string>

namespace twCli {

struct CommandIo;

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
