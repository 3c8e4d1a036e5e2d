// The program's identity texts.
#pragma once

extern const char* const AppTitle;      // "Tovrel"
extern const char* const AppVersion;    // "1.00": the build's version as major.minor
extern const char* const AppCopyright;  // one line naming the year and the maker
extern const char* const AppWebLink;    // the maker's web address
