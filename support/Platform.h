// The few operating-system calls the core needs. Every POSIX or Win32 call lives in Platform.cpp.
// Paths are UTF-8 text on every platform; on Windows they are converted to UTF-16 here and
// reach only the wide-character calls, so every name the file system can hold is usable.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "support/Failure.h"

namespace twPlatform {

#ifdef _WIN32
// UTF-8 to UTF-16 and back; bytes that are not UTF-8 become U+FFFD.
std::wstring ToWide(const std::string& utf8);
std::string FromWide(const std::wstring& wide);
// The form of a file-system path that the wide Win32 calls take: "/" becomes "\", and a path
// of MAX_PATH characters or more is made absolute and given the "\\?\" prefix ("\\?\UNC\"
// for "\\server\share"), which lifts the length limit.
std::wstring ToWidePath(const std::string& utf8);
// The lower-case form of a Unicode code point by the system's invariant mapping (the C++
// library here has no UTF-8 locale to ask); c itself when it has none.
uint32_t ToLowerCase(uint32_t c);
// The C library's error number for a Win32 error code, as far as callers tell them apart.
int ErrnoOfError(unsigned long code);
#endif

// A std::filesystem path for a UTF-8 path (on Windows with the long-path prefix as ToWidePath).
std::filesystem::path NativePath(const std::string& utf8);
// Opens a file as std::fopen does, with modes such as "rb" and "wb"; on Windows through the
// wide-character call, so names outside the ANSI code page open too.
std::FILE* OpenFile(const std::string& path, const char* mode);
// The program's arguments as UTF-8. On Windows they come from the wide command line (argv
// holds them in the ANSI code page there, which loses characters); elsewhere argv itself.
std::vector<std::string> GetArguments(int argc, char** argv);
// Standard output and error carry bytes as they are: on Windows binary mode (no "\r" added
// before "\n", so cat gives the entry's bytes) and a console that shows UTF-8.
void PrepareStandardStreams();

// Full path of the running program's own file; empty if it cannot be found.
std::string GetProgramPath();
// True when something (file or folder) exists at path.
bool PathExists(const std::string& path);
// Fresh pages for a large buffer (support/Largebuffer): length bytes (a multiple of 2 MiB),
// every one zero; on Linux on a 2 MiB boundary and marked for large pages.
// Null with *systemError set (ENOMEM) when the system cannot give them.
void* MapLargePages(size_t length, int* systemError);
// Gives back what MapLargePages gave, with the same length.
void UnmapLargePages(void* block, size_t length);

// The user's configuration folder ($XDG_CONFIG_HOME, else ~/.config), no trailing separator.
std::string GetUserConfigFolder();
// The user's cache folder ($XDG_CACHE_HOME, else ~/.cache), no trailing separator.
std::string GetUserCacheFolder();

// Creates the folder with any missing parents; true when a folder is there afterwards.
bool CreateFolders(const std::string& path);
// True when path is a folder this process may create files in.
bool IsWritableFolder(const std::string& path);

// The current local date and time.
std::tm LocalTimeNow();

// True when the standard error stream is a terminal (progress is drawn there only then).
bool StandardErrorIsTerminal();

// Replaces the file at path with bytes, readable and writable by the user only, through a
// TempFile (support/Tempfile.h) that reaches the disk before it takes the name: the old file
// stays whole until the new one is complete. False (nothing left behind) on any failure.
bool ReplaceFileAtomically(const std::string& path, const std::string& bytes);

// The lower-case form of a Unicode code point by the system's tables (a UTF-8 locale's on
// POSIX, the invariant locale's on Windows); c itself when it has none or there are none.
uint32_t LowerCaseCodePoint(uint32_t c);

// SHA-256 of data given in pieces, by the system's implementation: libcrypto on POSIX,
// Windows' CNG (BCrypt) there. Usable by one thread at a time; one object per digest.
class Sha256Digest {
  public:
    Sha256Digest();
    ~Sha256Digest();
    Sha256Digest(const Sha256Digest&) = delete;
    Sha256Digest& operator=(const Sha256Digest&) = delete;

    // False when the system's SHA-256 cannot be set up; Update and Finish then fail too.
    bool Ready() const;
    bool Update(const void* data, size_t size);
    // The digest of everything given; the object takes no more data afterwards.
    bool Finish(std::array<uint8_t, 32>* digest);

