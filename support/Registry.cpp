#include "support/Registry.h"

#include <cctype>
#include <filesystem>
#include <limits>
#include <system_error>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/Logger.h"
#include "support/Platform.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace twRegistry {

namespace {

bool EqualsIgnoreCase(const std::string& a, const char* b) {
    size_t i = 0;
    for (; i < a.size() && b[i]; ++i) {
        const auto x = static_cast<unsigned char>(a[i]);
        const auto y = static_cast<unsigned char>(b[i]);
        if (std::tolower(x) != std::tolower(y)) return false;
    }
    return i == a.size() && !b[i];
}

// A key file is a few hundred bytes; anything larger is not one of ours.
constexpr size_t kMaxKeyFileSize = 1 << 20;

// Reads the key's file; anything that is not a JSON object of strings and 32-bit numbers
// counts as damaged, and a damaged file is an empty key. Only a regular file of at most
// kMaxKeyFileSize is read: a folder, FIFO, device or huge file there is an empty key too, and
// says so in one log line.
bool LoadValues(const std::string& path, nlohmann::json& document) {
    std::string text;
    twFailures::Failure problem;
    if (!twPlatform::ReadSmallRegularFile(path, kMaxKeyFileSize, &text, &problem)) {
        if (problem) {
            LogFailure(twFailures::Failure(twFailures::OpenCode::SettingsDefaults, path)
                           .Because(std::move(problem)));
        }
        return false;
    }
    document = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
    return document.is_object();
}

}  // namespace

TRegistry::~TRegistry() {
    CloseKey();
}

std::string TRegistry::KeyFile(const std::string& key) {
    std::vector<std::string> parts;
    std::string part;
    for (char c : key + "\\") {
        if (c == '\\' || c == '/') {
            if (!part.empty()) parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    // The "software" level is what the configuration folder already is.
    if (!parts.empty() && EqualsIgnoreCase(parts.front(), "software")) parts.erase(parts.begin());
    if (parts.empty()) return std::string();
    for (const std::string& p : parts) {
        if (p == "." || p == "..") return std::string();
    }
    const std::string base = twPlatform::GetUserConfigFolder();
    if (base.empty()) return std::string();
    std::string path = base;
    for (const std::string& p : parts) path += "/" + p;
    return path + ".json";
}

bool TRegistry::ReadBool(const std::string& name) const {
    return ReadInteger(name) != 0;
}

void TRegistry::WriteBool(const std::string& name, bool value) {
    WriteInteger(name, value ? 1 : 0);
}

#ifdef _WIN32

namespace {

// "\software\maker\program" as the subkey path under HKEY_CURRENT_USER; "" when unusable.
std::wstring SubkeyPath(const std::string& key) {
    std::wstring path;
    std::string part;
    for (char c : key + "\\") {
        if (c != '\\' && c != '/') {
            part += c;
            continue;
        }
        if (part == "." || part == "..") return std::wstring();
        if (!part.empty()) path += (path.empty() ? L"" : L"\\") + twPlatform::ToWide(part);
        part.clear();
    }
    return path;
}

HKEY Handle(void* key) {
    return static_cast<HKEY>(key);
}

}  // namespace

bool TRegistry::OpenKey(const std::string& keyPath, bool canCreate) {
    CloseKey();
    const std::wstring path = SubkeyPath(keyPath);
    if (path.empty()) return false;
    HKEY opened = nullptr;
    const LSTATUS status =
        canCreate
            ? RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_READ | KEY_WRITE,
                              nullptr, &opened, nullptr)
            : RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ | KEY_WRITE, &opened);
    if (status != ERROR_SUCCESS) return false;
    key = opened;
    open = true;
    return true;
}

void TRegistry::CloseKey() {
    if (!open) return;
    RegCloseKey(Handle(key));
    key = nullptr;
    open = false;
}

bool TRegistry::Store() {
    return open;
}

bool TRegistry::ValueExists(const std::string& name) const {
    return open && RegQueryValueExW(Handle(key), twPlatform::ToWide(name).c_str(), nullptr, nullptr,
                                    nullptr, nullptr) == ERROR_SUCCESS;
}

std::string TRegistry::ReadString(const std::string& name) const {
    if (!open) return std::string();
    const std::wstring wideName = twPlatform::ToWide(name);
    DWORD type = 0;
    DWORD size = 0;
    LSTATUS status =
        RegQueryValueExW(Handle(key), wideName.c_str(), nullptr, &type, nullptr, &size);
    if (status == ERROR_FILE_NOT_FOUND) return std::string();
    if (status != ERROR_SUCCESS) throw ERegistryException("Unable to read '" + name + "'");
    if (type != REG_SZ && type != REG_EXPAND_SZ) {
        throw ERegistryException("Invalid data type for '" + name + "'");
    }
    std::wstring text(size / sizeof(wchar_t) + 1, L'\0');
    DWORD bytes = static_cast<DWORD>(text.size() * sizeof(wchar_t));
    status = RegQueryValueExW(Handle(key), wideName.c_str(), nullptr, &type,
                              reinterpret_cast<BYTE*>(&text[0]), &bytes);
    if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) {
        throw ERegistryException("Unable to read '" + name + "'");
    }
    text.resize(bytes / sizeof(wchar_t));
    // The stored terminating zero, when there is one, is no part of the text.
    const size_t zero = text.find(L'\0');
    if (zero != std::wstring::npos) text.resize(zero);
    return twPlatform::FromWide(text);
}

