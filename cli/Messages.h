// Messages on standard error, every line led by the program's name ("tovrel-cli: ..."), as
// command-line tools write them, so that a message in a script's log says where it came from.
#pragma once

#include <ostream>
#include <streambuf>
#include <string>

namespace twCli {

// A stream buffer that writes to `target`, putting `prefix` before the first character of
// every line. Nothing is held back: each character reaches target's buffer when written.
class PrefixedLines : public std::streambuf {
  public:
    PrefixedLines(std::ostream& target, std::string prefix);
    std::ostream& Target() const { return target; }

  protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* s, std::streamsize n) override;
    int sync() override;

  private:
    std::ostream& target;
    std::string prefix;
    bool lineStart = true;
};

// The stream under a message stream (where a progress bar is drawn without a prefix): the
// target of `stream`'s PrefixedLines, or `stream` itself.
std::ostream& Unprefixed(std::ostream& stream);

}  // namespace twCli
