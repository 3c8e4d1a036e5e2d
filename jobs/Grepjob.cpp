#include "jobs/Grepjob.h"

#include <re2/re2.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "archive/Vx9pakfile.h"
#include "jobs/Workers.h"

namespace twJobs {

namespace {

constexpr size_t kBinaryProbe = 32768;
// The longest line held whole; a longer one is searched in windows of this size, and a match
// in it is reported as in binary data (its offset), since no window holds the whole line.
constexpr size_t kMaxLine = size_t{1} << 20;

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
    // A match never holds a line end: every line is searched on its own, in one pass.
    o.set_never_nl(true);
    o.set_max_mem(int64_t{64} << 20);
    return o;
}

// The line ends in [begin, end). Every byte of a text entry passes here, so on SSE2 (every
// x86-64) it compares 16 bytes at a time, summing per byte lane for at most 255 blocks before
// the lanes are added up.
uint64_t CountLineEnds(const char* begin, const char* end) {
    uint64_t count = 0;
#if defined(__SSE2__)
    const __m128i lineEnd = _mm_set1_epi8('\n');
    const __m128i zero = _mm_setzero_si128();
    while (end - begin >= 16) {
        const size_t blocks = std::min<size_t>(static_cast<size_t>(end - begin) / 16, 255);
        __m128i lanes = zero;
        for (size_t b = 0; b < blocks; ++b, begin += 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(begin));
            lanes = _mm_sub_epi8(lanes, _mm_cmpeq_epi8(bytes, lineEnd));  // a match is -1
        }
        const __m128i sums = _mm_sad_epu8(lanes, zero);  // two 16-bit sums, in 64-bit halves
        count += static_cast<uint64_t>(_mm_extract_epi16(sums, 0) + _mm_extract_epi16(sums, 4));
    }
#endif
    for (; begin < end; ++begin) count += *begin == '\n';
    return count;
}

// Searches one entry's bytes as they come, complete lines at a time: it holds the first
// kBinaryProbe bytes (to tell text from binary) and then at most the unfinished line.
class EntrySearch {
  public:
    EntrySearch(const RE2& re_, int index_, bool firstOnly_, std::function<void(GrepHit&&)> hand_)
        : re(re_), index(index_), firstOnly(firstOnly_), hand(std::move(hand_)) {}

    // The next bytes of the entry.
    void Add(const uint8_t* data, size_t size) {
        if (finished) return;
        const size_t from = pending.size();
        pending.append(reinterpret_cast<const char*>(data), size);
        if (!decided) {
            if (pending.size() < kBinaryProbe) return;
            Decide();
            Flush(0, false);
            return;
        }
        Flush(from, false);  // what was held before holds no line end
    }

    // The entry's end: the last line, which has no line end.
    void End() {
        if (finished) return;
        if (!decided) Decide();
        Flush(0, true);
    }

  private:
    void Decide() {
        decided = true;
        binary = std::memchr(pending.data(), 0, std::min(pending.size(), kBinaryProbe)) != nullptr;
    }

    // Searches the complete lines held (the line end searched for from `from` on), and at the
    // entry's end the rest; keeps the unfinished line, or searches a window of it once it is
    // kMaxLine long.
    void Flush(size_t from, bool atEnd) {
        size_t used = 0;
        size_t last = pending.size();
        while (last > from && pending[last - 1] != '\n') --last;
        if (last > from) {  // pending[last - 1] is the last line end held
            size_t start = 0;
            if (longLine) {
                // The long line ends here: its last part is one more window.
                const size_t nl = pending.find('\n', from);
                Window(0, nl);
                longLine = false;
                lineHit = false;
                ++line;
                start = nl + 1;
            }
            if (start < last) Lines(start, last);
            used = last;
        }
        if (atEnd) {
            if (longLine) {
                Window(used, pending.size());
            } else if (used < pending.size() || base + used == 0 || binary) {
                Lines(used, pending.size());  // a text ends at its last line end
            }
            used = pending.size();
        } else {
            while (pending.size() - used >= kMaxLine) {
                Window(used, used + kMaxLine);
                longLine = true;
                used += kMaxLine;
            }
        }
        if (finished) {
            pending = std::string();  // the rest is read but not searched
            return;
        }
        pending.erase(0, used);
        base += used;
    }

