// The benchmarks' archives: a benchmark cannot run without its data, so an archive that cannot
// be written ends the program with the reason.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#include "archive/Pakwriter.h"

inline const std::string& WriteArchiveOrExit(const twVX9::PakWriter& writer,
                                             const std::string& path) {
    std::string error;
    if (!writer.WriteTo(path, &error)) {
        std::fprintf(stderr, "cannot write %s: %s\n", path.c_str(), error.c_str());
        std::exit(1);
    }
    return path;
}
