// Which names a Windows file system gives back as they are. Checked on every platform, so an
// archive extracts to the same files wherever it is extracted.
#pragma once

#include <string>

#include "support/Failure.h"

// True when `part` (one path component, UTF-8) can be created on Windows and named again by
// the same text: not empty, "." or "..", no control byte (0x00-0x1F) and none of < > : " / \ | ? *
// (":" would name an alternate data stream), not ending in "." or " " (Windows drops those),
// and not a device name (CON, PRN, AUX, NUL, CONIN$, CONOUT$, COM0-COM9, LPT0-LPT9, also with the
// superscript digits ¹ ² ³), with any extension and in any letter case ("nul.txt", "Com1.tar.gz"),
// also when trailing spaces or dots follow the device name ("CON .txt"). Otherwise false with
// *reason (when given) saying why (a PathCode: NotAName, WindowsControl, WindowsColon,
// WindowsCharacter, WindowsTrailing, WindowsDevice).
bool IsSafeWindowsName(const std::string& part, twFailures::Failure* reason);
