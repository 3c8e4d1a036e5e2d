// tovrel-cli mount: the archive as a read-only FUSE file system. Folders and files are those
// extract would write (the same plan: unsafe names left out, collisions settled in directory
// order); a read inflates only the chunks it covers. The file system is served through the
// low-level interface: each node of the mount's tree is its own inode number, so a lookup is
// one search among a folder's children however deep the folder lies.
#define FUSE_USE_VERSION 312
#include <fcntl.h>
#include <fuse_lowlevel.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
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
#include "cli/Mount.h"
#include "cli/Mounttree.h"
#include "cli/Selection.h"

namespace twCli {

namespace {

using twVX9::DataRegion;

struct Mounted {
    twVX9::vxPakFile archive;
    int fd = -1;
    int64_t fileSize = 0;
    MountTree tree;
    twVX9::ReadAt readAt;
    // Indexes of the writer's 32768-byte chunks take 8 bytes per chunk (2 KiB for an entry of
    // 8 MiB); only entries of smaller chunks, found by inflating each, take more.
    twVX9::ChunkIndexCache indexes{size_t{32} << 20};

    std::mutex mutex;  // guards failed, checked and cache
    // Regions (with the checksum stored for them) whose checksum was worked out: true when it
    // matched. Entries that share a region and a checksum are checked once.
    std::map<std::pair<DataRegion, uint32_t>, bool> checked;
    std::set<DataRegion> failed;  // regions whose chunks stay damaged after inflating them all
    std::mutex rebuildMutex;      // one rebuild at a time
    // A few inflated chunks, most recent first: sequential reads of a chunk in pieces.
    std::list<std::pair<std::pair<DataRegion, size_t>, std::shared_ptr<std::vector<uint8_t>>>>
        cache;
    static constexpr size_t kCacheChunks = 16;
};

// An open file: its node, and the checksum of what it has read so far while it reads from the
// start in order.
struct OpenFile {
    uint32_t node = 0;
    std::mutex mutex;
    uint64_t next = 0;  // where the next read continues the run from the start
    uint32_t checksum = twVX9::kChecksumStart;
};

Mounted& State(fuse_req_t request) {
    return *static_cast<Mounted*>(fuse_req_userdata(request));
}

uint64_t SizeOf(const Mounted& m, uint32_t node) {
    return m.archive.GetEntry(m.tree.EntryOf(node)).DeclaredBytes();
}

// Node n is inode n + 1 (1 is the root, as FUSE wants).
uint32_t NodeOf(const Mounted& m, fuse_ino_t inode) {
    return inode >= 1 && inode <= m.tree.NodeCount() ? static_cast<uint32_t>(inode - 1)
                                                     : MountTree::kNone;
}

struct stat Attributes(const Mounted& m, uint32_t node) {
    struct stat st {};
    st.st_ino = node + 1;
    if (m.tree.IsFolder(node)) {
        st.st_mode = S_IFDIR | 0555;
        st.st_nlink = 2;
    } else {
        st.st_mode = S_IFREG | 0444;
        st.st_nlink = 1;
        st.st_size = static_cast<off_t>(SizeOf(m, node));
    }
    st.st_uid = getuid();
    st.st_gid = getgid();
    return st;
}

// Nothing in the mount ever changes: the kernel may keep what it learns.
constexpr double kForever = 86400.0;

void Lookup(fuse_req_t request, fuse_ino_t parent, const char* name) {
    const Mounted& m = State(request);
    const uint32_t folder = NodeOf(m, parent);
    if (folder == MountTree::kNone) {
        fuse_reply_err(request, ENOENT);
        return;
    }
    if (!m.tree.IsFolder(folder)) {
        fuse_reply_err(request, ENOTDIR);
        return;
    }
    const uint32_t node = m.tree.Child(folder, name);
    if (node == MountTree::kNone) {
        fuse_reply_err(request, ENOENT);
        return;
    }
    fuse_entry_param e{};
    e.ino = node + 1;
    e.attr = Attributes(m, node);
    e.attr_timeout = kForever;
    e.entry_timeout = kForever;
    fuse_reply_entry(request, &e);
}

void GetAttr(fuse_req_t request, fuse_ino_t inode, fuse_file_info*) {
    const Mounted& m = State(request);
    const uint32_t node = NodeOf(m, inode);
    if (node == MountTree::kNone) {
        fuse_reply_err(request, ENOENT);
        return;
    }
    const struct stat st = Attributes(m, node);
    fuse_reply_attr(request, &st, kForever);
}

void ReadDir(fuse_req_t request, fuse_ino_t inode, size_t size, off_t offset, fuse_file_info*) {
    const Mounted& m = State(request);
    const uint32_t node = NodeOf(m, inode);
    if (node == MountTree::kNone) {
        fuse_reply_err(request, ENOENT);
        return;
    }
    if (!m.tree.IsFolder(node)) {
        fuse_reply_err(request, ENOTDIR);
        return;
    }
    // Offsets: 0 and 1 are "." and "..", 2 + k the folder's child k.
    std::vector<char> buffer(std::min<size_t>(size, size_t{1} << 20));
    size_t used = 0;
    const uint64_t count = 2 + uint64_t{m.tree.ChildCount(node)};
    for (uint64_t at = static_cast<uint64_t>(std::max<off_t>(0, offset)); at < count; ++at) {
        struct stat st {};
        std::string_view name;
        if (at < 2) {
            name = at == 0 ? "." : "..";
            st.st_mode = S_IFDIR;
        } else {
            const uint32_t child = m.tree.FirstChild(node) + static_cast<uint32_t>(at - 2);
            name = m.tree.NameOf(child);  // a NUL byte follows it
            st.st_ino = child + 1;
            st.st_mode = m.tree.IsFolder(child) ? S_IFDIR : S_IFREG;
        }
        const size_t need = fuse_add_direntry(request, buffer.data() + used, buffer.size() - used,
                                              name.data(), &st, static_cast<off_t>(at + 1));
        if (need > buffer.size() - used) break;
        used += need;
    }
    fuse_reply_buf(request, buffer.data(), used);
}

void Open(fuse_req_t request, fuse_ino_t inode, fuse_file_info* fi) {
    const Mounted& m = State(request);
    const uint32_t node = NodeOf(m, inode);
    if (node == MountTree::kNone) {
        fuse_reply_err(request, ENOENT);
        return;
    }
    if (m.tree.IsFolder(node)) {
        fuse_reply_err(request, EISDIR);
        return;
    }
    if ((fi->flags & O_ACCMODE) != O_RDONLY) {
        fuse_reply_err(request, EROFS);
        return;
    }
    auto file = std::make_unique<OpenFile>();
    file->node = node;
    fi->fh = reinterpret_cast<uint64_t>(file.release());
    fi->keep_cache = 1;
    fuse_reply_open(request, fi);
}

void Release(fuse_req_t request, fuse_ino_t, fuse_file_info* fi) {
    delete reinterpret_cast<OpenFile*>(fi->fh);
    fuse_reply_err(request, 0);
}

std::shared_ptr<twVX9::ChunkIndex> IndexOf(Mounted& m, const twVX9::vxPakEntry& entry) {
    const DataRegion region = twVX9::RegionOf(entry);
    if (auto index = m.indexes.Get(region)) return index;
    auto index = std::make_shared<twVX9::ChunkIndex>();
    twFailures::Failure reason;
    if (!index->Build(entry, m.fileSize, m.readAt, &reason)) return nullptr;
    m.indexes.Put(region, index);
    return index;
}

std::shared_ptr<std::vector<uint8_t>> Chunk(Mounted& m, const DataRegion& region, size_t k,
                                            std::shared_ptr<twVX9::ChunkIndex>& index) {
    const auto key = std::make_pair(region, k);
    {
        std::lock_guard<std::mutex> lock(m.mutex);
        for (auto it = m.cache.begin(); it != m.cache.end(); ++it) {
            if (it->first == key) {
                m.cache.splice(m.cache.begin(), m.cache, it);
                return it->second;
            }
        }
    }
    auto data = std::make_shared<std::vector<uint8_t>>();
    twFailures::Failure reason;
    if (!index->ReadChunk(k, m.readAt, data.get(), &reason)) {
        // Chunks of other sizes than the writer's 32768: find them all once, then again. A
        // region is rebuilt once: when its chunks still fail after that they are damaged, and
        // later reads fail at once instead of inflating the whole entry each time.
        if (index->Rebuilt()) return nullptr;
        std::lock_guard<std::mutex> rebuilding(m.rebuildMutex);
        {
            std::lock_guard<std::mutex> lock(m.mutex);
            if (m.failed.count(region)) return nullptr;
        }
        if (auto other = m.indexes.Get(region); other && other->Rebuilt()) {
            index = other;  // another read rebuilt it meanwhile: the caller retries
            return nullptr;
        }
        auto rebuilt = std::make_shared<twVX9::ChunkIndex>(*index);
        if (!rebuilt->Rebuild(m.readAt, &reason)) {
            std::lock_guard<std::mutex> lock(m.mutex);
            m.failed.insert(region);
            return nullptr;
        }
        m.indexes.Put(region, rebuilt);
        index = rebuilt;
        return nullptr;  // the caller retries with the new index
    }
    std::lock_guard<std::mutex> lock(m.mutex);
    m.cache.emplace_front(key, data);
    if (m.cache.size() > Mounted::kCacheChunks) m.cache.pop_back();
    return data;
}

// Fills buffer with `want` bytes of the file node at `from`; the byte count or -errno.
int ReadFile(Mounted& m, uint32_t node, char* buffer, size_t want, uint64_t from) {
    const twVX9::vxPakEntry& entry = m.archive.GetEntry(m.tree.EntryOf(node));
    if (m.archive.GetCompression() == twVX9::kCompressionStored) {
        const uint64_t at = static_cast<uint64_t>(entry.GetOffset()) + from;
        return m.readAt(at, reinterpret_cast<uint8_t*>(buffer), want) ? static_cast<int>(want)
                                                                      : -EIO;
    }
    const DataRegion region = twVX9::RegionOf(entry);
    std::shared_ptr<twVX9::ChunkIndex> index = IndexOf(m, entry);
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
        if (direct && position == index->ChunkStart(k)) {
            // The run of whole chunks from k that the reply holds.
            const uint64_t end = from + want;
            size_t last = index->ChunkOf(end - 1);
            if (index->ChunkStart(last) + index->ChunkLength(last) > end) --last;
            if (last + 1 > k) {
                twFailures::Failure reason;
                if (index->ReadChunksInto(k, last - k + 1, m.readAt,
                                          reinterpret_cast<uint8_t*>(buffer + copied), &reason)) {
                    copied += static_cast<size_t>(index->ChunkStart(last) +
                                                  index->ChunkLength(last) - position);
                    continue;
                }
                direct = false;
            }
        }
        auto data = Chunk(m, region, k, index);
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

// Whether the entry's bytes give its stored checksum: from the checksum of a reader that read
// it from the start in order (running, when it has one), else by reading it whole once. A
// mismatch is told once on standard error. Kept per region and stored checksum.
bool ChecksumMatches(Mounted& m, uint32_t node, const uint32_t* running) {
    const twVX9::vxPakEntry& entry = m.archive.GetEntry(m.tree.EntryOf(node));
    const auto key = std::make_pair(twVX9::RegionOf(entry), entry.GetChecksum());
    {
        std::lock_guard<std::mutex> lock(m.mutex);
        auto it = m.checked.find(key);
        if (it != m.checked.end()) return it->second;
    }
    uint32_t computed = twVX9::kChecksumStart;
    if (running) {
        computed = *running;
    } else {
        const uint64_t size = SizeOf(m, node);
        std::vector<char> piece(size_t{1} << 20);
        for (uint64_t at = 0; at < size;) {
            const size_t want = static_cast<size_t>(std::min<uint64_t>(piece.size(), size - at));
            const int got = ReadFile(m, node, piece.data(), want, at);
            if (got <= 0) return false;  // the read fails on its own
            computed = twVX9::UpdateChecksum(computed, reinterpret_cast<uint8_t*>(piece.data()),
                                             static_cast<size_t>(got));
            at += static_cast<uint64_t>(got);
        }
    }
    const bool matches = computed == entry.GetChecksum();
    std::lock_guard<std::mutex> lock(m.mutex);
    if (m.checked.emplace(key, matches).second && !matches) {
        std::fprintf(stderr,
                     "%s: its checksum %u does not match the stored %u; reads of its end fail\n",
                     TextField(entry.GetPath()).c_str(), computed, entry.GetChecksum());
    }
    return matches;
}

void Read(fuse_req_t request, fuse_ino_t, size_t size, off_t offset, fuse_file_info* fi) {
    Mounted& m = State(request);
    OpenFile& file = *reinterpret_cast<OpenFile*>(fi->fh);
    const uint32_t node = file.node;
    const uint64_t fileSize = SizeOf(m, node);
    if (offset < 0) {
        fuse_reply_err(request, EINVAL);
        return;
    }
    const uint64_t from = static_cast<uint64_t>(offset);
    if (from >= fileSize) {
        fuse_reply_buf(request, nullptr, 0);
        return;
    }
    const size_t want = static_cast<size_t>(std::min<uint64_t>(size, fileSize - from));
    thread_local std::vector<char> buffer;
    if (buffer.size() < want) buffer.resize(want);
    const int got = ReadFile(m, node, buffer.data(), want, from);
    if (got < 0) {
        fuse_reply_err(request, -got);
        return;
    }
    // The checksum of a run from the start, carried on while the reads follow each other.
    bool inRun = false;
    uint32_t running = 0;
    {
        std::lock_guard<std::mutex> lock(file.mutex);
        if (file.next == from) {
            file.checksum = twVX9::UpdateChecksum(file.checksum,
                                                  reinterpret_cast<const uint8_t*>(buffer.data()),
                                                  static_cast<size_t>(got));
            file.next += static_cast<uint64_t>(got);
            inRun = true;
            running = file.checksum;
        }
    }
    // The read that reaches the end fails when the entry's bytes are not those stored.
    if (from + static_cast<uint64_t>(got) == fileSize &&
        !ChecksumMatches(m, node, inRun ? &running : nullptr)) {
        fuse_reply_err(request, EIO);
        return;
    }
    fuse_reply_buf(request, buffer.data(), static_cast<size_t>(got));
}

// Ends the loop's session on SIGINT, SIGTERM and SIGHUP, undoes them on leaving.
class SignalHandlers {
  public:
    explicit SignalHandlers(fuse_session* session_) : session(session_) {
        installed = fuse_set_signal_handlers(session) == 0;
    }
    ~SignalHandlers() {
        if (installed) fuse_remove_signal_handlers(session);
    }
    SignalHandlers(const SignalHandlers&) = delete;
    SignalHandlers& operator=(const SignalHandlers&) = delete;
    bool installed = false;

  private:
    fuse_session* session;
};

struct SessionDeleter {
    void operator()(fuse_session* s) const { fuse_session_destroy(s); }
};
struct LoopConfigDeleter {
    void operator()(fuse_loop_config* c) const { fuse_loop_cfg_destroy(c); }
};

// The threads that answer the kernel at most.
constexpr unsigned kMaxThreads = 16;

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

    // The mount point must be a folder: a mount over a file leaves nothing usable.
    struct stat point {};
    if (::stat(options.folder.c_str(), &point) != 0) {
        io.err << "Unable to use " << TextField(options.folder) << ": " << std::strerror(errno)
               << "\n";
        ::close(fd);
        return kExitUnusable;
    }
    if (!S_ISDIR(point.st_mode)) {
        io.err << TextField(options.folder) << " is not a folder\n";
        ::close(fd);
        return kExitUnusable;
    }
    m->fileSize = static_cast<int64_t>(info.st_size);

    // The same files extract would write.
    std::vector<MountTree::LeftOut> leftOut;
    if (!m->tree.Build(m->archive, &leftOut)) {
        io.err << TextField(options.archive) << ": names too long in all to serve\n";
        ::close(fd);
        return kExitUnusable;
    }
    for (const MountTree::LeftOut& s : leftOut) {
        io.err << TextField(m->archive.GetEntry(s.entry).GetPath())
               << ": left out: " << twFailures::FailureText(s.reason) << "\n";
    }
    std::vector<MountTree::LeftOut>().swap(leftOut);
    io.err.flush();

    fuse_lowlevel_ops ops{};
    ops.lookup = Lookup;
    ops.getattr = GetAttr;
    ops.readdir = ReadDir;
    ops.open = Open;
    ops.read = Read;
    ops.release = Release;
    std::vector<std::string> args{"tovrel-cli", "-o",
                                  "ro,default_permissions,fsname=tovrel,subtype=tovrel"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    fuse_args fuseArgs = FUSE_ARGS_INIT(static_cast<int>(argv.size()), argv.data());
    int code = 1;
    {
        std::unique_ptr<fuse_session, SessionDeleter> session(
            fuse_session_new(&fuseArgs, &ops, sizeof ops, m.get()));
        std::unique_ptr<fuse_loop_config, LoopConfigDeleter> config(fuse_loop_cfg_create());
        if (session && config) {
            SignalHandlers signals(session.get());
            if (signals.installed &&
                fuse_session_mount(session.get(), options.folder.c_str()) == 0) {
                fuse_loop_cfg_set_max_threads(config.get(), kMaxThreads);
                fuse_loop_cfg_set_clone_fd(config.get(), 0);
                if (fuse_daemonize(options.foreground ? 1 : 0) == 0) {
                    code = fuse_session_loop_mt(session.get(), config.get());
                }
                fuse_session_unmount(session.get());
            }
        }
    }
    fuse_opt_free_args(&fuseArgs);
    ::close(fd);
    return code == 0 ? kExitOk : kExitUnusable;
}

}  // namespace twCli
