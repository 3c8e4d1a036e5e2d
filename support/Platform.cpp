/*
 * Does file, folder, memory and locale work on POSIX systems, next to a few functions shared by
 * every system. Work below an opened folder goes step by step through descriptors: each name is
 * opened relative to the folder before it and links are refused, so a folder swapped for a link
 * midway does not lead elsewhere. FolderReader and ConfinedFolder each hold one descriptor, which
 * Open has to set before anything below it can be read or written; their methods borrow it and
 * close only what they opened themselves. Files are written through a TempFile, in the order
 * create, write, commit.
 */
#include "support/Platform.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <locale>
#include <system_error>

#ifndef _WIN32
#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#endif

#include <cstdint>

#include "support/Tempfile.h"

namespace fs = std::filesystem;

// The calls that are the same everywhere; the POSIX ones follow, the Windows ones are in
// Platformwindows.cpp.
namespace twPlatform {

// Follows links, so a link whose target is gone counts as not existing. A lookup that fails also
// gives false instead of throwing.
bool PathExists(const std::string& path) {
    if (path.empty()) return false;
    std::error_code error;
    return std::filesystem::exists(NativePath(path), error);
}

bool CreateFolders(const std::string& path) {
    if (path.empty()) return false;
    std::error_code error;
    const fs::path native = NativePath(path);
    fs::create_directories(native, error);
    // The answer comes from the folder itself, because create_directories returns false when the
    // folder was already there, which is a success here.
    return fs::is_directory(native, error);
}

#ifndef _WIN32

// Maps length bytes that start on a 2 MiB boundary: maps 2 MiB too much, then cuts off what lies
// before the boundary and after the block. On failure the result is null and *systemError holds
// the reason; on success *systemError is left as it was.
void* MapLargePages(size_t length, int* systemError) {
    constexpr uintptr_t kLargePage = uintptr_t(2) << 20;
    // One large page more than asked for, so that a boundary lies inside; the rest is given
    // back at once.
    if (length > SIZE_MAX - kLargePage) {
        *systemError = ENOMEM;
        return nullptr;
    }
    const size_t span = length + kLargePage;
    void* raw = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) {
        *systemError = errno;
        return nullptr;
    }
    const auto start = reinterpret_cast<uintptr_t>(raw);
    // Rounds up to the next boundary. With start 0x1234000 the block begins at 0x1400000, so
    // 0x1CC000 bytes are cut off in front and 0x34000 behind, together the extra 0x200000. A start
    // already on a boundary stays, and the whole extra is cut off behind.
    const uintptr_t block = (start + kLargePage - 1) & ~(kLargePage - 1);
    if (block > start) munmap(raw, block - start);
    const uintptr_t tail = block + length;
    if (start + span > tail) munmap(reinterpret_cast<void*>(tail), start + span - tail);
#ifdef MADV_HUGEPAGE
    // Only advice to the kernel: the result is ignored because the memory works with ordinary
    // pages as well.
    madvise(reinterpret_cast<void*>(block), length, MADV_HUGEPAGE);
#endif
    return reinterpret_cast<void*>(block);
}

// The surplus at both ends was given back when mapping, so length has to be the one passed to
// MapLargePages. Null is accepted and does nothing.
void UnmapLargePages(void* block, size_t length) {
    if (block) munmap(block, length);
}

bool IsLink(const std::string& path) {
    std::error_code error;
    // symlink_status looks at the link itself, so a link with a missing target is still reported
    // as a link.
    return !path.empty() && fs::is_symlink(fs::symlink_status(fs::u8path(path), error));
}

bool RenameReplacing(const std::string& from, const std::string& to) {
    // POSIX rename replaces an existing target in one step, so no moment passes without a file at
    // that name. It fails when the two paths lie on different file systems.
    return std::rename(from.c_str(), to.c_str()) == 0;
}

std::filesystem::path NativePath(const std::string& utf8) {
    return fs::u8path(utf8);
}

std::FILE* OpenFile(const std::string& path, const char* mode) {
    return std::fopen(path.c_str(), mode);
}

