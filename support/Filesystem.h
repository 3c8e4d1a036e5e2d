// Path helpers. Archive paths use "/" or "\" between folders and ":" ends a folder part;
// file-system paths use the platform's separator ("\" on Windows, "/" elsewhere).
#pragma once

#include <string>

// The platform's file-system separator.
#ifdef _WIN32
constexpr char kPathSeparator = '\\';
#else
constexpr char kPathSeparator = '/';
#endif

// "" for "", the path itself when its last byte is the platform separator, else path + separator.
std::string AddTrailingBackslash(const std::string& path);
// Name part of an archive path: after the last "/", "\" or ":" (the whole text when none).
std::string ExtractPathFileName(const std::string& path);
// Folder part of a path with its trailing delimiter ("/", "\" and ":" end a folder part).
// toForwardSlashes true: every separator becomes "/" (archive folders, "a/b/" for a\b\c.dds).
// toForwardSlashes false: the folder of a file-system path, in the platform's own terms (on
// Windows "/" becomes "\"; elsewhere only "/" separates and "\" and ":" are name characters).
std::string ExtractPathFolder(const std::string& path, bool toForwardSlashes);
// Name part of a file-system path: after the last platform delimiter.
std::string ExtractFileSystemName(const std::string& path);
// Folder of the running program's file, ending with the platform separator.
std::string GetProgramFolder();
// GetProgramFolder() + "cache" + separator. Only composes the path.
std::string GetCacheFolder();
// The folder that extracted entries go to, created with its parents where possible:
// GetCacheFolder() when that can be created and written, else "Tovrel/cache/" under the
// user's cache folder (a program installed in a system folder cannot write beside itself).
std::string ResolveCacheFolder();
// Tests: GetProgramFolder() answers folder (given with or without its trailing separator)
// instead of the program's own; the empty text restores the real one.
void SetProgramFolderOverride(const std::string& folder);
