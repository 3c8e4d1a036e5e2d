// The user's preferences and the main window's placement, kept in the current user's
// registry key "\software\tarnwell\Tovrel".
#pragma once

#include <cstdint>
#include <string>

struct localOptions_t {
    std::string lastPAKDir;
    bool galleryView;
    bool fullyExpandTree;
    bool useSystemIcons;
    struct {
        int32_t top;
        int32_t left;
        int32_t width;
        int32_t height;
        int32_t WindowState;  // 0 normal, 1 minimised, 2 maximised, -1 never stored
    } mainForm;
    // The phrase the asset key of scrambled images is derived from.
    std::string assetKeyPhrase;
};

// Zero state until LoadOptions runs.
extern localOptions_t localOptions;

extern const char* const kOptionsRegistryKey;  // "\software\tarnwell\Tovrel"

// Fills localOptions from the registry, each field falling back to its default.
void LoadOptions();
// Writes every field of localOptions to the registry.
void SaveOptions();
