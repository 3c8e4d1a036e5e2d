// tovrel-cli grep: lines of the archive's entries that match a pattern, through the core's
// grep job.
#pragma once

#include <optional>
#include <string>

namespace twCli {

struct CommandIo;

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

}  // namespace twCli
