#include "support/Registry.h"

#include <cctype>
#include <filesystem>
#include <limits>
#include <system_error>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/Logger.h"
#include "support/Platform.h"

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
    std::string problem;
    if (!twPlatform::ReadSmallRegularFile(path, kMaxKeyFileSize, &text, &problem)) {
        if (!problem.empty()) LogError("Settings file " + path + " " + problem + ": defaults used");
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

bool TRegistry::ReadBool(const std::string& name) const {
    return ReadInteger(name) != 0;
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

void TRegistry::WriteBool(const std::string& name, bool value) {
    WriteInteger(name, value ? 1 : 0);
}

}  // namespace twRegistry
