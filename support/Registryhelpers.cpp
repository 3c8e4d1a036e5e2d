#include "support/Registryhelpers.h"

using twRegistry::ERegistryException;
using twRegistry::TRegistry;

std::string ReadRegistryString(TRegistry& registry, const std::string& name,
                               const std::string& defaultValue) {
    std::string text;
    try {
        text = registry.ReadString(name);
    } catch (const ERegistryException&) {
        // A value of another type is as good as a missing one.
        return defaultValue;
    }
    if (text.empty() || text == "0") return defaultValue;
    return text;
}

int32_t ReadRegistryInteger(TRegistry& registry, const std::string& name, int32_t defaultValue) {
    try {
        return registry.ReadInteger(name);
    } catch (const ERegistryException&) {
        return defaultValue;
    }
}

bool ReadRegistryBool(TRegistry& registry, const std::string& name, bool defaultValue) {
    try {
        return registry.ReadBool(name);
    } catch (const ERegistryException&) {
        return defaultValue;
    }
}
