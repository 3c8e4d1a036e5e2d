#include "archive/Pakpaths.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>

#include "archive/Folderindex.h"
#include "archive/Vx9pakfile.h"
#include "support/Filesystem.h"
#include "support/Windowsnames.h"

namespace twVX9 {

using twFailures::Failure;
using twFailures::PathCode;

namespace {

std::string ForwardSlashes(std::string text) {
    std::replace(text.begin(), text.end(), '\\', '/');
    return text;
}

// The key by which the window's folder rules name an entry: its folder in the tree's form (none
// for the root) and its file name, letter case folded as the tree folds it.
std::string WindowNameKey(const std::string& path) {
    std::string folder = NormaliseFolderPath(ExtractPathFolder(path, true));
    if (folder == "/") folder.clear();
    return FolderNameKey(folder + ExtractPathFileName(path));
}

}  // namespace

std::vector<std::string> OutputComponents(const std::string& archivePath, Failure* reason) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= archivePath.size()) {
        size_t end = archivePath.find_first_of("/\\", start);
        if (end == std::string::npos) end = archivePath.size();
        std::string part = archivePath.substr(start, end - start);
        start = end + 1;
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            *reason = Failure(PathCode::Parent);
            return {};
        }
        if (part.find(':') != std::string::npos) {
            *reason = Failure(PathCode::DriveOrStream);
            return {};
        }
        if (std::any_of(part.begin(), part.end(),
                        [](char c) { return IsControlByte(static_cast<unsigned char>(c)); })) {
            *reason = Failure(PathCode::Control);
            return {};
        }
#ifdef _WIN32
        // What Windows would not give back as it is: a device name, a trailing dot or space,
        // a character its file systems refuse.
        Failure why;
        if (!IsSafeWindowsName(part, &why)) {
            *reason = Failure(PathCode::NotOnWindows);
            reason->Because(std::move(why));
            return {};
        }
#endif
        parts.push_back(std::move(part));
    }
    if (parts.empty()) *reason = Failure(PathCode::NoFile);
    return parts;
}

std::string JoinComponents(const std::vector<std::string>& components) {
    std::string path;
    for (const std::string& c : components) {
        if (!path.empty()) path += '/';
        path += c;
    }
    return path;
}

bool IsStorableName(const std::string& relativePath, Failure* reason) {
    Failure why;
    if (JoinComponents(OutputComponents(relativePath, &why)) == relativePath) return true;
    *reason = why ? std::move(why) : Failure(PathCode::NotAsItIs);
    return false;
}

std::vector<EntryMatch> MatchEntries(const vxPakFile& archive,
                                     const std::vector<std::string>& names) {
    std::vector<EntryMatch> matches(names.size());
    const int count = archive.GetEntryCount();
    std::unordered_map<std::string_view, int> exact;
    for (int i = count - 1; i >= 0; --i) {
        const vxPakEntry& e = archive.GetEntry(i);
        if (!e.IsEmpty()) exact[e.GetPath()] = i;
    }
    std::unordered_map<std::string, std::vector<int>> byKey;
    bool keyed = false;
    for (size_t n = 0; n < names.size(); ++n) {
        auto found = exact.find(names[n]);
        if (found != exact.end()) {
            matches[n].index = found->second;
            continue;
        }
        if (!keyed) {
            keyed = true;
            for (int i = 0; i < count; ++i) {
                const vxPakEntry& e = archive.GetEntry(i);
                if (!e.IsEmpty()) byKey[WindowNameKey(e.GetPath())].push_back(i);
            }
        }
        auto alike = byKey.find(WindowNameKey(names[n]));
        if (alike == byKey.end()) continue;
        const std::vector<int>& candidates = alike->second;
        if (candidates.size() == 1) {
            matches[n].index = candidates[0];
            continue;
        }
        // Several spell it alike: the one that differs only in its separators, if just one does.
        const std::string wanted = ForwardSlashes(names[n]);
        int same = -1;
        int sameCount = 0;
        for (int i : candidates) {
            if (ForwardSlashes(archive.GetEntry(i).GetPath()) == wanted) {
                same = i;
                ++sameCount;
            }
        }
        if (sameCount == 1) {
            matches[n].index = same;
        } else {
            matches[n].candidates = candidates;
        }
    }
    return matches;
}

EntryMatch MatchEntry(const vxPakFile& archive, const std::string& name) {
    return MatchEntries(archive, {name}).front();
}

std::vector<int> EntriesUnderFolder(const vxPakFile& archive, const std::string& folder) {
    std::vector<int> result;
    const bool root = folder == "/";
    const std::string wanted = FolderNameKey(folder);
    const int count = archive.GetEntryCount();
    for (int i = 0; i < count; ++i) {
        const vxPakEntry& e = archive.GetEntry(i);
        if (e.IsEmpty()) continue;
        if (root || FolderNameKey(EntryFolderPath(e)).compare(0, wanted.size(), wanted) == 0) {
            result.push_back(i);
        }
    }
    return result;
}

std::vector<int> AllEntries(const vxPakFile& archive) {
    std::vector<int> all(static_cast<size_t>(archive.GetEntryCount()));
    for (size_t i = 0; i < all.size(); ++i) all[i] = static_cast<int>(i);
    return all;
}

namespace {

void Count(const vxPakEntry& entry, EntryTotals& totals) {
    if (entry.IsEmpty()) return;
    ++totals.files;
    totals.bytes += entry.DeclaredBytes();
}

}  // namespace

EntryTotals TotalsOf(const vxPakFile& archive) {
    EntryTotals totals;
    for (const vxPakEntry& entry : archive.GetEntries()) Count(entry, totals);
    return totals;
}

EntryTotals TotalsOf(const vxPakFile& archive, const std::vector<int>& entries) {
    EntryTotals totals;
    for (int index : entries) {
        if (index >= 0 && index < archive.GetEntryCount()) Count(archive.GetEntry(index), totals);
    }
    return totals;
}

std::string FileNameExtension(const std::string& fileName) {
    const size_t dot = fileName.find_last_of('.');
    return dot == std::string::npos ? std::string() : fileName.substr(dot);
}

bool IsArchiveFileName(const std::string& fileName) {
    const std::string extension = FileNameExtension(fileName);
    if (extension.size() != 4) return false;
    std::string lower = extension;
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return lower == ".pak";
}

}  // namespace twVX9
