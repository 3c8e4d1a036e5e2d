#include "jobs/Grepjob.h"

#include <re2/re2.h>

#include <algorithm>
#include <cstring>

#include "archive/Vx9pakfile.h"
#include "jobs/Workers.h"

namespace twJobs {

namespace {

constexpr size_t kBinaryProbe = 32768;

RE2::Options EngineOptions(const GrepOptions& options) {
    RE2::Options o;
    o.set_log_errors(false);
    o.set_literal(options.fixed);
    o.set_case_sensitive(!options.ignoreCase);
    // POSIX syntax with Perl's classes and word boundaries, "^" and "$" at line ends.
    o.set_posix_syntax(true);
    o.set_perl_classes(true);
    o.set_word_boundary(true);
    o.set_one_line(false);
    o.set_max_mem(int64_t{64} << 20);
    return o;
}

// The hits of one entry's bytes.
void Search(const RE2& re, int index, const uint8_t* bytes, size_t size, bool firstOnly,
            std::vector<GrepHit>* hits) {
    const char* data = reinterpret_cast<const char*>(bytes);
    const re2::StringPiece text(data, size);
    re2::StringPiece match;
    const bool binary = std::memchr(data, 0, std::min(size, kBinaryProbe)) != nullptr;
    if (binary) {
        if (re.Match(text, 0, size, RE2::UNANCHORED, &match, 1)) {
            GrepHit hit;
            hit.index = index;
            hit.binary = true;
            hit.offset = static_cast<uint64_t>(match.data() - data);
            hits->push_back(std::move(hit));
        }
        return;
    }
    size_t pos = 0;
    size_t counted = 0;  // lines before `counted` are numbered
    uint64_t line = 1;
    // A text ends at its last line end: no empty line after it.
    const size_t end = size > 0 && data[size - 1] == '\n' ? size - 1 : size;
    while (pos <= end && re.Match(text, pos, size, RE2::UNANCHORED, &match, 1)) {
        const size_t at = static_cast<size_t>(match.data() - data);
        if (at > end) break;
        size_t lineStart = at;
        while (lineStart > pos && data[lineStart - 1] != '\n') --lineStart;
        const void* nl = std::memchr(data + at, '\n', size - at);
        const size_t lineEnd = nl ? static_cast<size_t>(static_cast<const char*>(nl) - data) : size;
        // A match that runs over the line end may not match the line alone.
        if (at + match.size() > lineEnd &&
            !RE2::PartialMatch(re2::StringPiece(data + lineStart, lineEnd - lineStart), re)) {
            pos = lineEnd + 1;
            continue;
        }
        line += static_cast<uint64_t>(std::count(data + counted, data + lineStart, '\n'));
        counted = lineStart;
        GrepHit hit;
        hit.index = index;
        hit.line = line;
        hit.offset = lineStart;
        size_t textEnd = lineEnd;
        if (textEnd > lineStart && data[textEnd - 1] == '\r') --textEnd;
        hit.text.assign(data + lineStart, textEnd - lineStart);
        hits->push_back(std::move(hit));
        if (firstOnly) return;
        pos = lineEnd + 1;
    }
}

}  // namespace

GrepResult RunGrep(const twVX9::vxPakFile& archive, const std::vector<int>& entries,
                   const GrepOptions& options, const JobControl& control) {
    GrepResult result;
    const RE2 re(options.pattern, EngineOptions(options));
    if (!re.ok()) {
        result.patternError = re.error();
        return result;
    }
    uint64_t total = 0;
    for (int i : entries)
        total += static_cast<uint64_t>(std::max(0, archive.GetEntry(i).GetSize()));

    std::vector<std::vector<GrepHit>> hits(entries.size());
    std::vector<EntryResult> outcomes(entries.size());
    std::vector<char> ran;
    RunOnWorkers(
        archive, static_cast<int>(entries.size()), total, control,
        [&](WorkerContext& context, int item) {
            const size_t i = static_cast<size_t>(item);
            const int index = entries[i];
            const twVX9::vxPakEntry& entry = context.archive.GetEntry(index);
            EntryResult& outcome = outcomes[i];
            outcome.index = index;
            // Kept between entries: a worker's buffer grows to its largest entry once.
            thread_local std::vector<uint8_t> buffer;
            buffer.clear();
            if (entry.GetSize() > 0) buffer.reserve(static_cast<size_t>(entry.GetSize()));
            const bool read =
                context.archive.ReadEntryStream(&entry, [&](const uint8_t* data, size_t size) {
                    if (context.Stopping()) return false;
                    buffer.insert(buffer.end(), data, data + size);
                    context.AddBytes(size);
                    return true;
                });
            if (!read || entry.GetSize() < 0) {
                if (context.Stopping()) return;
                outcome.status = EntryStatus::Unreadable;
                outcome.reason = read ? std::string("Unable to read entry data")
                                      : context.archive.GetLastError();
                outcome.detail = read ? "" : context.archive.GetLastReason();
                return;
            }
            outcome.status = EntryStatus::Done;
            outcome.bytes = buffer.size();
            Search(re, index, buffer.data(), buffer.size(), options.firstOnly, &hits[i]);
        },
        &result.job, &ran);

    uint64_t done = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        EntryResult& r = outcomes[i];
        r.index = entries[i];
        if (!ran[i] && r.status != EntryStatus::Unreadable) r.status = EntryStatus::NotRun;
        if (r.status != EntryStatus::NotRun) ++done;
        if (r.status != EntryStatus::Done) result.job.entries.push_back(r);
        for (GrepHit& h : hits[i]) result.hits.push_back(std::move(h));
    }
    result.job.entriesDone = done;
    return result;
}

}  // namespace twJobs
