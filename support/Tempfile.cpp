#include "support/Tempfile.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <mutex>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace twPlatform {

namespace {

// The registry the signal handler reads: fixed slots, so the handler touches no allocator and
// no lock. A slot is free (0), being filled or emptied (1) or live (2).
constexpr int kSlots = 64;
constexpr size_t kNameBytes = 256;
struct Slot {
    std::atomic<int> state{0};
    int folderFd = -1;
    char name[kNameBytes];
};
Slot slots[kSlots];

int Register(int folderFd, const std::string& name) {
    if (name.size() >= kNameBytes) return -1;
    for (int i = 0; i < kSlots; ++i) {
        int expected = 0;
        if (!slots[i].state.compare_exchange_strong(expected, 1)) continue;
        slots[i].folderFd = folderFd;
        std::memcpy(slots[i].name, name.c_str(), name.size() + 1);
        slots[i].state.store(2);
        return i;
    }
    return -1;  // more temporaries than slots: this one is not removed on a signal
}

void Unregister(int slot) {
    if (slot >= 0) slots[slot].state.store(0);
}

#ifndef _WIN32

struct sigaction previousInt;
struct sigaction previousTerm;

void RemoveLiveTemporaries() {
    for (Slot& s : slots) {
        if (s.state.load() == 2) unlinkat(s.folderFd, s.name, 0);
    }
}

void OnSignal(int signal) {
    RemoveLiveTemporaries();
    const struct sigaction& previous = signal == SIGINT ? previousInt : previousTerm;
    if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN &&
        !(previous.sa_flags & SA_SIGINFO)) {
        previous.sa_handler(signal);  // a handler the program had: it decides what follows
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
        // A signal the program ignores stays ignored (a pack started with nohup, say).
        if (sigaction(SIGINT, nullptr, &previousInt) == 0 && previousInt.sa_handler != SIG_IGN) {
            sigaction(SIGINT, &action, nullptr);
        }
        if (sigaction(SIGTERM, nullptr, &previousTerm) == 0 && previousTerm.sa_handler != SIG_IGN) {
            sigaction(SIGTERM, &action, nullptr);
        }
    });
}

#endif

std::string ErrorText(int error) {
    return std::strerror(error);
}

// A name no file had: pid, time and a counter, mixed.
std::string FreshSuffix() {
    static std::atomic<uint64_t> counter{0};
    uint64_t x =
        static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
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
    for (int i = 0; i < 12; ++i, x >>= 4) text += digits[x & 15];
    return text;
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

}  // namespace

TempFile::~TempFile() {
    Discard();
}

void SignalRemoval::Track(int folderFd, const std::string& name) {
    Release();
#ifndef _WIN32
    InstallHandlers();
#endif
    slot = Register(folderFd, name);
}

void SignalRemoval::Release() {
    Unregister(slot);
    slot = -1;
}

int TempFile::LiveCount() {
    int n = 0;
    for (const Slot& s : slots) n += s.state.load() == 2 ? 1 : 0;
    return n;
}

#ifndef _WIN32

bool TempFile::Create(const std::string& path, std::string* error, unsigned mode) {
    Discard();
    InstallHandlers();
    finalPath = path;
    SplitPath(path, &folder, &finalName);
    if (finalName.empty() || finalName == "." || finalName == "..") {
        *error = "Unable to create " + path + ": not a file name";
        return false;
    }
    folderFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0) {
        *error = "Unable to create " + path + ": " + ErrorText(errno);
        return false;
    }
    // Hidden, and named after the archive it becomes, shortened to leave room for the rest.
    const std::string stem = "." + finalName.substr(0, 200) + ".";
    int lastError = 0;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        tempName = stem + FreshSuffix() + ".tmp";
        // O_EXCL: a new file or nothing, never an existing file or a link planted there.
        fd = openat(folderFd, tempName.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                    static_cast<mode_t>(mode));
        lastError = errno;
        if (fd < 0 && lastError != EEXIST) break;
    }
    if (fd < 0) {
        *error = "Unable to create " + path + ": " + ErrorText(lastError);
        close(folderFd);
        folderFd = -1;
        tempName.clear();
        return false;
    }
    tempPath = folder + "/" + tempName;
    slot = Register(folderFd, tempName);
    struct stat info;
    if (fstat(fd, &info) == 0) {
        identity.device = static_cast<uint64_t>(info.st_dev);
        identity.inode = static_cast<uint64_t>(info.st_ino);
        identity.size = 0;
    }
    return true;
}

