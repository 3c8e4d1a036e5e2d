// The commands of tovrel-cli, one function each, so that tests can run them without a
// process. Each writes its data to `out` and its messages to `err`, and returns the exit code.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "jobs/Extractjob.h"

#include "archive/Pakpaths.h"
#include "jobs/Job.h"

namespace twCli {

// Exit codes, the same for every command.
constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;    // the work finished but something failed or was skipped
constexpr int kExitUnusable = 2;  // the archive cannot be opened or the command line is wrong

// An archive path (or a disk name) as a field of text output, escaped by DisplayText.
std::string TextField(const std::string& path);

// What went wrong with an entry, as the message after its path: the error with the archive's
// reason in parentheses ("Unable to read entry data (cut short at byte 60)"), or "its checksum
// C does not match the stored S" for a Mismatch; `notRun` for an entry the job did not reach.
std::string EntryProblemText(const twJobs::EntryResult& e, const std::string& notRun);

struct CommandIo {
    std::ostream& out;
    std::ostream& err;
    bool progress = false;  // draw progress on err (only when it is a terminal)
};

int RunInfo(const std::string& archive, CommandIo& io);

struct ListOptions {
    std::string archive;
    std::optional<std::string> folder;  // direct children of this folder only
    bool json = false;
    bool names = false;  // the paths alone, one per line (for shell completion)
    bool null = false;   // the paths alone as they are, each ended by a NUL byte (xargs -0)
    std::optional<std::string> glob;  // only paths that match, by the window filter's rules
};
int RunList(const ListOptions& options, CommandIo& io);

int RunTree(const std::string& archive, CommandIo& io);

int RunCat(const std::string& archive, const std::string& entry, CommandIo& io);

struct ExtractOptions {
    std::string archive;
    std::vector<std::string> entries;      // empty: every entry (or the folder's)
    std::optional<std::string> folder;     // this folder and its subfolders
    std::optional<std::string> filesFrom;  // more entry names, one per line ("-": standard input)
    bool null = false;                     // ... each ended by a NUL instead
    std::string outputFolder = ".";
    int jobs = 0;                       // 0: one worker per core
    std::vector<std::string> globs;     // only paths that match one, by the window filter's rules
    std::vector<std::string> excludes;  // and match none of these
    std::optional<std::string> changedSince;  // only what this older archive lacks or differs in
    // What is already at an entry's path: replaced, left as it is (and said so), or kept
    // beside the entry's file, which takes a free numbered name ("name (2).ext").
    twJobs::ExistingFiles existing = twJobs::ExistingFiles::Replace;
    bool flat = false;     // every file by its name alone, without the archive's folders
    bool quiet = false;    // errors only
    bool verbose = false;  // each entry written, on standard output
};
int RunExtract(const ExtractOptions& options, CommandIo& io);

struct ValidateOptions {
    std::string archive;
    std::vector<std::string> entries;  // empty: every entry
    int jobs = 0;
};
int RunValidate(const ValidateOptions& options, CommandIo& io);

struct PreviewOptions {
    std::string archive;
    std::string entry;
    std::string output;
    std::optional<std::string> size;  // "WxH"
    std::string keyPhrase;            // empty: the built-in phrase
};
int RunPreview(const PreviewOptions& options, CommandIo& io);

struct PackOptions {
    std::string folder;
    std::string archive;
    bool stored = false;
    int level = 6;
    int jobs = 0;  // compression workers; 0: one per core (the archive is the same for any)
};
int RunPack(const PackOptions& options, CommandIo& io);

using twVX9::NormaliseFolderPath;

}  // namespace twCli
