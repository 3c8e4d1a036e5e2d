#include "cli/Selection.h"

#include <algorithm>
#include <unordered_set>

#include "archive/Folderindex.h"
#include "archive/Vx9pakfile.h"
#include "cli/Commands.h"

namespace twCli {

namespace {

std::string ForwardSlashes(std::string text) {
    std::replace(text.begin(), text.end(), '\\', '/');
    return text;
}

}  // namespace

int FindEntry(const twVX9::vxPakFile& archive, const std::string& name) {
    const auto& entries = archive.GetEntries();
    for (size_t i = 0; i < entries.size(); ++i) {
        if (!entries[i].IsEmpty() && entries[i].GetPath() == name) return static_cast<int>(i);
    }
    const std::string wanted = ForwardSlashes(name);
    for (size_t i = 0; i < entries.size(); ++i) {
        if (!entries[i].IsEmpty() && ForwardSlashes(entries[i].GetPath()) == wanted) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

std::vector<int> FindEntries(const twVX9::vxPakFile& archive, const std::vector<std::string>& names,
                             std::vector<std::string>* missing) {
    std::vector<int> found;
    std::unordered_set<int> seen;
    for (const std::string& name : names) {
        const int index = FindEntry(archive, name);
        if (index < 0) {
            missing->push_back(name);
        } else if (seen.insert(index).second) {
            found.push_back(index);
        }
    }
    return found;
}

std::vector<int> EntriesUnderFolder(const twVX9::vxPakFile& archive, const std::string& folder) {
    std::vector<int> result;
    const bool root = folder == "/";
    const std::string wanted = twVX9::FolderNameKey(folder);
    const auto& entries = archive.GetEntries();
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].IsEmpty()) continue;
        if (root || twVX9::FolderNameKey(NormaliseFolderPath(entries[i].GetFolder()))
                            .compare(0, wanted.size(), wanted) == 0) {
            result.push_back(static_cast<int>(i));
        }
    }
    return result;
}

std::vector<int> NamedOrAllEntries(const twVX9::vxPakFile& archive,
                                   const std::vector<std::string>& names, CommandIo& io,
                                   bool* failed) {
    if (names.empty()) return AllEntries(archive);
    std::vector<std::string> missing;
    std::vector<int> chosen = FindEntries(archive, names, &missing);
    for (const std::string& name : missing) io.err << "No entry " << name << "\n";
    if (!missing.empty()) *failed = true;
    return chosen;
}

std::vector<int> AllEntries(const twVX9::vxPakFile& archive) {
    std::vector<int> all(static_cast<size_t>(archive.GetEntryCount()));
    for (size_t i = 0; i < all.size(); ++i) all[i] = static_cast<int>(i);
    return all;
}

}  // namespace twCli
