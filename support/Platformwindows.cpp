// The Windows branch of support/Platform: wide-character Win32 calls only, paths converted
// from UTF-8 at this boundary. Built on Windows alone.
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// clang-format off
#include <windows.h>
#include <winternl.h>
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>
// clang-format on

#include "support/Platform.h"
#include "support/Tempfile.h"
#include "support/Windowsnames.h"

namespace fs = std::filesystem;

namespace twPlatform {

namespace {

// Paths of this many characters or more need the "\\?\" form (CreateDirectory's limit is
// MAX_PATH less room for an 8.3 name).
constexpr size_t kLongPath = MAX_PATH - 12;

// Asks the system for the message of a Win32 error code and cuts the line break, spaces and full
// stop from its end, so that callers can set it behind a colon: "Access is denied.\r\n" becomes
// "Access is denied". A code with no message, or one with nothing left after the cut, gives "error
// N" instead. Read GetLastError before any other call that may change it.
std::string ErrorText(DWORD code) {
    wchar_t* text = nullptr;
    const DWORD n = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring message = n && text ? std::wstring(text, n) : std::wstring();
    // FORMAT_MESSAGE_ALLOCATE_BUFFER makes the system allocate the text, and LocalFree is the call
    // that must give it back; the copy in message is taken before that.
    if (text) LocalFree(text);
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' ||
                                message.back() == L' ' || message.back() == L'.')) {
        message.pop_back();
    }
    return message.empty() ? "error " + std::to_string(code) : FromWide(message);
}

// Besides being an answer from the system, ConfinedFolder::Open uses this value itself for a name
// it refuses, so both end in the same message.
constexpr NTSTATUS kStatusNotADirectory = static_cast<NTSTATUS>(0xC0000103L);
// The one status that makes WriteFileFrom try another name, for its temporary file and for
// numbered names alike; any other failure ends those loops.
constexpr NTSTATUS kStatusNameCollision = static_cast<NTSTATUS>(0xC0000035L);

// Native calls return an NTSTATUS and set no last error, so the status is first turned into the
// Win32 code whose message ErrorText looks up.
std::string StatusText(NTSTATUS status) {
    return ErrorText(RtlNtStatusToDosError(status));
}

// Goes through the Win32 code so that ErrnoOfError stays the only table: a full disk arrives as
// ERROR_DISK_FULL and leaves as ENOSPC.
int ErrnoOfStatus(NTSTATUS status) {
    return ErrnoOfError(RtlNtStatusToDosError(status));
}

bool IsSeparator(wchar_t c) {
    return c == L'\\' || c == L'/';
}

// Reads a variable in two calls; an unset variable and an empty one both give an empty string.
std::wstring Environment(const wchar_t* name) {
    // With no buffer the call returns the size including the terminator, while the second call
    // returns the length without it: for "C:\Temp" the size is 8 and n is 7.
    const DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
    if (size == 0) return std::wstring();
    std::wstring value(size, L'\0');
    const DWORD n = GetEnvironmentVariableW(name, &value[0], size);
    // When the variable grew between the two calls, n is the larger size now needed and the buffer
    // holds no usable value, so the result is made empty.
    value.resize(n < size ? n : 0);
    return value;
}

// Win32 marks a missing handle in two ways, null and INVALID_HANDLE_VALUE. unique_ptr filters out
// only null, so the other is tested here; that lets the result of CreateFileW be wrapped before it
// is checked.
struct HandleCloser {
    void operator()(void* h) const {
        if (h && h != INVALID_HANDLE_VALUE) CloseHandle(h);
    }
};
using UniqueHandle = std::unique_ptr<void, HandleCloser>;

// Opens or creates `name` relative to the folder `parent`, as openat does: the name is one
// component, and a reparse point under it is opened itself, never followed.
NTSTATUS OpenRelative(HANDLE parent, const std::wstring& name, ACCESS_MASK access,
                      ULONG disposition, ULONG options, HANDLE* result) {
    // A counted string: Length is in bytes, needs no terminator and has 16 bits, so a name must
    // stay below 32768 characters. Buffer points into name, which has to live until the call
    // returns.
    UNICODE_STRING text;
    text.Buffer = const_cast<wchar_t*>(name.c_str());
    text.Length = static_cast<USHORT>(name.size() * sizeof(wchar_t));
    text.MaximumLength = text.Length;
    OBJECT_ATTRIBUTES attributes;
    // The parent handle as root makes the name relative to that open folder, whatever happens to
    // the folder's path meanwhile. Case is ignored, as Win32 lookups do by default.
    InitializeObjectAttributes(&attributes, &text, OBJ_CASE_INSENSITIVE, parent, nullptr);
    IO_STATUS_BLOCK io{};
    // SYNCHRONIZE goes with FILE_SYNCHRONOUS_IO_NONALERT: together they make later reads and
    // writes on the handle block until done, which the plain WriteFile call in WriteFileFrom
    // counts on. Since FILE_OPEN_REPARSE_POINT opens a link itself and succeeds, a caller that
    // must not pass through one has to look at the attributes afterwards.
    return NtCreateFile(
        result, access | SYNCHRONIZE, &attributes, &io, nullptr, FILE_ATTRIBUTE_NORMAL,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, disposition,
        options | FILE_OPEN_REPARSE_POINT | FILE_SYNCHRONOUS_IO_NONALERT, nullptr, 0);
}