std::vector<std::string> GetArguments(int argc, char** argv) {
    // A count of zero or below gives an empty list instead of an invalid range.
    return std::vector<std::string>(argv, argv + (argc > 0 ? argc : 0));
}

void PrepareStandardStreams() {}

std::string GetProgramPath() {
    std::error_code error;
    // On Linux this link leads to the running executable; where it cannot be read, the result is
    // an empty string.
    auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : path.string();
}

bool IsWritableFolder(const std::string& path) {
    std::error_code error;
    const fs::path native = fs::u8path(path);
    // The check below asks for write and search permission together, because making an entry in a
    // folder needs both.
    if (path.empty() || !fs::is_directory(native, error)) return false;
    // access() also answers for read-only mounts and for the super-user.
    return ::access(native.c_str(), W_OK | X_OK) == 0;
}

namespace {

// Gives the folder named by the environment variable, or else the fallback below the home folder,
// for instance "/home/user/.config". The folder is not created here.
std::string XdgFolder(const char* variable, const char* fallback) {
    const char* value = std::getenv(variable);
    // Only an absolute path counts; a relative or empty value is passed over as if the variable
    // were not set.
    if (value && *value == '/') return value;
    const char* home = std::getenv("HOME");
    // Without a usable HOME the result is relative to the working folder, such as "./.cache".
    return std::string(home && *home ? home : ".") + "/" + fallback;
}

}  // namespace

std::string GetUserConfigFolder() {
    return XdgFolder("XDG_CONFIG_HOME", ".config");
}

std::string GetUserCacheFolder() {
    return XdgFolder("XDG_CACHE_HOME", ".cache");
}

std::tm LocalTimeNow() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    // localtime_r fills the caller's record, whereas localtime hands out one shared by all
    // threads.
    localtime_r(&now, &local);
    return local;
}

bool StandardErrorIsTerminal() {
    return isatty(STDERR_FILENO) == 1;
}

// The steps are chained, so the first failure ends the sequence and Commit runs only after all
// bytes were written. Mode 0600 keeps the file to its owner. The error text is dropped; callers
// learn only whether it worked.
bool ReplaceFileAtomically(const std::string& path, const std::string& bytes) {
    TempFile file;
    std::string error;
    return file.Create(path, &error, 0600, Durability::Synced) &&
           file.Write(bytes.data(), bytes.size(), &error) && file.Commit(&error);
}

namespace {

// One name of a path: "\\" and ":" are name characters here (Windows has its own branch).
// Archive paths are split by their own rules before they get here.
bool IsPlainName(const std::string& name) {
    // The length 2 is needed: without it the string would end before the NUL. A NUL inside a name
    // matters because system calls stop there, so "a\0b" would be opened as "a".
    const std::string separators("/\0", 2);
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(separators) == std::string::npos;
}

std::string ErrnoText(int error) {
    return std::strerror(error);
}

}  // namespace

