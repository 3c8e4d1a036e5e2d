// The build stamp: the compiler's date and time of translation of Appinfo.cpp.
#pragma once

#include <string>

// "Mmm dd yyyy hh:mm:ss", 20 characters (a space before a single-digit day).
std::string GetBuildStamp();