bool Attributes(HANDLE handle, BY_HANDLE_FILE_INFORMATION* info) {
    return GetFileInformationByHandle(handle, info) != 0;
}

// Renames the open file `file` to `name` in the folder `folder`, replacing what is there (a
// file or a link itself; a folder stays and the rename fails) unless `replace` is false (then
// it fails with STATUS_OBJECT_NAME_COLLISION where anything is). The native call: the Win32
// SetFileInformationByHandle takes the name for a path of the current folder in some systems.
NTSTATUS RenameRelative(HANDLE file, HANDLE folder, const std::wstring& name, bool replace = true) {
    // The structure ends in a name of variable length, so the buffer is its fixed size plus the
    // name. The structure already counts one character, which leaves a little zeroed room at the
    // end.
    const size_t bytes = sizeof(FILE_RENAME_INFO) + name.size() * sizeof(wchar_t);
    std::vector<unsigned char> buffer(bytes, 0);
    auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    info->ReplaceIfExists = replace ? TRUE : FALSE;
    info->RootDirectory = folder;
    // In bytes, not characters: "a.txt" gives 10.
    info->FileNameLength = static_cast<DWORD>(name.size() * sizeof(wchar_t));
    std::memcpy(info->FileName, name.data(), name.size() * sizeof(wchar_t));
    IO_STATUS_BLOCK io{};
    return NtSetInformationFile(file, &io, info, static_cast<ULONG>(bytes), FileRenameInformation);
}

// Marks the file for deletion; its name goes once the handle is closed, which stays the owner's
// task. The handle must have been opened with DELETE access.
void DeleteOpenFile(HANDLE file) {
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = TRUE;
    SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition);
}

// True for a name that can be only one step of a path. The explicit length 3 is needed because the
// set of forbidden characters ends in a NUL, which would otherwise end the literal early and drop
// out of the search.
bool IsPlainName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

}  // namespace

// The C library's error number for a Win32 error, as far as callers tell them apart: a full
// disk is ENOSPC, as elsewhere.
int ErrnoOfError(unsigned long code) {
    // Zero stays zero, and WriteFileFrom relies on it: when the producer gives up without a write
    // error, the number it reports is 0. Codes not listed become EIO.
    switch (code) {
        case 0:
            return 0;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return ENOSPC;
        case ERROR_ACCESS_DENIED:
            return EACCES;
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
            return ENOENT;
        default:
            return EIO;
    }
}

void* MapLargePages(size_t length, int* systemError) {
    // Committed pages of the system's own size, zero and 64 KiB aligned: large pages need a
    // privilege users do not have.
    void* block = VirtualAlloc(nullptr, length, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    // *systemError is touched only on failure, so a caller should look at the returned pointer
    // first.
    if (!block) *systemError = ENOMEM;
    return block;
}

void UnmapLargePages(void* block, size_t length) {
    (void)length;
    // MEM_RELEASE demands a size of 0 and gives back the whole reservation, which is why length
    // goes unused here.
    if (block) VirtualFree(block, 0, MEM_RELEASE);
}

// Measures first, then converts into a string of exactly that length. The byte count is passed
// explicitly, so no terminator is counted and a NUL inside the text is kept; "é" is two bytes and
// becomes one unit.
std::wstring ToWide(const std::string& utf8) {
    // The system call treats a length of 0 as an error, so empty text is answered here.
    if (utf8.empty()) return std::wstring();
    const int size = static_cast<int>(utf8.size());
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
    std::wstring wide(static_cast<size_t>(n), L'\0');
    if (n > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, &wide[0], n);
    return wide;
}

// The mirror of ToWide, with the same two passes. The last two arguments have to be null for
// CP_UTF8, which takes no replacement character.
std::string FromWide(const std::wstring& wide) {
    if (wide.empty()) return std::string();
    const int size = static_cast<int>(wide.size());
    const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<size_t>(n), '\0');
    if (n > 0) WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, &utf8[0], n, nullptr, nullptr);
    return utf8;
}

std::wstring ToWidePath(const std::string& utf8) {
    std::wstring path = ToWide(utf8);
    for (wchar_t& c : path) {
        if (c == L'/') c = L'\\';
    }
    // The limit works out to 260 - 12 = 248 characters. A shorter path goes on as it is, relative
    // or not, and one that already has the prefix is not given a second.
    if (path.size() < kLongPath || path.rfind(L"\\\\?\\", 0) == 0) return path;
    // "\\?\" turns off every rewriting of the path, so it is made absolute and free of "." and
    // ".." first.
    const DWORD size = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    // Where the path cannot be made absolute it is returned without the prefix, and the call that
    // uses it then reports the error.
    if (size == 0) return path;
    std::wstring full(size, L'\0');
    const DWORD n = GetFullPathNameW(path.c_str(), size, &full[0], nullptr);
    // A success returns the length without the terminator, so n is below size; n at or above size
    // means the buffer was too small.
    if (n == 0 || n >= size) return path;
    full.resize(n);
    if (full.size() >= 2 && IsSeparator(full[0]) && IsSeparator(full[1])) {
        return L"\\\\?\\UNC\\" + full.substr(2);  // \\server\share\... -> \\?\UNC\server\share\...
    }
    return L"\\\\?\\" + full;
}

