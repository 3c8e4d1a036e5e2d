#include "archive/Folderindex.h"

#include <algorithm>
#include <set>
#include <string_view>
#include <unordered_set>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "archive/Vx9pakentry.h"
#include "archive/Vx9pakfile.h"
#include "support/Namematch.h"

namespace twVX9 {

namespace {

// Folder tree ------------------------------------------------------------------------------

// A node of the tree while it is built: no path of its own yet, only where its path is (the
// first pathLength bytes of the normalised folder string that made it).
struct BuildNode {
    std::string caption;
    size_t source = 0;      // index into the normalised folder strings
    size_t pathLength = 0;  // bytes of its path, "a/b/" is 4
    int parent = -1;
    std::vector<int> children;
};

bool IsFolderSeparator(char c) {
    return c == '/' || c == '\\' || c == ':';
}

// The length of path's folder part as stored: up to and with the last "/", "\" or ":" (0 when
// there is none). Names are mostly short, so sixteen bytes are looked at together where the
// processor can.
size_t StoredFolderLength(std::string_view path) {
    size_t end = path.size();
#if defined(__SSE2__)
    const __m128i slash = _mm_set1_epi8('/');
    const __m128i backslash = _mm_set1_epi8('\\');
    const __m128i colon = _mm_set1_epi8(':');
    for (; end >= 16; end -= 16) {
        const __m128i bytes =
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(path.data() + end - 16));
        const __m128i hits = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi8(bytes, slash), _mm_cmpeq_epi8(bytes, backslash)),
            _mm_cmpeq_epi8(bytes, colon));
        const auto mask = static_cast<unsigned>(_mm_movemask_epi8(hits));
        if (mask != 0) return end - 16 + static_cast<size_t>(32 - __builtin_clz(mask));
    }
#endif
    for (; end > 0; --end) {
        if (IsFolderSeparator(path[end - 1])) break;
    }
    return end;
}

// Entries come in runs of one folder. A run is told from the stored bytes alone: the folder
// part as stored (up to and with the last "/", "\" or ":") is the same string for every entry
// of the run, and GetFolder() and the root test depend on nothing else, so they are worked out
// once per run instead of once per entry.
class FolderRuns {
  public:
    // True when the folder part of path, as stored, differs from that of the path before.
    bool Starts(std::string_view path) {
        const std::string_view stored = path.substr(0, StoredFolderLength(path));
        if (started && stored == last) return false;
        last = stored;
        started = true;
        return true;
    }
    // The folder part, as stored, of the run's paths.
    std::string_view Stored() const { return last; }

  private:
    std::string_view last;
    bool started = false;
};

}  // namespace

bool FolderNamesEqual(const std::string& a, const std::string& b) {
    const size_t common = std::min(a.size(), b.size());
    size_t i = 0;
    for (; i < common; ++i) {
        const char ca = a[i];
        const char cb = b[i];
        if (static_cast<unsigned char>(ca | cb) >= 0x80) break;
        if (ca != cb && FoldCase(ca) != FoldCase(cb)) return false;
    }
    if (i == a.size() || i == b.size()) return a.size() == b.size();
    // From the first non-ASCII byte on, by the keys. The byte before i is ASCII, so i starts a
    // character in both texts.
    return CaseKey(std::string_view(a).substr(i)) == CaseKey(std::string_view(b).substr(i));
}

std::string FolderNameKey(const std::string& text) {
    return CaseKey(text);
}

