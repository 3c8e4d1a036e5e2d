// Entry data for the benchmarks that is neither trivial nor incompressible.
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

// Short runs of random bytes from a small alphabet between copies of earlier bytes.
inline std::vector<uint8_t> EntryData(std::mt19937& random, size_t size) {
    std::vector<uint8_t> data(size);
    size_t i = 0;
    while (i < data.size()) {
        const size_t run = 8 + random() % 56;
        if (i > 4096 && random() % 2) {
            const size_t from = i - 1 - random() % 4096;
            for (size_t k = 0; k < run && i < data.size(); ++k) data[i++] = data[from + k];
        } else {
            for (size_t k = 0; k < run && i < data.size(); ++k) {
                data[i++] = static_cast<uint8_t>(random() % 48);
            }
        }
    }
    return data;
}