int32_t TRegistry::ReadInteger(const std::string& name) const {
    if (!open) throw ERegistryException("Value '" + name + "' is missing");
    DWORD type = 0;
    DWORD value = 0;
    DWORD size = sizeof value;
    const LSTATUS status = RegQueryValueExW(Handle(key), twPlatform::ToWide(name).c_str(), nullptr,
                                            &type, reinterpret_cast<BYTE*>(&value), &size);
    if (status == ERROR_FILE_NOT_FOUND) throw ERegistryException("Value '" + name + "' is missing");
    if (status == ERROR_MORE_DATA || (status == ERROR_SUCCESS && type != REG_DWORD) ||
        (status == ERROR_SUCCESS && size != sizeof value)) {
        throw ERegistryException("Invalid data type for '" + name + "'");
    }
    if (status != ERROR_SUCCESS) throw ERegistryException("Unable to read '" + name + "'");
    return static_cast<int32_t>(value);
}

void TRegistry::WriteString(const std::string& name, const std::string& value) {
    if (!open) throw ERegistryException("No key is open");
    const std::wstring text = twPlatform::ToWide(value);
    const DWORD bytes = static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t));
    if (RegSetValueExW(Handle(key), twPlatform::ToWide(name).c_str(), 0, REG_SZ,
                       reinterpret_cast<const BYTE*>(text.c_str()), bytes) != ERROR_SUCCESS) {
        throw ERegistryException("Failed to set data for '" + name + "'");
    }
}

void TRegistry::WriteInteger(const std::string& name, int32_t value) {
    if (!open) throw ERegistryException("No key is open");
    const DWORD number = static_cast<DWORD>(value);
    if (RegSetValueExW(Handle(key), twPlatform::ToWide(name).c_str(), 0, REG_DWORD,
                       reinterpret_cast<const BYTE*>(&number), sizeof number) != ERROR_SUCCESS) {
        throw ERegistryException("Failed to set data for '" + name + "'");
    }
}

#else  // Keys as JSON files.

bool TRegistry::OpenKey(const std::string& key, bool canCreate) {
    CloseKey();
    const std::string path = KeyFile(key);
    if (path.empty()) return false;
    std::error_code ec;
    const bool exists = std::filesystem::exists(path, ec);
    if (!exists && !canCreate) return false;

    values.clear();
    nlohmann::json document;
    if (exists && LoadValues(path, document)) {
        for (auto it = document.begin(); it != document.end(); ++it) {
            Value value;
            if (it->is_string()) {
                value.isString = true;
                value.text = it->get<std::string>();
            } else if (it->is_number_unsigned() &&
                       it->get<uint64_t>() <= std::numeric_limits<uint32_t>::max()) {
                value.number = static_cast<uint32_t>(it->get<uint64_t>());
            } else {
                continue;  // no type this store knows: as if missing
            }
            values[it.key()] = value;
        }
    }
    filePath = path;
    open = true;
    dirty = false;
    if (!exists) {
        // Creating the key creates its (empty) file.
        dirty = true;
        if (!Store()) {
            open = false;
            filePath.clear();
            return false;
        }
    }
    return true;
}

void TRegistry::CloseKey() {
    if (!open) return;
    if (dirty) Store();
    open = false;
    dirty = false;
    filePath.clear();
    values.clear();
}

bool TRegistry::Store() {
    nlohmann::json document = nlohmann::json::object();
    for (const auto& [name, value] : values) {
        if (value.isString) {
            document[name] = value.text;
        } else {
            document[name] = value.number;
        }
    }
    const std::string text =
        document.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";

    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(filePath).parent_path(), ec);
    if (!twPlatform::ReplaceFileAtomically(filePath, text)) return false;
    dirty = false;
    return true;
}

bool TRegistry::ValueExists(const std::string& name) const {
    return open && values.count(name) != 0;
}

std::string TRegistry::ReadString(const std::string& name) const {
    const auto it = values.find(name);
    if (!open || it == values.end()) return std::string();
    if (!it->second.isString) throw ERegistryException("Invalid data type for '" + name + "'");
    return it->second.text;
}

int32_t TRegistry::ReadInteger(const std::string& name) const {
    const auto it = values.find(name);
    if (!open || it == values.end()) throw ERegistryException("Value '" + name + "' is missing");
    if (it->second.isString) throw ERegistryException("Invalid data type for '" + name + "'");
    return static_cast<int32_t>(it->second.number);
}

void TRegistry::WriteString(const std::string& name, const std::string& value) {
    if (!open) throw ERegistryException("No key is open");
    Value v;
    v.isString = true;
    v.text = value;
    values[name] = v;
    dirty = true;
}

void TRegistry::WriteInteger(const std::string& name, int32_t value) {
    if (!open) throw ERegistryException("No key is open");
    Value v;
    v.number = static_cast<uint32_t>(value);
    values[name] = v;
    dirty = true;
}

#endif

}  // namespace twRegistry