namespace {

// The tree of these folder strings (GetFolder() of entries, in byte order, each once; an empty
// one stands for the root).
std::vector<FolderNode> TreeOfFolders(const std::vector<std::string_view>& folders,
                                      size_t* foldersLeftOut) {
    std::vector<FolderNode> result;
    if (foldersLeftOut) *foldersLeftOut = 0;
    // The shape first, without node paths: each folder string is walked once, so this costs
    // what the directory holds however deep its folders are.
    std::vector<BuildNode> built(1);
    built[0].caption = "/";
    std::vector<std::string> sources;  // normalised folder strings that made nodes
    // Children of a node by folded caption: the same child as a scan for the first equal
    // caption finds, because no two children of one node have equal captions.
    std::unordered_map<std::string, int> childOf;  // parent index (4 bytes) + key -> child
    std::string lookup;
    for (const std::string_view folder : folders) {
        int parent = 0;
        std::string normalised;
        bool madeNodes = false;
        size_t start = 0;
        while (start <= folder.size()) {
            size_t end = folder.find('/', start);
            if (end == std::string_view::npos) end = folder.size();
            const size_t partStart = start;
            start = end + 1;
            if (end == partStart) continue;
            const std::string_view part = folder.substr(partStart, end - partStart);
            normalised += part;
            normalised += '/';
            lookup.assign(reinterpret_cast<const char*>(&parent), sizeof parent);
            AppendCaseKey(lookup, part);
            auto found = childOf.find(lookup);
            if (found != childOf.end()) {
                parent = found->second;
                continue;
            }
            const int child = static_cast<int>(built.size());
            BuildNode node;
            node.caption = std::string(part);
            node.source = sources.size();
            node.pathLength = normalised.size();
            node.parent = parent;
            built.push_back(std::move(node));
            built[static_cast<size_t>(parent)].children.push_back(child);
            childOf.emplace(lookup, child);
            parent = child;
            madeNodes = true;
        }
        if (madeNodes) sources.push_back(std::move(normalised));
    }
    childOf.clear();

    // Then which nodes get their paths: level by level, every node whose parent is kept and
    // whose path still fits the budget. A node that does not fit is left out with everything
    // below it, and the walk goes on, so shallow folders anywhere in the archive are kept
    // before deep ones and only the deepest chains are dropped.
    std::vector<char> kept(built.size(), 0);
    kept[0] = 1;
    size_t keptCount = 1;
    size_t pathBytes = 0;
    std::vector<int> level{0};
    std::vector<int> next;
    while (!level.empty()) {
        next.clear();
        for (int index : level) {
            for (int child : built[static_cast<size_t>(index)].children) {
                const size_t length = built[static_cast<size_t>(child)].pathLength;
                if (length > kMaxFolderTreePathBytes - pathBytes) continue;
                pathBytes += length;
                kept[static_cast<size_t>(child)] = 1;
                ++keptCount;
                next.push_back(child);
            }
        }
        level.swap(next);
    }
    if (foldersLeftOut) *foldersLeftOut = built.size() - keptCount;

    // The kept nodes in the tree's order: depth first, children in insertion order, without
    // recursion (a chain can be many thousands deep).
    result.reserve(keptCount);
    struct Pending {
        int index;
        int parent;
        int depth;
    };
    std::vector<Pending> stack{{0, -1, 0}};
    while (!stack.empty()) {
        const Pending at = stack.back();
        stack.pop_back();
        const BuildNode& node = built[static_cast<size_t>(at.index)];
        const int position = static_cast<int>(result.size());
        std::string path =
            at.index == 0 ? std::string("/") : sources[node.source].substr(0, node.pathLength);
        result.push_back(FolderNode{node.caption, std::move(path), at.parent, at.depth, {}});
        if (at.parent >= 0) result[static_cast<size_t>(at.parent)].children.push_back(position);
        for (auto child = node.children.rbegin(); child != node.children.rend(); ++child) {
            if (kept[static_cast<size_t>(*child)])
                stack.push_back({*child, position, at.depth + 1});
        }
    }
    return result;
}

}  // namespace

std::vector<FolderNode> BuildFolderTree(const vxPakFile& archive, size_t* foldersLeftOut) {
    if (foldersLeftOut) *foldersLeftOut = 0;
    if (!archive.IsOpen()) return {};
    // std::string orders by char_traits<char>::lt, which compares bytes as unsigned char.
    std::set<std::string> folders;
    FolderRuns runs;
    std::unordered_set<std::string_view> seen;  // folder parts as stored
    for (int i = 0; i < archive.GetEntryCount(); ++i) {
        const vxPakEntry& entry = archive.GetEntry(i);
        if (entry.IsEmpty() || !runs.Starts(entry.GetPath())) continue;
        if (seen.insert(runs.Stored()).second) folders.insert(entry.GetFolder());
    }
    return TreeOfFolders(std::vector<std::string_view>(folders.begin(), folders.end()),
                         foldersLeftOut);
}

std::vector<FolderNode> BuildFolderTree(const FolderIndex& index, size_t* foldersLeftOut) {
    if (foldersLeftOut) *foldersLeftOut = 0;
    if (!index.Built()) return {};
    // string_view orders by char_traits<char>::lt too: bytes as unsigned char.
    std::vector<std::string_view> folders(index.Folders().begin(), index.Folders().end());
    std::sort(folders.begin(), folders.end());
    folders.erase(std::unique(folders.begin(), folders.end()), folders.end());
    return TreeOfFolders(folders, foldersLeftOut);
}

