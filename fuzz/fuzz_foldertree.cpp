// The folder tree and the folder index on hostile paths: every node is well formed, the tree
// keeps to its budget and leaves nothing out unless it says so, and the index lists exactly
// what testing each entry with the folder rule lists.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "archive/Folderindex.h"
#include "archive/Vx9pakfile.h"
#include "fuzz/Fuzzpaths.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

// The non-empty parts of a folder string, as the tree splits it.
std::vector<std::string> Parts(const std::string& folder) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start < folder.size()) {
        size_t end = folder.find('/', start);
        if (end == std::string::npos) end = folder.size();
        if (end > start) out.push_back(folder.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<std::string> paths = PathsFromInput(data, size, 512, 32767);
    const std::vector<uint8_t> image = ArchiveOfPaths(paths);
    twVX9::vxPakFile pak;
    if (image.empty() || !pak.OpenMemory("fuzz.pak", image.data(), image.size())) return 0;

    size_t leftOut = 0;
    const std::vector<twVX9::FolderNode> tree = twVX9::BuildFolderTree(pak, &leftOut);
    Check(!tree.empty() && tree[0].path == "/" && tree[0].parent == -1 && tree[0].depth == 0);
    // Children by folded caption, so that the checks below cost what the captions hold (node
    // paths add up to the budget, 64 MiB, and are each read once).
    std::unordered_map<std::string, size_t> childOf;  // parent index + '\0' + key -> node
    size_t pathBytes = 0;
    for (size_t i = 1; i < tree.size(); ++i) {
        const twVX9::FolderNode& node = tree[i];
        Check(node.parent >= 0 && static_cast<size_t>(node.parent) < i);
        const twVX9::FolderNode& parent = tree[static_cast<size_t>(node.parent)];
        Check(node.depth == parent.depth + 1);
        Check(!node.caption.empty() && node.caption.find('/') == std::string::npos);
        // path = a spelling of the parent's path + caption + "/"
        const std::string suffix = node.caption + "/";
        const size_t above = node.parent == 0 ? 0 : parent.path.size();
        Check(node.path.size() == above + suffix.size());
        Check(node.path.compare(above, suffix.size(), suffix) == 0);
        if (above <= 4096) {
            Check(node.parent == 0 ||
                  twVX9::FolderNamesEqual(node.path.substr(0, above), parent.path));
        }
        const std::string key =
            std::to_string(node.parent) + '\0' + twVX9::FolderNameKey(node.caption);
        Check(childOf.emplace(key, i).second);  // no two siblings alike
        pathBytes += node.path.size();
    }
    for (size_t i = 0; i < tree.size(); ++i) {
        int previous = static_cast<int>(i);
        for (int child : tree[i].children) {
            Check(child > previous &&
                  tree[static_cast<size_t>(child)].parent == static_cast<int>(i));
            previous = child;
        }
    }
    Check(pathBytes <= twVX9::kMaxFolderTreePathBytes);

    // Nothing left out silently: with no folder left out, every entry's folder is a node.
    if (leftOut == 0) {
        for (int i = 0; i < pak.GetEntryCount(); ++i) {
            const twVX9::vxPakEntry& entry = pak.GetEntry(i);
            if (entry.IsEmpty()) continue;
            size_t node = 0;
            for (const std::string& part : Parts(entry.GetFolder())) {
                const auto found =
                    childOf.find(std::to_string(node) + '\0' + twVX9::FolderNameKey(part));
                Check(found != childOf.end());
                node = found->second;
            }
        }
    }

    // The index against the rule itself (small archives and folders only: the check is
    // quadratic).
    if (pak.GetEntryCount() > 64) return 0;
    twVX9::FolderIndex index;
    index.Build(pak);
    std::vector<std::string> folders{"/", ""};
    for (const twVX9::FolderNode& node : tree) {
        if (folders.size() < 256 && node.path.size() <= 4096) folders.push_back(node.path);
    }
    for (int i = 0; i < pak.GetEntryCount(); ++i) {
        std::string folder = pak.GetEntry(i).GetFolder();
        if (folder.size() <= 4096) folders.push_back(std::move(folder));
    }
    for (const std::string& folder : folders) {
        std::vector<int> scan;
        for (int i = 0; i < pak.GetEntryCount(); ++i) {
            const twVX9::vxPakEntry& entry = pak.GetEntry(i);
            if (!entry.IsEmpty() && twVX9::EntryBelongsToFolder(entry, folder)) scan.push_back(i);
        }
        Check(index.FilesOf(folder) == scan);
    }
    return 0;
}
