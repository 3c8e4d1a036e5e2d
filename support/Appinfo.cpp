#include "support/Appinfo.h"

std::string GetBuildStamp() {
    // __DATE__ is "Mmm dd yyyy" with a space before a single-digit day, __TIME__ "hh:mm:ss".
    return std::string(__DATE__) + " " + __TIME__;
}

const char* GetPackageVersion() {
    return TOVREL_VERSION;
}
