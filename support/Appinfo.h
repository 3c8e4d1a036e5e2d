// The build stamp: the compiler's date and time of translation of Appinfo.cpp.
#pragma once

#include <string>

// "Mmm dd yyyy hh:mm:ss", 20 characters (a space before a single-digit day).
std::string GetBuildStamp();

// The package version, the build's project version ("1.0.0"): what --version prints, the
// package's version and the AppStream release.
const char* GetPackageVersion();
