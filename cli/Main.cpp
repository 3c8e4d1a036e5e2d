// tovrel-cli: the archive work of Tovrel for scripts and terminals.
#include <iostream>
#include <string>
#include <vector>

#include "cli/Cli.h"
#include "support/Platform.h"

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    twPlatform::PrepareStandardStreams();
    // UTF-8 arguments on every platform (Windows hands argv over in its ANSI code page).
    const std::vector<std::string> arguments = twPlatform::GetArguments(argc, argv);
    std::vector<const char*> pointers;
    for (const std::string& a : arguments) pointers.push_back(a.c_str());
    pointers.push_back(nullptr);
    const int code =
        twCli::RunCommandLine(static_cast<int>(arguments.size()), pointers.data(), std::cout,
                              std::cerr, twPlatform::StandardErrorIsTerminal());
    std::cout.flush();
    return code;
}
