#include "cli/Mounttree.h"

#include <algorithm>

#include "archive/Pakpaths.h"
#include "archive/Vx9pakfile.h"

namespace twCli {

namespace {

// One entry's output path in the paths: its parts, each followed by a NUL byte (no part holds
// one, extract refuses control characters). Sorting these keys sorts by parts, then by
// directory order.
struct Key {
    uint32_t at = 0;      // in the paths
    uint32_t length = 0;  // without the last NUL
    int32_t entry = -1;
    uint32_t cursor = 0;  // where the part of the level being walked starts
};

// A folder whose children are still to be made from keys[begin, end).
struct Pending {
    uint32_t node;
    size_t begin;
    size_t end;
};

}  // namespace

bool MountTree::Build(const twVX9::vxPakFile& archive, std::vector<LeftOut>* leftOut) {
    names.clear();
    nodes.clear();
    nodes.shrink_to_fit();
    leftOut->clear();
    // Every output path, in one block sized beforehand: a path's parts and their NUL bytes
    // take no more than the path and one byte.
    uint64_t room = 0;
    for (int i = 0; i < archive.GetEntryCount(); ++i)
        room += archive.GetEntry(i).GetPath().size() + 1;
    if (room > UINT32_MAX) return false;
    std::string paths;  // becomes the names the nodes point into
    paths.reserve(static_cast<size_t>(room));
    std::vector<Key> keys;
    keys.reserve(static_cast<size_t>(std::max(0, archive.GetEntryCount())));
    size_t parts = 0;
    for (int i = 0; i < archive.GetEntryCount(); ++i) {
        twFailures::Failure reason;
        const std::vector<std::string> partsOf =
            twVX9::OutputComponents(archive.GetEntry(i).GetPath(), &reason);
        if (partsOf.empty()) {
            leftOut->push_back(LeftOut{i, std::move(reason)});
            continue;
        }
        Key key;
        key.at = static_cast<uint32_t>(paths.size());
        key.entry = i;
        key.cursor = key.at;
        for (const std::string& part : partsOf) {
            paths += part;
            paths += '\0';
        }
        key.length = static_cast<uint32_t>(paths.size() - key.at - 1);
        keys.push_back(key);
        parts += partsOf.size();
    }
    // At most one node for each part and the root: reserved once (what is never written
    // takes no memory), so that nothing is copied as they grow.
    nodes.reserve(parts + 1);
    const char* base = paths.data();
    auto view = [base](const Key& k) { return std::string_view(base + k.at, k.length); };
    std::sort(keys.begin(), keys.end(), [&](const Key& a, const Key& b) {
        const int c = view(a).compare(view(b));
        return c != 0 ? c < 0 : a.entry < b.entry;
    });

    auto leaveOut = [&](const Key& k) {
        std::string path(view(k));
        std::replace(path.begin(), path.end(), '\0', '/');
        leftOut->push_back(
            LeftOut{k.entry, twFailures::Failure(twFailures::PathCode::Clash, path)});
    };

    // Breadth first, so that each folder's children are numbered one after another. Within a
    // folder the keys sharing a part are neighbours; the earliest entry among them settles
    // what the part is: a file (it ends there, the others are left out) or a folder (the
    // entries ending there are left out, the others go on below). That is what taking the
    // entries one by one in directory order gives.
    nodes.push_back(Node{});
    std::vector<Pending> pending{Pending{0, 0, keys.size()}};
    for (size_t p = 0; p < pending.size(); ++p) {
        const Pending folder = pending[p];
        nodes[folder.node].firstChild = static_cast<uint32_t>(nodes.size());
        size_t i = folder.begin;
        while (i < folder.end) {
            const auto partOf = [&](const Key& k) {
                return std::string_view(base + k.cursor, paths.find('\0', k.cursor) - k.cursor);
            };
            const Key& first = keys[i];
            const std::string_view part = partOf(first);
            const uint64_t partLength = part.size();
            size_t j = i + 1;
            size_t earliest = i;
            while (j < folder.end && partOf(keys[j]) == part) {
                if (keys[j].entry < keys[earliest].entry) earliest = j;
                ++j;
            }
            const auto endsHere = [&](const Key& k) {
                return k.cursor + partLength == k.at + k.length;
            };
            // The name is the part in the first key's path, which the tree keeps.
            Node node;
            node.nameAt = first.cursor;
            node.nameLength = static_cast<uint32_t>(partLength);
            const uint32_t id = static_cast<uint32_t>(nodes.size());
            if (endsHere(keys[earliest])) {
                node.entry = keys[earliest].entry;
                for (size_t k = i; k < j; ++k) {
                    if (k != earliest) leaveOut(keys[k]);
                }
            } else {
                // The keys ending here sort first among those sharing the part.
                size_t below = i;
                while (below < j && endsHere(keys[below])) leaveOut(keys[below++]);
                for (size_t k = below; k < j; ++k) {
                    keys[k].cursor += static_cast<uint32_t>(partLength) + 1;
                }
                pending.push_back(Pending{id, below, j});
            }
            nodes.push_back(node);
            i = j;
        }
        nodes[folder.node].childCount =
            static_cast<uint32_t>(nodes.size()) - nodes[folder.node].firstChild;
    }
    std::vector<Key>().swap(keys);
    std::vector<Pending>().swap(pending);
    names = std::move(paths);
    std::sort(leftOut->begin(), leftOut->end(),
              [](const LeftOut& a, const LeftOut& b) { return a.entry < b.entry; });
    return true;
}

uint32_t MountTree::Child(uint32_t node, std::string_view name) const {
    if (node >= nodes.size() || !IsFolder(node)) return kNone;
    const uint32_t first = nodes[node].firstChild;
    uint32_t low = first, high = first + nodes[node].childCount;
    while (low < high) {
        const uint32_t middle = low + (high - low) / 2;
        const int c = NameOf(middle).compare(name);
        if (c == 0) return middle;
        if (c < 0) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    return kNone;
}

uint32_t MountTree::Find(std::string_view path) const {
    uint32_t node = 0;
    size_t start = 0;
    while (start < path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        if (end > start) {
            node = Child(node, path.substr(start, end - start));
            if (node == kNone) return kNone;
        }
        start = end + 1;
    }
    return node;
}

}  // namespace twCli
