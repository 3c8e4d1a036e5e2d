// The core's texts that still come as English in the window's language: pictures' descriptions
// and decode failures, the preview's reasons, the file-system layer's own accounts (see
// twFailures::AccountCode) and the core's log lines. Failures the core gives as values are
// worded by TranslatedFailure (Failuretexts.h) instead. The window matches such a text against
// the core's templates and shows the template's translation with the same arguments put in.
#pragma once

#include <QString>
#include <string>

// text in the window's language: archive names and paths in it escaped (DisplayText), inner
// core texts translated in turn. A text of no template comes back escaped and unchanged.
QString CoreText(const std::string& text);

// A picture's description ("512 x 256, DXT5, 10 mips, cube map") part by part, each part as
// CoreText shows it.
QString CorePictureInfo(const std::string& info);

// A log line the core wrote itself ("timestamp: text"): the text translated when it is one
// of the core's own log lines, the line unchanged otherwise.
std::string CoreLogLine(const std::string& line);
