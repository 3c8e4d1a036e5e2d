#include "ui/Safeopen.h"

#include <QCoreApplication>
#include <QMimeDatabase>
#include <QMimeType>
#include <QString>
#include <algorithm>
#include <cctype>

namespace {

// Extensions of files that run, or make something run, when the desktop opens them.
const char* const kRunnableExtensions[] = {
    "exe", "com",     "bat",         "cmd",      "scr",       "pif",
    "msi", "msp",     "mst",         "ps1",      "psm1",      "vbs",
    "vbe", "js",      "jse",         "wsf",      "wsh",       "wsc",
    "hta", "lnk",     "cpl",         "reg",      "msc",       "inf",
    "scf", "url",     "application", "gadget",   "appref-ms", "settingcontent-ms",
    "jar", "desktop", "kdelnk",      "appimage", "run",       "dll",
    "sys", "drv",     "ocx",         "xbap",     "xll",       "library-ms"};

// Types that run by their name alone, whatever the contents hold.
const char* const kRunnableByName[] = {
    "application/x-desktop",    "application/x-ms-dos-executable", "application/x-msdownload",
    "application/x-msi",        "application/x-ms-shortcut",       "application/x-java-archive",
    "application/vnd.appimage", "application/x-iso9660-appimage"};

// MIME types whose contents run; their sub-types (scripting languages are sub-classes of
// application/x-executable) count too.
const char* const kRunnableTypes[] = {
    "application/x-executable",       "application/x-pie-executable",
    "application/x-sharedlib",        "application/x-shellscript",
    "application/x-desktop",          "application/x-ms-dos-executable",
    "application/x-msdownload",       "application/x-msi",
    "application/x-ms-shortcut",      "application/x-java-archive",
    "application/vnd.appimage",       "application/x-iso9660-appimage",
    "application/x-executable-script"};

std::string Extension(const std::string& name) {
    const size_t dot = name.find_last_of('.');
    if (dot == std::string::npos) return std::string();
    std::string extension = name.substr(dot + 1);
    // Windows ignores trailing dots and spaces: "a.exe." and "a.exe " run as a.exe.
    while (!extension.empty() && (extension.back() == '.' || extension.back() == ' ')) {
        extension.pop_back();
    }
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension;
}

template <size_t N>
bool IsRunnableType(const QMimeType& type, const char* const (&types)[N]) {
    for (const char* name : types) {
        if (type.inherits(QString::fromLatin1(name))) return true;
    }
    return false;
}

}  // namespace

std::string ReasonNotToOpen(const std::string& name, const std::string& path) {
    // Trailing dots and spaces are stripped from the name as well.
    std::string trimmed = name;
    while (!trimmed.empty() && (trimmed.back() == '.' || trimmed.back() == ' ')) trimmed.pop_back();
    const std::string extension = Extension(trimmed);
    for (const char* runnable : kRunnableExtensions) {
        if (extension == runnable) {
            return QCoreApplication::translate("Safeopen", "files of type .%1 run when opened")
                .arg(QString::fromStdString(extension))
                .toStdString();
        }
    }
    static const QMimeDatabase database;
    const QMimeType byName =
        database.mimeTypeForFile(QString::fromStdString(trimmed), QMimeDatabase::MatchExtension);
    if (IsRunnableType(byName, kRunnableByName)) {
        return QCoreApplication::translate("Safeopen", "it is a program or script (%1)")
            .arg(byName.name())
            .toStdString();
    }
    const QMimeType byContent =
        database.mimeTypeForFile(QString::fromStdString(path), QMimeDatabase::MatchContent);
    if (IsRunnableType(byContent, kRunnableTypes)) {
        return QCoreApplication::translate("Safeopen", "it is a program or script (%1)")
            .arg(byContent.name())
            .toStdString();
    }
    return std::string();
}