    void Found(GrepHit hit) {
        hit.index = index;
        hand(std::move(hit));
        if (firstOnly || binary) finished = true;
    }

    // A window of a line longer than kMaxLine: one hit for the whole line at most.
    void Window(size_t from, size_t to) {
        if (finished || lineHit) return;
        const re2::StringPiece text(pending.data() + from, to - from);
        re2::StringPiece match;
        if (!re.Match(text, 0, text.size(), RE2::UNANCHORED, &match, 1)) return;
        lineHit = true;
        GrepHit hit;
        hit.binary = true;
        hit.offset = base + static_cast<uint64_t>(match.data() - pending.data());
        Found(std::move(hit));
    }

    // Lines [from, to) of pending: whole lines, each with its line end but perhaps the last.
    void Lines(size_t from, size_t to) {
        const char* data = pending.data() + from;
        const size_t size = to - from;
        const re2::StringPiece text(data, size);
        re2::StringPiece match;
        size_t pos = 0;
        size_t counted = 0;  // lines before `counted` are numbered
        // No empty line after the last line end.
        const size_t end = size > 0 && data[size - 1] == '\n' ? size - 1 : size;
        while (!finished && pos <= end && re.Match(text, pos, size, RE2::UNANCHORED, &match, 1)) {
            const size_t at = static_cast<size_t>(match.data() - data);
            if (at > end) break;
            GrepHit hit;
            if (binary) {
                hit.binary = true;
                hit.offset = base + from + at;
                Found(std::move(hit));
                return;
            }
            size_t lineStart = at;
            while (lineStart > pos && data[lineStart - 1] != '\n') --lineStart;
            const void* nl = std::memchr(data + at, '\n', size - at);
            const size_t lineEnd =
                nl ? static_cast<size_t>(static_cast<const char*>(nl) - data) : size;
            line += CountLineEnds(data + counted, data + lineStart);
            counted = lineStart;
            hit.line = line;
            hit.offset = base + from + lineStart;
            size_t textEnd = lineEnd;
            if (textEnd > lineStart && data[textEnd - 1] == '\r') --textEnd;
            hit.lineLength = textEnd - lineStart;
            hit.cut = hit.lineLength > kGrepShownLine;
            hit.text.assign(data + lineStart, std::min<size_t>(hit.lineLength, kGrepShownLine));
            Found(std::move(hit));
            pos = lineEnd + 1;
        }
        line += CountLineEnds(data + counted, data + size);
    }

    const RE2& re;
    const int index;
    const bool firstOnly;
    const std::function<void(GrepHit&&)> hand;  // takes each hit
    std::string pending;                        // bytes not searched yet
    uint64_t base = 0;                          // the entry offset of pending[0]
    uint64_t line = 1;                          // the number of the line pending starts in
    bool decided = false;
    bool binary = false;
    bool longLine = false;  // pending starts inside a line longer than kMaxLine
    bool lineHit = false;   // and that line has its hit
    bool finished = false;  // no more hits wanted
};

// The memory a held hit takes, roughly.
size_t HeldSize(const GrepHit& hit) {
    return sizeof(GrepHit) + hit.text.size();
}

// Hands hits on in item order while workers finish items in any order: the earliest
// unfinished item (the head) hands its hits on at once; the others hold theirs until they
// become the head, within a budget of bytes held and a window of items ahead of the head.
class OrderedHits {
  public:
    OrderedHits(size_t count_, const std::function<void(const GrepHit&)>& onHit_)
        : items(count_), onHit(onHit_) {}

