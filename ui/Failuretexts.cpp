/*
 * Turns a Failure, which holds a code with its numbers, path, system error and cause, into text in
 * the window's language. TranslatedFailure is the main way in: OwnText picks the wording function
 * by the kind of code held, and the picture format, the system's reason and the cause are then
 * appended where the wording does not already contain them. Causes are worded by the same
 * function, so a chain of them becomes one nested sentence. The picture functions also serve
 * callers that describe a picture which did not fail. Nothing here keeps state between calls.
 */
#include "ui/Failuretexts.h"

#include <QCoreApplication>
#include <QStringList>
#include <cerrno>

#include "ui/Coretexts.h"
#include "ui/Texts.h"

using twFailures::AccountCode;
using twFailures::DecodeCode;
using twFailures::Failure;
using twFailures::FileKind;
using twFailures::JobCode;
using twFailures::OpenCode;
using twFailures::PackCode;
using twFailures::PathCode;
using twFailures::ReadCode;
using twFailures::WriteCode;

namespace {

// Numbers are made into strings first because the form of arg() that takes several values at once
// accepts only strings. QString::number writes plain digits without grouping, so 1048576 stays
// "1048576" in each language.
QString N(int64_t value) {
    return QString::number(value);
}

// An empty result means that the kind is not known; OpenText tests for that and leaves the
// parentheses out.
QString KindText(FileKind kind) {
    switch (kind) {
        case FileKind::Folder:
            // The context and the English text are written as literals in each call because
            // lupdate collects them from the source. The English text is also the lookup key:
            // after a change to it, an existing translation is no longer found and the English
            // text is shown.
            return QCoreApplication::translate("CoreText", "a folder");
        case FileKind::Fifo:
            return QCoreApplication::translate("CoreText", "a FIFO");
        case FileKind::Device:
            return QCoreApplication::translate("CoreText", "a device");
        case FileKind::Socket:
            return QCoreApplication::translate("CoreText", "a socket");
        case FileKind::Link:
            return QCoreApplication::translate("CoreText", "a symbolic link");
        case FileKind::Unknown:
            break;
    }
    return {};
}

// Declared ahead because OpenText needs both, and OwnText in turn calls OpenText.
QString SystemText(int number);
QString OwnText(const Failure& f);

// The switch has no default, here and in the other functions that word a code, so a compiler that
// checks enum switches can point out a code without a text. A value outside the enum falls through
// to the empty string at the end.
QString OpenText(OpenCode code, const Failure& f, const QString& path) {
    switch (code) {
        case OpenCode::Missing:
            return QCoreApplication::translate("CoreText", "%1 does not exist").arg(path);
        case OpenCode::CannotOpen: {
            const QString kind = KindText(f.kind);
            if (kind.isEmpty()) {
                return QCoreApplication::translate("CoreText", "Unable to open %1").arg(path);
            }
            // Both values go into one arg() call, which replaces the markers in a single pass.
            // With two chained calls, a path that itself contains "%2" would have the kind put
            // into it.
            return QCoreApplication::translate("CoreText", "Unable to open %1 (%2)")
                .arg(path, kind);
        }
        case OpenCode::NotPak:
            return QCoreApplication::translate("CoreText", "%1 is not a valid PAK file").arg(path);
        case OpenCode::NotOpen:
            return QCoreApplication::translate("CoreText", "No PAK file is open");
        case OpenCode::Changed:
            return QCoreApplication::translate("CoreText", "%1 changed since it was opened")
                .arg(path);
        case OpenCode::NotAFolder:
            return QCoreApplication::translate("CoreText", "%1 is not a folder").arg(path);
        // This text and the next two have no subject and do not show the path. They read as the
        // second half of a sentence, which is how SettingsDefaults uses its cause.
        case OpenCode::Unreadable:
            return QCoreApplication::translate("CoreText", "cannot be read: %1")
                .arg(SystemText(f.systemError));
        case OpenCode::NotRegular:
            return QCoreApplication::translate("CoreText", "is not a regular file");
        case OpenCode::TooLarge:
            return QCoreApplication::translate("CoreText", "is larger than %1 bytes")
                .arg(N(f.size));
        // The cause supplies the middle of the sentence. For the path /x/conf and a cause of
        // Unreadable with EACCES, the result is "Settings file /x/conf cannot be read: Permission
        // denied: defaults used". OwnText is used and not TranslatedFailure, so nothing is
        // appended to the cause in the middle of the sentence. Without a cause the second marker
        // becomes empty.
        case OpenCode::SettingsDefaults:
            return QCoreApplication::translate("CoreText", "Settings file %1 %2: defaults used")
                .arg(path, f.cause ? OwnText(*f.cause) : QString());
    }
    return {};
}

// These texts never show f.path, so whoever displays one has to name the entry itself. The meaning
// of size, offset and limit depends on the code: size may be a stored size, a compression number
// or a count of inflated bytes. Code that creates a Failure must fill in the fields its case reads
// here.
QString ReadText(ReadCode code, const Failure& f) {
    switch (code) {
        case ReadCode::NoEntry:
            return QCoreApplication::translate("CoreText", "No entry specified");
        case ReadCode::EmptyEntry:
            return QCoreApplication::translate("CoreText", "Empty entry");
        case ReadCode::EntryData:
            return QCoreApplication::translate("CoreText", "Unable to read entry data");
        case ReadCode::ArchiveNotOpen:
            return QCoreApplication::translate("CoreText", "the archive is not open");
        case ReadCode::UnknownCompression:
            return QCoreApplication::translate("CoreText", "unknown compression %1").arg(N(f.size));
        case ReadCode::OffsetOutside:
            return QCoreApplication::translate("CoreText", "offset %1 outside the file")
                .arg(N(f.offset));
        case ReadCode::SizeBeyondFile:
            return QCoreApplication::translate("CoreText", "size %1 larger than the file can hold")
                .arg(N(f.size));
        case ReadCode::SizeBeyondFormat:
            return QCoreApplication::translate("CoreText", "size %1 larger than the format allows")
                .arg(N(f.size));
        case ReadCode::SizeBelowZero:
            return QCoreApplication::translate("CoreText", "size %1 below 0").arg(N(f.size));
        case ReadCode::NoMemory:
            // A size of 0 or less means that the amount is not known, and the shorter text is
            // used.
            if (f.size > 0) {
                return QCoreApplication::translate("CoreText", "not enough memory for %1 bytes")
                    .arg(N(f.size));
            }
            return QCoreApplication::translate("CoreText", "not enough memory");
        case ReadCode::CutShort:
            return QCoreApplication::translate("CoreText", "cut short at byte %1").arg(N(f.offset));
        case ReadCode::ChunkLength:
            return QCoreApplication::translate("CoreText",
                                               "chunk length %1 out of range at byte %2")
                .arg(N(f.size), N(f.offset));
        case ReadCode::ChunkEmpty:
            return QCoreApplication::translate("CoreText",
                                               "the chunk at byte %1 inflates to nothing")
                .arg(N(f.offset));
        // Here size is what came out and limit is what the archive recorded: 900 and 1000 give
        // "inflated size 900 differs from the stored size 1000".
        case ReadCode::InflatedSize:
            return QCoreApplication::translate("CoreText",
                                               "inflated size %1 differs from the stored size %2")
                .arg(N(f.size), N(f.limit));
        // Only the bound is shown. The size reached is not part of this text, so limit must be set
        // even if size is not.
        case ReadCode::ChunkTooLarge:
            return QCoreApplication::translate(
                       "CoreText", "the chunk at byte %1 inflates to more than %2 bytes")
                .arg(N(f.offset), N(f.limit));
        case ReadCode::Damaged:
            return QCoreApplication::translate("CoreText",
                                               "damaged compressed data in the chunk at byte %1")
                .arg(N(f.offset));
        case ReadCode::Cancelled:
            return QCoreApplication::translate("CoreText", "cancelled");
        case ReadCode::RegionBelowZero:
            return QCoreApplication::translate("CoreText", "offset or size below zero");
        case ReadCode::NoSuchChunk:
            return QCoreApplication::translate("CoreText", "no such chunk");
        // Takes all three numbers: offset 53, size 100 and limit 200 give "chunk at byte 53 yields
        // 100 bytes, not 200".
        case ReadCode::ChunkYields:
            return QCoreApplication::translate("CoreText",
                                               "chunk at byte %1 yields %2 bytes, not %3")
                .arg(N(f.offset), N(f.size), N(f.limit));
    }
    return {};
}

// Most of these are bare reasons, meant to stand after a name that is given elsewhere. The path is
// used by Clash alone.
QString PathText(PathCode code, const QString& path) {
    switch (code) {
        case PathCode::Parent:
            return QCoreApplication::translate(
                "CoreText", "a \"..\" part would lead outside the output folder");
        case PathCode::DriveOrStream:
            return QCoreApplication::translate("CoreText",
                                               "a \":\" in a name could name a drive or stream");
        case PathCode::Control:
            return QCoreApplication::translate("CoreText", "a name holds a control character");
        case PathCode::NotOnWindows:
            return QCoreApplication::translate("CoreText", "a name Windows cannot hold");
        case PathCode::WindowsControl:
            return QCoreApplication::translate("CoreText", "a control character");
        case PathCode::WindowsColon:
            return QCoreApplication::translate("CoreText",
                                               "a \":\" (a drive or stream name on Windows)");
        case PathCode::WindowsCharacter:
            return QCoreApplication::translate("CoreText", "a character Windows does not allow");
        case PathCode::WindowsTrailing:
            return QCoreApplication::translate(
                "CoreText", "a name ending in a dot or space (Windows drops it)");
        case PathCode::WindowsDevice:
            return QCoreApplication::translate("CoreText", "a device name on Windows");
        case PathCode::NotAName:
            return QCoreApplication::translate("CoreText", "not a file name");
        case PathCode::NoFile:
            return QCoreApplication::translate("CoreText", "the path names no file");
        case PathCode::NotAsItIs:
            return QCoreApplication::translate("CoreText", "the name cannot be extracted as it is");
        case PathCode::NotWritable:
            return QCoreApplication::translate("CoreText", "the name cannot be written as it is");
        case PathCode::NameControl:
            return QCoreApplication::translate("CoreText", "the name holds a control character");
        // The path shown is the place already taken, as the sentence says where the earlier entry
        // lands.
        case PathCode::Clash:
            return QCoreApplication::translate("CoreText", "an earlier entry already lands on %1")
                .arg(path);
    }
    return {};
}

// Apart from NotAFolder, each text names the path. The system's reason, such as a full disk, is
// not worded here; TranslatedFailure appends it from systemError.
QString WriteText(WriteCode code, const Failure& f, const QString& path) {
    switch (code) {
        case WriteCode::CreateFile:
            return QCoreApplication::translate("CoreText", "Unable to create %1").arg(path);
        case WriteCode::WriteFile:
            return QCoreApplication::translate("CoreText", "Unable to write %1").arg(path);
        case WriteCode::OpenArchive:
            return QCoreApplication::translate("CoreText",
                                               "Unable to create %1 (it is the open PAK file)")
                .arg(path);
        case WriteCode::NotAFolder:
            return QCoreApplication::translate("CoreText", "not a folder");
        // size is the number of bytes needed and limit the number free: 5000 and 1200 in /out give
        // "Not enough space in /out: the entries need 5000 bytes, 1200 are free".
        case WriteCode::NoSpace:
            return QCoreApplication::translate(
                       "CoreText", "Not enough space in %1: the entries need %2 bytes, %3 are free")
                .arg(path, N(f.size), N(f.limit));
        case WriteCode::DiskFull:
            return QCoreApplication::translate("CoreText", "No space left in %1").arg(path);
    }
    return {};
}

// Reasons only: the function gets neither path nor numbers, so the text around it has to say which
// file was meant.
QString PackText(PackCode code) {
    switch (code) {
        case PackCode::Link:
            return QCoreApplication::translate("CoreText", "a symbolic link");
        case PackCode::NotRegular:
            return QCoreApplication::translate("CoreText", "not a regular file");
        case PackCode::TooLarge:
            // The limit is part of the wording and is not read from the failure, so this text has
            // to be changed by hand, with its translations, if the limit changes.
            return QCoreApplication::translate("CoreText",
                                               "larger than the archive format allows (2 GiB)");
        case PackCode::PathTooLong:
            return QCoreApplication::translate("CoreText",
                                               "path longer than the archive format allows");
        case PackCode::CannotOpen:
            return QCoreApplication::translate("CoreText", "unable to open it as a regular file");
    }
    return {};
}

// These concern the job as a whole, so there is no entry or path to name.
QString JobText(JobCode code) {
    switch (code) {
        case JobCode::NoMemory:
            return QCoreApplication::translate("CoreText", "Not enough memory");
        case JobCode::UnknownError:
            return QCoreApplication::translate("CoreText", "An unknown error stopped a worker");
        case JobCode::Stopped:
            return QCoreApplication::translate("CoreText", "Stopped");
        case JobCode::NoDigest:
            return QCoreApplication::translate("CoreText", "SHA-256 is not available");
    }
    return {};
}

// The codes come in two groups. Those that speak of an entry include its path; those that describe
// the data leave it out, so they can serve as the cause of one from the first group without naming
// the entry twice.
QString DecodeText(DecodeCode code, const Failure& f, const QString& path) {
    switch (code) {
        case DecodeCode::Png:
            return QCoreApplication::translate("CoreText",
                                               "Unable to decode PNG image for entry %1")
                .arg(path);
        case DecodeCode::Dds:
            return QCoreApplication::translate("CoreText",
                                               "Unable to decode DDS image for entry %1")
                .arg(path);
        case DecodeCode::DdsBitmap:
            return QCoreApplication::translate("CoreText",
                                               "Unable to decode DDS image to bitmap for entry %1")
                .arg(path);
        case DecodeCode::Thumbnail:
            return QCoreApplication::translate("CoreText", "Unable to make a thumbnail of entry %1")
                .arg(path);
        case DecodeCode::NotAPicture:
            return QCoreApplication::translate("CoreText",
                                               "%1: no preview can be made of this kind of entry")
                .arg(path);
        case DecodeCode::TooLarge:
            // size is the entry's size and limit the most a preview reads: 900 and 500 for a.dds
            // give "a.dds: 900 bytes, more than a preview reads (500)".
            return QCoreApplication::translate("CoreText",
                                               "%1: %2 bytes, more than a preview reads (%3)")
                .arg(path, N(f.size), N(f.limit));
        case DecodeCode::ReadEntry:
            return QCoreApplication::translate("CoreText", "Unable to read entry %1").arg(path);
        case DecodeCode::ChunkShort:
            return QCoreApplication::translate("CoreText", "chunk at byte %1 is too short")
                .arg(N(f.offset));
        case DecodeCode::NoData:
            return QCoreApplication::translate("CoreText", "No data to decode");
        case DecodeCode::NotDds:
            return QCoreApplication::translate("CoreText", "Not a valid DDS file");
        case DecodeCode::ShortHeader:
            return QCoreApplication::translate("CoreText", "DDS data is shorter than its header");
        case DecodeCode::ShortDx10:
            return QCoreApplication::translate("CoreText",
                                               "DDS data is shorter than its DX10 header");
        case DecodeCode::ShortImages:
            return QCoreApplication::translate(
                "CoreText", "DDS data is shorter than the image data its header announces");
        case DecodeCode::UnknownDxgi:
            return QCoreApplication::translate("CoreText", "Unrecognized DDS DXGI image format");
        case DecodeCode::UnknownFormat:
            return QCoreApplication::translate("CoreText", "Unrecognized DDS image format");
        case DecodeCode::PixelSize:
            return QCoreApplication::translate("CoreText", "Unsupported DDS pixel byte size");
        // In this case size and limit carry the two dimensions, and limit is no bound: 40000 and
        // 64 give "(40000 by 64)". CreateBitmap below uses the two fields in the same way.
        case DecodeCode::TooWide:
            return QCoreApplication::translate("CoreText", "DDS texture is too large (%1 by %2)")
                .arg(N(f.size), N(f.limit));
        case DecodeCode::TooDeep:
            return QCoreApplication::translate("CoreText", "DDS texture is too deep (%1 slices)")
                .arg(N(f.size));
        case DecodeCode::ArrayTooLarge:
            return QCoreApplication::translate("CoreText",
                                               "DDS texture array is too large (%1 elements)")
                .arg(N(f.size));
        case DecodeCode::MipCount:
            return QCoreApplication::translate("CoreText", "DDS mipmap count is out of range (%1)")
                .arg(N(f.size));
        case DecodeCode::NoMemory:
            return QCoreApplication::translate("CoreText", "Not enough memory for the DDS texture");
        case DecodeCode::NoTexture:
            return QCoreApplication::translate("CoreText", "No texture loaded");
        case DecodeCode::NoPixels:
            return QCoreApplication::translate("CoreText", "the texture has no pixels");
        case DecodeCode::CreateBitmap:
            return QCoreApplication::translate("CoreText", "Error creating bitmap (%1 by %2)")
                .arg(N(f.size), N(f.limit));
    }
    return {};
}

// The system's reasons that a write or a read most often meets in the window's language; the
// C library's words (escaped) for the rest.
QString SystemText(int number) {
    // The cases are errno values. A number without a case, 0 included, goes to the lookup at the
    // end.
    switch (number) {
        case EACCES:
            return QCoreApplication::translate("CoreText", "Permission denied");
        case EPERM:
            return QCoreApplication::translate("CoreText", "Operation not permitted");
        case ENOSPC:
            return QCoreApplication::translate("CoreText", "No space left on device");
#ifdef EDQUOT
        // EDQUOT is not among the error macros that standard C++ requires, so a platform may lack
        // it; the case would not compile there without the guard.
        case EDQUOT:
            return QCoreApplication::translate("CoreText", "Disk quota exceeded");
#endif
        case EROFS:
            return QCoreApplication::translate("CoreText", "Read-only file system");
        case ENOENT:
            return QCoreApplication::translate("CoreText", "No such file or directory");
        case EEXIST:
            return QCoreApplication::translate("CoreText", "File exists");
        case EISDIR:
            return QCoreApplication::translate("CoreText", "Is a directory");
        case ENOTDIR:
            return QCoreApplication::translate("CoreText", "Not a directory");
        case ELOOP:
            return QCoreApplication::translate("CoreText", "Too many levels of symbolic links");
        case ENAMETOOLONG:
            return QCoreApplication::translate("CoreText", "File name too long");
        case EFBIG:
            return QCoreApplication::translate("CoreText", "File too large");
        case EIO:
            return QCoreApplication::translate("CoreText", "Input/output error");
        case EMFILE:
            return QCoreApplication::translate("CoreText", "Too many open files");
        case EBUSY:
            return QCoreApplication::translate("CoreText", "Device or resource busy");
        case ENOMEM:
            return QCoreApplication::translate("CoreText", "Cannot allocate memory");
        default:
            break;
    }
    return Q(twFailures::SystemErrorText(number));
}

// The code is a variant that holds one kind at a time, so at most one of these tests succeeds. A
// new kind of code needs a line here, or its failures come out with no wording of their own. Only
// the text of the failure itself is made here; what surrounds it is added by TranslatedFailure.
QString OwnText(const Failure& f) {
    const QString path = Shown(f.path);
    // get_if gives null for a kind that is not held, so each test also fetches the code.
    if (const auto* open = std::get_if<OpenCode>(&f.code)) return OpenText(*open, f, path);
    if (const auto* read = std::get_if<ReadCode>(&f.code)) return ReadText(*read, f);
    if (const auto* name = std::get_if<PathCode>(&f.code)) return PathText(*name, path);
    if (const auto* write = std::get_if<WriteCode>(&f.code)) return WriteText(*write, f, path);
    if (const auto* pack = std::get_if<PackCode>(&f.code)) return PackText(*pack);
    if (const auto* job = std::get_if<JobCode>(&f.code)) return JobText(*job);
    if (const auto* decode = std::get_if<DecodeCode>(&f.code)) return DecodeText(*decode, f, path);
    if (std::holds_alternative<AccountCode>(f.code)) {
        // A layer that still tells its failures as text: its known texts translated.
        const QString text = CoreText(f.text);
        // The text does not contain the path, so it is put in front when there is one: the path
        // a.txt and the text "not found" give "a.txt: not found".
        return f.path.empty() ? text : path + ": " + text;
    }
    return {};
}

}  // namespace

