// tovrel-cli: the archive work of Tovrel for scripts and terminals.
#include <iostream>

#include "cli/Cli.h"
#include "support/Platform.h"

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    const int code = twCli::RunCommandLine(argc, argv, std::cout, std::cerr,
                                           twPlatform::StandardErrorIsTerminal());
    std::cout.flush();
    return code;
}
