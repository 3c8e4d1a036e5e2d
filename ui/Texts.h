// The window's one bridge between the program's 8-bit UTF-8 texts and Qt's strings.
#pragma once

#include <QString>
#include <string>

#include "support/Displaytext.h"

// A text of the program's own (messages, captions, file-system paths the user chose).
inline QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

// A name or path from an archive: control characters, direction marks and bytes that are not
// UTF-8 written out visibly (DisplayText), never interpreted.
inline QString Shown(const std::string& raw) {
    return QString::fromStdString(DisplayText(raw));
}
