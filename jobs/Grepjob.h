// Searching the bytes of entries for a pattern, in parallel, with a regular-expression engine
// that runs in time linear in the data (RE2).
#pragma once

#include <cstdint>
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

// One hit. A text entry (no NUL byte in its first 32 KiB) gives one hit per matching line,
// with its number (from 1) and its bytes without the line end; a binary entry gives one hit,
// the offset of its first match.
struct GrepHit {
    int index = -1;
    bool binary = false;
    uint64_t line = 0;
    uint64_t offset = 0;  // of the line's start (text) or of the match (binary)
    std::string text;
};

struct GrepResult {
    std::vector<GrepHit> hits;  // in the order of the entries, lines in order
    JobResult job;              // entries that could not be read, cancel, fatal, time
    std::string patternError;   // the pattern is no valid expression: nothing was searched
};

// Searches the given entries on the workers control asks for. Regular expressions are RE2's
// syntax (POSIX extended with Perl's classes); "^" and "$" match at line ends, and a match never
// runs over a line end. Each entry is read once and searched a line at a time as its bytes
// come, with memory for its longest line (a line longer than 1 MiB is searched in windows of
// 1 MiB and a match in it is reported as a binary one, with its offset); an entry that cannot
// be read is reported in job.entries and the others are searched.
GrepResult RunGrep(const twVX9::vxPakFile& archive, const std::vector<int>& entries,
                   const GrepOptions& options, const JobControl& control);

}  // namespace twJobs
