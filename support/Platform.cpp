#include "support/Platform.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace twPlatform {

std::string GetProgramPath() {
#ifdef _WIN32
    char buffer[MAX_PATH * 4];
    DWORD n = GetModuleFileNameA(nullptr, buffer, sizeof buffer);
    return std::string(buffer, n);
#else
    std::error_code error;
    auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : path.string();
#endif
}

bool PathExists(const std::string& path) {
    if (path.empty()) return false;
    std::error_code error;
    return std::filesystem::exists(std::filesystem::u8path(path), error);
}

void RemoveRegularFile(const std::string& path) {
    if (path.empty()) return;
    std::error_code error;
    const auto native = std::filesystem::u8path(path);
    if (std::filesystem::is_regular_file(std::filesystem::symlink_status(native, error))) {
        std::filesystem::remove(native, error);
    }
}

bool CreateFolders(const std::string& path) {
    if (path.empty()) return false;
    std::error_code error;
    const fs::path native = fs::u8path(path);
    fs::create_directories(native, error);
    return fs::is_directory(native, error);
}

bool IsWritableFolder(const std::string& path) {
    std::error_code error;
    const fs::path native = fs::u8path(path);
    if (path.empty() || !fs::is_directory(native, error)) return false;
#ifdef _WIN32
    const fs::perms perms = fs::status(native, error).permissions();
    return !error && (perms & fs::perms::owner_write) != fs::perms::none;
#else
    // access() also answers for read-only mounts and for the super-user.
    return ::access(native.c_str(), W_OK | X_OK) == 0;
#endif
}

void RemoveExecutePermission(const std::string& path) {
    if (path.empty()) return;
    std::error_code error;
    const fs::path native = fs::u8path(path);
    // Never a device or a folder: those keep the permissions they have.
    if (!fs::is_regular_file(native, error)) return;
    fs::permissions(native, fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                    fs::perm_options::remove, error);
}

namespace {

std::string XdgFolder(const char* variable, const char* fallback) {
    const char* value = std::getenv(variable);
    if (value && *value == '/') return value;
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : ".") + "/" + fallback;
}

}  // namespace

std::string GetUserConfigFolder() {
#ifdef _WIN32
    const char* appData = std::getenv("APPDATA");
    return appData ? appData : ".";
#else
    return XdgFolder("XDG_CONFIG_HOME", ".config");
#endif
}

std::string GetUserCacheFolder() {
#ifdef _WIN32
    const char* local = std::getenv("LOCALAPPDATA");
    return local ? local : ".";
#else
    return XdgFolder("XDG_CACHE_HOME", ".cache");
#endif
}

std::tm LocalTimeNow() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &now);
#else
    localtime_r(&now, &local);
#endif
    return local;
}

}  // namespace twPlatform