  private:
    struct State;
    std::unique_ptr<State> state_;
};

// Opens an existing regular file for reading without following a symbolic link in its last
// component, and without waiting on a FIFO: the type is asked of the open file before a byte
// is read. Null when it cannot be opened, is a link or is not a regular file; then *problem
// (when given) says why: "a symbolic link", what the file is (NonRegularKindText), or the
// system's reason.
std::FILE* OpenRegularFileNoFollow(const std::string& path, std::string* problem = nullptr);

// What a file that is no regular file is: a folder, a FIFO, a device, a socket; Unknown for a
// regular file, a link or a missing one (links are followed).
twFailures::FileKind NonRegularKind(const std::string& path);

// What lies at a path below a folder, links never followed.
enum class FoundKind {
    Missing,  // nothing, or a file where a folder belongs on the way
    File,     // a regular file
    Link,     // a symbolic link (on Windows any reparse point), at the name or on the way
    Other,    // a folder, FIFO, device or socket
    Failed,   // the system refused (the reason is given)
};

// Reads below a folder without ever leaving it, as ConfinedFolder writes there: every step
// below it is opened relative to the one above and never through a symbolic link, so a path
// of any depth is reached whatever the system's limit on a whole path. Usable from several
// threads at once.
class FolderReader {
  public:
    FolderReader() = default;
    ~FolderReader();
    FolderReader(const FolderReader&) = delete;
    FolderReader& operator=(const FolderReader&) = delete;

    // Opens an existing folder (its path is the caller's choice and may pass through links).
    // False with *error "Unable to open folder PATH: reason".
    bool Open(const std::string& path, std::string* error);
    // Opens the regular file at the relative path made of `components` (plain names) for
    // reading, never waiting on a FIFO: File with *file set (the caller closes it), else the
    // kind of what is there, with *error set for Failed.
    FoundKind OpenFile(const std::vector<std::string>& components, std::FILE** file,
                       std::string* error) const;
    // Calls visit(components, kind) for every name below the folder that is no folder (File,
    // Link or Other), entering folders one at a time, never through a link, with a bounded
    // number of them open at once. False with *error when a folder cannot be read.
    bool Walk(const std::function<void(const std::vector<std::string>&, FoundKind)>& visit,
              std::string* error) const;

  private:
#ifdef _WIN32
    std::string root;
#else
    int fd = -1;
#endif
};

// Reads the whole of a regular file (links followed) of at most maxBytes into *bytes. Never
// waits on or reads without end from anything else: the file is opened without blocking, and a
// folder, FIFO, device or socket is refused before a byte is read. False with *problem set to
// OpenCode::NotRegular, TooLarge (size: maxBytes) or Unreadable (the system's error number); a
// missing file leaves *problem empty (no failure).
bool ReadSmallRegularFile(const std::string& path, size_t maxBytes, std::string* bytes,
                          twFailures::Failure* problem);

// A folder that output goes to: `path` as the user or the program named it (links on its way
// are followed), then the names of `below`, entered one by one, each created when missing and
// never entered through a link (a per-archive folder inside the cache, say).
struct OutputFolder {
    OutputFolder(const std::string& folder) : path(folder) {}  // NOLINT: a path converts
    OutputFolder(const char* folder) : path(folder) {}         // NOLINT
    OutputFolder(std::string folder, std::vector<std::string> names)
        : path(std::move(folder)), below(std::move(names)) {}
    // The whole path, for messages and for handing the folder to others.
    std::string Text() const;

    std::string path;
    std::vector<std::string> below;
};

// How a written file takes its name in a ConfinedFolder.
enum class Placing {
    Replace,  // it replaces whatever file or link is there
    NewName,  // it takes the name only where nothing is, else the first free NumberedName
};

// The most names Placing::NewName tries: the name itself, then its numbers 2 to this.
constexpr int kMaxNumberedName = 9999;

// The name `name` takes as the number-th file of that name: "notes (2).txt" for "notes.txt"
// and 2; the number goes before the last extension ("archive.tar (2).gz", ".profile (2)",
// "README (2)"). number 1 is the name itself.
std::string NumberedName(const std::string& name, int number);

// A folder that files are written into without ever leaving it, whatever names they get:
// every step below the folder is opened relative to the one above it and never through a
// symbolic link, so a link planted inside cannot redirect a write elsewhere. Usable from
// several threads at once.
class ConfinedFolder {
  public:
    ConfinedFolder() = default;
    ~ConfinedFolder();
    ConfinedFolder(const ConfinedFolder&) = delete;
    ConfinedFolder& operator=(const ConfinedFolder&) = delete;

