// The command line of tovrel-cli: parses it and runs the command.
#pragma once

#include <ostream>

namespace twCli {

// Runs the command that argv names and returns the exit code. Help texts and data go to out,
// messages to err; progress is drawn on err when `progress` is true.
int RunCommandLine(int argc, const char* const* argv, std::ostream& out, std::ostream& err,
                   bool progress);

}  // namespace twCli