uint32_t ToLowerCase(uint32_t c) {
    wchar_t in[2];
    int length = 1;
    // Half of a surrogate pair is no character by itself, so it is returned unchanged.
    if (c >= 0xD800 && c <= 0xDFFF) return c;
    if (c < 0x10000) {
        in[0] = static_cast<wchar_t>(c);
    } else if (c <= 0x10FFFF) {
        // Splits a code point above U+FFFF into a surrogate pair. For U+10400 the offset is 0x400:
        // its upper bits give 0xD800 + 1 = 0xD801 and its lower ten bits 0xDC00 + 0.
        in[0] = static_cast<wchar_t>(0xD800 + ((c - 0x10000) >> 10));
        in[1] = static_cast<wchar_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        length = 2;
    } else {
        return c;
    }
    wchar_t out[4];
    const int n = LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_LOWERCASE, in, length, out, 4, nullptr,
                                nullptr, 0);
    // The mapping counts only when as many units come back as went in. A failed call (n is 0) or a
    // result of another length falls through to c itself.
    if (n == 1 && length == 1) return static_cast<uint32_t>(out[0]);
    if (n == 2 && length == 2 && out[0] >= 0xD800 && out[0] <= 0xDBFF) {
        // Joins the pair again: 0xD801 and 0xDC28 give 0x10000 + (1 << 10) + 0x28 = 0x10428.
        return 0x10000 + ((static_cast<uint32_t>(out[0]) - 0xD800) << 10) +
               (static_cast<uint32_t>(out[1]) - 0xDC00);
    }
    return c;
}

// Built from wide text, so the path type does no conversion through the ANSI code page.
std::filesystem::path NativePath(const std::string& utf8) {
    return fs::path(ToWidePath(utf8));
}

// Returns null on failure as std::fopen does; the caller closes the stream.
std::FILE* OpenFile(const std::string& path, const char* mode) {
    return _wfopen(ToWidePath(path).c_str(), ToWide(mode).c_str());
}

std::vector<std::string> GetArguments(int argc, char** argv) {
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    // When the command line cannot be split, argv serves as the fallback, in the code page it came
    // in. The test of argc keeps a negative count from making a reversed range.
    if (!wide) return std::vector<std::string>(argv, argv + (argc > 0 ? argc : 0));
    std::vector<std::string> arguments;
    for (int i = 0; i < count; ++i) arguments.push_back(FromWide(wide[i]));
    // The array and the strings it points to are one allocation, so a single call frees them, and
    // only after each string has been copied.
    LocalFree(wide);
    return arguments;
}

void PrepareStandardStreams() {
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    // The output code page belongs to the console rather than to the process, so other programs
    // attached to that console see the change too.
    SetConsoleOutputCP(CP_UTF8);
}

// Grows the buffer until the whole name fits. Empty when the system refuses, or when even a buffer
// of 32768 characters or more is too small.
std::string GetProgramPath() {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, &buffer[0], static_cast<DWORD>(buffer.size()));
        if (n == 0) return std::string();
        // A name that was cut off returns n equal to the buffer size, so only a smaller n proves
        // that the name is whole.
        if (n < buffer.size()) {
            buffer.resize(n);
            break;
        }
        // Doubling from 260 gives 520, 1040 and so on up to 33280. That last size is still tried,
        // and only then does the search end.
        if (buffer.size() >= 32768) return std::string();
        buffer.resize(buffer.size() * 2);
    }
    // Shown and composed as a plain path: the long-path prefix is ours to add where needed.
    if (buffer.rfind(L"\\\\?\\UNC\\", 0) == 0) {
        // Drops the 8 characters of the prefix and puts back the two backslashes:
        // "\\?\UNC\server\share\a.exe" becomes "\\server\share\a.exe". This case must be tested
        // before the shorter prefix, which matches as well and would leave
        // "UNC\server\share\a.exe".
        buffer = L"\\\\" + buffer.substr(8);
    } else if (buffer.rfind(L"\\\\?\\", 0) == 0) {
        buffer = buffer.substr(4);
    }
    return FromWide(buffer);
}

bool IsWritableFolder(const std::string& path) {
    if (path.empty()) return false;
    const std::wstring folder = ToWidePath(path);
    const DWORD attributes = GetFileAttributesW(folder.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        return false;
    }
    // The folder's access rules decide (Program Files is read-only for users whatever its
    // attributes say): a file created there and removed at once gives the answer.
    std::wstring probe = folder;
    // A folder given with its separator, such as "C:\", must not get a second one.
    if (!IsSeparator(probe.back())) probe += L'\\';
    probe += L".tovrel-write-check-" + std::to_wstring(GetCurrentProcessId());
    // CREATE_NEW cannot open or harm a file already there, and FILE_FLAG_DELETE_ON_CLOSE has the
    // system remove the probe when its handle closes, even if the process ends first.
    HANDLE file = CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    // A file that already has the probe's name counts as a yes. The name carries the process id,
    // so two processes asking at once do not meet.
    if (file == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_EXISTS;
    CloseHandle(file);
    return true;
}

// APPDATA is the part of the profile that can follow the user to other machines, which suits
// settings. When it is unset, its usual place below the profile folder is composed instead.
std::string GetUserConfigFolder() {
    std::wstring folder = Environment(L"APPDATA");
    if (folder.empty()) folder = Environment(L"USERPROFILE") + L"\\AppData\\Roaming";
    return FromWide(folder);
}

// LOCALAPPDATA stays on this machine, which suits data that can be made again.
std::string GetUserCacheFolder() {
    std::wstring folder = Environment(L"LOCALAPPDATA");
    if (folder.empty()) folder = Environment(L"USERPROFILE") + L"\\AppData\\Local";
    return FromWide(folder);
}

std::tm LocalTimeNow() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    // The Windows form takes the result first and fills the caller's structure, so no static
    // buffer is shared between threads.
    localtime_s(&local, &now);
    return local;
}