// Reads a whole file of at most maxBytes. A missing file returns false with *problem left in its
// default state, which lets a caller tell absence from failure. In every failing case *bytes ends
// up empty.
bool ReadSmallRegularFile(const std::string& path, size_t maxBytes, std::string* bytes,
                          twFailures::Failure* problem) {
    using twFailures::Failure;
    using twFailures::OpenCode;
    bytes->clear();
    *problem = Failure();
    const auto unreadable = [&](int number) {
        *problem = Failure(OpenCode::Unreadable, path).System(number);
    };
    const auto tooLarge = [&] {
        *problem = Failure(OpenCode::TooLarge, path).Sizes(static_cast<int64_t>(maxBytes));
    };
    // O_NONBLOCK keeps the open from waiting for a writer when the path is a FIFO; the type is
    // then asked of the descriptor, so it belongs to the very file that is read.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        if (errno != ENOENT) unreadable(errno);
        return false;
    }
    struct stat info;
    bool ok = fstat(fd, &info) == 0;
    if (!ok) {
        unreadable(errno);
    } else if (!S_ISREG(info.st_mode)) {
        *problem = Failure(OpenCode::NotRegular, path);
        ok = false;
    } else if (static_cast<uint64_t>(info.st_size) > maxBytes) {
        tooLarge();
        ok = false;
    }
    // One byte more than allowed tells a file that grew since fstat from one that did not.
    if (ok) bytes->resize(static_cast<size_t>(info.st_size) + 1);
    size_t done = 0;
    while (ok) {
        // The buffer is full, so the file has grown since fstat. With maxBytes 10 and a first size
        // of 4, the buffer goes from 5 to 10 to 11 bytes; if the 11th byte gets filled, the file
        // is too large.
        if (done == bytes->size()) {
            if (done > maxBytes) {
                tooLarge();
                ok = false;
                break;
            }
            bytes->resize(std::min(bytes->size() * 2, maxBytes + 1));
        }
        const ssize_t n = read(fd, &(*bytes)[done], bytes->size() - done);
        // A signal interrupted the read before any data arrived, so it is simply tried again.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            unreadable(errno);
            ok = false;
        } else if (n == 0) {
            break;
        } else {
            done += static_cast<size_t>(n);
        }
    }
    close(fd);
    // Cuts off the spare byte and any unused growth; after a failure nothing partly read is left.
    bytes->resize(ok ? done : 0);
    return ok;
}

namespace {

std::string KindOfMode(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISSOCK(mode)) return "a socket";
    return "";
}

// Opens `name` in `folder` (AT_FDCWD: the working folder) for reading when it is a regular
// file: never through a link at the name, and never waiting on a FIFO (opened without
// blocking, the type asked of the descriptor, then blocking reads again). The descriptor, or
// -1 with *kind (and *mode for Other, *errorNumber for Failed).
int OpenRegularAt(int folder, const char* name, FoundKind* kind, mode_t* mode, int* errorNumber) {
    // O_NOFOLLOW concerns the last component only. When name is a whole path, links in the folders
    // before it are still followed.
    const int file =
        openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (file < 0) {
        *errorNumber = errno;
        // A name longer than the file system takes cannot be there.
        *kind = errno == ENOENT || errno == ENOTDIR || errno == ENAMETOOLONG ? FoundKind::Missing
                : errno == ELOOP                                             ? FoundKind::Link
                                                                             : FoundKind::Failed;
        return -1;
    }
    struct stat info;
    if (fstat(file, &info) != 0) {
        *errorNumber = errno;
        *kind = FoundKind::Failed;
        close(file);
        return -1;
    }
    if (!S_ISREG(info.st_mode)) {
        *mode = info.st_mode;
        *kind = FoundKind::Other;
        close(file);
        return -1;
    }
    // Non-blocking mode was wanted for the open alone. Only that one flag is cleared; the others
    // are written back as they were read.
    const int flags = fcntl(file, F_GETFL);
    if (flags < 0 || fcntl(file, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        *errorNumber = errno;
        *kind = FoundKind::Failed;
        close(file);
        return -1;
    }
    *kind = FoundKind::File;
    return file;
}

// Takes over the descriptor: closing the stream closes it, and when no stream can be made it is
// closed here, so the caller must not close it in either case.
std::FILE* StreamOf(int file) {
    std::FILE* stream = fdopen(file, "rb");
    if (!stream) close(file);
    return stream;
}

}  // namespace

std::FILE* OpenRegularFileNoFollow(const std::string& path, std::string* problem) {
    FoundKind kind = FoundKind::Failed;
    mode_t mode = 0;
    int errorNumber = 0;
    const int file = OpenRegularAt(AT_FDCWD, path.c_str(), &kind, &mode, &errorNumber);
    if (file >= 0) return StreamOf(file);
    // The caller may pass null when the reason is of no interest. For a file of another type no
    // system call failed, so the wording comes from its mode instead of an error number.
    if (problem) {
        *problem = kind == FoundKind::Link    ? std::string("a symbolic link")
                   : kind == FoundKind::Other ? KindOfMode(mode)
                                              : ErrnoText(errorNumber);
    }
    return nullptr;
}

