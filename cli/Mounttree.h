// The folders and files the mount serves: those extract would write (the same rules: unsafe
// names left out, an entry landing where an earlier one already is left out), built in one
// pass into a compact tree whose nodes are numbered for the file system's inode numbers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "support/Failure.h"

namespace twVX9 {
class vxPakFile;
}

namespace twCli {

class MountTree {
  public:
    struct LeftOut {
        int entry = -1;
        twFailures::Failure reason;  // as extract's plan finds it
    };

    // Sorts the entries' output paths once and walks them folder by folder: time n log n in
    // the paths' bytes, memory the paths' bytes and one node (20 bytes) per file or folder,
    // however the paths are crafted or nested (while building, also 16 bytes an entry).
    // The left-out entries come in directory order. False when the paths hold more than 4 GiB.
    bool Build(const twVX9::vxPakFile& archive, std::vector<LeftOut>* leftOut);

    static constexpr uint32_t kNone = UINT32_MAX;
    // Node 0 is the root folder.
    size_t NodeCount() const { return nodes.size(); }
    bool IsFolder(uint32_t node) const { return nodes[node].entry < 0; }
    // The entry a file node serves.
    int EntryOf(uint32_t node) const { return nodes[node].entry; }
    // A node's name, with a NUL byte after it; "" for the root.
    std::string_view NameOf(uint32_t node) const {
        return std::string_view(names.data() + nodes[node].nameAt, nodes[node].nameLength);
    }
    // A folder's children are numbered first .. first + count - 1, sorted by name (bytes).
    uint32_t FirstChild(uint32_t node) const { return nodes[node].firstChild; }
    uint32_t ChildCount(uint32_t node) const { return nodes[node].childCount; }
    // The child of folder `node` called name, or kNone.
    uint32_t Child(uint32_t node, std::string_view name) const;
    // The node at a path of names separated by "/" from the root ("" or "/" for the root), or
    // kNone.
    uint32_t Find(std::string_view path) const;
    // The bytes the tree uses (reserved room that was never written takes no memory).
    size_t MemoryBytes() const { return names.size() + nodes.size() * sizeof(Node) + sizeof *this; }

  private:
    struct Node {
        uint32_t nameAt = 0;
        uint32_t nameLength = 0;
        int32_t entry = -1;  // -1 for a folder
        uint32_t firstChild = 0;
        uint32_t childCount = 0;
    };
    std::string names;  // each entry's output path, its parts each followed by a NUL byte
    std::vector<Node> nodes;
};

}  // namespace twCli
