// diff and extract --changed-since on archives written to disk.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>

#include "archive/Pakwriter.h"
#include "archive/Vx9pakfile.h"
#include "tests/cli/Clirun.h"
#include "tests/fixtures/Tempdir.h"

namespace fs = std::filesystem;
using namespace twVX9;

namespace {

// The vector of pairs keeps the order in which a test lists its entries, and the returned path
// goes straight onto the command line. A failed write is reported with EXPECT_TRUE because gtest's
// ASSERT macros return without a value and cannot be used in a function that returns a string.
std::string WriteArchive(const TempDir& dir, const std::string& name,
                         const std::vector<std::pair<std::string, std::string>>& entries) {
    PakWriter writer;
    for (const auto& [path, data] : entries) writer.Add(path, {data.begin(), data.end()});
    const std::string path = dir.File(name);
    EXPECT_TRUE(writer.WriteTo(path));
    return path;
}

// Expected rows take their checksums from the library's own function over the plain content, so
// the tests check which checksum stands in which column, not the algorithm.
uint32_t ComputeChecksumOf(const std::string& text) {
    return ComputeChecksum(reinterpret_cast<const uint8_t*>(text.data()),
                           static_cast<int>(text.size()));
}

}  // namespace

TEST(CliDiff, LinesSummaryAndExitCodes) {
    TempDir dir;
    const std::string older = WriteArchive(
        dir, "old.pak", {{"keep.txt", "k"}, {"edit.txt", "1"}, {"from.dds", "mm"}, {"drop", "d"}});
    // to/moved.dds holds the same "mm" as the vanished from.dds, so the two make one move. "x" and
    // "d" match nothing and stay an addition and a removal. keep.txt only changes its place in the
    // archive, which is no difference.
    const std::string newer = WriteArchive(
        dir, "new.pak",
        {{"to/moved.dds", "mm"}, {"edit.txt", "22"}, {"keep.txt", "k"}, {"bad\nname", "x"}});

    const CliResult same = RunCli({"diff", older, older});
    EXPECT_EQ(same.code, 0) << same.err;
    EXPECT_EQ(same.out, "0 added, 0 removed, 0 changed, 0 moved, 4 unchanged\n");

    // Exit code 1 means that differences were found, 0 that there were none, and 2 that an archive
    // could not be read.
    const CliResult r = RunCli({"diff", older, newer});
    EXPECT_EQ(r.code, 1) << r.err;
    // The changed row gives old size, new size, old checksum and new checksum; the other rows give
    // one size and one checksum. The line break in the added name is written as \x0A, so a
    // difference never spreads over two lines.
    EXPECT_EQ(r.out, "moved\tfrom.dds\tto/moved.dds\t2\t" +
                         std::to_string(ComputeChecksumOf("mm")) +
                         "\n"
                         "changed\tedit.txt\t1\t2\t" +
                         std::to_string(ComputeChecksumOf("1")) + "\t" +
                         std::to_string(ComputeChecksumOf("22")) +
                         "\n"
                         "added\tbad\\x0Aname\t1\t" +
                         std::to_string(ComputeChecksumOf("x")) +
                         "\n"
                         "removed\tdrop\t1\t" +
                         std::to_string(ComputeChecksumOf("d")) +
                         "\n"
                         "1 added, 1 removed, 1 changed, 1 moved, 1 unchanged\n");
    EXPECT_EQ(r.err, "");

    EXPECT_EQ(RunCli({"diff", older, dir.File("missing.pak")}).code, 2);
    const std::string junk = dir.Write("junk.pak", "not an archive");
    const CliResult bad = RunCli({"diff", junk, newer});
    EXPECT_EQ(bad.code, 2);
    EXPECT_NE(bad.err.find("is not a valid PAK file"), std::string::npos);
}

TEST(CliDiff, JsonAndFolder) {
    TempDir dir;
    const std::string older =
        WriteArchive(dir, "old.pak", {{"ui/a.png", "1"}, {"ui/sub/b.png", "2"}, {"sfx/c", "3"}});
    // sfx/c and sfx/d hold different bytes, so they count as one removal and one addition, not as
    // a move.
    const std::string newer =
        WriteArchive(dir, "new.pak", {{"UI\\a.png", "1"}, {"ui/sub/b.png", "9"}, {"sfx/d", "4"}});

    const CliResult r = RunCli({"diff", older, newer, "--json"});
    // ASSERT ends the test here, since parsing the output of a failed run would throw.
    ASSERT_EQ(r.code, 1) << r.err;
    const auto doc = nlohmann::json::parse(r.out);
    EXPECT_EQ(doc["added"], 1);
    EXPECT_EQ(doc["removed"], 1);
    EXPECT_EQ(doc["changed"], 1);
    EXPECT_EQ(doc["moved"], 1);  // a path differing in letter case is another path
    EXPECT_EQ(doc["differences"][0]["kind"], "moved");
    EXPECT_EQ(doc["differences"][0]["oldPath"], "ui/a.png");
    EXPECT_EQ(doc["differences"][0]["path"], "UI\\a.png");
    EXPECT_EQ(doc["differences"][1]["kind"], "changed");
    EXPECT_EQ(doc["differences"][1]["oldSize"], 1);

    // Only ui/ and below, the folder's letter case ignored as in the tree.
    const CliResult folder = RunCli({"diff", older, newer, "--folder", "ui"});
    EXPECT_EQ(folder.code, 1) << folder.err;
    EXPECT_NE(folder.out.find("moved\tui/a.png\tUI\\a.png\t"), std::string::npos) << folder.out;
    // The sfx entries lie outside the folder, so the addition and the removal counted above both
    // drop to 0.
    EXPECT_NE(folder.out.find("0 added, 0 removed, 1 changed, 1 moved, 0 unchanged\n"),
              std::string::npos)
        << folder.out;
    EXPECT_EQ(RunCli({"diff", older, older, "--folder", "sfx"}).code, 0);
}

TEST(CliDiff, ExtractChangedSince) {
    TempDir dir;
    const std::string older =
        WriteArchive(dir, "old.pak", {{"keep", "k"}, {"edit", "1"}, {"from", "m"}, {"drop", "d"}});
    const std::string newer = WriteArchive(
        dir, "new.pak", {{"keep", "k"}, {"edit", "2"}, {"sub/to", "m"}, {"sub/new", "n"}});
    const std::string out = dir.File("out");
    // Unlike diff, extract returns 0 although the archives differ.
    const CliResult r = RunCli({"extract", newer, "--changed-since", older, "-o", out});
    EXPECT_EQ(r.code, 0) << r.err;
    std::vector<std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(out)) {
        if (e.is_regular_file()) files.push_back(e.path().lexically_relative(out).generic_string());
    }
    std::sort(files.begin(), files.end());
    // The moved entry is written under its new path, and neither the unchanged "keep" nor the
    // removed "drop" appears.
    EXPECT_EQ(files, (std::vector<std::string>{"edit", "sub/new", "sub/to"}));

    EXPECT_EQ(RunCli({"extract", newer, "--changed-since", dir.File("none.pak"), "-o", out}).code,
              2);
}
