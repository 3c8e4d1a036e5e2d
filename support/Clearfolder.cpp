// POSIX: each folder opened relative to the one above it, never through a link.
#include "support/Clearfolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

namespace twPlatform {

namespace {

// Deeper than any archive path gets; below it a folder is left as it is.
constexpr int kMaxClearDepth = 256;

// Removes what is in the open folder `dir`, whose path inside the cleared folder is `prefix`
// ("" or ending with "/"); true when all of it went.
bool ClearAt(int dir, const std::string& prefix, int depth, std::vector<NotRemoved>* left) {
    const auto keep = [&](const std::string& path, int errorNumber) {
        left->push_back(NotRemoved{path, errorNumber});
        return false;
    };
    const int copy = fcntl(dir, F_DUPFD_CLOEXEC, 0);
    DIR* listing = copy >= 0 ? fdopendir(copy) : nullptr;
    if (!listing) {
        const int errorNumber = errno;
        if (copy >= 0) close(copy);
        return keep(prefix.empty() ? prefix : prefix.substr(0, prefix.size() - 1), errorNumber);
    }
    std::vector<std::string> names;
    while (const dirent* d = readdir(listing)) {
        const std::string name = d->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    closedir(listing);
    bool all = true;
    for (const std::string& name : names) {
        const std::string path = prefix + name;
        struct stat info;
        if (fstatat(dir, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT) all = keep(path, errno);
            continue;
        }
        if (!S_ISDIR(info.st_mode)) {
            // A link too: unlinkat removes the link, never what it leads to.
            if (unlinkat(dir, name.c_str(), 0) != 0 && errno != ENOENT) all = keep(path, errno);
            continue;
        }
        if (depth >= kMaxClearDepth) {
            all = keep(path, ENAMETOOLONG);
            continue;
        }
        // O_NOFOLLOW: a folder replaced by a link since it was looked at is not entered.
        const int child =
            openat(dir, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (child < 0) {
            all = keep(path, errno);
            continue;
        }
        const bool emptied = ClearAt(child, path + "/", depth + 1, left);
        close(child);
        if (!emptied) {
            all = false;
        } else if (unlinkat(dir, name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT) {
            all = keep(path, errno);
        }
    }
    return all;
}

}  // namespace

std::vector<NotRemoved> ClearFolder(const std::string& folder) {
    std::vector<NotRemoved> left;
    const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) {
        if (errno != ENOENT) left.push_back(NotRemoved{"", errno});
        return left;
    }
    ClearAt(dir, "", 0, &left);
    close(dir);
    return left;
}

}  // namespace twPlatform