// Uses stat, so a link is judged by its target. Unknown covers a path that cannot be examined as
// well as a regular file.
twFailures::FileKind NonRegularKind(const std::string& path) {
    using twFailures::FileKind;
    struct stat info;
    if (stat(path.c_str(), &info) != 0) return FileKind::Unknown;
    if (S_ISDIR(info.st_mode)) return FileKind::Folder;
    if (S_ISFIFO(info.st_mode)) return FileKind::Fifo;
    if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode)) return FileKind::Device;
    if (S_ISSOCK(info.st_mode)) return FileKind::Socket;
    return FileKind::Unknown;
}

FolderReader::~FolderReader() {
    if (fd >= 0) close(fd);
}

bool FolderReader::Open(const std::string& path, std::string* error) {
    if (fd >= 0) close(fd);
    // A failed open stores -1, which the other methods take as "no folder open". The path given
    // here may itself be a link; only names below it are held to the stricter rule.
    fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        *error = "Unable to open folder " + path + ": " + ErrnoText(errno);
        return false;
    }
    return true;
}

namespace {

// Opens the folder `name` in `folder`, never through a link: the descriptor, or -1 with *kind.
int OpenFolderAt(int folder, const char* name, FoundKind* kind, int* errorNumber) {
    const int next = openat(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (next >= 0) return next;
    *errorNumber = errno;
    // A link and a plain file can be refused with the same error number, so the entry itself is
    // looked at to tell them apart.
    struct stat info;
    if (errno == ENOENT || errno == ENAMETOOLONG) {
        *kind = FoundKind::Missing;
    } else if (fstatat(folder, name, &info, AT_SYMLINK_NOFOLLOW) == 0) {
        // A file where a folder belongs holds no planned file: missing, as a name it lacks.
        *kind = S_ISLNK(info.st_mode) ? FoundKind::Link : FoundKind::Missing;
    } else {
        *kind = FoundKind::Failed;
    }
    return -1;
}

}  // namespace

// For {"a", "b", "c.txt"} this opens a, then b inside a, then c.txt inside b, closing each folder
// once the next step is done. *error is filled only for Failed; Missing and Link speak through the
// returned kind.
FoundKind FolderReader::OpenFile(const std::vector<std::string>& components, std::FILE** file,
                                 std::string* error) const {
    *file = nullptr;
    if (fd < 0 || components.empty()) {
        *error = "No folder open";
        return FoundKind::Failed;
    }
    int current = fd;
    // Moves on to the next descriptor. The reader's own fd is spared, since it has to survive for
    // later calls.
    const auto leave = [&](int next) {
        if (current != fd) close(current);
        current = next;
    };
    FoundKind kind = FoundKind::Failed;
    int errorNumber = 0;
    for (size_t i = 0; i + 1 < components.size(); ++i) {
        const int next = OpenFolderAt(current, components[i].c_str(), &kind, &errorNumber);
        if (next < 0) {
            leave(-1);
            if (kind == FoundKind::Failed) {
                *error = "Unable to open folder " + components[i] + ": " + ErrnoText(errorNumber);
            }
            return kind;
        }
        leave(next);
    }
    mode_t mode = 0;
    const int opened =
        OpenRegularAt(current, components.back().c_str(), &kind, &mode, &errorNumber);
    leave(-1);
    if (kind == FoundKind::Failed) *error = ErrnoText(errorNumber);
    if (opened < 0) return kind;
    *file = StreamOf(opened);
    if (!*file) {
        *error = ErrnoText(errno);
        return FoundKind::Failed;
    }
    return FoundKind::File;
}

// Visits the non-folders of a folder first, then enters its subfolders one after another, depth
// first. Folders themselves are not reported, and links are reported without being entered. The
// path given to visit is relative to the opened folder and changes after the call, so a visitor
// that keeps it must copy it.
bool FolderReader::Walk(
    const std::function<void(const std::vector<std::string>&, FoundKind)>& visit,
    std::string* error) const {
    if (fd < 0) {
        *error = "No folder open";
        return false;
    }
    // One frame per folder on the way down: its descriptor (-1 once closed to stay within
    // kMaxOpen; opened again from the nearest open folder above when it is needed) and the
    // folders in it still to enter.
    constexpr size_t kMaxOpen = 64;
    struct Frame {
        int fd;
        std::vector<std::string> folders;
        size_t next = 0;
    };
    std::vector<Frame> frames;
    std::vector<std::string> path;  // the components of the top frame
    // Counts the descriptors held by frames, without the reader's own fd.
    size_t open = 0;
    bool ok = true;
    const auto closeFrame = [&](Frame& f) {
        if (f.fd >= 0 && f.fd != fd) {
            close(f.fd);
            --open;
        }
        f.fd = -1;
    };
    // Reads the folder of the top frame: visits its non-folders, keeps its folders.
    const auto list = [&]() {
        Frame& top = frames.back();
        // closedir closes the descriptor it works on, so the listing gets a copy and the frame
        // keeps its own for opening subfolders.
        const int copy = fcntl(top.fd, F_DUPFD_CLOEXEC, 0);
        DIR* dir = copy >= 0 ? fdopendir(copy) : nullptr;
        if (!dir) {
            if (copy >= 0) close(copy);
            *error = "Unable to open folder " + (path.empty() ? "." : path.back()) + ": " +
                     ErrnoText(errno);
            return false;
        }
        while (const dirent* d = readdir(dir)) {
            const std::string name = d->d_name;
            if (name == "." || name == "..") continue;
            unsigned char type = d->d_type;
            struct stat info;
            // Some file systems leave the type unset in the listing, and then it has to be asked
            // for. DT_FIFO merely stands for everything else, which is visited as Other; a failed
            // query ends up there too.
            if (type == DT_UNKNOWN && fstatat(top.fd, d->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0) {
                type = S_ISDIR(info.st_mode)   ? DT_DIR
                       : S_ISLNK(info.st_mode) ? DT_LNK
                       : S_ISREG(info.st_mode) ? DT_REG
                                               : DT_FIFO;
            }
            if (type == DT_DIR) {
                // Remembered rather than entered at once, so that the directory stream is closed
                // before the walk goes deeper.
                top.folders.push_back(name);
                continue;
            }
            path.push_back(name);
            visit(path, type == DT_LNK   ? FoundKind::Link
                        : type == DT_REG ? FoundKind::File
                                         : FoundKind::Other);
            path.pop_back();
        }
        closedir(dir);
        return true;
    };
    frames.push_back(Frame{fd, {}, 0});
    ok = list();
    while (ok && !frames.empty()) {
        Frame& top = frames.back();
        // This folder is finished. The path holds one component fewer than there are frames, so
        // the root frame has none to remove.
        if (top.next == top.folders.size()) {
            closeFrame(top);
            frames.pop_back();
            if (!path.empty()) path.pop_back();
            continue;
        }
        const std::string name = top.folders[top.next++];
        if (top.fd < 0) {
            // Open it again from the nearest open folder above.
            size_t base = frames.size() - 1;
            while (frames[base].fd < 0) --base;
            // The search upwards ends at the root at the latest: its descriptor is never closed to
            // save room.
            int current = frames[base].fd;
            int errorNumber = 0;
            // Frame k was entered through path[k - 1]. With path {"a", "b"} and only the root
            // open, this opens a from the root, then b from a. The in-between descriptor is closed
            // again and its frame stays marked as closed.
            for (size_t k = base + 1; k < frames.size() && current >= 0; ++k) {
                FoundKind kind;
                const int next = OpenFolderAt(current, path[k - 1].c_str(), &kind, &errorNumber);
                if (current != frames[base].fd) close(current);
                current = next;
            }
            if (current < 0) {
                *error = "Unable to open folder " + path.back() + ": " + ErrnoText(errorNumber);
                ok = false;
                break;
            }
            top.fd = current;
            ++open;
        }
        FoundKind kind = FoundKind::Failed;
        int errorNumber = 0;
        const int child = OpenFolderAt(top.fd, name.c_str(), &kind, &errorNumber);
        path.push_back(name);
        if (child < 0) {
            // Replaced since it was listed: a link is reported, anything else passed over.
            if (kind == FoundKind::Link) visit(path, kind);
            path.pop_back();
            continue;
        }
        ++open;
        // The shallowest open folder below the root gives way, because a depth-first walk returns
        // to it last.
        if (open > kMaxOpen) {
            for (Frame& f : frames) {
                if (f.fd >= 0 && f.fd != fd) {
                    closeFrame(f);
                    break;
                }
            }
        }
        // Adding a frame can move the vector's storage, so the reference top must not be used
        // after this; list takes the last frame anew.
        frames.push_back(Frame{child, {}, 0});
        ok = list();
    }
    // After a failure frames are still open here; after a complete walk the vector is empty.
    for (Frame& f : frames) closeFrame(f);
    return ok;
}

ConfinedFolder::~ConfinedFolder() {
    if (fd >= 0) close(fd);
}

// Creates and opens folder.path in the ordinary way, where links are allowed, then goes down
// through folder.below one name at a time, where they are not. On success fd is the innermost
// folder; on failure it is -1.
bool ConfinedFolder::Open(const OutputFolder& folder, std::string* error) {
    if (fd >= 0) close(fd);
    fd = -1;
    const std::string& path = folder.path;
    std::error_code code;
    std::filesystem::create_directories(std::filesystem::u8path(path), code);
    fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        // When the folder could not be made, that is the reason (a read-only file system, say),
        // not that it is missing.
        const int e = errno;
        *error = "Unable to open folder " + path + ": " +
                 (e == ENOENT && code ? code.message() : ErrnoText(e));
        return false;
    }
    for (const std::string& name : folder.below) {
        const char* step = name.c_str();
        int next = -1;
        if (!IsPlainName(name)) {
            // Set by hand so that a refused name takes the same error path as a failed system
            // call.
            errno = EINVAL;
        } else if (mkdirat(fd, step, 0755) == 0 || errno == EEXIST) {
            next = openat(fd, step, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        }
        if (next < 0) {
            // Kept before the message is put together, since the calls involved may change errno.
            const int e = errno;
            *error = (e == ELOOP || e == ENOTDIR)
                         ? "Unable to open folder " + folder.Text() + ": " + name +
                               " is a link or not a folder"
                         : "Unable to open folder " + folder.Text() + ": " + ErrnoText(e);
            close(fd);
            fd = -1;
            return false;
        }
        // The parent is released only once the child is open, because openat needed it.
        close(fd);
        fd = next;
    }
    return true;
}

// Remembers the file by device and inode, so it is recognised under another name or through a
// link. A path that is missing or not a regular file removes earlier protection. WriteFileFrom
// hands the identity to its TempFile, so this has to be called before writing.
void ConfinedFolder::ProtectFile(const std::string& path) {
    struct stat info;
    protectedFile = stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
    if (protectedFile) {
        protectedDevice = static_cast<uint64_t>(info.st_dev);
        protectedInode = static_cast<uint64_t>(info.st_ino);
    }
}

// Counts the blocks an ordinary user may still fill, leaving out those reserved for the
// super-user: 1000 blocks of 4096 bytes give 4096000. Both factors are widened first so that the
// product does not overflow where the fields are 32 bits wide.
bool ConfinedFolder::FreeSpace(uint64_t* bytes) const {
    struct statvfs info;
    if (fd < 0 || fstatvfs(fd, &info) != 0) return false;
    *bytes = static_cast<uint64_t>(info.f_bavail) * static_cast<uint64_t>(info.f_frsize);
    return true;
}

// Creates the folders on the way, lets produce deliver the content piece by piece, and commits
// only if every piece was written. Folders already created stay when a later step fails.
bool ConfinedFolder::WriteFileFrom(const std::vector<std::string>& components,
                                   const std::function<bool(const PieceWriter&)>& produce,
                                   std::string* error, int* errorNumber, Placing placing,
                                   std::string* placed) const {
    *errorNumber = 0;
    if (fd < 0) {
        *error = "No folder open";
        return false;
    }
    if (components.empty()) {
        *error = "No file name";
        return false;
    }
    // All names are checked before the first folder is made, so a bad name at the end leaves
    // nothing behind.
    for (const std::string& c : components) {
        if (!IsPlainName(c)) {
            *error = "Unsafe name \"" + c + "\"";
            return false;
        }
    }
    // Walk down folder by folder; O_NOFOLLOW refuses a link at every step.
    int current = fd;
    const auto closeCurrent = [&]() {
        if (current != fd) close(current);
    };
    for (size_t i = 0; i + 1 < components.size(); ++i) {
        const char* name = components[i].c_str();
        // A name that already exists is no error yet; the openat that follows decides whether it
        // is a real folder.
        if (mkdirat(current, name, 0755) != 0 && errno != EEXIST) {
            *errorNumber = errno;
            *error = "Unable to create folder " + components[i] + ": " + ErrnoText(errno);
            closeCurrent();
            return false;
        }
        const int next = openat(current, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0) {
            const int e = errno;
            *error = (e == ELOOP || e == ENOTDIR)
                         ? components[i] + " is a link or not a folder"
                         : "Unable to open folder " + components[i] + ": " + ErrnoText(e);
            closeCurrent();
            return false;
        }
        closeCurrent();
        current = next;
    }

    TempFile file;
    const bool created =
        file.CreateAt(current, components.back(), error, errorNumber, 0644, Durability::Cached);
    closeCurrent();
    if (!created) return false;
    if (protectedFile) {
        FileIdentity archive;
        archive.device = protectedDevice;
        archive.inode = protectedInode;
        file.NeverReplace(archive);
    }
    const PieceWriter writePiece = [&](const uint8_t* data, size_t size) {
        return file.Write(data, size, error);
    };
    const bool produced = produce(writePiece);
    // The file's own error is asked for as well, because a producer may overlook that a write
    // returned false and still report success.
    if (!produced || file.ErrorNumber() != 0) {
        *errorNumber = file.ErrorNumber();
        if (*errorNumber == 0) error->clear();  // the producer stopped: it knows why
        return false;
    }
    const bool committed =
        placing == Placing::NewName ? file.CommitAsNew(error, placed) : file.Commit(error);
    if (!committed) {
        *errorNumber = file.ErrorNumber();
        return false;
    }
    // Under NewName the final name can differ, and CommitAsNew receives placed to report it; when
    // replacing, it is the requested name.
    if (placing == Placing::Replace && placed) *placed = components.back();
    return true;
}

// Tells whether something lies at the path without creating anything. A missing folder, a link on
// the way or a name that is not plain all give false.
bool ConfinedFolder::Occupied(const std::vector<std::string>& components) const {
    if (fd < 0 || components.empty()) return false;
    int current = fd;
    bool occupied = true;
    for (size_t i = 0; i < components.size() && occupied; ++i) {
        if (!IsPlainName(components[i])) {
            occupied = false;
        } else if (i + 1 == components.size()) {
            struct stat info;
            // The entry itself is examined, so a link whose target is missing still occupies the
            // name.
            occupied = fstatat(current, components[i].c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
        } else {
            const int next = openat(current, components[i].c_str(),
                                    O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (current != fd) close(current);
            current = next;
            occupied = next >= 0;
        }
    }
    // After a failed step current is -1 and there is nothing left to close.
    if (current >= 0 && current != fd) close(current);
    return occupied;
}

bool IsSameFile(const std::string& a, const std::string& b) {
    if (a.empty() || b.empty()) return false;
    std::error_code error;
    // Compares what the paths lead to, so a link and its target are the same file. If either
    // cannot be examined, the answer is false.
    return std::filesystem::equivalent(NativePath(a), NativePath(b), error) && !error;
}

namespace {
void IdentityOfStat(const struct stat& info, FileIdentity* identity) {
    identity->device = static_cast<uint64_t>(info.st_dev);
    identity->inode = static_cast<uint64_t>(info.st_ino);
    identity->size = static_cast<int64_t>(info.st_size);
    // Joins seconds and nanoseconds into one number: 2 s and 5 ns become 2000000005. The cast
    // comes first so that the multiplication is done in 64 bits.
    identity->modifiedNs =
        static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
}
}  // namespace

bool GetFileIdentity(const std::string& path, FileIdentity* identity) {
    struct stat info;
    if (path.empty() || ::stat(path.c_str(), &info) != 0) return false;
    IdentityOfStat(info, identity);
    return true;
}

// Asks the open descriptor instead of a path, so the answer stays about this file even if its name
// has since been given to another.
bool GetOpenFileIdentity(std::FILE* file, FileIdentity* identity) {
    struct stat info;
    if (!file || ::fstat(fileno(file), &info) != 0) return false;
    IdentityOfStat(info, identity);
    return true;
}

namespace {

// The wide-character lower-case mapping of the first locale that really maps beyond ASCII.
class LocaleLowerCase {
  public:
    LocaleLowerCase() {
        // An unknown locale name makes the constructor throw, and the loop goes on to the next;
        // the empty name means the locale set in the environment.
        for (const char* name : {"C.UTF-8", "C.utf8", ""}) {
            try {
                std::locale candidate(name);
                const auto& facet = std::use_facet<std::ctype<wchar_t>>(candidate);
                // The probe is É (0xC9), which must become é (0xE9). A locale that leaves it alone
                // maps no more than ASCII and is passed over.
                if (facet.tolower(static_cast<wchar_t>(0xC9)) == static_cast<wchar_t>(0xE9)) {
                    locale = candidate;
                    // Taken from the member and not from candidate, since a facet is only sure to
                    // live as long as a locale that holds it.
                    ctype = &std::use_facet<std::ctype<wchar_t>>(locale);
                    return;
                }
            } catch (const std::exception&) {
            }
        }
    }

    uint32_t Lower(uint32_t c) const {
        // If no locale passed the probe, every code point comes back unchanged, as do values
        // beyond the Unicode range.
        if (!ctype || c > 0x10FFFF) return c;
        return static_cast<uint32_t>(ctype->tolower(static_cast<wchar_t>(c)));
    }

  private:
    std::locale locale = std::locale::classic();
    const std::ctype<wchar_t>* ctype = nullptr;
};

}  // namespace

uint32_t LowerCaseCodePoint(uint32_t c) {
    // Built on the first call and kept, so the locales are tried only once; C++ makes this
    // initialisation safe between threads.
    static const LocaleLowerCase lowerCase;
    return lowerCase.Lower(c);
}

#endif  // !_WIN32

std::string NumberedName(const std::string& name, int number) {
    if (number <= 1) return name;
    const size_t dot = name.rfind('.');
    const size_t stem = dot == std::string::npos || dot == 0 ? name.size() : dot;
    return name.substr(0, stem) + " (" + std::to_string(number) + ")" + name.substr(stem);
}

// A whole buffer is one piece, on every system.
bool ConfinedFolder::WriteFile(const std::vector<std::string>& components, const uint8_t* data,
                               size_t size, std::string* error) const {
    // Needed for the call but not passed on. An empty buffer writes no piece and still succeeds,
    // giving an empty file.
    int errorNumber = 0;
    return WriteFileFrom(
        components, [&](const PieceWriter& write) { return size == 0 || write(data, size); }, error,
        &errorNumber);
}

std::string OutputFolder::Text() const {
#ifdef _WIN32
    const char separator = '\\';
#else
    const char separator = '/';
#endif
    std::string text = path;
    for (const std::string& name : below) {
        // No separator is doubled: "/" with "a" and "b" gives "/a/b", and an empty path gives
        // "a/b".
        if (!text.empty() && text.back() != separator && text.back() != '/') text += separator;
        text += name;
    }
    return text;
}

bool IsSameFile(const FileIdentity& a, const FileIdentity& b) {
    return a.device == b.device && a.inode == b.inode;
}

// A file changed in place keeps its device and inode, so size and modification time are compared
// too.
bool IsUnchangedFile(const FileIdentity& a, const FileIdentity& b) {
    return IsSameFile(a, b) && a.size == b.size && a.modifiedNs == b.modifiedNs;
}

}  // namespace twPlatform
