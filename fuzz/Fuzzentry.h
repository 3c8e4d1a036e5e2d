// The input of fuzz_entry: the entry's size (4 bytes, little-endian) and then the bytes that
// lie at the entry's offset. The same input is read as a stored and as a chunked entry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The archive image holding one entry "fuzz.bin" made from the input, or empty when the input
// is too short to hold a size.
std::vector<uint8_t> EntryArchiveFromInput(uint8_t compression, const uint8_t* input, size_t size);
// An input for an entry of `size` bytes whose data is `bytes`.
std::vector<uint8_t> EntryInput(int32_t size, const std::vector<uint8_t>& bytes);
