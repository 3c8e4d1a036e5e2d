/*
 * One table ties each registry value to its type, its default and the field of localOptions that
 * holds it. LoadOptions and SaveOptions both walk that table, so an option of an existing type
 * needs only a field and a row. Loading has to come before saving, because a save writes whatever
 * the global holds at that moment.
 */
#include "support/Options.h"

#include "support/Registry.h"
#include "support/Registryhelpers.h"

localOptions_t localOptions{};

const char* const kOptionsRegistryKey = "\\software\\tarnwell\\Tovrel";

const char* const kDefaultAssetKeyPhrase = "QuietHarbor#27";

namespace {

// The initialiser is positional: key, type, text default, number default, then the text, number
// and flag accessors. Only the accessor that fits the type is set, so a row's type must be tested
// before one is called.
OptionRow StringRow(const char* key, const char* byDefault,
                    std::string* (*member)(localOptions_t&)) {
    return {key, OptionType::String, byDefault, 0, member, nullptr, nullptr};
}

OptionRow IntegerRow(const char* key, int32_t byDefault, int32_t* (*member)(localOptions_t&)) {
    return {key, OptionType::Integer, "", byDefault, nullptr, member, nullptr};
}

// A flag's default shares the number field as 1 or 0, and LoadOptions turns it back with != 0.
OptionRow FlagRow(const char* key, bool byDefault, bool* (*member)(localOptions_t&)) {
    return {key, OptionType::Flag, "", byDefault ? 1 : 0, nullptr, nullptr, member};
}

}  // namespace

const std::vector<OptionRow>& OptionTable() {
    using O = localOptions_t;
    // Built on the first call and kept for the rest of the run. The key is the stored name and
    // need not match the field: "mainForm.treeWidth" fills o.treeWidth. A field can be renamed
    // freely, but a renamed key no longer finds the value saved under the old one.
    static const std::vector<OptionRow> table = {
        StringRow("lastPAKDir", "", [](O& o) { return &o.lastPAKDir; }),
        FlagRow("galleryView", false, [](O& o) { return &o.galleryView; }),
        FlagRow("fullyExpandTree", true, [](O& o) { return &o.fullyExpandTree; }),
        FlagRow("useSystemIcons", false, [](O& o) { return &o.useSystemIcons; }),
        IntegerRow("mainForm.WindowState", -1, [](O& o) { return &o.mainForm.WindowState; }),
        IntegerRow("mainForm.top", -1, [](O& o) { return &o.mainForm.top; }),
        IntegerRow("mainForm.left", -1, [](O& o) { return &o.mainForm.left; }),
        IntegerRow("mainForm.width", -1, [](O& o) { return &o.mainForm.width; }),
        IntegerRow("mainForm.height", -1, [](O& o) { return &o.mainForm.height; }),
        StringRow("assetKeyPhrase", kDefaultAssetKeyPhrase, [](O& o) { return &o.assetKeyPhrase; }),
        StringRow("recentArchives", "", [](O& o) { return &o.recentArchives; }),
        IntegerRow("mainForm.treeWidth", -1, [](O& o) { return &o.treeWidth; }),
        IntegerRow("mainForm.logHeight", -1, [](O& o) { return &o.logHeight; }),
        StringRow("fileList.columnWidths", "", [](O& o) { return &o.fileColumnWidths; }),
        FlagRow("previewPane", false, [](O& o) { return &o.previewPane; }),
        IntegerRow("mainForm.previewWidth", -1, [](O& o) { return &o.previewWidth; }),
    };
    return table;
}

void LoadOptions() {
    twRegistry::TRegistry registry;
    registry.OpenKey(kOptionsRegistryKey, true);
    for (const OptionRow& row : OptionTable()) {
        switch (row.type) {
            case OptionType::String:
                *row.text(localOptions) = ReadRegistryString(registry, row.key, row.textDefault);
                break;
            case OptionType::Integer:
                *row.number(localOptions) =
                    ReadRegistryInteger(registry, row.key, row.numberDefault);
                break;
            case OptionType::Flag:
                *row.flag(localOptions) =
                    ReadRegistryBool(registry, row.key, row.numberDefault != 0);
                break;
        }
    }
    registry.CloseKey();
}

// Writes every row, including those still at their defaults, so the registry then holds explicit
// values.
void SaveOptions() {
    twRegistry::TRegistry registry;
    // If the key cannot be opened, no value is written and the caller is not told.
    if (!registry.OpenKey(kOptionsRegistryKey, true)) return;
    for (const OptionRow& row : OptionTable()) {
        switch (row.type) {
            case OptionType::String:
                registry.WriteString(row.key, *row.text(localOptions));
                break;
            case OptionType::Integer:
                registry.WriteInteger(row.key, *row.number(localOptions));
                break;
            case OptionType::Flag:
                registry.WriteBool(row.key, *row.flag(localOptions));
                break;
        }
    }
    registry.CloseKey();
}
