// Names from an archive as a person may safely see them: every byte or character that would
// not show as itself, or that would change how the text around it is shown, is written out
// as an escape instead of being interpreted. This is the one escaper of text output: the
// window, its log, tovrel-cli's text output and the reasons the jobs give all pass names
// through it. JSON output has a style of its own from the same rule: JsonText.
#pragma once

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <string>

// The text as valid UTF-8 with these written visibly:
//   control bytes 0x00-0x1F and 0x7F          -> \xNN     ("\x0A" for a newline, "\x00")
//   bytes that are not part of a valid UTF-8 sequence (also overlong forms, surrogates and
//     code points past U+10FFFF)              -> \xNN     ("\xFF")
//   characters that show as nothing or move the text around them (IsInvisibleCharacter)
//                                             -> \uNNNN or \UNNNNNN ("\u202E", "\u200B",
//                                                "\U0E0041")
//   spaces at the very end of the text (U+0020 and the other space characters), which a
//     reader cannot see                       -> \x20 or \uNNNN ("trail.exe\x20")
//   the backslash itself                      -> kept as it is
// Everything else is copied unchanged, so plain names come back as they are.
std::string DisplayText(const std::string& raw);

// Characters that never show as themselves: the C1 controls U+0080-U+009F, the format
// characters (Unicode category Cf: zero-width space, joiners, direction marks, embeddings,
// overrides and isolates, the byte order mark, the soft hyphen, the word joiner, invisible
// operators, tags, ...), the line and paragraph separators U+2028 and U+2029, and the fillers
// that show as blank space (U+115F, U+1160, U+3164, U+FFA0).
bool IsInvisibleCharacter(uint32_t code);

// The JSON style of the same rule: the document as JSON text (indent as nlohmann::json's
// dump takes it: -1 on one line), with
//   control characters U+0000-U+001F          -> \u00nn ("\n" and the like), as JSON requires
//   DEL                                       -> \u007f
//   bytes that are not part of a valid UTF-8 sequence
//                                             -> U+FFFD (JSON text is Unicode: a byte that is no
//                                                character cannot be carried)
//   characters IsInvisibleCharacter names     -> \unnnn, past U+FFFF as a surrogate pair
//                                                ("\u202e", "\udb40\udc41")
// and everything else as it is, so a reader's terminal shows the same as DisplayText would
// and a JSON parser gives back the very characters.
std::string JsonText(const nlohmann::json& document, int indent);
