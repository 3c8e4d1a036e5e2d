// What went wrong, as data: a code of one area (opening an archive, reading an entry, a name
// that cannot be written, writing a file), the values it names (a path, a byte offset, sizes,
// the system's error number) and the failure underneath it, kept whole. The core returns these;
// each front end words them once (FailureText below for English text output, the window in its
// own language), so no text is ever taken apart again to learn what happened.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <variant>

namespace twFailures {

// Opening an archive.
enum class OpenCode : uint8_t {
    Missing,     // nothing at path
    CannotOpen,  // the system refused it (systemError), or it is no regular file (kind)
    NotPak,      // not an archive of this format
    NotOpen,     // an operation that needs an open archive, with none open
    Changed,     // the file at path is no longer the one that was opened
    NotAFolder,  // a folder was asked for and path is something else
};

// What lies at a path instead of a regular file (OpenCode::CannotOpen, WriteCode::NotAFolder).
enum class FileKind : uint8_t { Unknown, Folder, Fifo, Device, Socket, Link };

// Reading an entry's data. `offset` is a byte of the archive file, `size` and `limit` sizes.
enum class ReadCode : uint8_t {
    NoEntry,             // no entry was given
    EmptyEntry,          // an entry without data where data is needed
    EntryData,           // the entry's data could not be read: the cause says why
    ArchiveNotOpen,      // the archive file is closed
    UnknownCompression,  // size: the header's compression value
    OffsetOutside,       // offset: outside the file
    SizeBeyondFile,      // size: more than the file can hold
    SizeBeyondFormat,    // size: more than the format allows
    SizeBelowZero,       // size
    NoMemory,            // size: the bytes that could not be had (0: not known)
    CutShort,            // offset: where the file ended
    ChunkLength,         // size: the chunk's stored length, offset: where it is
    ChunkEmpty,          // offset: a chunk that inflates to nothing
    InflatedSize,        // size: what inflated, limit: the stored size
    ChunkTooLarge,       // offset: the chunk, limit: the most it may give
    Damaged,             // offset: the chunk whose compressed data is damaged
    Cancelled,           // the caller stopped the read
};

// An archive path or a name that is not written as it is. `path` is the name concerned.
enum class PathCode : uint8_t {
    Parent,          // a ".." part would lead outside the output folder
    DriveOrStream,   // a ":" could name a drive or stream
    Control,         // a name holds a control character
    NotOnWindows,    // a name Windows cannot hold: the cause says why
    WindowsControl,  // the reasons under NotOnWindows
    WindowsColon,
    WindowsCharacter,
    WindowsTrailing,
    WindowsDevice,
    NotAName,     // empty, "." or ".."
    NoFile,       // the path names no file
    NotAsItIs,    // the name cannot be extracted as it is
    NotWritable,  // the name cannot be written as it is
    NameControl,  // the name holds a control character
    Clash,        // path: an earlier entry already lands there
};

// Writing files and folders. `path` is what was being made, `systemError` the system's reason.
enum class WriteCode : uint8_t {
    CreateFile,   // the file could not be created (the cause or systemError says why)
    WriteFile,    // the file could not be written
    OpenArchive,  // the file would replace the archive being read
    NotAFolder,   // the output is not a folder (or a link to one)
    NoSpace,      // path: the folder, size: bytes needed, limit: bytes free
    DiskFull,     // path: the folder; the cause is the write that found it full
};

// Packing files into an archive. `path` is the file.
enum class PackCode : uint8_t {
    Link,         // a symbolic link is not packed
    NotRegular,   // nor anything else that is no regular file
    TooLarge,     // larger than the archive format allows
    PathTooLong,  // its path is longer than the format allows
    CannotOpen,   // it could not be opened as a regular file: the cause says why
};

// A running job.
enum class JobCode : uint8_t {
    NoMemory,      // a worker ran out of memory
    UnknownError,  // a worker stopped for a reason it could not tell
    Stopped,       // the job was stopped before it ended
    NoDigest,      // SHA-256 is not available
};

// A layer that gives its failures as text still (the file-system layer's folder and temporary
// file writes, the archive writer, an exception's own message): `text` is shown escaped as it
// is, after `path` when one is named, and never read back.
enum class AccountCode : uint8_t {
    FileSystem,
    Packing,
    Exception,
};

using Code = std::variant<std::monostate, OpenCode, ReadCode, PathCode, WriteCode, PackCode,
                          JobCode, AccountCode>;

struct Failure {
    Code code;
    std::string path;  // the file, folder, entry or name it concerns (raw: escaped when shown)
    int64_t offset = 0;
    int64_t size = 0;
    int64_t limit = 0;
    int systemError = 0;  // errno (or its Windows counterpart) when the system refused
    FileKind kind = FileKind::Unknown;
    std::string text;                      // AccountCode's text (see there)
    std::shared_ptr<const Failure> cause;  // what lies beneath, if anything

    Failure() = default;
    template <typename C>
    explicit Failure(C c, std::string what = {}) : code(c), path(std::move(what)) {}

    // True when something failed.
    explicit operator bool() const { return !std::holds_alternative<std::monostate>(code); }
    template <typename C>
    bool Is(C c) const {
        const C* own = std::get_if<C>(&code);
        return own && *own == c;
    }
    // This failure with `inner` kept as its cause.
    Failure& Because(Failure inner);
    Failure& At(int64_t byte) {
        offset = byte;
        return *this;
    }
    Failure& Sizes(int64_t first, int64_t second = 0) {
        size = first;
        limit = second;
        return *this;
    }
    Failure& System(int errorNumber) {
        systemError = errorNumber;
        return *this;
    }
    // The innermost failure (this one when it has no cause).
    const Failure& Root() const;
};

// A failure as a lower layer told it: code, the path it names (may be empty) and its text.
Failure Account(AccountCode code, std::string text, std::string path = {});

// The failure in English for text output (the command line, the mount, the thumbnailer, the
// core's own log lines): paths and names escaped by DisplayText, the system's reason as the C
// library words it, the cause in parentheses after the failure it explains, e.g.
// "Unable to read entry data (cut short at byte 1024)".
std::string FailureText(const Failure& failure);
// The failure's own words alone, without its cause.
std::string FailureHeadline(const Failure& failure);
// The words of what lies beneath: the cause's text when there is a cause, else the failure's.
std::string CauseText(const Failure& failure);

// True when the failure's cause follows it after ": " ("No space left in PATH: ..."), not in
// parentheses.
bool JoinsWithColon(const Failure& failure);

// The system's reason for errorNumber as the C library words it.
std::string SystemErrorText(int errorNumber);

}  // namespace twFailures
