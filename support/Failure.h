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

#include "support/Pictureinfo.h"

namespace twFailures {

// Opening an archive.
enum class OpenCode : uint8_t {
    Missing,     // nothing at path
    CannotOpen,  // the system refused it (systemError), or it is no regular file (kind)
    NotPak,      // not an archive of this format
    NotOpen,     // an operation that needs an open archive, with none open
    Changed,     // the file at path is no longer the one that was opened
    NotAFolder,  // a folder was asked for and path is something else
    // A small file read whole (a settings file); path is the file.
    Unreadable,  // the system refused to read it (systemError, worded in the text itself)
    NotRegular,  // it is no regular file
    TooLarge,    // size: the most it may hold
    // The settings file at path was not used (the cause says why): defaults stand instead.
    SettingsDefaults,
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
    RegionBelowZero,     // the entry's offset or size is below zero
    NoSuchChunk,         // a chunk the entry does not have was asked for
    ChunkYields,         // offset: the chunk, size: the bytes it gave, limit: those it should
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

// Decoding a picture for a preview or a thumbnail, and reading an entry for one. `path` is the
// entry; the reasons beneath a decode (NoData on) name no path.
enum class DecodeCode : uint8_t {
    Png,            // the entry does not decode as a PNG or asset image (the cause: its read)
    Dds,            // the texture could not be read or loaded (the cause says why)
    DdsBitmap,      // the loaded texture gives no bitmap (the cause says why)
    Thumbnail,      // no thumbnail could be made of the entry
    NotAPicture,    // no preview can be made of this kind of entry
    TooLarge,       // size: the entry's bytes, limit: the most a preview reads
    ReadEntry,      // the entry could not be read for its preview (the cause says why)
    ChunkShort,     // offset: a chunk that gives fewer bytes than it should
    NoData,         // nothing to decode
    NotDds,         // no DDS file
    ShortHeader,    // the data ends inside the header
    ShortDx10,      // the data ends inside the DX10 header
    ShortImages,    // the data ends before the images the header announces
    UnknownDxgi,    // a DXGI format the reader does not decode
    UnknownFormat,  // a format the reader does not decode
    PixelSize,      // masked pixels of a size the reader does not decode
    TooWide,        // size: the width, limit: the height
    TooDeep,        // size: the slices
    ArrayTooLarge,  // size: the elements
    MipCount,       // size: the mip levels
    NoMemory,       // not enough memory for the texture
    NoTexture,      // no texture (or no such level) is loaded
    NoPixels,       // the texture has no pixels
    CreateBitmap,   // size: the width, limit: the height of a bitmap that could not be made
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
                          JobCode, DecodeCode, AccountCode>;

struct Failure {
    Code code;
    std::string path;  // the file, folder, entry or name it concerns (raw: escaped when shown)
    int64_t offset = 0;
    int64_t size = 0;
    int64_t limit = 0;
    int systemError = 0;  // errno (or its Windows counterpart) when the system refused
    FileKind kind = FileKind::Unknown;
    std::string text;  // AccountCode's text (see there)
    // The format of a picture that did not decode, named after the reason (", DXT5").
    twPictures::PictureFormat format;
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
    // What lies beneath: the cause, or this failure when it has none.
    const Failure& Beneath() const { return cause ? *cause : *this; }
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

// True when the failure's words hold its cause within them (OpenCode::SettingsDefaults: "Settings
// file PATH is not a regular file: defaults used"), so the cause is not added after them.
bool WordsItsCause(const Failure& failure);
// True when the failure's words hold the system's reason ("cannot be read: REASON").
bool WordsItsSystemError(const Failure& failure);

// True when the failure's cause follows it after ": " ("No space left in PATH: ..."), not in
// parentheses.
bool JoinsWithColon(const Failure& failure);

// The system's reason for errorNumber as the C library words it.
std::string SystemErrorText(int errorNumber);

}  // namespace twFailures
