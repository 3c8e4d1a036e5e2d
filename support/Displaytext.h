// Names from an archive as a person may safely see them: every byte or character that would
// not show as itself, or that would change how the text around it is shown, is written out
// as an escape instead of being interpreted.
#pragma once

#include <string>

// The text as valid UTF-8 with these written visibly:
//   control bytes 0x00-0x1F and 0x7F          -> \xNN     ("\x0A" for a newline)
//   C1 controls U+0080-U+009F                 -> \uNNNN   ("\u0085")
//   bidirectional marks, embeddings, overrides and isolates
//     U+200E, U+200F, U+202A-U+202E, U+2066-U+2069 -> \uNNNN ("\u202E")
//   bytes that are not part of a valid UTF-8 sequence (also overlong forms, surrogates and
//     code points past U+10FFFF)              -> \xNN     ("\xFF")
//   the backslash itself                      -> kept as it is
// Everything else is copied unchanged, so plain names come back as they are.
std::string DisplayText(const std::string& raw);

// True when DisplayText(raw) differs from raw.
bool NeedsEscaping(const std::string& raw);