bool StandardErrorIsTerminal() {
    return _isatty(_fileno(stderr)) != 0;
}

// The steps are chained so that the first failure ends them: Commit, which gives the file its
// name, runs only after every byte was written. The error text is dropped, as the caller gets only
// true or false.
bool ReplaceFileAtomically(const std::string& path, const std::string& bytes) {
    TempFile file;
    std::string error;
    return file.Create(path, &error, 0600, Durability::Synced) &&
           file.Write(bytes.data(), bytes.size(), &error) && file.Commit(&error);
}

std::FILE* OpenRegularFileNoFollow(const std::string& path, std::string* problem) {
    std::string why;
    // Gives the rest of the function somewhere to write its reason, so no later line has to test
    // for null.
    if (!problem) problem = &why;
    // The reparse point itself when the last component is one; then it is refused below.
    HANDLE handle = CreateFileW(ToWidePath(path).c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        *problem = ErrorText(GetLastError());
        return nullptr;
    }
    BY_HANDLE_FILE_INFORMATION info;
    // The questions go to the open handle, not to the path, so what is tested is what will be read
    // even if the name changes hands meanwhile. In the message the reparse point is asked before
    // the folder, because a junction has both attributes.
    if (!Attributes(handle, &info) || GetFileType(handle) != FILE_TYPE_DISK ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))) {
        *problem = (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ? "a symbolic link"
                   : (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)   ? "a folder"
                                                                          : "a device";
        CloseHandle(handle);
        return nullptr;
    }
    // From here the descriptor owns the handle, and after _fdopen the stream owns the descriptor.
    // Each failure therefore closes only the outermost owner: CloseHandle while there is no
    // descriptor, _close while there is no stream.
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY | _O_BINARY);
    if (fd < 0) {
        CloseHandle(handle);
        *problem = "not enough memory";
        return nullptr;
    }
    std::FILE* file = _fdopen(fd, "rb");
    if (!file) _close(fd);
    return file;
}

twFailures::FileKind NonRegularKind(const std::string& path) {
    using twFailures::FileKind;
    std::error_code code;
    const std::filesystem::file_status status = std::filesystem::status(NativePath(path), code);
    // A missing file ends as Unknown either way, through the error code or through the default
    // case below.
    if (code) return FileKind::Unknown;
    switch (status.type()) {
        case std::filesystem::file_type::directory:
            return FileKind::Folder;
        case std::filesystem::file_type::fifo:
            return FileKind::Fifo;
        case std::filesystem::file_type::block:
        case std::filesystem::file_type::character:
            return FileKind::Device;
        case std::filesystem::file_type::socket:
            return FileKind::Socket;
        default:
            return FileKind::Unknown;
    }
}

// Windows reaches long paths through the "\\?\" prefix: whole paths, each step asked for
// reparse points.
FolderReader::~FolderReader() = default;

// Keeps only the path and no handle, so every later OpenFile and Walk looks the folder up again by
// name. A failed call leaves the earlier root as it was.
bool FolderReader::Open(const std::string& path, std::string* error) {
    std::error_code code;
    if (!std::filesystem::is_directory(NativePath(path), code)) {
        *error = "Unable to open folder " + path + ": " + (code ? code.message() : "not a folder");
        return false;
    }
    root = path;
    return true;
}

FoundKind FolderReader::OpenFile(const std::vector<std::string>& components, std::FILE** file,
                                 std::string* error) const {
    *file = nullptr;
    // Grows by one name per round: with root "out" and the components "a" and "b.txt" it is
    // "out/a", then "out/a/b.txt".
    std::string path = root;
    for (size_t k = 0; k < components.size(); ++k) {
        path += "/" + components[k];
        // Asked before status, which follows links and would describe the target instead.
        if (IsLink(path)) return FoundKind::Link;
        std::error_code code;
        const auto status = std::filesystem::status(NativePath(path), code);
        // Tested before the error code, because a missing name may set that code too and has to
        // come out as Missing, not as Failed.
        if (status.type() == std::filesystem::file_type::not_found) return FoundKind::Missing;
        if (code) {
            *error = code.message();
            return FoundKind::Failed;
        }
        const bool last = k + 1 == components.size();
        // A file where a folder belongs means that nothing can lie below it, which FoundKind
        // counts as Missing.
        if (!last && !std::filesystem::is_directory(status)) return FoundKind::Missing;
        if (last && !std::filesystem::is_regular_file(status)) return FoundKind::Other;
    }
    *file = OpenRegularFileNoFollow(path, error);
    // OpenRegularFileNoFollow checks the type once more on the open file, so a name that was
    // exchanged after the tests above is refused, with the reason in *error.
    return *file ? FoundKind::File : FoundKind::Failed;
}

