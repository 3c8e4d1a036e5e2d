#include "support/Filesystem.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "support/Platform.h"

// Archive paths are 8-bit texts in UTF-8 here, where no byte of a multi-byte character can be
// taken for "\", "/" or ":", so the searches below work on bytes.

namespace {

bool IsFileSystemDelimiter(char c) {
#ifdef _WIN32
    return c == '\\' || c == '/' || c == ':';
#else
    return c == '/';
#endif
}

std::string& ProgramFolderOverride() {
    static std::string folder;
    return folder;
}

}  // namespace

std::string AddTrailingBackslash(const std::string& path) {
    if (path.empty()) return path;
    if (path.back() == kPathSeparator) return path;
    return path + kPathSeparator;
}

std::string ExtractPathFileName(const std::string& path) {
    const size_t cut = path.find_last_of("/\\:");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::string ExtractPathFolder(const std::string& path, bool toForwardSlashes) {
#ifndef _WIN32
    // A file-system path here: "\" and ":" are ordinary characters of its names.
    if (!toForwardSlashes) {
        const size_t slash = path.rfind('/');
        return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    }
#endif
    const size_t cut = path.find_last_of("/\\:");
    if (cut == std::string::npos) return std::string();
    std::string folder = path.substr(0, cut + 1);
    const char separator = toForwardSlashes ? '/' : kPathSeparator;
    std::replace_if(
        folder.begin(), folder.end(), [](char c) { return c == '/' || c == '\\'; }, separator);
    return folder;
}

std::string ExtractFileSystemName(const std::string& path) {
    for (size_t i = path.size(); i > 0; --i) {
        if (IsFileSystemDelimiter(path[i - 1])) return path.substr(i);
    }
    return path;
}

std::string GetProgramFolder() {
    if (!ProgramFolderOverride().empty()) return AddTrailingBackslash(ProgramFolderOverride());
    const std::string program = twPlatform::GetProgramPath();
    size_t cut = program.size();
    while (cut > 0 && !IsFileSystemDelimiter(program[cut - 1])) --cut;
    return AddTrailingBackslash(program.substr(0, cut));
}

std::string GetCacheFolder() {
    return GetProgramFolder() + "cache" + kPathSeparator;
}

bool IsOwnProgramFolder(const std::string& folder) {
    std::string path = folder;
    while (path.size() > 1 && IsFileSystemDelimiter(path.back())) path.pop_back();
    const auto lower = [](std::string text) {
        for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return text;
    };
    const std::string name = lower(ExtractFileSystemName(path));
    for (const char* shared : {"bin", "sbin", "games", "libexec"}) {
        if (name == shared) return false;
    }
    // Under a prefix: the prefix itself, or a path that goes on below it.
    const auto under = [&](std::string prefix) {
        while (prefix.size() > 1 && IsFileSystemDelimiter(prefix.back())) prefix.pop_back();
        if (prefix.empty()) return false;
#ifdef _WIN32
        const std::string text = lower(path);
        prefix = lower(prefix);
        std::replace(prefix.begin(), prefix.end(), '/', '\\');
        std::string candidate = text;
        std::replace(candidate.begin(), candidate.end(), '/', '\\');
#else
        const std::string& candidate = path;
#endif
        return candidate.compare(0, prefix.size(), prefix) == 0 &&
               (candidate.size() == prefix.size() ||
                IsFileSystemDelimiter(candidate[prefix.size()]));
    };
#ifdef _WIN32
    for (const char* variable :
         {"ProgramFiles", "ProgramFiles(x86)", "ProgramW6432", "SystemRoot"}) {
        const char* value = std::getenv(variable);
        if (value && *value && under(value)) return false;
    }
#else
    for (const char* prefix : {"/usr", "/bin", "/sbin", "/lib", "/lib32", "/lib64", "/libexec",
                               "/opt", "/snap", "/nix", "/gnu", "/app"}) {
        if (under(prefix)) return false;
    }
#endif
    return true;
}

std::string ResolveCacheFolder() {
    const std::string beside = GetCacheFolder();
    if (IsOwnProgramFolder(GetProgramFolder()) && twPlatform::CreateFolders(beside) &&
        twPlatform::IsWritableFolder(beside)) {
        return beside;
    }
    const std::string user = AddTrailingBackslash(twPlatform::GetUserCacheFolder()) + "Tovrel" +
                             kPathSeparator + "cache" + kPathSeparator;
    // Whether this works shows when a file is created there; the caller reports that.
    twPlatform::CreateFolders(user);
    return user;
}

twPlatform::OutputFolder ArchiveCacheFolder(const std::string& archiveName) {
    return twPlatform::OutputFolder(ResolveCacheFolder(), {archiveName});
}

void SetProgramFolderOverride(const std::string& folder) {
    ProgramFolderOverride() = folder;
}
