// Whether an extracted file may be handed to the desktop to open. Opening a program, a script,
// a desktop entry or a shortcut would run it, so those are never handed over.
#pragma once

#include <string>

// "" when the file at path (called name in the archive) may be opened by the desktop; else why
// not, as a phrase such as "it is a program (application/x-executable)". Names are judged by
// their extension against the types that run when opened (exe, com, bat, cmd, scr, pif, msi,
// ps1, vbs, js, jse, wsf, hta, lnk, cpl, reg, desktop, jar, appimage and the like) and the
// MIME types that run by name (desktop entries, Windows programs), whatever the platform;
// contents by their MIME type (executables, shared libraries, scripts with a "#!" line,
// desktop entries). A text named .sh without a "#!" line is a text, not a program: the
// desktop opens it in an editor, as the file is never executable.
std::string ReasonNotToOpen(const std::string& name, const std::string& path);
