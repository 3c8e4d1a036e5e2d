#include "support/Tempfile.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <random>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#endif

namespace twPlatform {

namespace {

std::atomic<bool> unnamedAllowed{true};

std::string ErrorText(int error) {
    return std::strerror(error);
}

// A name no file had and nobody can foresee: 64 bits from the system's random source (mixed
// with the time, the process and a counter, should that source fail).
std::string FreshSuffix() {
    static std::atomic<uint64_t> counter{0};
    uint64_t x = 0;
    try {
        std::random_device device;
        x = (static_cast<uint64_t>(device()) << 32) ^ device();
    } catch (...) {
    }
    x ^= static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
         (static_cast<uint64_t>(
#ifdef _WIN32
              _getpid()
#else
              getpid()
#endif
                  )
          << 40) ^
         (counter.fetch_add(1) * 0x9E3779B97F4A7C15ull);
    x ^= x >> 31;
    x *= 0xBF58476D1CE4E5B9ull;
    x ^= x >> 29;
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (int i = 0; i < 16; ++i, x >>= 4) text += digits[x & 15];
    return text;
}

std::function<std::string()>& NamesForTests() {
    static std::function<std::string()> next;
    return next;
}

void SplitPath(const std::string& path, std::string* folder, std::string* name) {
#ifdef _WIN32
    const size_t cut = path.find_last_of("/\\:");
#else
    const size_t cut = path.find_last_of('/');
#endif
    if (cut == std::string::npos) {
        *folder = ".";
        *name = path;
    } else {
        *folder = cut == 0 ? path.substr(0, 1) : path.substr(0, cut);
        *name = path.substr(cut + 1);
    }
}

bool IsFileName(const std::string& name) {
    return !name.empty() && name != "." && name != "..";
}

// The folder for temporaries that are not beside their file (an output written into as it is).
std::string SystemTemporaryFolder() {
    std::error_code code;
    const std::filesystem::path folder = std::filesystem::temp_directory_path(code);
    return code ? std::string(".") : folder.u8string();
}

#ifndef _WIN32

// The registry the signal handler reads. Fixed slots, every field an atomic, so that the
// handler touches no allocator, no lock and nothing that is not atomic. A slot is
// Free; Claimed by a thread that checks whether a stop is under way and then fills it;
// Busy while the file of its name is being created or committed (the handler waits, briefly,
// for the slot to leave that state); or Live while the file of its name exists.
enum SlotState : int { kFree = 0, kClaimed = 1, kBusy = 2, kLive = 3 };
constexpr size_t kNameBytes = 256;
struct Slot {
    std::atomic<int> state{kFree};
    std::atomic<int> folderFd{-1};
    std::atomic<char> name[kNameBytes];
};
Slot slots[kTemporarySlots];
std::atomic<bool> stopping{false};

// The handlers the program had before ours, called after ours.
using Handler = void (*)(int);
std::atomic<Handler> previousInt{nullptr};
std::atomic<Handler> previousTerm{nullptr};
std::atomic<Handler> previousHup{nullptr};

std::atomic<Handler>& PreviousOf(int signal) {
    return signal == SIGINT ? previousInt : signal == SIGTERM ? previousTerm : previousHup;
}

void RemoveRegisteredTemporaries() {
    for (Slot& s : slots) {
        int state = s.state.load();
        // A thread that holds the slot this way has every signal blocked: it runs on and
        // leaves the state soon, and once `stopping` is seen it starts nothing new.
        for (int spins = 0; state == kClaimed || state == kBusy; ++spins) {
            if (spins > 1000) {
                const struct timespec pause = {0, 100000};
                nanosleep(&pause, nullptr);
            }
            state = s.state.load();
        }
        if (state != kLive) continue;
        char name[kNameBytes];
        for (size_t i = 0; i < kNameBytes; ++i) {
            name[i] = s.name[i].load(std::memory_order_relaxed);
            if (name[i] == '\0') break;
        }
        name[kNameBytes - 1] = '\0';
        unlinkat(s.folderFd.load(), name, 0);
    }
}

void OnSignal(int signal) {
    stopping.store(true);
    RemoveRegisteredTemporaries();
    const Handler previous = PreviousOf(signal).load();
    if (previous) {
        previous(signal);  // a handler the program had: it decides what follows
        return;
    }
    // The default: end the process as the signal would have.
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

void InstallHandlers() {
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction action;
        std::memset(&action, 0, sizeof action);
        action.sa_handler = OnSignal;
        sigemptyset(&action.sa_mask);
        for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&action.sa_mask, signal);
        for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
            struct sigaction previous;
            if (sigaction(signal, nullptr, &previous) != 0) continue;
            // A signal the program ignores stays ignored (a pack started with nohup, say).
            if (previous.sa_handler == SIG_IGN) continue;
            if (!(previous.sa_flags & SA_SIGINFO) && previous.sa_handler != SIG_DFL) {
                PreviousOf(signal).store(previous.sa_handler);
            }
            sigaction(signal, &action, nullptr);
        }
    });
}