bool FolderReader::Walk(
    const std::function<void(const std::vector<std::string>&, FoundKind)>& visit,
    std::string* error) const {
    namespace fs = std::filesystem;
    // The iterator builds its entries on this base, long-path prefix included, so the prefix
    // cancels out when the relative part is taken below.
    const fs::path base = NativePath(root);
    std::error_code code;
    // Without options the iterator treats a folder it may not read as an error instead of skipping
    // it, and so the walk ends with false.
    fs::recursive_directory_iterator it(base, fs::directory_options::none, code), end;
    for (; !code && it != end; it.increment(code)) {
        const std::string path = FromWide(it->path().wstring());
        if (IsLink(path)) {
            // The link is still reported below; this only keeps the iterator from stepping into
            // the folder it points at.
            it.disable_recursion_pending();
        } else if (fs::is_directory(it->symlink_status(code))) {
            // Folders are not reported. The iterator enters this one at the next increment.
            continue;
        }
        std::vector<std::string> components;
        // For the base "C:\out" the entry "C:\out\a\b.txt" gives the components "a" and "b.txt",
        // the form OpenFile takes.
        for (const fs::path& part : it->path().lexically_relative(base)) {
            components.push_back(FromWide(part.wstring()));
        }
        visit(components, IsLink(path)                                    ? FoundKind::Link
                          : fs::is_regular_file(it->symlink_status(code)) ? FoundKind::File
                                                                          : FoundKind::Other);
    }
    // A failure part of the way leaves the names visited before it with the caller, so the visits
    // are complete only when the result is true.
    if (code) *error = "Unable to open folder " + root + ": " + code.message();
    return !code;
}

ConfinedFolder::~ConfinedFolder() {
    if (handle) CloseHandle(handle);
}

