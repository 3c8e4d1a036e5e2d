#include "support/Options.h"

#include "images/Assetimage.h"
#include "support/Registry.h"
#include "support/Registryhelpers.h"

localOptions_t localOptions{};

const char* const kOptionsRegistryKey = "\\software\\tarnwell\\Tovrel";

void LoadOptions() {
    twRegistry::TRegistry registry;
    registry.OpenKey(kOptionsRegistryKey, true);
    localOptions.lastPAKDir = ReadRegistryString(registry, "lastPAKDir", "");
    localOptions.galleryView = ReadRegistryBool(registry, "galleryView", false);
    localOptions.fullyExpandTree = ReadRegistryBool(registry, "fullyExpandTree", true);
    localOptions.useSystemIcons = ReadRegistryBool(registry, "useSystemIcons", false);
    localOptions.mainForm.WindowState = ReadRegistryInteger(registry, "mainForm.WindowState", -1);
    localOptions.mainForm.top = ReadRegistryInteger(registry, "mainForm.top", -1);
    localOptions.mainForm.left = ReadRegistryInteger(registry, "mainForm.left", -1);
    localOptions.mainForm.width = ReadRegistryInteger(registry, "mainForm.width", -1);
    localOptions.mainForm.height = ReadRegistryInteger(registry, "mainForm.height", -1);
    localOptions.assetKeyPhrase =
        ReadRegistryString(registry, "assetKeyPhrase", kDefaultAssetKeyPhrase);
    registry.CloseKey();
}

void SaveOptions() {
    twRegistry::TRegistry registry;
    if (!registry.OpenKey(kOptionsRegistryKey, true)) return;
    registry.WriteString("lastPAKDir", localOptions.lastPAKDir);
    registry.WriteBool("galleryView", localOptions.galleryView);
    registry.WriteBool("fullyExpandTree", localOptions.fullyExpandTree);
    registry.WriteBool("useSystemIcons", localOptions.useSystemIcons);
    registry.WriteInteger("mainForm.WindowState", localOptions.mainForm.WindowState);
    registry.WriteInteger("mainForm.top", localOptions.mainForm.top);
    registry.WriteInteger("mainForm.left", localOptions.mainForm.left);
    registry.WriteInteger("mainForm.width", localOptions.mainForm.width);
    registry.WriteInteger("mainForm.height", localOptions.mainForm.height);
    registry.WriteString("assetKeyPhrase", localOptions.assetKeyPhrase);
    registry.CloseKey();
}