// Gives callers that hold only an error number, and no Failure, the same wording that failures
// use.
QString TranslatedSystemError(int number) {
    return SystemText(number);
}

// Which field matters depends on the kind: the bit-count kinds and D3d read only the number,
// Named, Signed, Astc and FourCC only the name, and Dxgi both. None, and a value outside the enum,
// end as "unknown".
QString TranslatedPictureFormat(const twPictures::PictureFormat& format) {
    using Kind = twPictures::PictureFormat::Kind;
    const QString number = QString::number(format.number);
    const QString name = Shown(format.name);
    switch (format.kind) {
        case Kind::None:
            break;
        case Kind::Png:
            // Not passed to translate, because the name is the same in each language.
            return QStringLiteral("PNG");
        case Kind::Asset:
            return QCoreApplication::translate("CoreText", "asset image");
        case Kind::Named:
            return name;
        case Kind::Signed:
            return QCoreApplication::translate("CoreText", "%1 signed").arg(name);
        case Kind::Rgba:
            // A number of 32 gives "32-bit RGBA".
            return QCoreApplication::translate("CoreText", "%1-bit RGBA").arg(number);
        case Kind::Rgb:
            return QCoreApplication::translate("CoreText", "%1-bit RGB").arg(number);
        case Kind::Masked:
            return QCoreApplication::translate("CoreText", "%1-bit masked pixels").arg(number);
        case Kind::Astc:
            return QCoreApplication::translate("CoreText", "ASTC %1").arg(name);
        case Kind::Dxgi:
            // The name is optional for this kind. Number 200 without a name gives "DXGI format
            // 200"; testing for it avoids an empty pair of parentheses.
            if (format.name.empty()) {
                return QCoreApplication::translate("CoreText", "DXGI format %1").arg(number);
            }
            return QCoreApplication::translate("CoreText", "DXGI format %1 (%2)").arg(number, name);
        case Kind::D3d:
            return QCoreApplication::translate("CoreText", "D3D format %1").arg(number);
        case Kind::FourCC:
            return QCoreApplication::translate("CoreText", "FourCC '%1'").arg(name);
    }
    return QCoreApplication::translate("CoreText", "unknown");
}

