// Emptying a folder (the cache folder) without ever leaving it through a link.
#pragma once

#include <string>
#include <vector>

namespace twPlatform {

// What could not be removed from a folder being cleared: its path relative to that folder
// (names joined with "/"; empty for the folder itself) and the system's error number.
struct NotRemoved {
    std::string path;
    int systemError = 0;
};
// Removes everything inside `folder` and keeps the folder itself (its own path is the caller's
// choice and may pass through links; nothing at all is there is nothing to do). Inside it,
// nothing is entered through a symbolic link (on Windows any reparse point): a link is removed
// itself, never what it leads to. Goes on past what cannot be removed (a file another program
// holds on some systems, a folder without permission) and lists it; a folder is listed only when
// what was in it is all gone. Empty when everything went.
std::vector<NotRemoved> ClearFolder(const std::string& folder);

}  // namespace twPlatform
