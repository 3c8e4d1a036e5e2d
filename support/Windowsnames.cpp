#include "support/Windowsnames.h"

#include <cstring>

namespace {

char Upper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// The part of the name Windows matches against device names: up to the first ".", with
// trailing spaces dropped ("CON .txt" and "con" both name the console).
std::string DeviceStem(const std::string& part) {
    std::string stem = part.substr(0, part.find('.'));
    while (!stem.empty() && stem.back() == ' ') stem.pop_back();
    for (char& c : stem) c = Upper(c);
    return stem;
}

bool IsDeviceName(const std::string& part) {
    const std::string stem = DeviceStem(part);
    for (const char* device : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"}) {
        if (stem == device) return true;
    }
    if (stem.size() < 4) return false;
    const std::string prefix = stem.substr(0, 3);
    if (prefix != "COM" && prefix != "LPT") return false;
    const std::string digit = stem.substr(3);
    // COM0-COM9 and LPT0-LPT9; Windows also takes the superscripts 1, 2 and 3 (UTF-8 C2 B9,
    // C2 B2, C2 B3) as those digits.
    if (digit.size() == 1) return digit[0] >= '0' && digit[0] <= '9';
    return digit == "\xC2\xB9" || digit == "\xC2\xB2" || digit == "\xC2\xB3";
}

}  // namespace

bool IsSafeWindowsName(const std::string& part, twFailures::Failure* reason) {
    using twFailures::PathCode;
    const auto refuse = [reason](PathCode why) {
        if (reason) *reason = twFailures::Failure(why);
        return false;
    };
    if (part.empty() || part == "." || part == "..") return refuse(PathCode::NotAName);
    for (char c : part) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20) return refuse(PathCode::WindowsControl);
        if (c == ':') return refuse(PathCode::WindowsColon);
        if (std::strchr("<>\"/\\|?*", c)) return refuse(PathCode::WindowsCharacter);
    }
    if (part.back() == '.' || part.back() == ' ') return refuse(PathCode::WindowsTrailing);
    if (IsDeviceName(part)) return refuse(PathCode::WindowsDevice);
    return true;
}