// Collects the parts that apply and joins them with commas. A 256 by 128 PNG format with 9 mips
// and the cube map flag gives "256 x 128, PNG, 9 mips, cube map". Empty info gives an empty
// string, not a line of zeros.
QString TranslatedPictureInfo(const twPictures::PictureInfo& info) {
    if (info.Empty()) return {};
    QStringList parts;
    parts << QCoreApplication::translate("CoreText", "%1 x %2").arg(N(info.width), N(info.height))
          << TranslatedPictureFormat(info.format);
    // One and several are separate texts, so that each can be translated in its own form. A count
    // of 0 adds nothing.
    if (info.mips == 1) {
        parts << QCoreApplication::translate("CoreText", "%1 mip").arg(N(info.mips));
    } else if (info.mips > 1) {
        parts << QCoreApplication::translate("CoreText", "%1 mips").arg(N(info.mips));
    }
    // A cube map is named as such and its image count is left out, even when images is above 1.
    if (info.cubeMap) {
        parts << QCoreApplication::translate("CoreText", "cube map");
    } else if (info.images > 1) {
        parts << QCoreApplication::translate("CoreText", "array of %1").arg(N(info.images));
    }
    // Independent of the choice above; a single slice is the ordinary case and is not mentioned.
    if (info.slices > 1) {
        parts << QCoreApplication::translate("CoreText", "%1 slices").arg(N(info.slices));
    }
    return parts.join(", ");
}

