// The current user's settings store, with the calls of a registry: keys by absolute path
// ("\software\maker\program"), typed values (strings and 32-bit numbers).
// On Windows it is the registry itself: the key under HKEY_CURRENT_USER, strings as REG_SZ
// (UTF-16, converted from and to UTF-8 here), numbers as REG_DWORD; writes go to the registry
// at once. Elsewhere a key is one JSON file under the user's configuration folder: the key
// "\software\tarnwell\Tovrel" is <config>/tarnwell/Tovrel.json. Each value keeps its type.
// Writes are collected in memory and stored atomically (temporary file, flush, rename) when
// the key is closed; a damaged file reads as an empty key and is replaced at the next store.
#pragma once

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>

namespace twRegistry {

// Raised when a value is missing, of another type, or cannot be read.
class ERegistryException : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class TRegistry {
  public:
    // Access to the current user's settings.
    TRegistry() = default;
    ~TRegistry();
    TRegistry(const TRegistry&) = delete;
    TRegistry& operator=(const TRegistry&) = delete;

    // Opens the key (closing any open one). With canCreate a missing key is created.
    // False when the path is not a usable key path or the key is missing and not created.
    bool OpenKey(const std::string& key, bool canCreate);
    // Stores the changes made since the open, then closes the key.
    void CloseKey();

    bool ValueExists(const std::string& name) const;
    // A missing value yields ""; a value of another type raises ERegistryException.
    std::string ReadString(const std::string& name) const;
    // A missing value or one of another type raises ERegistryException.
    int32_t ReadInteger(const std::string& name) const;
    // ReadInteger() != 0.
    bool ReadBool(const std::string& name) const;

    // Writing without an open key raises ERegistryException.
    void WriteString(const std::string& name, const std::string& value);
    void WriteInteger(const std::string& name, int32_t value);
    void WriteBool(const std::string& name, bool value);

    // The file that holds a key where keys are files (not on Windows), or "" when the path
    // is not a usable key path.
    static std::string KeyFile(const std::string& key);

  private:
#ifdef _WIN32
    void* key = nullptr;  // the open HKEY
#endif
    struct Value {
        bool isString = false;
        std::string text;
        uint32_t number = 0;
    };
    bool Store();

    bool open = false;
    bool dirty = false;
    std::string filePath;
    std::map<std::string, Value> values;
};

}  // namespace twRegistry
