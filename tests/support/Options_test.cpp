/*
 * Drives LoadOptions and SaveOptions, which carry the global localOptions from and to the key
 * kOptionsRegistryKey. A test plants values in the key or in the global, runs the load or the
 * save, and checks the other side. TRegistry stores what was written when it is closed or
 * destroyed, so a registry that seeds a key sits in an inner block that ends before LoadOptions
 * runs. Wrong types and a damaged file must end in defaults, not in an exception.
 */
#include "support/Options.h"

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "support/Registry.h"
#include "tests/fixtures/Environment.h"
#include "tests/fixtures/Tempdir.h"

using twRegistry::TRegistry;

namespace {

class OptionsTest : public ::testing::Test {
  protected:
    // On Windows the options are the registry key itself (in CI a private Wine profile's).
    void SetUp() override {
        // This comes before a key is opened: off Windows the key's file path is built from this
        // variable, so without it a test would work on the user's own settings.
        SetEnvironment("XDG_CONFIG_HOME", dir.Path());
        DeleteRegistryTree(kOptionsRegistryKey);
        // The global outlives a test, so a value left by the previous one could otherwise pass as
        // loaded.
        localOptions = localOptions_t{};
    }
    void TearDown() override {
        UnsetEnvironment("XDG_CONFIG_HOME");
        DeleteRegistryTree(kOptionsRegistryKey);
    }
    // GoogleTest builds a new fixture object for each test, so each one gets its own folder.
    TempDir dir;
};

TEST_F(OptionsTest, FirstRunCreatesTheEmptyKeyAndTakesTheDefaults) {
    LoadOptions();
    if (!kOnWindows) {
        EXPECT_EQ(TRegistry::KeyFile(kOptionsRegistryKey), dir.Path() + "/tarnwell/Tovrel.json");
    }
    TRegistry registry;
    // Opened without asking for creation, so success shows that LoadOptions made the key; the
    // missing galleryView shows that it did not write the defaults into it.
    ASSERT_TRUE(registry.OpenKey(kOptionsRegistryKey, false));
    EXPECT_FALSE(registry.ValueExists("galleryView"));

    EXPECT_EQ(localOptions.lastPAKDir, "");
    EXPECT_FALSE(localOptions.galleryView);
    EXPECT_TRUE(localOptions.fullyExpandTree);
    EXPECT_FALSE(localOptions.useSystemIcons);
    EXPECT_EQ(localOptions.mainForm.WindowState, -1);
    EXPECT_EQ(localOptions.mainForm.top, -1);
    EXPECT_EQ(localOptions.mainForm.left, -1);
    EXPECT_EQ(localOptions.mainForm.width, -1);
    EXPECT_EQ(localOptions.mainForm.height, -1);
    EXPECT_EQ(localOptions.assetKeyPhrase, kDefaultAssetKeyPhrase);
}

TEST_F(OptionsTest, SaveThenLoadRoundTripsEveryField) {
    // The three flags are the opposite of their defaults, so a flag that is not stored or not read
    // shows up as a mismatch.
    localOptions.lastPAKDir = "/home/user/games/";
    localOptions.galleryView = true;
    localOptions.fullyExpandTree = false;
    localOptions.useSystemIcons = true;
    // The order is top, left, width, height, WindowState, as the checks below confirm: 10 is top
    // and 2 is WindowState.
    localOptions.mainForm = {10, 20, 800, 600, 2};
    localOptions.assetKeyPhrase = "fourteen chars";
    SaveOptions();
    const localOptions_t saved = localOptions;
    // Wiped so that the values compared below come from the key and not from memory.
    localOptions = localOptions_t{};
    LoadOptions();
    EXPECT_EQ(localOptions.lastPAKDir, saved.lastPAKDir);
    EXPECT_EQ(localOptions.galleryView, saved.galleryView);
    EXPECT_EQ(localOptions.fullyExpandTree, saved.fullyExpandTree);
    EXPECT_EQ(localOptions.useSystemIcons, saved.useSystemIcons);
    EXPECT_EQ(localOptions.mainForm.top, 10);
    EXPECT_EQ(localOptions.mainForm.left, 20);
    EXPECT_EQ(localOptions.mainForm.width, 800);
    EXPECT_EQ(localOptions.mainForm.height, 600);
    EXPECT_EQ(localOptions.mainForm.WindowState, 2);
    EXPECT_EQ(localOptions.assetKeyPhrase, saved.assetKeyPhrase);
}

TEST_F(OptionsTest, StoredValuesOfTheWrongShapeFallBackPerField) {
    {
        TRegistry registry;
        ASSERT_TRUE(registry.OpenKey(kOptionsRegistryKey, true));
        registry.WriteString("lastPAKDir", "0");      // "0" is no folder
        registry.WriteString("galleryView", "1");     // a string, not a number
        registry.WriteInteger("fullyExpandTree", 5);  // any non-zero number is on
        registry.WriteInteger("useSystemIcons", 0);
        // The type decides, not the text: "12" is not parsed as a number, and top falls back to
        // -1.
        registry.WriteString("mainForm.top", "12");
        // A negative number is a valid value; -5 is kept and not taken for the default -1.
        registry.WriteInteger("mainForm.left", -5);
    }
    LoadOptions();
    EXPECT_EQ(localOptions.lastPAKDir, "");
    EXPECT_FALSE(localOptions.galleryView);
    EXPECT_TRUE(localOptions.fullyExpandTree);
    EXPECT_FALSE(localOptions.useSystemIcons);
    EXPECT_EQ(localOptions.mainForm.top, -1);
    EXPECT_EQ(localOptions.mainForm.left, -5);

    SaveOptions();
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKey(kOptionsRegistryKey, false));
    // Saving normalises: 5 was loaded as true and goes back as 1. The string in galleryView is
    // replaced by the number 0, since ReadInteger would throw on a string.
    EXPECT_EQ(registry.ReadInteger("fullyExpandTree"), 1);
    EXPECT_EQ(registry.ReadInteger("galleryView"), 0);
    // A save writes fields that still hold their default too, unlike the first load, which leaves
    // the key empty.
    for (const char* name :
         {"lastPAKDir", "galleryView", "fullyExpandTree", "useSystemIcons", "mainForm.WindowState",
          "mainForm.top", "mainForm.left", "mainForm.width", "mainForm.height"}) {
        EXPECT_TRUE(registry.ValueExists(name)) << name;
    }
}