    // Before item starts: waits while it is kGrepWindow items or more ahead of the head.
    // False when the job stops meanwhile.
    bool WaitForWindow(size_t item, const WorkerContext& context) {
        std::unique_lock<std::mutex> lock(mutex);
        return WaitUntil(lock, context, [&] { return item < head + kGrepWindow; });
    }

    // A hit of item. False when the job stops meanwhile (the hit is dropped).
    bool Add(size_t item, GrepHit&& hit, const WorkerContext& context) {
        std::unique_lock<std::mutex> lock(mutex);
        if (item != head && held + HeldSize(hit) > kGrepHeldHits) {
            // Over the budget: wait to be the head, then hand on what was held.
            if (!WaitUntil(lock, context, [&] { return item == head; })) return false;
        }
        if (item == head) {
            HandOn(item);
            ++handed;
            onHit(hit);
            return true;
        }
        held += HeldSize(hit);
        items[item].hits.push_back(std::move(hit));
        return true;
    }

    // Item is done (or given up): when it is the head, it and every finished item after it
    // hand on their hits.
    void Finish(size_t item) {
        std::lock_guard<std::mutex> lock(mutex);
        items[item].finished = true;
        while (head < items.size() && items[head].finished) {
            HandOn(head);
            ++head;
        }
        changed.notify_all();
    }

    uint64_t Handed() const { return handed; }

  private:
    struct Item {
        std::vector<GrepHit> hits;  // held until the item is the head
        bool finished = false;
    };

    template <class Ready>
    bool WaitUntil(std::unique_lock<std::mutex>& lock, const WorkerContext& context, Ready ready) {
        while (!ready()) {
            if (context.Stopping()) return false;
            changed.wait_for(lock, std::chrono::milliseconds(50));
        }
        return true;
    }

    void HandOn(size_t item) {
        for (const GrepHit& h : items[item].hits) {
            held -= HeldSize(h);
            ++handed;
            onHit(h);
        }
        items[item].hits = std::vector<GrepHit>();
    }

    std::vector<Item> items;
    const std::function<void(const GrepHit&)>& onHit;
    std::mutex mutex;
    std::condition_variable changed;
    size_t head = 0;
    size_t held = 0;
    uint64_t handed = 0;
};

// What searching a data region found, kept for the later entries that share it while it fits
// the budget of held hits.
struct RegionRecord {
    enum class State { NotStarted, Searching, Kept, Dropped } state = State::NotStarted;
    std::vector<GrepHit> hits;
    EntryResult outcome;
    int usersLeft = 0;
};

}  // namespace

