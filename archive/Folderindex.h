// The folder rules shared by the window and the command-line tool: which folders an archive
// has (the tree), and which entries a folder lists.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "support/Largebuffer.h"

namespace twVX9 {

class vxPakEntry;
class vxPakFile;
class FolderIndex;

// One folder of the tree. Nodes are kept in the tree's absolute order (depth first, each node
// before its children, children in insertion order); node 0 is the root "/".
struct FolderNode {
    std::string caption;        // the folder component ("/" for the root)
    std::string path;           // "/" for the root, else "a/b/" (components each followed by "/")
    int parent = -1;            // index of the parent node, -1 for the root
    int depth = 0;              // 0 for the root
    std::vector<int> children;  // indices of the children, in insertion order
};

// The node paths of one tree hold at most this many bytes in all. Only a directory of absurdly
// deep folders gets there: the tree then keeps the folders level by level, shallow before deep,
// while their paths fit, and leaves out the rest (each left-out folder's whole subtree).
constexpr size_t kMaxFolderTreePathBytes = 64u << 20;

// The folder tree of an open archive; empty when it is closed. Folder strings are collected
// in byte order, split on "/", and siblings are matched without regard to letter case.
// *foldersLeftOut (when given) is the number of folders the path budget left out, 0 normally.
std::vector<FolderNode> BuildFolderTree(const vxPakFile& archive, size_t* foldersLeftOut = nullptr);
// The same tree from the folders an index has collected (no second walk over the entries).
std::vector<FolderNode> BuildFolderTree(const FolderIndex& index, size_t* foldersLeftOut = nullptr);
// The one line that tells the user the tree left folders out.
std::string FolderTreeLimitText(size_t foldersLeftOut);

// True when the two folder captions are equal without regard to letter case, by the one
// letter-case rule of names (CaseKey in support/Namematch.h).
bool FolderNamesEqual(const std::string& a, const std::string& b);
// CaseKey(text): equal for two texts exactly when FolderNamesEqual says they are equal.
std::string FolderNameKey(const std::string& text);

// A folder in the tree's form: "/" and "\" both separate, empty parts are dropped, each part
// is followed by "/"; "/" for the root (also for "" and "/"). So "a\b", "/a/b/" and "a//b"
// all give "a/b/".
std::string NormaliseFolderPath(const std::string& folder);

// The tree folder that lists an entry: its folder part (GetFolder(), up to the last "/", "\"
// or ":") in the tree's form. "/abs/root.txt" and "\abs\root.txt" list in "abs/", "a:b.txt"
// in "a:/", "x/trail/" in "x/trail/" (with an empty name), "root.txt" in "/". The tree makes a
// folder from the same text, so every entry lists in exactly one folder, one the tree has.
std::string EntryFolderPath(const vxPakEntry& entry);

// True when entry lists in folderPath: EntryFolderPath(entry) and folderPath (any spelling
// NormaliseFolderPath takes) are equal without regard to letter case (direct children only).
bool EntryBelongsToFolder(const vxPakEntry& entry, const std::string& folderPath);

// Built once per open; answers which entries a folder lists, in directory order, with the
// same result as testing every entry with EntryBelongsToFolder.
class FolderIndex {
  public:
    // The lists' memory comes from pool when one is given, and goes back to it with Clear.
    void Build(const vxPakFile& archive, twMemory::BufferPool* pool = nullptr);
    // Lets go of every list.
    void Clear();
    std::vector<int> FilesOf(const std::string& folderPath) const;
    // True once built from an open archive.
    bool Built() const { return built; }
    // GetFolder() of the first entry of each folder part as stored, in directory order ("" for
    // the root); a folder stored in two spellings ("a\b\" and "a/b/") is there twice.
    const std::vector<std::string>& Folders() const { return folders; }

  private:
    struct Bucket {
        size_t begin = 0;  // the folder's range of entries
        size_t end = 0;
    };
    std::vector<Bucket> buckets;         // one per folder key
    twMemory::LargeVector<int> entries;  // by bucket, each bucket's in directory order
    // FolderNameKey(EntryFolderPath()) -> bucket
    std::unordered_map<std::string, size_t> bucketOfKey;
    std::vector<std::string> folders;
    bool built = false;
};

}  // namespace twVX9
