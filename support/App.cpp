#include "support/App.h"

const char* const AppTitle = "Tovrel";
const char* const AppVersion = TOVREL_DISPLAY_VERSION;
const char* const AppCopyright = "Copyright (c) 2026 Tarnwell Software. All rights reserved.";
const char* const AppWebLink = "https://www.tarnwell.example/tovrel";
