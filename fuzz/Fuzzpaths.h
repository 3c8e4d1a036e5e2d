// The input of fuzz_foldertree and fuzz_extractplan: archive paths, one per line. "\n" ends a
// path; every other byte (NUL, control bytes, "\\", ":", bytes that are not UTF-8) is part of
// it. A line that starts with the byte 0x01 is a repetition, so that short inputs reach very
// deep paths: 0x01, a count (2 bytes, little-endian), then a text that the path repeats count
// times ("\x01\xa0\x86/a" is 100,000 parts of "a").
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// At most maxPaths paths, each cut at maxPathBytes.
std::vector<std::string> PathsFromInput(const uint8_t* data, size_t size, size_t maxPaths,
                                        size_t maxPathBytes);
// The input that PathsFromInput reads back as these paths (none may hold "\n").
std::vector<uint8_t> InputFromPaths(const std::vector<std::string>& paths);
// A line that repeats text count times.
std::string RepeatLine(const std::string& text, uint16_t count);
// The archive image holding one 1-byte stored entry per path, in order; empty when a path is
// too long for the format.
std::vector<uint8_t> ArchiveOfPaths(const std::vector<std::string>& paths);