bool TempFile::Write(const void* data, size_t size, std::string* error) {
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, bytes, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            *error = "Unable to write " + finalPath + ": " + ErrorText(n < 0 ? errno : ENOSPC);
            return false;
        }
        bytes += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool TempFile::WriteAt(int64_t offset, const void* data, size_t size, std::string* error) {
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    while (size > 0) {
        const ssize_t n = ::pwrite(fd, bytes, size, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            *error = "Unable to write " + finalPath + ": " + ErrorText(n < 0 ? errno : ENOSPC);
            return false;
        }
        bytes += n;
        offset += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool TempFile::Commit(std::string* error) {
    if (fd < 0) {
        *error = "Unable to create " + finalPath;
        return false;
    }
    const bool closed = close(fd) == 0;
    const int closeError = errno;
    fd = -1;
    if (!closed) {
        *error = "Unable to write " + finalPath + ": " + ErrorText(closeError);
        Discard();
        return false;
    }
    if (renameat(folderFd, tempName.c_str(), folderFd, finalName.c_str()) != 0) {
        *error = "Unable to create " + finalPath + ": " + ErrorText(errno);
        Discard();
        return false;
    }
    Unregister(slot);
    slot = -1;
    tempName.clear();
    close(folderFd);
    folderFd = -1;
    return true;
}

void TempFile::Discard() {
    if (fd >= 0) close(fd);
    fd = -1;
    // The slot goes only after the file: a signal in between still finds it.
    if (folderFd >= 0 && !tempName.empty()) unlinkat(folderFd, tempName.c_str(), 0);
    Unregister(slot);
    slot = -1;
    tempName.clear();
    if (folderFd >= 0) close(folderFd);
    folderFd = -1;
}

#else  // Windows: the same with the C runtime's descriptors; no signal removal.

bool TempFile::Create(const std::string& path, std::string* error, unsigned mode) {
    Discard();
    finalPath = path;
    SplitPath(path, &folder, &finalName);
    const std::string stem = folder + "\\." + finalName.substr(0, 200) + ".";
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        tempPath = stem + FreshSuffix() + ".tmp";
        // Wide-character names: any name the file system holds, any length.
        fd = _wopen(ToWidePath(tempPath).c_str(), _O_RDWR | _O_CREAT | _O_EXCL | _O_BINARY,
                    (mode & 0200) ? _S_IREAD | _S_IWRITE : _S_IREAD);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        *error = "Unable to create " + path + ": " + ErrorText(errno);
        return false;
    }
    tempName = tempPath;
    GetFileIdentity(tempPath, &identity);
    return true;
}

bool TempFile::Write(const void* data, size_t size, std::string* error) {
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const int n = _write(fd, bytes, static_cast<unsigned>(std::min<size_t>(size, 1 << 30)));
        if (n <= 0) {
            *error = "Unable to write " + finalPath;
            return false;
        }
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

bool TempFile::Commit(std::string* error) {
    if (fd < 0) return false;
    _close(fd);
    fd = -1;
    if (!RenameReplacing(tempPath, finalPath)) {
        *error = "Unable to create " + finalPath;
        Discard();
        return false;
    }
    tempName.clear();
    return true;
}

void TempFile::Discard() {
    if (fd >= 0) _close(fd);
    fd = -1;
    if (!tempName.empty()) _wunlink(ToWidePath(tempName).c_str());
    tempName.clear();
}

#endif

}  // namespace twPlatform