GrepResult RunGrep(const twVX9::vxPakFile& archive, const std::vector<int>& entries,
                   const GrepOptions& options, const JobControl& control,
                   const std::function<void(const GrepHit&)>& onHit) {
    GrepResult result;
    const RE2 re(options.pattern, EngineOptions(options));
    if (!re.ok()) {
        result.patternError = re.error();
        return result;
    }
    uint64_t total = 0;
    for (int i : entries) total += archive.GetEntry(i).DeclaredBytes();

    const DataRegions regions = FindDataRegions(archive, entries);
    std::vector<RegionRecord> records(regions.first.size());
    for (size_t r = 0; r < records.size(); ++r) records[r].usersLeft = regions.users[r];
    std::mutex recordMutex;
    std::condition_variable recordChanged;
    size_t recordBytes = 0;  // held by records, under recordMutex

    OrderedHits ordered(entries.size(), onHit);
    std::vector<EntryResult> outcomes(entries.size());
    std::vector<char> ran;
    RunOnWorkers(
        archive, static_cast<int>(entries.size()), total, control,
        [&](WorkerContext& context, int item) {
            const size_t i = static_cast<size_t>(item);
            const int index = entries[i];
            struct Finisher {
                OrderedHits& ordered;
                size_t i;
                ~Finisher() { ordered.Finish(i); }
            } finisher{ordered, i};
            if (!ordered.WaitForWindow(i, context)) return context.LeaveUnfinished();

            RegionRecord& record = records[static_cast<size_t>(regions.region[i])];
            bool keep = false;  // this search keeps its hits for the entries that share it
            {
                std::unique_lock<std::mutex> lock(recordMutex);
                // An earlier entry of the region is being searched: its result is awaited.
                while (record.state == RegionRecord::State::Searching && !context.Stopping()) {
                    recordChanged.wait_for(lock, std::chrono::milliseconds(50));
                }
                if (context.Stopping()) return context.LeaveUnfinished();
                --record.usersLeft;
                if (record.state == RegionRecord::State::Kept) {
                    std::vector<GrepHit> hits = record.hits;
                    EntryResult outcome = record.outcome;
                    if (record.usersLeft == 0) {
                        for (const GrepHit& h : record.hits) recordBytes -= HeldSize(h);
                        record.hits = std::vector<GrepHit>();
                    }
                    lock.unlock();
                    for (GrepHit& h : hits) {
                        h.index = index;
                        if (!ordered.Add(i, std::move(h), context)) {
                            return context.LeaveUnfinished();
                        }
                    }
                    outcome.index = index;
                    outcomes[i] = std::move(outcome);
                    return;
                }
                if (record.state == RegionRecord::State::NotStarted && record.usersLeft > 0) {
                    record.state = RegionRecord::State::Searching;
                    keep = true;
                }
            }

            bool stopped = false;
            std::vector<GrepHit> kept;
            size_t keptBytes = 0;
            EntrySearch search(re, index, options.firstOnly, [&](GrepHit&& hit) {
                if (stopped) return;
                if (keep) {
                    std::lock_guard<std::mutex> lock(recordMutex);
                    if (recordBytes + HeldSize(hit) > kGrepHeldHits) {
                        keep = false;  // too many to hold: the others search again
                        recordBytes -= keptBytes;
                        kept = std::vector<GrepHit>();
                    } else {
                        recordBytes += HeldSize(hit);
                        keptBytes += HeldSize(hit);
                        kept.push_back(hit);
                    }
                }
                if (!ordered.Add(i, std::move(hit), context)) stopped = true;
            });
            EntryResult outcome = ReadEntryInJob(context.archive, index, context,
                                                 [&](const uint8_t* data, size_t size) {
                                                     if (stopped) return false;
                                                     search.Add(data, size);
                                                     return true;
                                                 });
            if (outcome.status == EntryStatus::Done || outcome.status == EntryStatus::Mismatch) {
                search.End();
            }
            if (stopped || outcome.status == EntryStatus::NotRun) {
                outcome.status = EntryStatus::NotRun;
                keep = false;
                context.LeaveUnfinished();
            }
            {
                std::lock_guard<std::mutex> lock(recordMutex);
                if (record.state == RegionRecord::State::Searching) {
                    if (keep) {
                        record.state = RegionRecord::State::Kept;
                        record.hits = std::move(kept);
                        record.outcome = outcome;
                    } else {
                        recordBytes -= keptBytes;
                        record.state = outcome.status == EntryStatus::NotRun
                                           ? RegionRecord::State::NotStarted
                                           : RegionRecord::State::Dropped;
                    }
                }
            }
            recordChanged.notify_all();
            outcomes[i] = std::move(outcome);
        },
        &result.job, &ran);

    uint64_t done = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        EntryResult& r = outcomes[i];
        r.index = entries[i];
        if (!ran[i] && r.status != EntryStatus::Unreadable) r.status = EntryStatus::NotRun;
        if (r.status != EntryStatus::NotRun) ++done;
        if (r.status != EntryStatus::Done) result.job.entries.push_back(r);
    }
    result.job.entriesDone = done;
    result.hits = ordered.Handed();
    return result;
}

}  // namespace twJobs
