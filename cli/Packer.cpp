#include "cli/Packer.h"

#include <libdeflate.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <limits>

#include "archive/Pakformat.h"
#include "cli/Commands.h"
#include "cli/Extractor.h"
#include "cli/Progress.h"
#include "support/Platform.h"

namespace twCli {

using namespace twVX9;

namespace {

constexpr int64_t kMaxOffset = std::numeric_limits<int32_t>::max();
constexpr size_t kMaxPathLength = std::numeric_limits<int16_t>::max();

void PutLE(std::vector<uint8_t>& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

}  // namespace

PakStreamWriter::PakStreamWriter(uint8_t compression_, int level_)
    : compression(compression_), level(level_) {}

PakStreamWriter::~PakStreamWriter() {
    if (compressor) libdeflate_free_compressor(compressor);
    if (file) std::fclose(file);
    if (!finished && !filePath.empty()) twPlatform::RemoveRegularFile(filePath);
}

bool PakStreamWriter::Begin(const std::string& path, const std::vector<std::string>& entryPaths) {
    int64_t directorySize = 0;
    for (const std::string& p : entryPaths) {
        if (p.empty() || p.size() > kMaxPathLength) {
            lastError = "The path " + p + " does not fit the archive format";
            return failed = true, false;
        }
        directorySize += kPakMinRecordSize + static_cast<int64_t>(p.size());
        records.push_back(Record{p, 0, 0, 0, false});
    }
    position = kPakHeaderSize + directorySize;
    if (position > sizeLimit) {
        lastError = "The directory is too large for the archive format";
        return failed = true, false;
    }
    if (compression == kCompressionChunked) {
        compressor = libdeflate_alloc_compressor(level);
        if (!compressor) {
            lastError = "Unable to set up compression";
            return failed = true, false;
        }
        output.resize(libdeflate_zlib_compress_bound(compressor, kChunkMaxOutput));
    }
    input.resize(kChunkMaxOutput);
    // The archive is written beside its final name and renamed into place when it is whole, so
    // a pack that fails leaves an archive already at that name as it was.
    const std::string partial = path + ".partial";
    file = twPlatform::OpenFile(partial, "wb");
    if (!file) {
        lastError = "Unable to create " + path;
        return failed = true, false;
    }
    filePath = partial;
    finalPath = path;
    std::setvbuf(file, nullptr, _IOFBF, 1 << 20);
    // The gap for the header and directory.
    std::vector<uint8_t> zeros(static_cast<size_t>(position), 0);
    if (std::fwrite(zeros.data(), 1, zeros.size(), file) != zeros.size()) {
        lastError = "Unable to write " + path;
        return failed = true, false;
    }
    return true;
}

bool PakStreamWriter::WriteBlock(const uint8_t* data, size_t size) {
    if (static_cast<int64_t>(size) > sizeLimit - position) {
        lastError = "The archive would be larger than the format allows (2 GiB)";
        failed = true;
        return false;
    }
    if (std::fwrite(data, 1, size, file) != size) {
        lastError = "Unable to write " + finalPath;
        failed = true;
        return false;
    }
    position += static_cast<int64_t>(size);
    return true;
}

void PakStreamWriter::SkipEntry() {
    if (nextRecord < records.size()) ++nextRecord;
}

bool PakStreamWriter::AddEntry(const std::function<int64_t(uint8_t*, size_t)>& read) {
    if (failed || !file || nextRecord >= records.size()) {
        if (lastError.empty()) lastError = "No entry left to add";
        return false;
    }
    Record& record = records[nextRecord++];
    const int64_t start = position;
    int64_t size = 0;
    uint32_t crc = 0xFFFFFFFFu;  // chained libdeflate_crc32 gives ComputeChecksum of the whole
    bool atEnd = false;
    while (!atEnd) {
        // Fill a whole chunk: chunks are 32768 bytes except the last.
        size_t filled = 0;
        while (filled < input.size()) {
            const int64_t n = read(input.data() + filled, input.size() - filled);
            if (n < 0) {
                lastError = "Unable to read the data of " + record.path;
                return false;
            }
            if (n == 0) {
                atEnd = true;
                break;
            }
            filled += static_cast<size_t>(n);
        }
        if (filled == 0) break;
        if (size + static_cast<int64_t>(filled) > sizeLimit) {
            lastError = record.path + " is larger than the archive format allows (2 GiB)";
            return false;
        }
        size += static_cast<int64_t>(filled);
        bytesRead += filled;
        crc = libdeflate_crc32(crc, input.data(), filled);
        if (compression == kCompressionChunked) {
            const size_t packed = libdeflate_zlib_compress(compressor, input.data(), filled,
                                                           output.data(), output.size());
            if (packed == 0 || packed > static_cast<size_t>(kChunkInputBound)) {
                lastError = "Unable to compress " + record.path;
                return failed = true, false;
            }
            uint8_t length[4];
            for (int i = 0; i < 4; ++i) length[i] = static_cast<uint8_t>(packed >> (8 * i));
            if (!WriteBlock(length, 4) || !WriteBlock(output.data(), packed)) return false;
        } else if (!WriteBlock(input.data(), filled)) {
            return false;
        }
    }
    if (start > sizeLimit) {
        lastError = "The archive would be larger than the format allows (2 GiB)";
        return failed = true, false;
    }
    record.offset = static_cast<int32_t>(start);
    record.size = static_cast<int32_t>(size);
    record.checksum = crc;
    record.kept = true;
    return true;
}

bool PakStreamWriter::AddEntry(const uint8_t* data, size_t size) {
    size_t done = 0;
    return AddEntry([&](uint8_t* buffer, size_t capacity) -> int64_t {
        const size_t n = std::min(capacity, size - done);
        std::memcpy(buffer, data + done, n);
        done += n;
        return static_cast<int64_t>(n);
    });
}

bool PakStreamWriter::Finish() {
    if (failed || !file) return false;
    std::vector<uint8_t> head;
    head.insert(head.end(), kPakMagic, kPakMagic + 4);
    head.push_back(static_cast<uint8_t>(kPakVersion));
    head.push_back(compression);
    uint32_t count = 0;
    for (const Record& r : records) count += r.kept ? 1 : 0;
    PutLE(head, count, 4);
    for (const Record& r : records) {
        if (!r.kept) continue;
        PutLE(head, static_cast<uint32_t>(r.path.size()), 2);
        head.insert(head.end(), r.path.begin(), r.path.end());
        PutLE(head, static_cast<uint32_t>(r.offset), 4);
        PutLE(head, static_cast<uint32_t>(r.size), 4);
        PutLE(head, r.checksum, 4);
    }
    bool ok = std::fseek(file, 0, SEEK_SET) == 0 &&
              std::fwrite(head.data(), 1, head.size(), file) == head.size();
    ok = std::fclose(file) == 0 && ok;
    file = nullptr;
    if (!ok) {
        lastError = "Unable to write " + finalPath;
        failed = true;
        return false;
    }
    if (!twPlatform::RenameReplacing(filePath, finalPath)) {
        lastError = "Unable to create " + finalPath;
        failed = true;
        return false;
    }
    finished = true;
    return true;
}

// The pack command -------------------------------------------------------------------------

int RunPack(const PackOptions& options, CommandIo& io) {
    namespace fs = std::filesystem;
    std::error_code code;
    const fs::path root = twPlatform::NativePath(options.folder);
    if (!fs::is_directory(root, code)) {
        io.err << options.folder << " is not a folder\n";
        return kExitUnusable;
    }
    bool failed = false;

    struct Source {
        std::string archivePath;
        std::string filePath;
        uint64_t size;
    };
    std::vector<Source> sources;
    // Links are never followed: the iterator does not enter linked folders, and linked files
    // are left out, so nothing outside the folder gets in.
    fs::recursive_directory_iterator it(root, fs::directory_options::none, code);
    if (code) {
        io.err << "Unable to read " << options.folder << ": " << code.message() << "\n";
        return kExitUnusable;
    }
    for (; it != fs::recursive_directory_iterator(); it.increment(code)) {
        if (code) break;
        const fs::path& p = it->path();
        std::error_code ignored;
        const std::string relative = p.lexically_relative(root).generic_u8string();
        const fs::file_status status = it->symlink_status(ignored);
        // On Windows a junction or symbolic link is a reparse point, which the iterator would
        // enter: it is asked for every name.
        if (fs::is_symlink(status) || twPlatform::IsLink(p.u8string())) {
            if (fs::is_directory(status)) it.disable_recursion_pending();
            io.err << relative << ": skipped: a symbolic link\n";
            failed = true;
            continue;
        }
        if (fs::is_directory(status)) continue;
        if (!fs::is_regular_file(status)) {
            io.err << relative << ": skipped: not a regular file\n";
            failed = true;
            continue;
        }
        if (twPlatform::IsSameFile(p.u8string(), options.archive))
            continue;  // the archive being replaced
        const uint64_t size = it->file_size(ignored);
        if (size > static_cast<uint64_t>(kMaxOffset)) {
            io.err << relative << ": skipped: larger than the archive format allows (2 GiB)\n";
            failed = true;
            continue;
        }
        // Only names that extraction gives back unchanged go in: "\" and ":" are folder ends
        // in archive paths, and control bytes or ".." are refused on the way out.
        std::string reason;
        std::string joined;
        for (const std::string& part : OutputComponents(relative, &reason)) {
            joined += (joined.empty() ? "" : "/") + part;
        }
        if (joined != relative) {
            io.err << TextField(relative) << ": skipped: "
                   << (reason.empty() ? "the name cannot be extracted as it is" : reason) << "\n";
            failed = true;
            continue;
        }
        if (relative.size() > kMaxPathLength) {
            io.err << relative << ": skipped: path longer than the archive format allows\n";
            failed = true;
            continue;
        }
        sources.push_back(Source{relative, p.u8string(), size});
    }
    if (code) {
        io.err << "Unable to read " << options.folder << ": " << code.message() << "\n";
        return kExitFailed;
    }
    std::sort(sources.begin(), sources.end(),
              [](const Source& a, const Source& b) { return a.archivePath < b.archivePath; });

    std::vector<std::string> paths;
    uint64_t total = 0;
    for (const Source& s : sources) {
        paths.push_back(s.archivePath);
        total += s.size;
    }
    PakStreamWriter writer(options.stored ? kCompressionStored : kCompressionChunked,
                           options.level);
    if (!writer.Begin(options.archive, paths)) {
        io.err << writer.GetLastError() << "\n";
        return kExitFailed;
    }
    Progress progress(io.progress ? &io.err : nullptr, "pack", total);
    for (const Source& s : sources) {
        std::FILE* in = twPlatform::OpenRegularFileNoFollow(s.filePath);
        if (!in) {
            io.err << s.archivePath << ": skipped: unable to open it as a regular file\n";
            writer.SkipEntry();
            failed = true;
            continue;
        }
        const bool added = writer.AddEntry([&](uint8_t* buffer, size_t capacity) -> int64_t {
            const size_t n = std::fread(buffer, 1, capacity, in);
            if (n == 0 && std::ferror(in)) return -1;
            return static_cast<int64_t>(n);
        });
        std::fclose(in);
        progress.Update(writer.BytesRead());
        if (!added) {
            io.err << s.archivePath << ": skipped: " << writer.GetLastError() << "\n";
            failed = true;
            if (writer.Failed()) {
                progress.Finish();
                return kExitFailed;
            }
        }
    }
    progress.Finish();
    if (!writer.Finish()) {
        io.err << writer.GetLastError() << "\n";
        return kExitFailed;
    }
    return failed ? kExitFailed : kExitOk;
}

}  // namespace twCli
