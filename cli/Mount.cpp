// tovrel-cli mount: the archive as a read-only FUSE file system. Folders and files are those
// extract would write (the same plan: unsafe names left out, collisions settled in directory
// order); a read inflates only the chunks it covers.
#define FUSE_USE_VERSION 31
#include <fcntl.h>
#include <fuse.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <set>

#include "archive/Chunkindex.h"
#include "archive/Pakformat.h"
#include "archive/Vx9pakfile.h"
#include "cli/Commands.h"
#include "cli/Inspect.h"
#include "cli/Selection.h"
#include "jobs/Extractjob.h"

namespace twCli {

namespace {

struct Node {
    bool folder = true;
    int entry = -1;
    uint64_t size = 0;
    std::map<std::string, int> children;
};

struct Mounted {
    twVX9::vxPakFile archive;
    int fd = -1;
    std::vector<Node> nodes;  // node 0 is the root
    twVX9::ReadAt readAt;

    std::mutex mutex;  // guards indexes, rebuilt and cache
    std::map<int, std::shared_ptr<twVX9::ChunkIndex>> indexes;
    std::set<int> rebuilt;    // entries whose index was rebuilt, or tried to be
    std::mutex rebuildMutex;  // one rebuild at a time
    // A few inflated chunks, most recent first: sequential reads of a chunk in pieces.
    std::list<std::pair<std::pair<int, size_t>, std::shared_ptr<std::vector<uint8_t>>>> cache;
    static constexpr size_t kCacheChunks = 16;
};

Mounted* State() {
    return static_cast<Mounted*>(fuse_get_context()->private_data);
}

int FindNode(const Mounted& m, const char* path) {
    int node = 0;
    const std::string p(path);
    size_t start = 1;
    while (start < p.size()) {
        size_t end = p.find('/', start);
        if (end == std::string::npos) end = p.size();
        const auto& children = m.nodes[static_cast<size_t>(node)].children;
        auto it = children.find(p.substr(start, end - start));
        if (it == children.end()) return -1;
        node = it->second;
        start = end + 1;
    }
    return node;
}

int GetAttr(const char* path, struct stat* st, fuse_file_info*) {
    const Mounted& m = *State();
    const int node = FindNode(m, path);
    if (node < 0) return -ENOENT;
    std::memset(st, 0, sizeof *st);
    const Node& n = m.nodes[static_cast<size_t>(node)];
    if (n.folder) {
        st->st_mode = S_IFDIR | 0555;
        st->st_nlink = 2;
    } else {
        st->st_mode = S_IFREG | 0444;
        st->st_nlink = 1;
        st->st_size = static_cast<off_t>(n.size);
    }
    st->st_uid = getuid();
    st->st_gid = getgid();
    return 0;
}

int ReadDir(const char* path, void* buffer, fuse_fill_dir_t fill, off_t, fuse_file_info*,
            fuse_readdir_flags) {
    const Mounted& m = *State();
    const int node = FindNode(m, path);
    if (node < 0) return -ENOENT;
    const Node& n = m.nodes[static_cast<size_t>(node)];
    if (!n.folder) return -ENOTDIR;
    fill(buffer, ".", nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
    fill(buffer, "..", nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
    for (const auto& [name, child] : n.children) {
        fill(buffer, name.c_str(), nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
    }
    return 0;
}

int Open(const char* path, fuse_file_info* fi) {
    const Mounted& m = *State();
    const int node = FindNode(m, path);
    if (node < 0) return -ENOENT;
    if (m.nodes[static_cast<size_t>(node)].folder) return -EISDIR;
    if ((fi->flags & O_ACCMODE) != O_RDONLY) return -EROFS;
    fi->fh = static_cast<uint64_t>(node);
    fi->keep_cache = 1;
    return 0;
}

std::shared_ptr<twVX9::ChunkIndex> IndexOf(Mounted& m, int entry) {
    {
        std::lock_guard<std::mutex> lock(m.mutex);
        auto it = m.indexes.find(entry);
        if (it != m.indexes.end()) return it->second;
    }
    auto index = std::make_shared<twVX9::ChunkIndex>();
    std::string reason;
    if (!index->Build(m.archive.GetEntry(entry), static_cast<int64_t>(lseek(m.fd, 0, SEEK_END)),
                      m.readAt, &reason)) {
        return nullptr;
    }
    std::lock_guard<std::mutex> lock(m.mutex);
    return m.indexes.emplace(entry, std::move(index)).first->second;
}

std::shared_ptr<std::vector<uint8_t>> Chunk(Mounted& m, int entry, size_t k,
                                            std::shared_ptr<twVX9::ChunkIndex>& index) {
    {
        std::lock_guard<std::mutex> lock(m.mutex);
        for (auto it = m.cache.begin(); it != m.cache.end(); ++it) {
            if (it->first == std::make_pair(entry, k)) {
                m.cache.splice(m.cache.begin(), m.cache, it);
                return it->second;
            }
        }
    }
    auto data = std::make_shared<std::vector<uint8_t>>();
    std::string reason;
    if (!index->ReadChunk(k, m.readAt, data.get(), &reason)) {
        // Chunks of other sizes than the writer's 32768: find them all once, then again. An
        // entry is rebuilt once: when its chunks still fail after that they are damaged, and
        // later reads fail at once instead of inflating the whole entry each time.
        std::lock_guard<std::mutex> rebuilding(m.rebuildMutex);
        {
            std::lock_guard<std::mutex> lock(m.mutex);
            if (!m.rebuilt.insert(entry).second) {
                index = m.indexes[entry];  // the caller retries when another read rebuilt it
                return nullptr;
            }
        }
        auto rebuilt = std::make_shared<twVX9::ChunkIndex>(*index);
        if (!rebuilt->Rebuild(m.readAt, &reason)) return nullptr;
        {
            std::lock_guard<std::mutex> lock(m.mutex);
            m.indexes[entry] = rebuilt;
        }
        index = rebuilt;
        return nullptr;  // the caller retries with the new index
    }
    std::lock_guard<std::mutex> lock(m.mutex);
    m.cache.emplace_front(std::make_pair(entry, k), data);
    if (m.cache.size() > Mounted::kCacheChunks) m.cache.pop_back();
    return data;
}

int Read(const char*, char* buffer, size_t size, off_t offset, fuse_file_info* fi) {
    Mounted& m = *State();
    const Node& n = m.nodes[static_cast<size_t>(fi->fh)];
    const twVX9::vxPakEntry& entry = m.archive.GetEntry(n.entry);
    if (offset < 0) return -EINVAL;
    const uint64_t from = static_cast<uint64_t>(offset);
    if (from >= n.size) return 0;
    const size_t want = static_cast<size_t>(std::min<uint64_t>(size, n.size - from));
    if (m.archive.GetCompression() == twVX9::kCompressionStored) {
        const uint64_t at = static_cast<uint64_t>(entry.GetOffset()) + from;
        return m.readAt(at, reinterpret_cast<uint8_t*>(buffer), want) ? static_cast<int>(want)
                                                                      : -EIO;
    }
    std::shared_ptr<twVX9::ChunkIndex> index = IndexOf(m, n.entry);
    if (!index) return -EIO;
    size_t copied = 0;
    int retries = 0;
    bool direct = true;
    while (copied < want) {
        const uint64_t position = from + copied;
        const size_t k = index->ChunkOf(position);
        // A whole chunk that the reply holds (sequential reads) is inflated straight into it,
        // neither kept nor copied. Should that fail, the kept way below finds out why and
        // rebuilds the index where the chunks are of other sizes.
        if (direct && position == index->ChunkStart(k) && index->ChunkLength(k) <= want - copied) {
            std::string reason;
            if (index->ReadChunkInto(k, m.readAt, reinterpret_cast<uint8_t*>(buffer + copied),
                                     &reason)) {
                copied += static_cast<size_t>(index->ChunkLength(k));
                continue;
            }
            direct = false;
        }
        auto data = Chunk(m, n.entry, k, index);
        if (!data) {
            if (retries++ > 0) return -EIO;
            continue;
        }
        const uint64_t inChunk = position - index->ChunkStart(k);
        if (inChunk >= data->size()) return -EIO;
        const size_t take = std::min<size_t>(want - copied, data->size() - inChunk);
        std::memcpy(buffer + copied, data->data() + inChunk, take);
        copied += take;
    }
    return static_cast<int>(copied);
}

}  // namespace

int RunMount(const MountOptions& options, CommandIo& io) {
    auto m = std::make_unique<Mounted>();
    if (!OpenArchive(m->archive, options.archive, io)) return kExitUnusable;
    m->fd = ::open(options.archive.c_str(), O_RDONLY | O_CLOEXEC);
    if (m->fd < 0) {
        io.err << "Unable to open " << options.archive << "\n";
        return kExitUnusable;
    }
    // The reads must reach the file whose directory was read, not one moved over it since.
    struct stat info {};
    if (::fstat(m->fd, &info) != 0 ||
        static_cast<uint64_t>(info.st_dev) != m->archive.GetIdentity().device ||
        static_cast<uint64_t>(info.st_ino) != m->archive.GetIdentity().inode ||
        static_cast<int64_t>(info.st_size) != m->archive.GetIdentity().size) {
        io.err << TextField(options.archive) << " changed since it was opened\n";
        ::close(m->fd);
        return kExitUnusable;
    }
    const int fd = m->fd;
    m->readAt = [fd](uint64_t offset, uint8_t* buffer, size_t size) {
        size_t done = 0;
        while (done < size) {
            const ssize_t n =
                pread(fd, buffer + done, size - done, static_cast<off_t>(offset + done));
            if (n <= 0) {
                if (n < 0 && errno == EINTR) continue;
                return false;
            }
            done += static_cast<size_t>(n);
        }
        return true;
    };

    // The same files extract would write.
    const twJobs::ExtractPlan plan = twJobs::PlanExtraction(m->archive, AllEntries(m->archive));
    for (const twJobs::EntryResult& s : plan.skipped) {
        io.err << TextField(m->archive.GetEntry(s.index).GetPath()) << ": left out: " << s.reason
               << "\n";
    }
    m->nodes.emplace_back();
    for (const twJobs::PlannedFile& f : plan.files) {
        int node = 0;
        for (size_t k = 0; k < f.components.size(); ++k) {
            auto& children = m->nodes[static_cast<size_t>(node)].children;
            auto it = children.find(f.components[k]);
            if (it != children.end()) {
                node = it->second;
                continue;
            }
            const int child = static_cast<int>(m->nodes.size());
            m->nodes[static_cast<size_t>(node)].children.emplace(f.components[k], child);
            Node added;
            if (k + 1 == f.components.size()) {
                added.folder = false;
                added.entry = f.index;
                added.size =
                    static_cast<uint64_t>(std::max(0, m->archive.GetEntry(f.index).GetSize()));
            }
            m->nodes.push_back(std::move(added));
            node = child;
        }
    }
    io.err.flush();

    fuse_operations ops{};
    ops.getattr = GetAttr;
    ops.readdir = ReadDir;
    ops.open = Open;
    ops.read = Read;
    std::vector<std::string> args{
        "tovrel-cli", options.folder,  "-o", "ro,default_permissions,fsname=tovrel,subtype=tovrel",
        "-o",         "max_threads=16"};
    if (options.foreground) args.push_back("-f");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    const int code = fuse_main(static_cast<int>(argv.size()), argv.data(), &ops, m.get());
    ::close(fd);
    return code == 0 ? kExitOk : kExitUnusable;
}

}  // namespace twCli
