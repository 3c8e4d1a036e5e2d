// Shared by the seed writers of make_fuzz_seeds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Writes one seed file `name` into the target's seed folder `dir` (which exists).
void WriteSeed(const std::string& dir, const std::string& name, const std::vector<uint8_t>& bytes);
