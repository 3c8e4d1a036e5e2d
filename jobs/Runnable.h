// Whether a file runs or installs code when the desktop opens it, judged by its name and by its
// first bytes. The window never hands such a file to the desktop; it offers to save it instead.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace twJobs {

// What makes a file one that runs or installs code when opened.
enum class RunnableContent {
    None,          // nothing: the desktop may open it
    Extension,     // its extension (RunVerdict::extension) names such a type on some system
    Program,       // a program or shared library (ELF, PE "MZ", Mach-O)
    Script,        // a "#!" first line
    DesktopEntry,  // a desktop entry ("[Desktop Entry]")
    Shortcut,      // a Windows shortcut (.lnk contents)
    Package,       // a Debian or RPM package
};

struct RunVerdict {
    RunnableContent content = RunnableContent::None;
    std::string extension;  // for Extension: the extension as judged, lower case, no dot
    bool Runs() const { return content != RunnableContent::None; }
};

// The verdict for a file called `name` (its archive name) whose contents start with `head`
// (as many of its first bytes as there are, up to kRunnableHeadBytes). The same list counts on
// every system, since an extracted file may be opened anywhere: programs and installers of
// Windows, Linux and macOS (exe, msi, so, dylib, deb, rpm, flatpakref, pkg, ...), scripts run
// by an interpreter the desktop knows (py, pl, rb, lua, sh and bash also without a "#!" line,
// ps1, vbs, js, ...), launchers (desktop, lnk, url, jnlp, ...), documents that carry macros
// (docm, xlsm, pptm, ...) and pictures that run scripts in the browser that shows them (svg).
// Windows ignores trailing dots and spaces, so "a.exe. " is judged as "a.exe".
RunVerdict JudgeRunnable(const std::string& name, const uint8_t* head, size_t size);

// How many first bytes JudgeRunnable looks at.
constexpr size_t kRunnableHeadBytes = 512;

// JudgeRunnable on the file at `path` (called `name` in the archive); a file that cannot be
// read is judged by its name alone.
RunVerdict JudgeRunnableFile(const std::string& name, const std::string& path);

}  // namespace twJobs
