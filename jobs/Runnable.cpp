#include "jobs/Runnable.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "support/Namematch.h"
#include "support/Platform.h"

namespace twJobs {

namespace {

// Extensions of files that run, or install or make something run, when the desktop opens them
// on Windows, Linux or macOS; lower case, by kind.
// clang-format off
const char* const kRunnableExtensions[] = {
    // Windows programs, installers, libraries and launchers
    "application", "appref-ms", "appx", "appxbundle", "bat", "cmd", "com", "cpl", "dll", "drv",
    "exe", "gadget", "hta", "inf", "lnk", "library-ms", "msc", "msi", "msix", "msixbundle",
    "msp", "mst", "ocx", "pif", "reg", "scf", "scr", "settingcontent-ms", "sys", "url", "xbap",
    "xll",
    // Windows scripts
    "ps1", "psm1", "vb", "vbe", "vbs", "js", "jse", "wsf", "wsh", "wsc",
    // Linux programs, installers and launchers
    "appimage", "deb", "desktop", "flatpak", "flatpakref", "flatpakrepo", "kdelnk", "rpm", "run",
    "snap", "so",
    // macOS programs, installers and launchers
    "action", "app", "command", "dmg", "dylib", "mpkg", "pkg", "terminal", "tool", "workflow",
    // Scripts of the interpreters a desktop runs them with
    "applescript", "bash", "csh", "fish", "ksh", "lua", "php", "pl", "pm", "py", "pyc", "pyo",
    "pyw", "pyz", "pyzw", "rb", "scpt", "sh", "tcl", "zsh",
    // Java
    "jar", "jnlp",
    // Documents with macros
    "docm", "dotm", "potm", "ppam", "ppsm", "pptm", "sldm", "xlam", "xlsb", "xlsm", "xltm",
    // Pictures and pages whose scripts run in the browser that shows them
    "htm", "html", "mht", "mhtml", "svg", "svgz", "xht", "xhtml",
};
// clang-format on

std::string JudgedExtension(const std::string& name) {
    std::string trimmed = name;
    while (!trimmed.empty() && (trimmed.back() == '.' || trimmed.back() == ' ')) trimmed.pop_back();
    const size_t dot = trimmed.find_last_of('.');
    if (dot == std::string::npos || dot < NameStart(trimmed)) return {};
    std::string extension = trimmed.substr(dot + 1);
    for (char& c : extension) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return extension;
}

bool StartsWith(const uint8_t* head, size_t size, const char* magic, size_t length) {
    return size >= length && std::memcmp(head, magic, length) == 0;
}

// A desktop entry: its first line that is neither blank nor a comment is "[Desktop Entry]"
// (or the "[KDE Desktop Entry]" of old).
bool IsDesktopEntry(const uint8_t* head, size_t size) {
    size_t i = 0;
    if (StartsWith(head, size, "\xEF\xBB\xBF", 3)) i = 3;
    while (i < size) {
        size_t end = i;
        while (end < size && head[end] != '\n') ++end;
        const char* line = reinterpret_cast<const char*>(head + i);
        const size_t length = end - i;
        if (length > 0 && line[0] != '#' && line[0] != '\r') {
            const auto is = [&](const char* text) {
                const size_t n = std::strlen(text);
                return length >= n && std::memcmp(line, text, n) == 0;
            };
            return is("[Desktop Entry]") || is("[KDE Desktop Entry]");
        }
        i = end + 1;
    }
    return false;
}

RunnableContent JudgeContent(const uint8_t* head, size_t size) {
    if (StartsWith(head, size,
                   "\x7F"
                   "ELF",
                   4) ||
        StartsWith(head, size, "MZ", 2) || StartsWith(head, size, "\xFE\xED\xFA\xCE", 4) ||
        StartsWith(head, size, "\xFE\xED\xFA\xCF", 4) ||
        StartsWith(head, size, "\xCE\xFA\xED\xFE", 4) ||
        StartsWith(head, size, "\xCF\xFA\xED\xFE", 4) ||
        StartsWith(head, size, "\xCA\xFE\xBA\xBE", 4)) {
        return RunnableContent::Program;
    }
    if (StartsWith(head, size, "#!", 2) || StartsWith(head, size, "\xEF\xBB\xBF#!", 5)) {
        return RunnableContent::Script;
    }
    if (StartsWith(head, size, "L\0\0\0\x01\x14\x02\0", 8)) return RunnableContent::Shortcut;
    if (StartsWith(head, size, "!<arch>\ndebian-binary", 21) ||
        StartsWith(head, size, "\xED\xAB\xEE\xDB", 4)) {
        return RunnableContent::Package;
    }
    if (IsDesktopEntry(head, size)) return RunnableContent::DesktopEntry;
    return RunnableContent::None;
}

}  // namespace

RunVerdict JudgeRunnable(const std::string& name, const uint8_t* head, size_t size) {
    RunVerdict verdict;
    const std::string extension = JudgedExtension(name);
    for (const char* runnable : kRunnableExtensions) {
        if (extension == runnable) {
            verdict.content = RunnableContent::Extension;
            verdict.extension = extension;
            return verdict;
        }
    }
    verdict.content = JudgeContent(head, size < kRunnableHeadBytes ? size : kRunnableHeadBytes);
    return verdict;
}

RunVerdict JudgeRunnableFile(const std::string& name, const std::string& path) {
    uint8_t head[kRunnableHeadBytes];
    size_t size = 0;
    std::unique_ptr<FILE, int (*)(FILE*)> file(twPlatform::OpenFile(path, "rb"), &std::fclose);
    if (file) size = std::fread(head, 1, sizeof head, file.get());
    return JudgeRunnable(name, head, size);
}

}  // namespace twJobs
