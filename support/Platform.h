// The few operating-system calls the core needs. Every POSIX or Win32 call lives in Platform.cpp.
#pragma once

#include <ctime>
#include <string>

namespace twPlatform {

// Full path of the running program's own file; empty if it cannot be found.
std::string GetProgramPath();
// True when something (file or folder) exists at path.
bool PathExists(const std::string& path);
// Removes path when it is a regular file; anything else (a folder, a device) stays.
void RemoveRegularFile(const std::string& path);
// The user's configuration folder ($XDG_CONFIG_HOME, else ~/.config), no trailing separator.
std::string GetUserConfigFolder();
// The user's cache folder ($XDG_CACHE_HOME, else ~/.cache), no trailing separator.
std::string GetUserCacheFolder();

// Creates the folder with any missing parents; true when a folder is there afterwards.
bool CreateFolders(const std::string& path);
// True when path is a folder this process may create files in.
bool IsWritableFolder(const std::string& path);
// Clears every execute bit of path when it is a regular file; anything else stays as it is.
void RemoveExecutePermission(const std::string& path);

// The current local date and time.
std::tm LocalTimeNow();

}  // namespace twPlatform
