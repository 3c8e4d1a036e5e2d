// Runs tovrel-cli's command line in the test process and keeps what it printed.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "cli/Cli.h"

struct CliResult {
    int code;
    std::string out;
    std::string err;
};

inline CliResult RunCli(std::vector<std::string> args) {
    args.insert(args.begin(), "tovrel-cli");
    std::vector<const char*> argv;
    for (const std::string& a : args) argv.push_back(a.c_str());
    std::ostringstream out;
    std::ostringstream err;
    const int code =
        twCli::RunCommandLine(static_cast<int>(argv.size()), argv.data(), out, err, false);
    return CliResult{code, out.str(), err.str()};
}
