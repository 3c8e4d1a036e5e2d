// Readers that fall back to a default when a registry value is missing or unreadable.
#pragma once

#include <cstdint>
#include <string>

#include "support/Registry.h"

// The stored text; the default when it is missing, empty, exactly "0" or not a string.
std::string ReadRegistryString(twRegistry::TRegistry& registry, const std::string& name,
                               const std::string& defaultValue);
// The stored 32-bit number; the default when it is missing or of another type.
int32_t ReadRegistryInteger(twRegistry::TRegistry& registry, const std::string& name,
                            int32_t defaultValue);
// The stored number != 0; the default when it is missing or of another type.
bool ReadRegistryBool(twRegistry::TRegistry& registry, const std::string& name, bool defaultValue);