// The table is what load and save read: each row names one field of its own type, once, and a
// save stores each value with the row's type.
TEST_F(OptionsTest, TableRowsEachOwnOneFieldAndSaveStoresTheirType) {
    std::set<std::string> keys;
    std::set<const void*> fields;
    // All accessors are applied to this one object, so two rows that lead to the same field give
    // the same address and the second insert fails.
    localOptions_t probe{};
    for (const OptionRow& row : OptionTable()) {
        EXPECT_TRUE(keys.insert(row.key).second) << row.key;
        // The type picks the accessor because the other two are null, as checked below. Casting to
        // void* lets addresses of different field types share one set.
        const void* field = row.type == OptionType::String ? static_cast<void*>(row.text(probe))
                            : row.type == OptionType::Integer
                                ? static_cast<void*>(row.number(probe))
                                : static_cast<void*>(row.flag(probe));
        EXPECT_TRUE(fields.insert(field).second) << row.key;
        EXPECT_EQ(row.text != nullptr, row.type == OptionType::String) << row.key;
        EXPECT_EQ(row.number != nullptr, row.type == OptionType::Integer) << row.key;
        EXPECT_EQ(row.flag != nullptr, row.type == OptionType::Flag) << row.key;
    }
    // A new option row has to be counted here as well.
    EXPECT_EQ(keys.size(), 16u);

    localOptions.assetKeyPhrase = "phrase";
    SaveOptions();
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKey(kOptionsRegistryKey, false));
    for (const OptionRow& row : OptionTable()) {
        if (row.type == OptionType::String) {
            EXPECT_NO_THROW(registry.ReadString(row.key)) << row.key;
        } else {
            // Flags take this branch too: they are stored as integers, so reading one as a string
            // throws.
            EXPECT_THROW(registry.ReadString(row.key), twRegistry::ERegistryException) << row.key;
            EXPECT_NO_THROW(registry.ReadInteger(row.key)) << row.key;
        }
    }
    EXPECT_EQ(registry.ReadString("assetKeyPhrase"), "phrase");
}

TEST_F(OptionsTest, LastPakDirOfAnotherTypeFallsBackInsteadOfFailing) {
    {
        TRegistry registry;
        ASSERT_TRUE(registry.OpenKey(kOptionsRegistryKey, true));
        registry.WriteInteger("lastPAKDir", 3);
    }
    // With a value already in place, the check passes only if the load assigns the default rather
    // than leaving the field alone.
    localOptions.lastPAKDir = "stale";
    EXPECT_NO_THROW(LoadOptions());
    EXPECT_EQ(localOptions.lastPAKDir, "");
}

TEST_F(OptionsTest, DamagedSettingsFileLoadsDefaultsAndIsReplacedBySavePosix) {
    if (kOnWindows) GTEST_SKIP() << "the options are a file only where there is no registry";
    std::filesystem::create_directories(dir.File("tarnwell"));
    // The text breaks off after a complete galleryView pair. The flag is still expected to be
    // false, so nothing before the break is used either.
    dir.Write("tarnwell/Tovrel.json", "{\"galleryView\": 1, \"fullyExpandTree\": ");
    LoadOptions();
    EXPECT_FALSE(localOptions.galleryView);
    EXPECT_TRUE(localOptions.fullyExpandTree);
    localOptions.galleryView = true;
    SaveOptions();
    localOptions = localOptions_t{};
    LoadOptions();
    EXPECT_TRUE(localOptions.galleryView);
}

}  // namespace