// Every asynchronous signal blocked on this thread while it lives, so that no handler runs
// here while this thread holds a slot Claimed or Busy (the handler waits for such a slot).
class SignalsBlocked {
  public:
    SignalsBlocked() {
        sigset_t all;
        sigfillset(&all);
        for (int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGABRT, SIGSYS}) {
            sigdelset(&all, signal);
        }
        pthread_sigmask(SIG_BLOCK, &all, &before);
    }
    ~SignalsBlocked() { pthread_sigmask(SIG_SETMASK, &before, nullptr); }
    SignalsBlocked(const SignalsBlocked&) = delete;
    SignalsBlocked& operator=(const SignalsBlocked&) = delete;

  private:
    sigset_t before;
};

// Claims a slot for `name` in folderFd and leaves it Busy. -1 with *why set when a stop is
// under way (EINTR) or every slot is taken (EMFILE).
int Claim(int folderFd, const std::string& name, int* why) {
    if (name.size() >= kNameBytes) {
        *why = ENAMETOOLONG;
        return -1;
    }
    for (int i = 0; i < kTemporarySlots; ++i) {
        int expected = kFree;
        if (!slots[i].state.compare_exchange_strong(expected, kClaimed)) continue;
        // Seen after the claim: a handler that set `stopping` earlier is not waiting for this
        // slot, so nothing may be created under it.
        if (stopping.load()) {
            slots[i].state.store(kFree);
            *why = EINTR;
            return -1;
        }
        slots[i].folderFd.store(folderFd, std::memory_order_relaxed);
        for (size_t c = 0; c <= name.size(); ++c) {
            slots[i].name[c].store(c < name.size() ? name[c] : '\0', std::memory_order_relaxed);
        }
        slots[i].state.store(kBusy);
        return i;
    }
    *why = EMFILE;
    return -1;
}

void Release(int slot) {
    if (slot >= 0) slots[slot].state.store(kFree);
}

// O_TMPFILE where the headers know it; the kernel and the file system still decide.
#ifdef O_TMPFILE
constexpr bool kHaveUnnamed = true;
int OpenUnnamed(int folderFd, unsigned mode) {
    return openat(folderFd, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, static_cast<mode_t>(mode));
}
#else
constexpr bool kHaveUnnamed = false;
int OpenUnnamed(int, unsigned) {
    errno = EOPNOTSUPP;
    return -1;
}
#endif

