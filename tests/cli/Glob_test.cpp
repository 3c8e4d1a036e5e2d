// list --glob, --names, --null and extract --glob on names the window's filter matches.
#include <gtest/gtest.h>

#include <filesystem>

#include <nlohmann/json.hpp>

#include "archive/Pakwriter.h"
#include "tests/cli/Clirun.h"
#include "tests/fixtures/Namefiltercases.h"
#include "tests/fixtures/Tempdir.h"

namespace fs = std::filesystem;
using namespace twVX9;

namespace {

// Runs list and extract with --glob through RunCli and compares exit codes and exact output. Tests
// that share this archive rely on entries being listed in the order they are added here, so adding
// or moving a name changes expected strings and indexes. The names differ in letter case,
// separator and number of digits so that one pattern can tell them apart.
std::string GlobArchive(const TempDir& dir) {
    PakWriter writer;
    for (const char* path : {"Textures\\UI\\Button.DDS", "textures/logo.png", "ui_01.png",
                             "ui_10.png", "ui_100.png", "sounds/a.wav", "bad\nname.dds"}) {
        writer.Add(path, {'x'});
    }
    const std::string path = dir.File("glob.pak");
    // EXPECT rather than ASSERT, because a fatal assertion returns without a value and cannot be
    // used in a function that returns a string.
    EXPECT_TRUE(writer.WriteTo(path));
    return path;
}

}  // namespace

TEST(CliGlob, ListMatchesAsTheWindowFilterDoes) {
    TempDir dir;
    const std::string pak = GlobArchive(dir);
    struct Case {
        std::vector<std::string> extra;
        std::string out;
    } cases[] = {
        // The window filter's rule: a pattern without "/" picks by name, one with "/" by path
        // ("*" runs over "/", "\" read as "/"); letter case ignored.
        {{"--glob", "*.dds"}, "Textures\\UI\\Button.DDS\nbad\\x0Aname.dds\n"},
        {{"--glob", "textures/*"}, "Textures\\UI\\Button.DDS\ntextures/logo.png\n"},
        {{"--glob", "ui_??.png"}, "ui_01.png\nui_10.png\n"},
        {{"--glob", "UI"}, "ui_01.png\nui_10.png\nui_100.png\n"},  // names only
        {{"--glob", "ui/"}, "Textures\\UI\\Button.DDS\n"},         // with "/": paths
        {{"--glob", "*.none"}, ""},
        {{"--glob", "*.png", "--folder", "textures"}, "textures/logo.png\n"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"list", pak, "--names"};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        const CliResult r = RunCli(args);
        EXPECT_EQ(r.code, 0) << r.err;
        // The message takes the pattern from extra[1], so a case needs at least two arguments.
        EXPECT_EQ(r.out, c.out) << c.extra[1];
    }
    // Without --names a row starts with the entry's index: ui_01.png does not match, so the first
    // row is ui_10.png, added fourth, index 3.
    const CliResult full = RunCli({"list", pak, "--glob", "ui_1*"});
    EXPECT_EQ(full.out.substr(0, 2), "3\t");
}

// --glob picks what the window's filter picks, on the table both are held to.
TEST(CliGlob, AgreesWithTheSharedFilterTable) {
    TempDir dir;
    PakWriter writer;
    for (const std::string& path : kFilterPaths) writer.Add(path, {'x'});
    // Added last, so its index is the number of kFilterPaths; the expected picks are indexes in
    // this order.
    writer.Add(kNamelessPath, {'x'});
    const std::string pak = dir.File("table.pak");
    ASSERT_TRUE(writer.WriteTo(pak));
    for (const FilterCase& c : kFilterCases) {
        SCOPED_TRACE(c.pattern);
        const CliResult r = RunCli({"list", pak, "--json", "--glob", c.pattern});
        ASSERT_EQ(r.code, 0) << r.err;
        std::vector<int> picks;
        for (const auto& item : nlohmann::json::parse(r.out)) {
            picks.push_back(item.at("index").get<int>());
        }
        EXPECT_EQ(picks, c.picks);
    }
}

TEST(CliGlob, NullEndsEachPathWithNulAndKeepsItsBytes) {
    TempDir dir;
    const std::string pak = GlobArchive(dir);
    const CliResult r = RunCli({"list", pak, "--null", "--glob", "*.dds"});
    EXPECT_EQ(r.code, 0) << r.err;
    // The length is explicit because the text holds NULs: 22 + 1 bytes for the first path, 12 + 1
    // for the second, 36 in all.
    EXPECT_EQ(r.out, std::string("Textures\\UI\\Button.DDS\0bad\nname.dds\0", 36));
    EXPECT_EQ(RunCli({"list", pak, "--null", "--json"}).code, 2);
    EXPECT_EQ(RunCli({"list", pak, "--null", "--names"}).code, 2);
}

TEST(CliGlob, ExtractTakesOnlyMatchingEntries) {
    TempDir dir;
    const std::string pak = GlobArchive(dir);
    const std::string out = dir.File("out");
    const CliResult r = RunCli({"extract", pak, "--glob", "*.PNG", "-o", out});
    EXPECT_EQ(r.code, 0) << r.err;
    std::vector<std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(out)) {
        if (e.is_regular_file()) files.push_back(e.path().lexically_relative(out).generic_string());
    }
    // Directory iteration has no fixed order, so the paths are sorted before comparing.
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"textures/logo.png", "ui_01.png", "ui_10.png",
                                               "ui_100.png"}));
    // A hostile name that matches is still refused by the path rules.
    const CliResult hostile = RunCli({"extract", pak, "--glob", "*.dds", "-o", out});
    // One refused entry makes the exit code 1, yet the other match is still written, its
    // backslashes turned into folders.
    EXPECT_EQ(hostile.code, 1);
    EXPECT_NE(hostile.err.find("bad\\x0Aname.dds: skipped"), std::string::npos) << hostile.err;
    EXPECT_TRUE(fs::exists(fs::path(out) / "Textures/UI/Button.DDS"));
}
