#include "cli/Messages.h"

#include <cstring>

namespace twCli {

PrefixedLines::PrefixedLines(std::ostream& target_, std::string prefix_)
    : target(target_), prefix(std::move(prefix_)) {}

PrefixedLines::int_type PrefixedLines::overflow(int_type c) {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const char ch = traits_type::to_char_type(c);
    return xsputn(&ch, 1) == 1 ? c : traits_type::eof();
}

std::streamsize PrefixedLines::xsputn(const char* s, std::streamsize n) {
    std::streambuf* out = target.rdbuf();
    if (!out) return 0;
    std::streamsize done = 0;
    while (done < n) {
        if (lineStart) {
            const auto size = static_cast<std::streamsize>(prefix.size());
            if (out->sputn(prefix.data(), size) != size) return done;
            lineStart = false;
        }
        const void* newline = std::memchr(s + done, '\n', static_cast<size_t>(n - done));
        const std::streamsize end =
            newline ? static_cast<const char*>(newline) - s + 1 : n;  // through the newline
        const std::streamsize want = end - done;
        const std::streamsize written = out->sputn(s + done, want);
        done += written;
        if (written != want) return done;
        lineStart = newline != nullptr;
    }
    return done;
}

int PrefixedLines::sync() {
    return target.rdbuf() ? target.rdbuf()->pubsync() : 0;
}

std::ostream& Unprefixed(std::ostream& stream) {
    if (auto* lines = dynamic_cast<PrefixedLines*>(stream.rdbuf())) return lines->Target();
    return stream;
}

}  // namespace twCli
