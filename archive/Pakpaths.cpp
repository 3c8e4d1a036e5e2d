#include "archive/Pakpaths.h"

#include <algorithm>
#include <unordered_set>

#include "archive/Folderindex.h"
#include "archive/Vx9pakfile.h"
#include "support/Utf8.h"
#include "support/Windowsnames.h"

namespace twVX9 {

namespace {

std::string ForwardSlashes(std::string text) {
    std::replace(text.begin(), text.end(), '\\', '/');
    return text;
}

void AppendEscaped(std::string& text, unsigned char b) {
    static const char hex[] = "0123456789ABCDEF";
    text += "\\x";
    text += hex[b >> 4];
    text += hex[b & 15];
}

}  // namespace

std::vector<std::string> OutputComponents(const std::string& archivePath, std::string* reason) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= archivePath.size()) {
        size_t end = archivePath.find_first_of("/\\", start);
        if (end == std::string::npos) end = archivePath.size();
        std::string part = archivePath.substr(start, end - start);
        start = end + 1;
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            *reason = "a \"..\" part would lead outside the output folder";
            return {};
        }
        if (part.find(':') != std::string::npos) {
            *reason = "a \":\" in a name could name a drive or stream";
            return {};
        }
        if (std::any_of(part.begin(), part.end(),
                        [](char c) { return IsControlByte(static_cast<unsigned char>(c)); })) {
            *reason = "a name holds a control character";
            return {};
        }
#ifdef _WIN32
        // What Windows would not give back as it is: a device name, a trailing dot or space,
        // a character its file systems refuse.
        std::string why;
        if (!IsSafeWindowsName(part, &why)) {
            *reason = "a name Windows cannot hold: " + why;
            return {};
        }
#endif
        parts.push_back(std::move(part));
    }
    if (parts.empty()) *reason = "the path names no file";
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

bool IsStorableName(const std::string& relativePath, std::string* reason) {
    std::string why;
    if (JoinComponents(OutputComponents(relativePath, &why)) == relativePath) return true;
    *reason = why.empty() ? "the name cannot be extracted as it is" : why;
    return false;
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

int FindEntry(const vxPakFile& archive, const std::string& name) {
    const int count = archive.GetEntryCount();
    for (int i = 0; i < count; ++i) {
        const vxPakEntry& e = archive.GetEntry(i);
        if (!e.IsEmpty() && e.GetPath() == name) return i;
    }
    const std::string wanted = ForwardSlashes(name);
    for (int i = 0; i < count; ++i) {
        const vxPakEntry& e = archive.GetEntry(i);
        if (!e.IsEmpty() && ForwardSlashes(e.GetPath()) == wanted) return i;
    }
    return -1;
}

std::vector<int> FindEntries(const vxPakFile& archive, const std::vector<std::string>& names,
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

std::vector<int> EntriesUnderFolder(const vxPakFile& archive, const std::string& folder) {
    std::vector<int> result;
    const bool root = folder == "/";
    const std::string wanted = FolderNameKey(folder);
    const int count = archive.GetEntryCount();
    for (int i = 0; i < count; ++i) {
        const vxPakEntry& e = archive.GetEntry(i);
        if (e.IsEmpty()) continue;
        if (root ||
            FolderNameKey(NormaliseFolderPath(e.GetFolder())).compare(0, wanted.size(), wanted) ==
                0) {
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
    if (entry.GetSize() > 0) totals.bytes += static_cast<uint64_t>(entry.GetSize());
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

std::string EscapeText(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (b < 0x80) {
            if (IsControlByte(b)) {
                AppendEscaped(out, b);
            } else {
                out += text[i];
            }
            ++i;
            continue;
        }
        uint32_t code = 0;
        const size_t length = DecodeUtf8(text, i, &code);
        if (length == 0) {
            // A stray byte: 0x80-0x9F are C1 controls to a terminal reading single bytes.
            if (b <= 0x9F) {
                AppendEscaped(out, b);
            } else {
                out += text[i];
            }
            ++i;
            continue;
        }
        if (IsHiddenFormatCharacter(code)) {
            for (size_t k = 0; k < length; ++k) {
                AppendEscaped(out, static_cast<unsigned char>(text[i + k]));
            }
        } else {
            out.append(text, i, length);
        }
        i += length;
    }
    return out;
}

}  // namespace twVX9