bool ConfinedFolder::Open(const OutputFolder& where, std::string* error) {
    // The old folder is closed before anything is tried. After a failed Open the object therefore
    // holds none, and the other methods refuse to work instead of writing to the earlier folder.
    if (handle) CloseHandle(handle);
    handle = nullptr;
    const std::string& path = where.path;
    // The result is not needed: if the folder could not be created, opening it just below fails
    // and gives the reason.
    CreateFolders(path);
    // FILE_FLAG_BACKUP_SEMANTICS is what lets CreateFileW open a folder at all. The flag that
    // opens a reparse point itself is left out on purpose here, so links on the way of the
    // caller's own path are followed.
    HANDLE folder =
        CreateFileW(ToWidePath(path).c_str(), FILE_LIST_DIRECTORY | FILE_TRAVERSE | SYNCHRONIZE,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                    FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (folder == INVALID_HANDLE_VALUE) {
        *error = "Unable to open folder " + path + ": " + ErrorText(GetLastError());
        return false;
    }
    BY_HANDLE_FILE_INFORMATION info;
    // The same flags open an ordinary file just as well, so the attributes have to confirm a
    // folder.
    if (!Attributes(folder, &info) || !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        CloseHandle(folder);
        *error = "Unable to open folder " + path + ": not a folder";
        return false;
    }
    // The names below, each relative to the one above and never through a reparse point.
    UniqueHandle current(folder);
    for (const std::string& name : where.below) {
        HANDLE next = nullptr;
        // A name that is not one plain step never reaches the system. FILE_OPEN_IF opens the
        // folder or creates it, and FILE_DIRECTORY_FILE refuses a file of that name.
        const NTSTATUS status =
            IsPlainName(name) && IsSafeWindowsName(name, nullptr)
                ? OpenRelative(current.get(), ToWide(name), FILE_LIST_DIRECTORY | FILE_TRAVERSE,
                               FILE_OPEN_IF, FILE_DIRECTORY_FILE, &next)
                : kStatusNotADirectory;
        if (!NT_SUCCESS(status)) {
            *error = "Unable to open folder " + where.Text() + ": " +
                     (status == kStatusNotADirectory ? name + " is a link or not a folder"
                                                     : StatusText(status));
            return false;
        }
        UniqueHandle opened(next);
        // A junction is a folder too and passes FILE_DIRECTORY_FILE. It was opened itself, not its
        // target, so its attribute shows here and the path ends before anything below it is
        // touched.
        if (!Attributes(next, &info) || (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ||
            !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
            *error = "Unable to open folder " + where.Text() + ": " + name +
                     " is a link or not a folder";
            return false;
        }
        // Closes the folder above only now, when the one below is already open and no longer needs
        // it.
        current = std::move(opened);
    }
    // The member takes over the handle only on full success; every earlier return lets current
    // close it.
    handle = current.release();
    return true;
}

// Remembers the file by volume and file index, not by name, so it stays protected after being
// renamed. There is room for one file: a second call replaces the first, and a file that cannot be
// identified leaves the protection off. WriteFileFrom reads these fields without a lock, so call
// this before other threads write.
void ConfinedFolder::ProtectFile(const std::string& path) {
    FileIdentity identity;
    protectedFile = GetFileIdentity(path, &identity) && identity.size >= 0;
    protectedDevice = identity.device;
    protectedInode = identity.inode;
}

bool ConfinedFolder::FreeSpace(uint64_t* bytes) const {
    if (!handle) return false;
    // The volume of the open folder, as the path names it.
    std::wstring path(MAX_PATH, L'\0');
    DWORD n = GetFinalPathNameByHandleW(handle, &path[0], static_cast<DWORD>(path.size()), 0);
    if (n >= path.size()) {
        // When the buffer is too small, n is the size needed rather than a length, so the second
        // call gets enough room.
        path.resize(n + 1);
        n = GetFinalPathNameByHandleW(handle, &path[0], static_cast<DWORD>(path.size()), 0);
    }
    if (n == 0 || n >= path.size()) return false;
    path.resize(n);
    // GetDiskFreeSpaceExW requires the closing backslash for a network share, and it does no harm
    // on a drive.
    if (path.back() != L'\\') path += L'\\';
    ULARGE_INTEGER available;
    // The first figure is what the calling user may still use, which can be less than the free
    // space of the disk when quotas apply.
    if (!GetDiskFreeSpaceExW(path.c_str(), &available, nullptr, nullptr)) return false;
    *bytes = available.QuadPart;
    return true;
}

bool ConfinedFolder::Occupied(const std::vector<std::string>& components) const {
    if (!handle || components.empty()) return false;
    // Owns the folders opened on the way, while current is only a view: at first it is the
    // object's own handle, which must not be closed here.
    UniqueHandle owned;
    HANDLE current = handle;
    for (size_t i = 0; i < components.size(); ++i) {
        if (!IsPlainName(components[i]) || !IsSafeWindowsName(components[i], nullptr)) {
            return false;
        }
        const bool last = i + 1 == components.size();
        HANDLE next = nullptr;
        // The last name as whatever it is (a reparse point is opened itself); the folders
        // above it as folders only.
        const NTSTATUS status =
            OpenRelative(current, ToWide(components[i]),
                         last ? FILE_READ_ATTRIBUTES : FILE_LIST_DIRECTORY | FILE_TRAVERSE,
                         FILE_OPEN, last ? 0 : FILE_DIRECTORY_FILE, &next);
        // Every refusal counts as not occupied, not only a missing name, so false is no promise
        // that a write will succeed.
        if (!NT_SUCCESS(status)) return false;
        UniqueHandle opened(next);
        // Being able to open the last name is the whole answer; what kind of thing it is does not
        // matter.
        if (last) return true;
        BY_HANDLE_FILE_INFORMATION info;
        if (!Attributes(next, &info) || (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
            return false;
        }
        // The order matters: the assignment closes the folder above, which was needed until next
        // was open, and then current moves on to the handle that owned keeps alive.
        owned = std::move(opened);
        current = next;
    }
    return false;
}

// Works in stages: check the names, go down the folders, fill a temporary file in the last one,
// and rename it. A failure after the temporary file exists deletes it, but folders created on the
// way stay.
bool ConfinedFolder::WriteFileFrom(const std::vector<std::string>& components,
                                   const std::function<bool(const PieceWriter&)>& produce,
                                   std::string* error, int* errorNumber, Placing placing,
                                   std::string* placed) const {
    *errorNumber = 0;
    if (!handle) {
        *error = "No folder open";
        return false;
    }
    if (components.empty()) {
        *error = "No file name";
        return false;
    }
    // All names are checked before the first folder is created, so a bad last component does not
    // leave new folders behind.
    for (const std::string& c : components) {
        if (!IsPlainName(c) || !IsSafeWindowsName(c, nullptr)) {
            *error = "Unsafe name \"" + c + "\"";
            return false;
        }
    }
    // Folder by folder, each opened relative to the one above and never through a reparse
    // point (a symbolic link or a junction), as openat with O_NOFOLLOW does.
    UniqueHandle owned;
    HANDLE current = handle;
    for (size_t i = 0; i + 1 < components.size(); ++i) {
        HANDLE next = nullptr;
        // FILE_OPEN_IF makes a missing folder and opens an existing one in a single step, so two
        // threads writing below the same new folder do not fail each other.
        const NTSTATUS status =
            OpenRelative(current, ToWide(components[i]), FILE_LIST_DIRECTORY | FILE_TRAVERSE,
                         FILE_OPEN_IF, FILE_DIRECTORY_FILE, &next);
        if (!NT_SUCCESS(status)) {
            *errorNumber = ErrnoOfStatus(status);
            *error = status == kStatusNotADirectory
                         ? components[i] + " is a link or not a folder"
                         : "Unable to create folder " + components[i] + ": " + StatusText(status);
            return false;
        }
        UniqueHandle opened(next);
        BY_HANDLE_FILE_INFORMATION info;
        if (!Attributes(next, &info) || (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ||
            !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
            *error = components[i] + " is a link or not a folder";
            return false;
        }
        owned = std::move(opened);
        current = next;
    }

    // A fresh file (never an existing file or link) under an unforeseeable name, renamed over
    // the final name.
    const std::string& finalName = components.back();
    HANDLE out = nullptr;
    NTSTATUS status = 0;
    // Only a name that is already taken is worth another try, and each try asks for a new name.
    // Any other status, success included, ends the loop.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::wstring temporary = ToWide(TemporaryName(finalName));
        // FILE_CREATE fails where anything exists, so no other file is ever opened here. DELETE
        // access is needed twice later on: for the rename and for DeleteOpenFile.
        status = OpenRelative(current, temporary, GENERIC_WRITE | DELETE, FILE_CREATE,
                              FILE_NON_DIRECTORY_FILE, &out);
        if (status != kStatusNameCollision) break;
    }
    if (!NT_SUCCESS(status)) {
        *errorNumber = ErrnoOfStatus(status);
        *error = "Unable to create " + finalName + ": " + StatusText(status);
        return false;
    }
    UniqueHandle file(out);
    DWORD writeError = 0;
    const PieceWriter writePiece = [&](const uint8_t* data, size_t size) {
        // WriteFile takes a 32-bit count, so a large piece goes out in parts of at most 1 GiB: 2.5
        // GiB take three calls. Once writeError is set, every later call returns false without
        // touching the file.
        for (size_t done = 0; done < size && writeError == 0;) {
            const DWORD piece = static_cast<DWORD>(std::min<size_t>(size - done, 1u << 30));
            DWORD n = 0;
            // The leading colons pick the Win32 function; without them the name would mean this
            // class's own WriteFile.
            if (!::WriteFile(out, data + done, piece, &n, nullptr)) {
                writeError = GetLastError();
            } else if (n == 0) {
                // A success that wrote nothing would repeat this loop without end, so it is made
                // an error.
                writeError = ERROR_WRITE_FAULT;
            }
            done += n;
        }
        return writeError == 0;
    };
    const bool produced = produce(writePiece);
    // Both are tested because a producer may overlook the false it got from a write and still
    // return true.
    if (!produced || writeError != 0) {
        // The file vanishes when the handle is closed on return, which also covers the failure
        // cases further down.
        DeleteOpenFile(out);
        *errorNumber = ErrnoOfError(writeError);
        if (writeError != 0 || produced) {
            *error = "Unable to write " + finalName +
                     (writeError ? ": " + ErrorText(writeError) : std::string());
        } else {
            error->clear();  // the producer stopped: it knows why
        }
        return false;
    }
    // Never replace the file this folder was told to protect (the archive being read), by
    // identity: a link or another name for it counts as well.
    if (protectedFile && placing == Placing::Replace) {
        // Only Placing::Replace needs this, since a NewName rename never replaces anything. If the
        // name cannot be opened there is no identity to compare, and the rename decides.
        HANDLE existing = nullptr;
        if (NT_SUCCESS(OpenRelative(current, ToWide(finalName), FILE_READ_ATTRIBUTES, FILE_OPEN, 0,
                                    &existing))) {
            UniqueHandle closer(existing);
            BY_HANDLE_FILE_INFORMATION info;
            // The index comes in two halves and is joined exactly as in IdentityOfHandle, from
            // which the remembered value was taken: high 1 and low 2 give 0x100000002. A second
            // hard link to the file has the same index and is recognised.
            if (Attributes(existing, &info) && info.dwVolumeSerialNumber == protectedDevice &&
                ((uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow) == protectedInode) {
                DeleteOpenFile(out);
                *error = "Unable to create " + finalName + " (it is the open PAK file)";
                return false;
            }
        }
    }
    if (placing == Placing::NewName) {
        // Each name taken by a rename that fails where anything is: nothing is replaced.
        status = kStatusNameCollision;
        // The status is set to a collision beforehand so that the first round runs. With
        // "notes.txt" taken, number 1 fails and number 2 tries "notes (2).txt"; success or any
        // other error ends the search.
        for (int number = 1; number <= kMaxNumberedName && status == kStatusNameCollision;
             ++number) {
            const std::string candidate = NumberedName(finalName, number);
            status = RenameRelative(out, current, ToWide(candidate), false);
            if (NT_SUCCESS(status) && placed) *placed = candidate;
        }
        // Still a collision after the last number means that all the names were taken.
        if (status == kStatusNameCollision) *errorNumber = EEXIST;
    } else {
        status = RenameRelative(out, current, ToWide(finalName));
        if (NT_SUCCESS(status) && placed) *placed = finalName;
    }
    if (!NT_SUCCESS(status)) {
        DeleteOpenFile(out);
        *error = "Unable to create " + finalName + ": " + StatusText(status);
        return false;
    }
    return true;
}

bool ReadSmallRegularFile(const std::string& path, size_t maxBytes, std::string* bytes,
                          twFailures::Failure* problem) {
    using twFailures::Failure;
    using twFailures::OpenCode;
    bytes->clear();
    *problem = Failure();
    // Takes the code as an argument, so the caller reads GetLastError before building the Failure
    // can change it.
    const auto unreadable = [&](DWORD code) {
        *problem = Failure(OpenCode::Unreadable, path).System(ErrnoOfError(code));
    };
    const auto tooLarge = [&] {
        *problem = Failure(OpenCode::TooLarge, path).Sizes(static_cast<int64_t>(maxBytes));
    };
    // Without FILE_FLAG_BACKUP_SEMANTICS a folder could not be opened and would look like a
    // refused access; with it, the test below can report NotRegular.
    UniqueHandle file(CreateFileW(ToWidePath(path).c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (file.get() == INVALID_HANDLE_VALUE) {
        const DWORD e = GetLastError();
        // For a missing file *problem stays empty, and that is how the caller tells it from a
        // failure, as both return false.
        if (e != ERROR_FILE_NOT_FOUND && e != ERROR_PATH_NOT_FOUND) {
            unreadable(e);
        }
        return false;
    }
    BY_HANDLE_FILE_INFORMATION info;
    if (!Attributes(file.get(), &info)) {
        unreadable(GetLastError());
        return false;
    }
    if (GetFileType(file.get()) != FILE_TYPE_DISK ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        *problem = Failure(OpenCode::NotRegular, path);
        return false;
    }
    const uint64_t size = (uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
    // Refused by its measured size before any buffer is made for it.
    if (size > maxBytes) {
        tooLarge();
        return false;
    }
    // One byte more than allowed tells a file that grew since it was measured.
    bytes->resize(static_cast<size_t>(size) + 1);
    size_t done = 0;
    // The buffer is one byte longer than the measured size, so a file that has not changed fits,
    // and a last read of 0 bytes ends the loop. With 100 bytes and a limit of 1000 the buffer is
    // 101. If the file has grown and fills it, the size goes to 202 and so on, at most to 1001.
    for (;;) {
        if (done == bytes->size()) {
            // Only a file longer than the limit can fill the extra byte, so this catches one that
            // grew past it while being read.
            if (done > maxBytes) {
                tooLarge();
                bytes->clear();
                return false;
            }
            bytes->resize(std::min(bytes->size() * 2, maxBytes + 1));
        }
        DWORD n = 0;
        const DWORD want = static_cast<DWORD>(std::min<size_t>(bytes->size() - done, 1u << 30));
        if (!ReadFile(file.get(), &(*bytes)[done], want, &n, nullptr)) {
            unreadable(GetLastError());
            bytes->clear();
            return false;
        }
        if (n == 0) break;
        done += n;
    }
    // Cuts off the unused end, so the string holds exactly the bytes read, even if the file shrank
    // meanwhile.
    bytes->resize(done);
    return true;
}

bool IsLink(const std::string& path) {
    if (path.empty()) return false;
    const DWORD attributes = GetFileAttributesW(ToWidePath(path).c_str());
    // The failure value has all its bits set and would pass for a reparse point, so it is excluded
    // first. The attributes are those of the link itself, and a missing name is no link.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

bool RenameReplacing(const std::string& from, const std::string& to) {
    // MOVEFILE_WRITE_THROUGH returns only once the move has reached the disk. Copying is not
    // allowed for, so a rename to another volume fails instead of turning into a slow copy that is
    // not atomic.
    return MoveFileExW(ToWidePath(from).c_str(), ToWidePath(to).c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

bool IsSameFile(const std::string& a, const std::string& b) {
    FileIdentity x, y;
    // If either file cannot be identified the answer is false, so two paths to the same missing
    // file are not the same file here.
    return GetFileIdentity(a, &x) && GetFileIdentity(b, &y) && IsSameFile(x, y);
}

namespace {

// Fills *identity only on success; on failure it keeps what it held, which in a fresh FileIdentity
// is a size of -1. The handle is borrowed and stays open.
bool IdentityOfHandle(HANDLE handle, FileIdentity* identity) {
    BY_HANDLE_FILE_INFORMATION info;
    if (handle == INVALID_HANDLE_VALUE || !GetFileInformationByHandle(handle, &info)) return false;
    identity->device = info.dwVolumeSerialNumber;
    identity->inode = (uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
    identity->size = static_cast<int64_t>((uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow);
    const uint64_t ticks =
        (uint64_t{info.ftLastWriteTime.dwHighDateTime} << 32) | info.ftLastWriteTime.dwLowDateTime;
    identity->modifiedNs = static_cast<int64_t>(ticks * 100);
    return true;
}

}  // namespace

bool GetFileIdentity(const std::string& path, FileIdentity* identity) {
    if (path.empty()) return false;
    // An access of 0 asks for the attributes alone, so this works even while another program holds
    // the file without sharing. FILE_FLAG_BACKUP_SEMANTICS admits folders, and links are followed
    // to their target.
    UniqueHandle handle(CreateFileW(ToWidePath(path).c_str(), 0,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    return IdentityOfHandle(handle.get(), identity);
}

bool GetOpenFileIdentity(std::FILE* file, FileIdentity* identity) {
    if (!file) return false;
    // The stream keeps owning this handle, so it must not be wrapped in a UniqueHandle, which
    // would close the file under the stream.
    return IdentityOfHandle(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file))), identity);
}

uint32_t LowerCaseCodePoint(uint32_t c) {
    // One UTF-16 unit: the invariant locale's table covers the Basic Multilingual Plane.
    if (c > 0xFFFF || (c >= 0xD800 && c <= 0xDFFF)) return c;
    const wchar_t unit = static_cast<wchar_t>(c);
    wchar_t lower = 0;
    // There is room for exactly one unit, so a failure or any longer result gives c itself; U+00C9
    // becomes U+00E9.
    if (LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_LOWERCASE, &unit, 1, &lower, 1, nullptr, nullptr,
                      0) != 1) {
        return c;
    }
    return static_cast<uint16_t>(lower);
}

}  // namespace twPlatform
