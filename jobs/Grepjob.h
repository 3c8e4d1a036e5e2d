// Searching the bytes of entries for a pattern, in parallel, with a regular-expression engine
// that runs in time linear in the data (RE2).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "jobs/Job.h"

namespace twVX9 {
class vxPakFile;
}

namespace twJobs {

struct GrepOptions {
    std::string pattern;
    bool fixed = false;       // the pattern is a plain string, not a regular expression
    bool ignoreCase = false;  // letter case ignored (UTF-8 text)
    bool firstOnly = false;   // one hit per entry is enough (names only)
};

// The most bytes of a matching line a hit holds: a longer line is cut there (GrepHit::cut).
constexpr size_t kGrepShownLine = 4096;

// One hit. A text entry (no NUL byte in its first 32 KiB) gives one hit per matching line,
// with its number (from 1) and its bytes without the line end, the first kGrepShownLine of
// them at most; a binary entry gives one hit, the offset of its first match.
struct GrepHit {
    int index = -1;
    bool binary = false;
    uint64_t line = 0;
    uint64_t offset = 0;  // of the line's start (text) or of the match (binary)
    std::string text;
    uint64_t lineLength = 0;  // of the whole line, without its end
    bool cut = false;         // text holds only the line's first kGrepShownLine bytes
};

struct GrepResult {
    uint64_t hits = 0;  // hits handed on
    // Entries that could not be read (Unreadable), whose checksum does not match what was
    // searched (Mismatch; their hits were handed on), cancel, fatal, time.
    JobResult job;
    std::string patternError;  // the pattern is no valid expression: nothing was searched
};

// Searches the given entries on the workers control asks for and hands every hit to onHit,
// in the order of the entries and lines, as entries finish: one call at a time, from the
// workers' threads. Hits of an entry that is not the earliest unfinished one wait in memory
// (at most kGrepHeldHits bytes of them, and at most kGrepWindow entries ahead of it; past that
// its worker waits), so memory does not grow with the number of hits. Regular expressions are
// RE2's syntax (POSIX extended with Perl's classes); "^" and "$" match at line ends, and a
// match never runs over a line end. Each entry is read once and searched a line at a time as
// its bytes come, with memory for its longest line (a line longer than 1 MiB is searched in
// windows of 1 MiB and a match in it is reported as a binary one, with its offset), its
// checksum checked on the way. Entries that share one data region (FindDataRegions) are read
// once while the first one's hits fit in kGrepHeldHits bytes, and searched again otherwise.
// An entry that cannot be read is reported in job.entries (with the hits found before the
// fault handed on) and the others are searched.
constexpr size_t kGrepHeldHits = size_t{16} << 20;
constexpr size_t kGrepWindow = 256;
GrepResult RunGrep(const twVX9::vxPakFile& archive, const std::vector<int>& entries,
                   const GrepOptions& options, const JobControl& control,
                   const std::function<void(const GrepHit&)>& onHit);

}  // namespace twJobs
