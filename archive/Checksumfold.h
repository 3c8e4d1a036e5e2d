// The archive checksum over large buffers with carry-less multiplication, where the processor
// has it. Used by ComputeChecksum; gives exactly its results.
#pragma once

#include <cstddef>
#include <cstdint>

namespace twVX9 {

// True when FoldedChecksum can run on this processor.
bool CanFoldChecksum();
// ComputeChecksum of `length` (at least 256) bytes. Only when CanFoldChecksum().
uint32_t FoldedChecksum(const uint8_t* data, size_t length);

}  // namespace twVX9