// Gives the unnamed file fd the name `name` in folderFd. AT_EMPTY_PATH needs a privilege on
// older kernels; /proc/self/fd needs /proc: one of them is there on any Linux system.
bool LinkUnnamed(int fd, int folderFd, const std::string& name, int* why) {
#ifdef AT_EMPTY_PATH
    if (linkat(fd, "", folderFd, name.c_str(), AT_EMPTY_PATH) == 0) return true;
    if (errno == EEXIST) {
        *why = EEXIST;
        return false;
    }
#endif
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    if (linkat(AT_FDCWD, self.c_str(), folderFd, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
    *why = errno;
    return false;
}

bool WriteAll(int fd, const uint8_t* bytes, size_t size, int* why) {
    while (size > 0) {
        const ssize_t n = ::write(fd, bytes, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            *why = n < 0 ? errno : ENOSPC;
            return false;
        }
        bytes += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

#endif

}  // namespace

// Hidden, and named after the file it becomes, shortened to leave room for the rest.
std::string TemporaryName(const std::string& finalName) {
    if (NamesForTests()) return NamesForTests()();
    return "." + finalName.substr(0, 200) + "." + FreshSuffix() + ".tmp";
}

TempFile::~TempFile() {
    Discard();
}

void TempFile::AllowUnnamedForTests(bool allow) {
    unnamedAllowed.store(allow);
}

void TempFile::NamesForTests(std::function<std::string()> next) {
    twPlatform::NamesForTests() = std::move(next);
}

void TempFile::NeverReplace(const FileIdentity& file) {
    neverReplace = true;
    never = file;
}

bool TempFile::Fail(std::string* error, const std::string& verb, int number) {
    errorNumber = number;
    *error = verb + " " + shownPath + ": " + ErrorText(number);
    return false;
}

bool TempFile::Abandon(std::string* error, const std::string& verb, int number) {
    Fail(error, verb, number);
    Discard();
    return false;
}

bool TempFile::Commit(std::string* error) {
    if (fd < 0) {
        *error = "Unable to create " + shownPath;
        return false;
    }
    if (streamFd >= 0) {
        const bool copied = CopyToStream(error);
        Discard();
        return copied;
    }
    if (durability == Durability::Synced && !SyncToDisk()) {
        return Abandon(error, "Unable to write", errno);
    }
    return Place(error);
}

bool TempFile::CommitAsNew(std::string* error, std::string* placed) {
    if (fd < 0 || streamFd >= 0) return Commit(error);
    if (durability == Durability::Synced && !SyncToDisk()) {
        return Abandon(error, "Unable to write", errno);
    }
    return PlaceAsNew(error, placed);
}

#ifndef _WIN32

int TempFile::LiveCount() {
    int n = 0;
    for (const Slot& s : slots) n += s.state.load() == kLive ? 1 : 0;
    return n;
}

bool TempFile::Create(const std::string& path, std::string* error, unsigned mode,
                      Durability wanted) {
    Discard();
    return BeginAtPath(path, path, error, mode, wanted);
}

bool TempFile::BeginAtPath(const std::string& path, const std::string& shown, std::string* error,
                           unsigned mode, Durability wanted) {
    shownPath = shown;
    std::string folder, name;
    SplitPath(path, &folder, &name);
    if (!IsFileName(name)) {
        *error = "Unable to create " + shown + ": not a file name";
        return false;
    }
    const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return Fail(error, "Unable to create", errno);
    return Begin(dir, name, shown, error, mode, wanted);
}

bool TempFile::CreateAt(int dirFd, const std::string& name, std::string* error, int* number,
                        unsigned mode, Durability wanted) {
    Discard();
    shownPath = name;
    const int dir = fcntl(dirFd, F_DUPFD_CLOEXEC, 0);
    const bool ok = dir >= 0 ? Begin(dir, name, name, error, mode, wanted)
                             : Fail(error, "Unable to create", errno);
    *number = ok ? 0 : errorNumber;
    return ok;
}

bool TempFile::Begin(int ownedFolderFd, const std::string& name, const std::string& shown,
                     std::string* error, unsigned mode, Durability wanted) {
    InstallHandlers();
    folderFd = ownedFolderFd;
    finalName = name;
    shownPath = shown;
    durability = wanted;
    errorNumber = 0;
    if (stopping.load()) {
        return Abandon(error, "Unable to create", EINTR);
    }
    if (kHaveUnnamed && unnamedAllowed.load()) {
        fd = OpenUnnamed(folderFd, mode);
        unnamed = fd >= 0;
        // Only a file system or kernel without unnamed files moves on to a named one.
        if (fd < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
            return Abandon(error, "Unable to create", errno);
        }
    }
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        const std::string candidate = TemporaryName(finalName);
        const SignalsBlocked blocked;
        int why = 0;
        const int claimed = Claim(folderFd, candidate, &why);
        if (claimed < 0) {
            return Abandon(error, "Unable to create", why);
        }
        // O_EXCL: a new file or nothing, never an existing file or a link planted there.
        fd = openat(folderFd, candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                    static_cast<mode_t>(mode));
        why = errno;
        if (fd >= 0) {
            tempName = candidate;
            slot = claimed;
            slots[slot].state.store(kLive);
        } else {
            Release(claimed);
            if (why != EEXIST) {
                return Abandon(error, "Unable to create", why);
            }
        }
    }
    if (fd < 0) {
        return Abandon(error, "Unable to create", EEXIST);
    }
    struct stat info;
    if (fstat(fd, &info) == 0) {
        identity.device = static_cast<uint64_t>(info.st_dev);
        identity.inode = static_cast<uint64_t>(info.st_ino);
        identity.size = 0;
    }
    return true;
}

bool TempFile::CreateOutput(const std::string& path, std::string* error,
                            const FileIdentity* neverWritten, unsigned mode, Durability wanted) {
    Discard();
    shownPath = path;
    if (neverWritten) NeverReplace(*neverWritten);
    const auto isNever = [&](const struct stat& info) {
        return neverWritten && static_cast<uint64_t>(info.st_dev) == neverWritten->device &&
               static_cast<uint64_t>(info.st_ino) == neverWritten->inode;
    };
    int stream = -1;
    if (path == "-") {
        stream = STDOUT_FILENO;
    } else {
        struct stat info;
        if (stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
            if (S_ISDIR(info.st_mode)) return Fail(error, "Unable to create", EISDIR);
            // Opened now, so that a FIFO without a reader waits here, as it does for cp.
            stream = open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
            if (stream < 0) return Fail(error, "Unable to create", errno);
            struct stat opened;
            if (fstat(stream, &opened) != 0 || S_ISREG(opened.st_mode) || isNever(opened)) {
                close(stream);
                *error = "Unable to create " + path + ": it changed while it was opened";
                return false;
            }
        }
    }
    if (stream >= 0) {
        // Kept whole in a temporary of the system's and written out at the end.
        const std::string folder = SystemTemporaryFolder();
        const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir < 0 || !Begin(dir, "tovrel-output", path, error, 0600, Durability::Cached)) {
            if (dir < 0) Fail(error, "Unable to create", errno);
            if (stream != STDOUT_FILENO) close(stream);
            return false;
        }
        shownPath = path == "-" ? std::string("standard output") : path;
        streamFd = stream;
        ownsStream = stream != STDOUT_FILENO;
        return true;
    }
    // A link the user named is followed to the file it leads to, which is replaced.
    std::string target = path;
    struct stat link;
    if (lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
        std::error_code code;
        const std::filesystem::path resolved =
            std::filesystem::weakly_canonical(std::filesystem::u8path(path), code);
        struct stat info;
        if (code || stat(path.c_str(), &info) != 0) {
            *error = "Unable to create " + path + ": it is a link that leads nowhere";
            return false;
        }
        target = resolved.u8string();
    }
    struct stat existing;
    if (stat(target.c_str(), &existing) == 0 && isNever(existing)) {
        *error = "Unable to create " + path + " (it is the open PAK file)";
        return false;
    }
    return BeginAtPath(target, path, error, mode, wanted);
}

bool TempFile::Write(const void* data, size_t size, std::string* error) {
    int why = 0;
    if (fd < 0) return Fail(error, "Unable to write", EBADF);
    if (!WriteAll(fd, static_cast<const uint8_t*>(data), size, &why)) {
        return Fail(error, "Unable to write", why);
    }
    return true;
}

bool TempFile::WriteAt(int64_t offset, const void* data, size_t size, std::string* error) {
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    if (fd < 0) return Fail(error, "Unable to write", EBADF);
    while (size > 0) {
        const ssize_t n = ::pwrite(fd, bytes, size, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return Fail(error, "Unable to write", n < 0 ? errno : ENOSPC);
        bytes += n;
        offset += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool TempFile::CopyToStream(std::string* error) {
    if (lseek(fd, 0, SEEK_SET) != 0) return Fail(error, "Unable to write", errno);
    std::vector<uint8_t> buffer(1 << 16);
    for (;;) {
        const ssize_t n = read(fd, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return Fail(error, "Unable to write", errno);
        if (n == 0) break;
        int why = 0;
        if (!WriteAll(streamFd, buffer.data(), static_cast<size_t>(n), &why)) {
            return Fail(error, "Unable to write", why);
        }
    }
    if (ownsStream) {
        const int stream = streamFd;
        streamFd = -1;
        ownsStream = false;
        if (close(stream) != 0) return Fail(error, "Unable to write", errno);
    }
    return true;
}

bool TempFile::SyncToDisk() {
    return fsync(fd) == 0;
}

bool TempFile::Place(std::string* error) {
    if (!unnamed && close(fd) != 0) {
        fd = -1;
        return Abandon(error, "Unable to write", errno);
    }
    if (!unnamed) fd = -1;
    // Never replace the file this one must not be (the archive being read), by identity: a
    // link or another name for it counts as well.
    struct stat existing;
    if (neverReplace && fstatat(folderFd, finalName.c_str(), &existing, 0) == 0 &&
        static_cast<uint64_t>(existing.st_dev) == never.device &&
        static_cast<uint64_t>(existing.st_ino) == never.inode) {
        *error = "Unable to create " + shownPath + " (it is the open PAK file)";
        Discard();
        return false;
    }
    int why = 0;
    if (unnamed) {
        // The name it is linked under and the rename over the final name happen with the slot
        // Busy: a signal handler waits for both, so the file is either in place or nowhere.
        bool linked = false;
        for (int attempt = 0; attempt < 100 && !linked; ++attempt) {
            const std::string candidate = TemporaryName(finalName);
            const SignalsBlocked blocked;
            const int claimed = Claim(folderFd, candidate, &why);
            if (claimed < 0) break;
            linked = LinkUnnamed(fd, folderFd, candidate, &why);
            if (linked && renameat(folderFd, candidate.c_str(), folderFd, finalName.c_str()) != 0) {
                why = errno;
                unlinkat(folderFd, candidate.c_str(), 0);
                Release(claimed);
                return Abandon(error, "Unable to create", why);
            }
            Release(claimed);
            if (!linked && why != EEXIST) break;
        }
        if (!linked) {
            return Abandon(error, "Unable to create", why);
        }
        close(fd);
        fd = -1;
    } else if (renameat(folderFd, tempName.c_str(), folderFd, finalName.c_str()) != 0) {
        return Abandon(error, "Unable to create", errno);
    } else {
        Release(slot);
        slot = -1;
        tempName.clear();
    }
    if (durability == Durability::Synced) fsync(folderFd);  // the new name too
    Discard();
    return true;
}

bool TempFile::PlaceAsNew(std::string* error, std::string* placed) {
    if (!unnamed && close(fd) != 0) {
        fd = -1;
        return Abandon(error, "Unable to write", errno);
    }
    if (!unnamed) fd = -1;
    // Each name is taken by a link that fails where anything is (a file, a folder, a link):
    // nothing is ever replaced, so the open archive needs no look of its own here.
    int why = EEXIST;
    for (int number = 1; number <= kMaxNumberedName && why == EEXIST; ++number) {
        const std::string candidate = NumberedName(finalName, number);
        bool taken = false;
        if (unnamed) {
            // The file is whole: linked at its name it is done, so no temporary name is needed.
            taken = LinkUnnamed(fd, folderFd, candidate, &why);
        } else if (linkat(folderFd, tempName.c_str(), folderFd, candidate.c_str(), 0) == 0) {
            taken = true;
        } else {
            why = errno;
#ifdef RENAME_NOREPLACE
            // A file system without hard links may still rename without replacing.
            if (why != EEXIST) {
                taken = renameat2(folderFd, tempName.c_str(), folderFd, candidate.c_str(),
                                  RENAME_NOREPLACE) == 0;
                why = taken ? 0 : errno;
                if (taken) {
                    Release(slot);
                    slot = -1;
                    tempName.clear();
                }
            }
#endif
        }
        if (taken) {
            if (placed) *placed = candidate;
            if (durability == Durability::Synced) fsync(folderFd);
            Discard();  // the named temporary, still linked beside the file, goes
            return true;
        }
    }
    return Abandon(error, "Unable to create", why);
}

void TempFile::Discard() {
    if (fd >= 0) close(fd);
    fd = -1;
    // The slot goes only after the file: a signal in between still finds it.
    if (folderFd >= 0 && !tempName.empty()) unlinkat(folderFd, tempName.c_str(), 0);
    Release(slot);
    slot = -1;
    tempName.clear();
    unnamed = false;
    neverReplace = false;
    if (folderFd >= 0) close(folderFd);
    folderFd = -1;
    if (ownsStream && streamFd >= 0) close(streamFd);
    streamFd = -1;
    ownsStream = false;
}

#else  // Windows: the same with the C runtime's descriptors; no signal removal.

int TempFile::LiveCount() {
    return 0;
}

bool TempFile::Create(const std::string& path, std::string* error, unsigned mode,
                      Durability wanted) {
    Discard();
    finalPath = path;
    shownPath = path;
    durability = wanted;
    std::string folder;
    SplitPath(path, &folder, &finalName);
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        tempPath = folder + "\\" + TemporaryName(finalName);
        // Wide-character names: any name the file system holds, any length.
        fd = _wopen(ToWidePath(tempPath).c_str(), _O_RDWR | _O_CREAT | _O_EXCL | _O_BINARY,
                    (mode & 0200) ? _S_IREAD | _S_IWRITE : _S_IREAD);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) return Fail(error, "Unable to create", errno);
    tempName = tempPath;
    GetFileIdentity(tempPath, &identity);
    return true;
}

bool TempFile::CreateOutput(const std::string& path, std::string* error,
                            const FileIdentity* neverWritten, unsigned mode, Durability wanted) {
    if (path != "-") {
        FileIdentity existing;
        if (neverWritten && GetFileIdentity(path, &existing) &&
            IsSameFile(existing, *neverWritten)) {
            *error = "Unable to create " + path + " (it is the open PAK file)";
            return false;
        }
        if (!Create(path, error, mode, wanted)) return false;
        if (neverWritten) NeverReplace(*neverWritten);
        return true;
    }
    if (!Create(SystemTemporaryFolder() + "\\tovrel-output", error, 0600, Durability::Cached)) {
        return false;
    }
    shownPath = "standard output";
    streamFd = _fileno(stdout);
    return true;
}

bool TempFile::Write(const void* data, size_t size, std::string* error) {
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const int n = _write(fd, bytes, static_cast<unsigned>(std::min<size_t>(size, 1 << 30)));
        if (n <= 0) return Fail(error, "Unable to write", n < 0 ? errno : ENOSPC);
        bytes += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool TempFile::WriteAt(int64_t offset, const void* data, size_t size, std::string* error) {
    const int64_t here = _lseeki64(fd, 0, SEEK_CUR);
    const bool ok = _lseeki64(fd, offset, SEEK_SET) == offset && Write(data, size, error);
    _lseeki64(fd, here, SEEK_SET);
    return ok;
}

bool TempFile::CopyToStream(std::string* error) {
    if (_lseeki64(fd, 0, SEEK_SET) != 0) return Fail(error, "Unable to write", errno);
    std::vector<char> buffer(1 << 16);
    for (;;) {
        const int n = _read(fd, buffer.data(), static_cast<unsigned>(buffer.size()));
        if (n < 0) return Fail(error, "Unable to write", errno);
        if (n == 0) return true;
        for (int done = 0; done < n;) {
            const int w = _write(streamFd, buffer.data() + done, static_cast<unsigned>(n - done));
            if (w <= 0) return Fail(error, "Unable to write", w < 0 ? errno : ENOSPC);
            done += w;
        }
    }
}

bool TempFile::SyncToDisk() {
    return _commit(fd) == 0;
}

bool TempFile::Place(std::string* error) {
    _close(fd);
    fd = -1;
    FileIdentity existing;
    if (neverReplace && GetFileIdentity(finalPath, &existing) && IsSameFile(existing, never)) {
        *error = "Unable to create " + shownPath + " (it is the open PAK file)";
        Discard();
        return false;
    }
    if (!RenameReplacing(tempPath, finalPath)) {
        *error = "Unable to create " + shownPath;
        Discard();
        return false;
    }
    tempName.clear();
    return true;
}

bool TempFile::PlaceAsNew(std::string* error, std::string* placed) {
    _close(fd);
    fd = -1;
    const size_t slash = finalPath.find_last_of("/\\");
    const std::string folder = slash == std::string::npos ? "" : finalPath.substr(0, slash + 1);
    const std::string name = finalPath.substr(folder.size());
    DWORD why = ERROR_ALREADY_EXISTS;
    for (int number = 1; number <= kMaxNumberedName; ++number) {
        const std::string candidate = NumberedName(name, number);
        // Without MOVEFILE_REPLACE_EXISTING the move fails where anything is.
        if (MoveFileExW(ToWidePath(tempName).c_str(), ToWidePath(folder + candidate).c_str(), 0)) {
            if (placed) *placed = candidate;
            tempName.clear();
            return true;
        }
        why = GetLastError();
        if (why != ERROR_ALREADY_EXISTS && why != ERROR_FILE_EXISTS) break;
    }
    errorNumber = why == ERROR_ALREADY_EXISTS || why == ERROR_FILE_EXISTS ? EEXIST : EIO;
    *error = "Unable to create " + shownPath;
    Discard();
    return false;
}

void TempFile::Discard() {
    if (fd >= 0) _close(fd);
    fd = -1;
    if (!tempName.empty()) _wunlink(ToWidePath(tempName).c_str());
    tempName.clear();
    streamFd = -1;
    neverReplace = false;
}

#endif

}  // namespace twPlatform
