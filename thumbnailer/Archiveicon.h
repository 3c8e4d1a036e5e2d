// The archive icon as PNG bytes, rendered from data/example.tarnwell.Tovrel.svg at build time.
#pragma once

#include <cstddef>
#include <cstdint>

extern const uint8_t kArchiveIconPng[];
extern const size_t kArchiveIconPngSize;
