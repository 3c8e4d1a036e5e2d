#include "fuzz/Fuzzpaths.h"

#include <limits>

#include "archive/Pakwriter.h"

std::vector<std::string> PathsFromInput(const uint8_t* data, size_t size, size_t maxPaths,
                                        size_t maxPathBytes) {
    std::vector<std::string> paths;
    size_t start = 0;
    while (start < size && paths.size() < maxPaths) {
        size_t end = start;
        while (end < size && data[end] != '\n') ++end;
        const char* line = reinterpret_cast<const char*>(data + start);
        const size_t length = end - start;
        std::string path;
        if (length >= 3 && data[start] == 0x01) {
            const size_t count = data[start + 1] | (static_cast<size_t>(data[start + 2]) << 8);
            const std::string text(line + 3, length - 3);
            for (size_t i = 0; i < count && !text.empty() && path.size() < maxPathBytes; ++i) {
                path += text;
            }
        } else {
            path.assign(line, length);
        }
        if (path.size() > maxPathBytes) path.resize(maxPathBytes);
        paths.push_back(std::move(path));
        start = end + 1;
    }
    return paths;
}

std::vector<uint8_t> InputFromPaths(const std::vector<std::string>& paths) {
    std::vector<uint8_t> input;
    for (const std::string& path : paths) {
        input.insert(input.end(), path.begin(), path.end());
        input.push_back('\n');
    }
    return input;
}

std::string RepeatLine(const std::string& text, uint16_t count) {
    std::string line = "\x01";
    line += static_cast<char>(count & 0xFF);
    line += static_cast<char>(count >> 8);
    return line + text;
}

std::vector<uint8_t> ArchiveOfPaths(const std::vector<std::string>& paths) {
    twVX9::PakWriter writer(0);
    for (const std::string& path : paths) {
        if (path.size() > static_cast<size_t>(std::numeric_limits<int16_t>::max())) return {};
        writer.Add(path, {'x'});
    }
    return writer.Build();
}
