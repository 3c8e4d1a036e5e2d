#include "cli/Commands.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <thread>

#include "archive/Folderindex.h"
#include "archive/Vx9pakfile.h"
#include "cli/Selection.h"

namespace twCli {

bool OpenArchive(twVX9::vxPakFile& archive, const std::string& path, CommandIo& io) {
    if (archive.Open(path)) return true;
    io.err << archive.GetLastError() << "\n";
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

int WorkerCount(int requested) {
    if (requested > 0) return std::min(requested, 64);
    const unsigned cores = std::thread::hardware_concurrency();
    return static_cast<int>(std::clamp(cores, 1u, 8u));
}

namespace {

std::string CompressionName(uint8_t compression) {
    if (compression == 0) return "stored (0)";
    if (compression == 1) return "chunked (1)";
    return "unknown (" + std::to_string(compression) + ")";
}

}  // namespace

std::string TextField(const std::string& path) {
    static const char hex[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(path.size());
    for (char c : path) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == 0x7F) {
            text += "\\x";
            text += hex[b >> 4];
            text += hex[b & 15];
        } else {
            text += c;
        }
    }
    return text;
}

int RunInfo(const std::string& path, CommandIo& io) {
    twVX9::vxPakFile archive;
    if (!OpenArchive(archive, path, io)) return kExitUnusable;
    int64_t total = 0;
    for (const twVX9::vxPakEntry& e : archive.GetEntries()) total += std::max(0, e.GetSize());
    size_t leftOut = 0;
    const size_t folders = twVX9::BuildFolderTree(archive, &leftOut).size() - 1;  // not the root
    if (leftOut) io.err << twVX9::FolderTreeLimitText(leftOut) << "\n";
    io.out << "path: " << archive.GetFilePath() << "\n"
           << "compression: " << CompressionName(archive.GetCompression()) << "\n"
           << "entries: " << archive.GetEntryCount() << "\n"
           << "folders: " << folders << "\n"
           << "total size: " << total << "\n";
    return kExitOk;
}

int RunList(const ListOptions& options, CommandIo& io) {
    twVX9::vxPakFile archive;
    if (!OpenArchive(archive, options.archive, io)) return kExitUnusable;
    std::vector<int> rows;
    if (options.folder) {
        twVX9::FolderIndex index;
        index.Build(archive);
        rows = index.FilesOf(NormaliseFolderPath(*options.folder));
    } else {
        rows = AllEntries(archive);
    }
    if (options.json) {
        nlohmann::json list = nlohmann::json::array();
        for (int i : rows) {
            const twVX9::vxPakEntry& e = archive.GetEntry(i);
            list.push_back({{"index", i},
                            {"path", e.GetPath()},
                            {"offset", e.GetOffset()},
                            {"size", e.GetSize()},
                            {"checksum", e.GetChecksum()}});
        }
        // Paths that are not UTF-8 cannot be JSON text: their bad bytes become U+FFFD.
        io.out << list.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
        return kExitOk;
    }
    for (int i : rows) {
        const twVX9::vxPakEntry& e = archive.GetEntry(i);
        io.out << i << '\t' << TextField(e.GetPath()) << '\t' << e.GetOffset() << '\t'
               << e.GetSize() << '\t' << e.GetChecksum() << '\n';
    }
    return kExitOk;
}

int RunTree(const std::string& path, CommandIo& io) {
    twVX9::vxPakFile archive;
    if (!OpenArchive(archive, path, io)) return kExitUnusable;
    size_t leftOut = 0;
    for (const twVX9::FolderNode& node : twVX9::BuildFolderTree(archive, &leftOut)) {
        io.out << TextField(node.path) << '\n';
    }
    if (leftOut) io.err << twVX9::FolderTreeLimitText(leftOut) << "\n";
    return kExitOk;
}

int RunCat(const std::string& path, const std::string& name, CommandIo& io) {
    twVX9::vxPakFile archive;
    if (!OpenArchive(archive, path, io)) return kExitUnusable;
    const int index = FindEntry(archive, name);
    if (index < 0) {
        io.err << "No entry " << TextField(name) << " in " << path << "\n";
        return kExitFailed;
    }
    const twVX9::vxPakEntry& entry = archive.GetEntry(index);
    if (entry.GetSize() == 0) return kExitOk;
    auto data = archive.ReadEntryData(&entry);
    if (!data) {
        io.err << TextField(entry.GetPath()) << ": " << archive.GetLastError() << "\n";
        return kExitFailed;
    }
    io.out.write(reinterpret_cast<const char*>(data.get()), entry.GetSize());
    io.out.flush();
    return io.out ? kExitOk : kExitFailed;
}

}  // namespace twCli
