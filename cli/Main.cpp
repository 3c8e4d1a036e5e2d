// tovrel-cli: the archive work of Tovrel for scripts and terminals.
#include <cerrno>
#include <cstring>
#include <iostream>
#include <streambuf>
#include <string>
#include <vector>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include "cli/Cli.h"
#include "cli/Commands.h"
#include "support/Platform.h"

namespace {

// Standard output through a buffer of the program's own, so that every write's outcome, and
// its cause, is known: a command's data is worth nothing when it did not all arrive (a full
// disk under `manifest > file`).
class StandardOutputBuffer : public std::streambuf {
  public:
    StandardOutputBuffer() { setp(buffer, buffer + sizeof buffer); }
    // The system's error number of the first failed write, else 0.
    int Error() const { return error; }

    // Closes standard output, as the last step of the program, so that an error the system
    // reports only then (a file system that writes back on close) is seen too.
    void Close() {
        sync();
#ifdef _WIN32
        const int closed = _close(1);
#else
        const int closed = close(STDOUT_FILENO);
#endif
        // Nothing open there (the program was started with it closed) is no error unless a
        // write was attempted, which then failed already.
        if (closed != 0 && error == 0 && errno != EBADF) error = errno;
    }

  protected:
    int_type overflow(int_type c) override {
        if (!Drain()) return traits_type::eof();
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }
    int sync() override {
        return Drain() ? 0 : -1;
    }

  private:
    bool Drain() {
        const char* from = pbase();
        const char* end = pptr();
        while (error == 0 && from < end) {
#ifdef _WIN32
            const int n = _write(1, from, static_cast<unsigned>(end - from));
#else
            const ssize_t n = write(STDOUT_FILENO, from, static_cast<size_t>(end - from));
            if (n < 0 && errno == EINTR) continue;
#endif
            if (n < 0) error = errno;
            if (n == 0) error = ENOSPC;
            if (n > 0) from += n;
        }
        setp(buffer, buffer + sizeof buffer);
        return error == 0;
    }

    char buffer[1 << 16];
    int error = 0;
};

}  // namespace

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    twPlatform::PrepareStandardStreams();
    // UTF-8 arguments on every platform (Windows hands argv over in its ANSI code page).
    const std::vector<std::string> arguments = twPlatform::GetArguments(argc, argv);
    std::vector<const char*> pointers;
    for (const std::string& a : arguments) pointers.push_back(a.c_str());
    pointers.push_back(nullptr);
    StandardOutputBuffer standardOutput;
    std::ostream out(&standardOutput);
    int code = twCli::RunCommandLine(static_cast<int>(arguments.size()), pointers.data(), out,
                                     std::cerr, twPlatform::StandardErrorIsTerminal());
    out.flush();
    standardOutput.Close();
    // A reader that went away (`| head`) ends the program quietly, as SIGPIPE does where it is
    // not ignored; any other failure is the command's failure.
    const int error = standardOutput.Error();
    if (error != 0 && error != EPIPE) {
        std::cerr << "tovrel-cli: write error: " << std::strerror(error) << "\n";
        if (code == twCli::kExitOk) code = twCli::kExitFailed;
    }
    return code;
}
