// Windows: std::filesystem over wide paths; a reparse point is removed, never entered.
#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

// clang-format off
#include <windows.h>
// clang-format on

#include "support/Clearfolder.h"
#include "support/Platform.h"

namespace twPlatform {

std::vector<NotRemoved> ClearFolder(const std::string& folder) {
    namespace fs = std::filesystem;
    std::vector<NotRemoved> left;
    const auto errnoOf = [](const std::error_code& code) {
        return code.category() == std::system_category()
                   ? ErrnoOfError(static_cast<DWORD>(code.value()))
                   : code.value();
    };
    const fs::path base = NativePath(folder);
    std::error_code code;
    const fs::file_status status = fs::status(base, code);
    if (status.type() == fs::file_type::not_found) return left;
    if (code || !fs::is_directory(status)) {
        left.push_back(NotRemoved{"", code ? errnoOf(code) : ENOTDIR});
        return left;
    }
    // Everything inside, each folder before what is in it; a reparse point is not entered.
    std::vector<fs::path> found;
    fs::recursive_directory_iterator it(base, fs::directory_options::skip_permission_denied, code),
        end;
    for (; !code && it != end; it.increment(code)) {
        if (IsLink(FromWide(it->path().wstring()))) it.disable_recursion_pending();
        found.push_back(it->path());
    }
    if (code) left.push_back(NotRemoved{"", errnoOf(code)});
    const auto relative = [&](const fs::path& path) {
        std::string text;
        for (const fs::path& part : path.lexically_relative(base)) {
            if (!text.empty()) text += '/';
            text += FromWide(part.wstring());
        }
        return text;
    };
    // The deepest first; a folder whose contents stayed is not listed itself.
    for (auto path = found.rbegin(); path != found.rend(); ++path) {
        std::error_code removeCode;
        fs::remove(*path, removeCode);
        if (!removeCode) continue;
        const std::string text = relative(*path);
        if (!left.empty() && left.back().path.compare(0, text.size() + 1, text + "/") == 0) {
            continue;
        }
        left.push_back(NotRemoved{text, errnoOf(removeCode)});
    }
    return left;
}

}  // namespace twPlatform
