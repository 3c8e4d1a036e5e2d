// The user's preferences and the main window's placement, kept in the current user's
// registry key "\software\tarnwell\Tovrel".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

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
    // The archives opened last, newest first, one per line (File > Recent).
    std::string recentArchives;
    // The window's panes: the tree's width and the log's height in pixels (-1: never stored),
    // and the file list's column widths as "250,100,100,100,200" ("" : never stored).
    int32_t treeWidth;
    int32_t logHeight;
    std::string fileColumnWidths;
    // The preview pane beside the list: shown or not, and its width in pixels (-1: never
    // stored).
    bool previewPane;
    int32_t previewWidth;
};

// Zero state until LoadOptions runs.
extern localOptions_t localOptions;

extern const char* const kOptionsRegistryKey;  // "\software\tarnwell\Tovrel"

// The built-in 14-character phrase the asset key is derived from (option assetKeyPhrase).
extern const char* const kDefaultAssetKeyPhrase;

// How an option is stored: a string, a 32-bit number, or a number 0 or 1.
enum class OptionType { String, Integer, Flag };

// One stored option: its value name, its type, its default and the field of the record that
// holds it (exactly one of text, number and flag is set, the one of its type).
struct OptionRow {
    const char* key;
    OptionType type;
    const char* textDefault;  // String rows
    int32_t numberDefault;    // Integer rows; Flag rows 0 or 1
    std::string* (*text)(localOptions_t&);
    int32_t* (*number)(localOptions_t&);
    bool* (*flag)(localOptions_t&);
};

// Every stored option, in the order load and save handle them.
const std::vector<OptionRow>& OptionTable();

// Fills localOptions from the registry, each field falling back to its default.
void LoadOptions();
// Writes every field of localOptions to the registry.
void SaveOptions();
