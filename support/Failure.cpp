/*
 * Turns a Failure record into one line of English and builds the chain of causes that such a line
 * is made from. FailureText takes the failure's own words, then the picture format, then the
 * system's reason, then calls itself for the cause. The own words come from OwnText, which escapes
 * the path once and picks the wording function for the area the code belongs to. Three small
 * predicates tell FailureText when the words already hold the cause or the system's reason, and
 * how the cause is joined on, so they must stay in step with the wording functions. Wording only
 * reads the failure, so the same record can be worded again.
 */
#include "support/Failure.h"

#include <cstring>

#include "support/Displaytext.h"

namespace twFailures {

namespace {

std::string N(int64_t value) {
    return std::to_string(value);
}

// Empty means there is no kind to name; OpenText tests for that and then leaves out the
// parentheses.
std::string KindText(FileKind kind) {
    switch (kind) {
        case FileKind::Folder:
            return "a folder";
        case FileKind::Fifo:
            return "a FIFO";
        case FileKind::Device:
            return "a device";
        case FileKind::Socket:
            return "a socket";
        case FileKind::Link:
            return "a symbolic link";
        case FileKind::Unknown:
            break;
    }
    // The switches here have no default label, so a compiler that warns about unhandled
    // enumerators can point at a new one. A value without a case falls through to the empty text.
    return "";
}

// Declared ahead because the two call each other: OwnText hands an OpenCode to OpenText, and
// OpenText asks OwnText for the words of a settings file's cause.
std::string OwnText(const Failure& f);

// `path` arrives already escaped by OwnText; escaping f.path again here would be repeated work,
// and using it raw would let control characters through.
std::string OpenText(OpenCode code, const Failure& f, const std::string& path) {
    switch (code) {
        case OpenCode::Missing:
            return path + " does not exist";
        case OpenCode::CannotOpen: {
            // With path "/tmp/p" and kind Fifo this gives "Unable to open /tmp/p (a FIFO)"; with
            // Unknown it stops after the path.
            const std::string kind = KindText(f.kind);
            return "Unable to open " + path + (kind.empty() ? "" : " (" + kind + ")");
        }
        case OpenCode::NotPak:
            return path + " is not a valid PAK file";
        case OpenCode::NotOpen:
            return "No PAK file is open";
        case OpenCode::Changed:
            return path + " changed since it was opened";
        case OpenCode::NotAFolder:
            return path + " is not a folder";
        // This wording and the next two have no subject, because they are made to stand after
        // "Settings file PATH" below. Starting them with the path would name the file twice there.
        case OpenCode::Unreadable:
            return "cannot be read: " + SystemErrorText(f.systemError);
        case OpenCode::NotRegular:
            return "is not a regular file";
        case OpenCode::TooLarge:
            return "is larger than " + N(f.size) + " bytes";
        // Takes only the cause's own words: a NotRegular cause gives "Settings file PATH is not a
        // regular file: defaults used". The cause's system error shows only where those words hold
        // it, as Unreadable's do, and nothing deeper in the chain is shown.
        case OpenCode::SettingsDefaults:
            return "Settings file " + path + " " + (f.cause ? OwnText(*f.cause) : std::string()) +
                   ": defaults used";
    }
    return "";
}

// Gets no path, so a read failure never names its entry; the failure that has it as a cause can do
// that. What `size` and `limit` mean changes with the code, so whoever sets them must follow the
// notes at ReadCode.
std::string ReadText(ReadCode code, const Failure& f) {
    switch (code) {
        case ReadCode::NoEntry:
            return "No entry specified";
        case ReadCode::EmptyEntry:
            return "Empty entry";
        case ReadCode::EntryData:
            return "Unable to read entry data";
        case ReadCode::ArchiveNotOpen:
            return "the archive is not open";
        // `size` carries the compression value here, not a number of bytes.
        case ReadCode::UnknownCompression:
            return "unknown compression " + N(f.size);
        case ReadCode::OffsetOutside:
            return "offset " + N(f.offset) + " outside the file";
        case ReadCode::SizeBeyondFile:
            return "size " + N(f.size) + " larger than the file can hold";
        case ReadCode::SizeBeyondFormat:
            return "size " + N(f.size) + " larger than the format allows";
        case ReadCode::SizeBelowZero:
            return "size " + N(f.size) + " below 0";
        // A size of 0, the field's default, means the amount is not known, so no number is
        // printed.
        case ReadCode::NoMemory:
            return f.size > 0 ? "not enough memory for " + N(f.size) + " bytes"
                              : "not enough memory";
        case ReadCode::CutShort:
            return "cut short at byte " + N(f.offset);
        case ReadCode::ChunkLength:
            return "chunk length " + N(f.size) + " out of range at byte " + N(f.offset);
        case ReadCode::ChunkEmpty:
            return "the chunk at byte " + N(f.offset) + " inflates to nothing";
        case ReadCode::InflatedSize:
            return "inflated size " + N(f.size) + " differs from the stored size " + N(f.limit);
        case ReadCode::ChunkTooLarge:
            return "the chunk at byte " + N(f.offset) + " inflates to more than " + N(f.limit) +
                   " bytes";
        case ReadCode::Damaged:
            return "damaged compressed data in the chunk at byte " + N(f.offset);
        case ReadCode::Cancelled:
            return "cancelled";
        case ReadCode::RegionBelowZero:
            return "offset or size below zero";
        case ReadCode::NoSuchChunk:
            return "no such chunk";
        // For offset 1024, size 100 and limit 65536: "chunk at byte 1024 yields 100 bytes, not
        // 65536".
        case ReadCode::ChunkYields:
            return "chunk at byte " + N(f.offset) + " yields " + N(f.size) + " bytes, not " +
                   N(f.limit);
    }
    return "";
}

// Only Clash puts the path into its words. The Windows reasons are bare phrases that follow
// NotOnWindows after a colon, as in "a name Windows cannot hold: a device name on Windows".
std::string PathText(PathCode code, const std::string& path) {
    switch (code) {
        case PathCode::Parent:
            return "a \"..\" part would lead outside the output folder";
        case PathCode::DriveOrStream:
            return "a \":\" in a name could name a drive or stream";
        case PathCode::Control:
            return "a name holds a control character";
        case PathCode::NotOnWindows:
            return "a name Windows cannot hold";
        case PathCode::WindowsControl:
            return "a control character";
        case PathCode::WindowsColon:
            return "a \":\" (a drive or stream name on Windows)";
        case PathCode::WindowsCharacter:
            return "a character Windows does not allow";
        case PathCode::WindowsTrailing:
            return "a name ending in a dot or space (Windows drops it)";
        case PathCode::WindowsDevice:
            return "a device name on Windows";
        case PathCode::NotAName:
            return "not a file name";
        case PathCode::NoFile:
            return "the path names no file";
        case PathCode::NotAsItIs:
            return "the name cannot be extracted as it is";
        case PathCode::NotWritable:
            return "the name cannot be written as it is";
        case PathCode::NameControl:
            return "the name holds a control character";
        case PathCode::Clash:
            return "an earlier entry already lands on " + path;
    }
    return "";
}

// NoSpace prints `size` as the bytes needed and `limit` as the bytes free; swapping them would
// still compile and read plausibly.
std::string WriteText(WriteCode code, const Failure& f, const std::string& path) {
    switch (code) {
        case WriteCode::CreateFile:
            return "Unable to create " + path;
        case WriteCode::WriteFile:
            return "Unable to write " + path;
        case WriteCode::OpenArchive:
            return "Unable to create " + path + " (it is the open PAK file)";
        case WriteCode::NotAFolder:
            return "not a folder";
        case WriteCode::NoSpace:
            return "Not enough space in " + path + ": the entries need " + N(f.size) + " bytes, " +
                   N(f.limit) + " are free";
        case WriteCode::DiskFull:
            return "No space left in " + path;
    }
    return "";
}

// Depends on the code alone: the file's path is not in the words, so a caller that wants it shown
// has to add it.
std::string PackText(PackCode code) {
    switch (code) {
        case PackCode::Link:
            return "a symbolic link";
        case PackCode::NotRegular:
            return "not a regular file";
        case PackCode::TooLarge:
            // The limit is written out in the words and not taken from the failure's `limit`, so
            // it has to be changed by hand if the format's limit changes.
            return "larger than the archive format allows (2 GiB)";
        case PackCode::PathTooLong:
            return "path longer than the archive format allows";
        case PackCode::CannotOpen:
            return "unable to open it as a regular file";
    }
    return "";
}

std::string JobText(JobCode code) {
    switch (code) {
        case JobCode::NoMemory:
            return "Not enough memory";
        case JobCode::UnknownError:
            return "An unknown error stopped a worker";
        case JobCode::Stopped:
            return "Stopped";
        case JobCode::NoDigest:
            return "SHA-256 is not available";
    }
    return "";
}

// The codes for the whole entry name its path; the reasons that lie beneath them do not, so a
// joined line does not repeat it.
std::string DecodeText(DecodeCode code, const Failure& f, const std::string& path) {
    switch (code) {
        case DecodeCode::Png:
            return "Unable to decode PNG image for entry " + path;
        case DecodeCode::Dds:
            return "Unable to decode DDS image for entry " + path;
        case DecodeCode::DdsBitmap:
            return "Unable to decode DDS image to bitmap for entry " + path;
        case DecodeCode::Thumbnail:
            return "Unable to make a thumbnail of entry " + path;
        case DecodeCode::NotAPicture:
            return path + ": no preview can be made of this kind of entry";
        case DecodeCode::TooLarge:
            return path + ": " + N(f.size) + " bytes, more than a preview reads (" + N(f.limit) +
                   ")";
        case DecodeCode::ReadEntry:
            return "Unable to read entry " + path;
        case DecodeCode::ChunkShort:
            return "chunk at byte " + N(f.offset) + " is too short";
        case DecodeCode::NoData:
            return "No data to decode";
        case DecodeCode::NotDds:
            return "Not a valid DDS file";
        case DecodeCode::ShortHeader:
            return "DDS data is shorter than its header";
        case DecodeCode::ShortDx10:
            return "DDS data is shorter than its DX10 header";
        case DecodeCode::ShortImages:
            return "DDS data is shorter than the image data its header announces";
        case DecodeCode::UnknownDxgi:
            return "Unrecognized DDS DXGI image format";
        case DecodeCode::UnknownFormat:
            return "Unrecognized DDS image format";
        case DecodeCode::PixelSize:
            return "Unsupported DDS pixel byte size";
        // Here and in CreateBitmap `size` is the width and `limit` the height, so 20000 and 16
        // read "(20000 by 16)".
        case DecodeCode::TooWide:
            return "DDS texture is too large (" + N(f.size) + " by " + N(f.limit) + ")";
        case DecodeCode::TooDeep:
            return "DDS texture is too deep (" + N(f.size) + " slices)";
        case DecodeCode::ArrayTooLarge:
            return "DDS texture array is too large (" + N(f.size) + " elements)";
        case DecodeCode::MipCount:
            return "DDS mipmap count is out of range (" + N(f.size) + ")";
        case DecodeCode::NoMemory:
            return "Not enough memory for the DDS texture";
        case DecodeCode::NoTexture:
            return "No texture loaded";
        case DecodeCode::NoPixels:
            return "the texture has no pixels";
        case DecodeCode::CreateBitmap:
            return "Error creating bitmap (" + N(f.size) + " by " + N(f.limit) + ")";
    }
    return "";
}

// The failure's own words, without its cause.
std::string OwnText(const Failure& f) {
    // The one place where the raw path is escaped for the wording functions below.
    const std::string path = DisplayText(f.path);
    // The variant holds one alternative at a time, so at most one of these tests matches. A new
    // code area needs a line here, or its failures get empty words; an empty code ends there too.
    if (const auto* open = std::get_if<OpenCode>(&f.code)) return OpenText(*open, f, path);
    if (const auto* read = std::get_if<ReadCode>(&f.code)) return ReadText(*read, f);
    if (const auto* name = std::get_if<PathCode>(&f.code)) return PathText(*name, path);
    if (const auto* write = std::get_if<WriteCode>(&f.code)) return WriteText(*write, f, path);
    if (const auto* pack = std::get_if<PackCode>(&f.code)) return PackText(*pack);
    if (const auto* job = std::get_if<JobCode>(&f.code)) return JobText(*job);
    if (const auto* decode = std::get_if<DecodeCode>(&f.code)) return DecodeText(*decode, f, path);
    // The codes of this area are worded alike, from the text the lower layer gave. That text is
    // escaped as well, since it may hold raw names.
    if (std::holds_alternative<AccountCode>(f.code)) {
        return f.path.empty() ? DisplayText(f.text) : path + ": " + DisplayText(f.text);
    }
    return "";
}

// The own words with the picture's format after them.
std::string OwnTextWithFormat(const Failure& f) {
    std::string text = OwnText(f);
    if (f.format.kind != twPictures::PictureFormat::Kind::None) {
        text += ", " + DisplayText(twPictures::PictureFormatText(f.format));
    }
    return text;
}

}  // namespace

// Takes `inner` by value, so even a failure passed to itself is stored as a separate copy and no
// cycle can form. The cause is const and shared between copies of this failure; an earlier cause
// is replaced. The result refers to this object, so a chain begun on a temporary has to be copied
// within the same expression.
Failure& Failure::Because(Failure inner) {
    cause = std::make_shared<const Failure>(std::move(inner));
    return *this;
}

Failure Account(AccountCode code, std::string text, std::string path) {
    Failure failure(code, std::move(path));
    failure.text = std::move(text);
    return failure;
}

// The reference points into the chain and lasts only as long as some failure still holds that
// cause.
const Failure& Failure::Root() const {
    const Failure* f = this;
    while (f->cause) f = f->cause.get();
    return *f;
}

// Must match the codes whose words call OwnText on the cause: a code missing here would show its
// cause twice, and one wrongly listed would lose it.
bool WordsItsCause(const Failure& failure) {
    return failure.Is(OpenCode::SettingsDefaults);
}

bool WordsItsSystemError(const Failure& failure) {
    return failure.Is(OpenCode::Unreadable);
}

bool JoinsWithColon(const Failure& failure) {
    return failure.Is(PathCode::NotOnWindows) || failure.Is(WriteCode::DiskFull);
}

// Nested causes give nested parentheses: "Unable to read entry a.dds (Unable to read entry data
// (cut short at byte 1024))".
std::string FailureText(const Failure& failure) {
    std::string text = OwnTextWithFormat(failure);
    if (failure.systemError != 0 && !WordsItsSystemError(failure)) {
        text += " (" + SystemErrorText(failure.systemError) + ")";
    }
    // Tests the pointer first, then the failure it points to: Because also stores a failure
    // without a code, which would otherwise add an empty "()".
    if (failure.cause && *failure.cause && !WordsItsCause(failure)) {
        const std::string inner = FailureText(*failure.cause);
        text += JoinsWithColon(failure) ? ": " + inner : " (" + inner + ")";
    }
    return text;
}

// Keeps the picture's format but leaves out the system's reason as well as the cause.
std::string FailureHeadline(const Failure& failure) {
    return OwnTextWithFormat(failure);
}

// Goes down one level only, but FailureText then adds whatever lies beneath that. Without a cause
// it equals FailureText(failure).
std::string CauseText(const Failure& failure) {
    return FailureText(failure.Beneath());
}

// A later strerror call may reuse its buffer, so the words are copied into a string at once. Bytes
// that are not valid UTF-8, possible in a localised message, come out as \xNN.
std::string SystemErrorText(int errorNumber) {
    return DisplayText(std::strerror(errorNumber));
}

}  // namespace twFailures