    // Creates the folder (with missing parents) when needed and opens it. folder.path is the
    // caller's choice and may pass through links; each name of folder.below is created when
    // missing and entered never through a link. False with *error set.
    bool Open(const OutputFolder& folder, std::string* error);

    // Writes a regular file at the relative path made of `components` (each a plain name: not
    // empty, "." or "..", without "/" or NUL; on Windows also a name IsSafeWindowsName takes;
    // the caller checks this, others are refused). On Windows a reparse point (a symbolic
    // link, a junction) counts as a link: it is never followed.
    // Missing folders are created rwxr-xr-x and the file rw-r--r--, both less the umask; no
    // execute bit is ever set on the file. The data goes to a new temporary file that is then
    // renamed over the name, so an existing link or file there is replaced, never written
    // through. False with *error set when a component is a link or not a folder, or on any
    // failure; nothing is left behind then.
    bool WriteFile(const std::vector<std::string>& components, const uint8_t* data, size_t size,
                   std::string* error) const;

    // Writes one piece of the file; false once a write failed.
    using PieceWriter = std::function<bool(const uint8_t* data, size_t size)>;
    // WriteFile with the data given piece by piece: produce(write) writes every piece and
    // returns true, or returns false to give up (then nothing is left behind and *error is
    // empty unless a write failed). *errorNumber is the system's error number of a failed
    // create or write (ENOSPC for a full disk), else 0.
    // With Placing::NewName the whole file takes a name no file had, by an exclusive step (a
    // link or rename that fails where anything is, so two writers never take one name): the
    // last component when nothing is there, else the first free NumberedName of it; *placed
    // (when given) receives the name taken. EEXIST in *errorNumber when all were taken.
    bool WriteFileFrom(const std::vector<std::string>& components,
                       const std::function<bool(const PieceWriter& write)>& produce,
                       std::string* error, int* errorNumber, Placing placing = Placing::Replace,
                       std::string* placed = nullptr) const;

    // True when anything (a file, a folder, a link, whatever it points at) is at the relative
    // path made of `components`, looked up without following a link below the folder; false
    // when nothing is there or the path cannot be looked up (a component is a file).
    bool Occupied(const std::vector<std::string>& components) const;

    // Never replace the regular file at path (the archive being read): a write whose name
    // is that file, by identity, fails with "Unable to create NAME (it is the open PAK file)".
    void ProtectFile(const std::string& path);
    // The bytes this process may still write in the folder's file system.
    bool FreeSpace(uint64_t* bytes) const;

  private:
#ifdef _WIN32
    void* handle = nullptr;  // the folder's HANDLE
    bool protectedFile = false;
    uint64_t protectedDevice = 0;  // volume serial number
    uint64_t protectedInode = 0;   // file index
#else
    int fd = -1;
    bool protectedFile = false;
    uint64_t protectedDevice = 0;
    uint64_t protectedInode = 0;
#endif
};

// True when path is a symbolic link, or on Windows any reparse point (a junction too).
bool IsLink(const std::string& path);
// Renames from over to, replacing a file already at to (std::rename does not replace on
// Windows). False when it cannot be done.
bool RenameReplacing(const std::string& from, const std::string& to);

// True when both paths name the same existing file (through links too).
bool IsSameFile(const std::string& a, const std::string& b);

// What tells one file from another and from an earlier state of itself: the device and file
// number (the volume serial and file index on Windows), its size and its modification time.
struct FileIdentity {
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t size = -1;
    int64_t modifiedNs = 0;  // nanoseconds since the epoch (as fine as the file system keeps)
};
// The identity of the file at path (through links); false when nothing can be asked there.
bool GetFileIdentity(const std::string& path, FileIdentity* identity);
// The identity of an open stream's file; false when it cannot be asked.
bool GetOpenFileIdentity(std::FILE* file, FileIdentity* identity);
// The same file (device and file number), whatever its size and time.
bool IsSameFile(const FileIdentity& a, const FileIdentity& b);
// The same file, still of the same size and modification time.
bool IsUnchangedFile(const FileIdentity& a, const FileIdentity& b);

}  // namespace twPlatform