std::string FolderTreeLimitText(size_t foldersLeftOut) {
    return std::to_string(foldersLeftOut) +
           " deeply nested folders are not shown: the folder tree holds at most " +
           std::to_string(kMaxFolderTreePathBytes >> 20) + " MiB of folder paths";
}

std::string NormaliseFolderPath(const std::string& folder) {
    std::string result;
    size_t start = 0;
    while (start <= folder.size()) {
        size_t end = folder.find_first_of("/\\", start);
        if (end == std::string::npos) end = folder.size();
        if (end > start) {
            result.append(folder, start, end - start);
            result += '/';
        }
        start = end + 1;
    }
    return result.empty() ? "/" : result;
}

std::string EntryFolderPath(const vxPakEntry& entry) {
    return NormaliseFolderPath(entry.GetFolder());
}

bool EntryBelongsToFolder(const vxPakEntry& entry, const std::string& folderPath) {
    return FolderNamesEqual(EntryFolderPath(entry), NormaliseFolderPath(folderPath));
}

void FolderIndex::Clear() {
    *this = FolderIndex();
}

void FolderIndex::Build(const vxPakFile& archive, twMemory::BufferPool* pool) {
    Clear();
    if (!archive.IsOpen()) return;
    entries = twMemory::LargeVector<int>(twMemory::LargeAllocator<int>(pool));
    built = true;
    // One walk over the entries lists them in directory order and notes the runs of one
    // folder; the lists are then ordered by bucket, which is nothing to do when each folder's
    // entries came in one run. A few large blocks instead of two growing vectors per folder.
    const EntryList& all = archive.GetEntries();
    struct Run {             // small: interleaved folders make a run of every entry
        uint32_t first = 0;  // into the lists in directory order
        uint32_t files = 0;
        int32_t bucket = 0;
    };
    std::vector<Run> runs;
    std::vector<size_t> sizes;
    FolderRuns folderRuns;
    // Folder parts as stored -> bucket: many spellings may share a bucket ("A\b" and "a/B/").
    std::unordered_map<std::string_view, int32_t> bucketOfStored;
    entries.reserve(all.size());
    const int count = static_cast<int>(all.size());
    for (int i = 0; i < count; ++i) {
        const vxPakEntry& entry = all[static_cast<size_t>(i)];
        if (entry.IsEmpty()) continue;
        const EntryPath path = entry.GetPath();
        if (folderRuns.Starts(path)) {
            auto known = bucketOfStored.find(folderRuns.Stored());
            if (known == bucketOfStored.end()) {
                folders.push_back(entry.GetFolder());
                auto inserted = bucketOfKey.emplace(
                    FolderNameKey(NormaliseFolderPath(folders.back())), sizes.size());
                if (inserted.second) sizes.push_back(0);
                known =
                    bucketOfStored
                        .emplace(folderRuns.Stored(), static_cast<int32_t>(inserted.first->second))
                        .first;
            }
            runs.push_back(Run{static_cast<uint32_t>(entries.size()), 0, known->second});
        }
        ++runs.back().files;
        entries.push_back(i);
    }
    const size_t files = entries.size();

    for (const Run& run : runs) sizes[static_cast<size_t>(run.bucket)] += run.files;
    buckets.resize(sizes.size());
    size_t total = 0;
    for (size_t b = 0; b < sizes.size(); ++b) {
        buckets[b].begin = buckets[b].end = total;
        total += sizes[b];
    }
    // Buckets are numbered as first met, so with one run each, run b is bucket b and the lists
    // are in order already.
    const bool ordered = runs.size() == sizes.size();
    twMemory::LargeVector<int> byBucket(ordered ? 0 : files, entries.get_allocator());
    for (const Run& run : runs) {
        Bucket& bucket = buckets[static_cast<size_t>(run.bucket)];
        if (!ordered) {
            std::copy_n(entries.begin() + static_cast<std::ptrdiff_t>(run.first), run.files,
                        byBucket.begin() + static_cast<std::ptrdiff_t>(bucket.end));
        }
        bucket.end += run.files;
    }
    if (!ordered) entries.swap(byBucket);
}

std::vector<int> FolderIndex::FilesOf(const std::string& folderPath) const {
    auto found = bucketOfKey.find(FolderNameKey(NormaliseFolderPath(folderPath)));
    if (found == bucketOfKey.end()) return {};
    const Bucket& bucket = buckets[found->second];
    return std::vector<int>(entries.begin() + static_cast<std::ptrdiff_t>(bucket.begin),
                            entries.begin() + static_cast<std::ptrdiff_t>(bucket.end));
}

}  // namespace twVX9
