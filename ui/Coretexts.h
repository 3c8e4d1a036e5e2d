// The core's texts that still come as English in the window's language: the file-system layer's
// own accounts (see twFailures::AccountCode). Failures the core gives as values are worded by
// TranslatedFailure (Failuretexts.h) instead. The window matches such a text against
// the core's templates and shows the template's translation with the same arguments put in.
#pragma once

#include <QString>
#include <string>

// text in the window's language: archive names and paths in it escaped (DisplayText), inner
// core texts translated in turn. A text of no template comes back escaped and unchanged.
QString CoreText(const std::string& text);
