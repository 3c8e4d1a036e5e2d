// Path helpers. Archive paths use "/" or "\" between folders and ":" ends a folder part;
// file-system paths use the platform's separator ("\" on Windows, "/" elsewhere).
#pragma once

#include <string>

#include "support/Platform.h"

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
// True when `folder` (a program's folder) is a folder of the program's own, a portable copy
// unpacked somewhere, rather than a folder it shares with other programs: not a folder named
// bin, sbin, games or libexec (/usr/local/bin, ~/.local/bin, /opt/x/bin), and on POSIX
// systems not under /usr, /bin, /sbin, /lib, /lib32, /lib64, /libexec, /opt, /snap, /nix, /gnu
// or /app; on Windows not under %ProgramFiles%, %ProgramFiles(x86)%, %ProgramW6432% or
// %SystemRoot%.
bool IsOwnProgramFolder(const std::string& folder);
// The folder that extracted entries go to, created with its parents where possible:
// GetCacheFolder() for a program in a folder of its own (IsOwnProgramFolder) when that can be
// created and written; else, whoever runs the program (the super-user too), "Tovrel/cache/"
// under the user's cache folder.
std::string ResolveCacheFolder();
// The cache folder of one archive: ResolveCacheFolder(), then `archiveName` (the archive's
// shown file name), which ConfinedFolder::Open enters never through a link.
twPlatform::OutputFolder ArchiveCacheFolder(const std::string& archiveName);
// Tests: GetProgramFolder() answers folder (given with or without its trailing separator)
// instead of the program's own; the empty text restores the real one.
void SetProgramFolderOverride(const std::string& folder);