// The order is fixed: own text, format, system error, cause. A WriteFile failure for /out/a with
// ENOSPC gives "Unable to write /out/a (No space left on device)", provided WordsItsSystemError
// says that the text does not contain the reason yet.
QString TranslatedFailure(const Failure& failure) {
    QString text = OwnText(failure);
    // Without this test, a failure that has nothing to do with a picture would end in ", unknown".
    // With it, UnknownDxgi and DXGI number 200 give "Unrecognized DDS DXGI image format, DXGI
    // format 200".
    if (failure.format.kind != twPictures::PictureFormat::Kind::None) {
        text += ", " + TranslatedPictureFormat(failure.format);
    }
    // 0 stands for no system error. The second test guards against saying the reason twice: the
    // text for Unreadable, for one, already ends in the system's words.
    if (failure.systemError != 0 && !twFailures::WordsItsSystemError(failure)) {
        text += " (" + SystemText(failure.systemError) + ")";
    }
    // A cause can be present and still test false; it is skipped, so no empty parentheses appear.
    // A cause that the text already includes, as SettingsDefaults does, must be reported by
    // WordsItsCause or it would be shown again.
    if (failure.cause && *failure.cause && !twFailures::WordsItsCause(failure)) {
        // The cause gets its own format, system error and cause in the same way. The calls end
        // with the last cause, so a chain must not lead back to itself.
        const QString inner = TranslatedFailure(*failure.cause);
        // ShortHeader as the cause of Dds for a.dds gives "Unable to decode DDS image for entry
        // a.dds", followed by "DDS data is shorter than its header" either after a colon or in
        // parentheses.
        text += twFailures::JoinsWithColon(failure) ? ": " + inner : " (" + inner + ")";
    }
    return text;
}
