/*
 * Runs tovrel-cli commands through RunCli on small archives that PakWriter builds in a temporary
 * folder, and checks the exit code and the text on standard output and standard error. Tests that
 * need an odd or damaged archive change the writer's fields before WriteTo, so that the file on
 * disk carries the fault. The codes expected are 0 for success, 1 when an opened archive has a
 * missing or faulty entry, and 2 when the archive cannot be opened or the command line is wrong. A
 * few tests call the helpers in twCli directly instead.
 */
#include "cli/Cli.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>

#include "archive/Pakwriter.h"
#include "archive/Vx9pakfile.h"
#include "cli/Commands.h"
#include "cli/Messages.h"
#include "cli/Progress.h"
#include "support/Appinfo.h"
#include "tests/cli/Clirun.h"
#include "tests/fixtures/Tempdir.h"

using namespace twVX9;

namespace {

// A small archive: top-level files, nested folders, folders differing in case, an empty file
// and one entry of several chunks.
std::string SampleArchive(const TempDir& dir, uint8_t compression = 1) {
    // The order of the Add calls fixes the indices 0 to 4, and the tests below rely on those
    // indices, on these spellings and on the total of 5 + 70000 + 3 + 3 + 0 = 70011 bytes. A
    // change here has to be carried through to them.
    PakWriter writer(compression);
    writer.Add("readme.txt", Bytes("hello"));
    writer.Add("textures/ui/button.dds", Pattern(70000));
    writer.Add("Textures/logo.png", Bytes("png"));
    writer.Add("textures\\b.dds", Bytes("bee"));
    writer.Add("empty.bin", {});
    const std::string path = dir.File("sample.pak");
    // EXPECT and not ASSERT: a fatal assertion returns without a value, which does not compile in
    // a function that returns a string.
    EXPECT_TRUE(writer.WriteTo(path));
    return path;
}

}  // namespace

TEST(CliCommands, Info) {
    TempDir dir;
    const std::string pak = SampleArchive(dir);
    const CliResult r = RunCli({"info", pak});
    EXPECT_EQ(r.code, 0) << r.err;
    // Two folders, not three: "textures/" and "Textures/" count as one because letter case is
    // ignored, "textures/ui/" is the other, and the root is not counted.
    EXPECT_EQ(r.out, "path: " + pak +
                         "\ncompression: chunked (1)\nentries: 5\nfolders: 2\n"
                         "total size: 70011\n");
}

TEST(CliCommands, ListLinesInDirectoryOrder) {
    TempDir dir;
    const std::string pak = SampleArchive(dir);
    const CliResult r = RunCli({"list", pak});
    ASSERT_EQ(r.code, 0) << r.err;
    std::istringstream lines(r.out);
    std::string line;
    std::vector<std::string> paths;
    while (std::getline(lines, line)) {
        // index, path, offset, size, checksum separated by tabs
        std::vector<std::string> fields;
        std::istringstream split(line);
        for (std::string f; std::getline(split, f, '\t');) fields.push_back(f);
        // Fatal, because the lines after it index into fields. A tab let through from a path would
        // also show up here as a sixth field.
        ASSERT_EQ(fields.size(), 5u) << line;
        // paths holds the lines read so far, so its size before the push is the index this line
        // must carry: 0 for the first, 1 for the second.
        EXPECT_EQ(fields[0], std::to_string(paths.size()));
        paths.push_back(fields[1]);
    }
    EXPECT_EQ(paths,
              (std::vector<std::string>{"readme.txt", "textures/ui/button.dds", "Textures/logo.png",
                                        "textures\\b.dds", "empty.bin"}));
    // Starts at the tab before the size: size 0, then the checksum 0xFFFFFFFF that an empty entry
    // gets, printed unsigned rather than as -1.
    EXPECT_NE(r.out.find("\t0\t4294967295\n"), std::string::npos);  // the empty file
}

// Paths come from the archive and may hold any byte. The text output must show control bytes as \x
// and two upper-case hex digits, or a name could add lines and columns that a script would take
// for real entries.
TEST(CliCommands, ControlBytesInPathsCannotForgeLines) {
    TempDir dir;
    PakWriter writer(0);
    writer.Add("a\nb\tc.txt", Bytes("x"));      // newline and tab inside one name
    writer.Add("evil\x1b[2J.txt", Bytes("y"));  // a terminal escape
    writer.Entries()[0].checksum = 1;           // a mismatch, so validate prints the path too
    const std::string pak = dir.File("ctl.pak");
    ASSERT_TRUE(writer.WriteTo(pak));

    const CliResult list = RunCli({"list", pak});
    ASSERT_EQ(list.code, 0) << list.err;
    EXPECT_NE(list.out.find("0\ta\\x0Ab\\x09c.txt\t"), std::string::npos) << list.out;
    EXPECT_NE(list.out.find("1\tevil\\x1B[2J.txt\t"), std::string::npos) << list.out;
    // Two entries give two newlines; a raw newline from the first name would make it three.
    EXPECT_EQ(std::count(list.out.begin(), list.out.end(), '\n'), 2);

    const CliResult validate = RunCli({"validate", pak});
    EXPECT_EQ(validate.code, 1);
    EXPECT_EQ(validate.out.find("a\nb"), std::string::npos);
    EXPECT_NE(validate.out.find("mismatch\t0\ta\\x0Ab\\x09c.txt\t"), std::string::npos)
        << validate.out;
}

// A folder lists only the entries directly in it: "textures" gives 2 and 3 but not 1, which lies
// in textures/ui/.
TEST(CliCommands, ListFolderFollowsTheWindowsRules) {
    TempDir dir;
    const std::string pak = SampleArchive(dir);
    struct Case {
        const char* folder;
        std::vector<int> indices;
    } cases[] = {
        {"/", {0, 4}},         {"", {0, 4}},
        {"textures", {2, 3}},  // letter case ignored, "\" read as "/", direct children only
        {"TEXTURES/", {2, 3}}, {"\\textures\\ui", {1}},  // normalised to textures/ui/
        {"nothing", {}},
    };
    for (const Case& c : cases) {
        const CliResult r = RunCli({"list", pak, "--folder", c.folder, "--json"});
        ASSERT_EQ(r.code, 0) << r.err;
        // JSON output is an array even when nothing matches, so the unknown folder parses to an
        // empty list, and its exit code is still 0.
        const nlohmann::json list = nlohmann::json::parse(r.out);
        std::vector<int> indices;
        for (const auto& item : list) indices.push_back(item.at("index").get<int>());
        EXPECT_EQ(indices, c.indices) << c.folder;
    }
}

// Every entry, however oddly its path is spelled, is listed by exactly one folder of the tree.
TEST(CliCommands, EveryEntryIsListedByOneFolderOfTheTree) {
    TempDir dir;
    PakWriter writer(0);
    // Each path stresses one spelling: leading separators, backslashes, a trailing slash that
    // leaves no file name, a doubled slash, a colon. "a//b/c.txt" and "A/B/d.txt" name the same
    // folder once doubled slashes and letter case are ignored; if the tree printed that folder
    // twice, both files would be counted twice.
    const std::vector<std::string> paths = {"root.txt",  "/abs/root.txt", "\\win\\style.txt",
                                            "x/trail/",  "a//b/c.txt",    "drive:name.txt",
                                            "A/B/d.txt", "/top.txt"};
    for (const std::string& p : paths) writer.Add(p, Bytes("x"));
    const std::string pak = dir.File("odd.pak");
    ASSERT_TRUE(writer.WriteTo(pak));
    const CliResult tree = RunCli({"tree", pak});
    ASSERT_EQ(tree.code, 0) << tree.err;
    std::map<std::string, int> listed;
    std::istringstream folders(tree.out);
    for (std::string folder; std::getline(folders, folder);) {
        // Each line of the tree is handed back unchanged as a --folder argument, so what tree
        // prints must be a spelling that list understands, including "/" for the root.
        const CliResult r = RunCli({"list", "--names", pak, "--folder", folder});
        ASSERT_EQ(r.code, 0) << r.err;
        std::istringstream names(r.out);
        for (std::string name; std::getline(names, name);) ++listed[name];
    }
    // The names come back as stored, so the original spelling is the key. A path that no folder
    // listed is created here by operator[] with 0 and fails; 2 would mean that two folders claim
    // it.
    for (const std::string& p : paths) EXPECT_EQ(listed[p], 1) << p;
}

TEST(CliCommands, ListJsonShape) {
    TempDir dir;
    PakWriter writer(0);
    writer.Add("a.bin", Bytes("abc"));
    // back() is the entry added last, so both edits must come before the next Add. Listing
    // succeeds although no data can lie at offset -5.
    writer.Entries().back().offset = -5;             // shown signed, as the file list does
    writer.Entries().back().checksum = 0xFFFFFFFFu;  // shown unsigned
    writer.Add("\xC3\xA9t\xC3\xA9.txt", Bytes("x"));
    const std::string pak = dir.File("j.pak");
    ASSERT_TRUE(writer.WriteTo(pak));
    const CliResult r = RunCli({"list", pak, "--json"});
    ASSERT_EQ(r.code, 0) << r.err;
    const nlohmann::json list = nlohmann::json::parse(r.out);
    ASSERT_TRUE(list.is_array());
    ASSERT_EQ(list.size(), 2u);
    // Whole objects are compared, so an added, renamed or missing key fails as well as a wrong
    // value.
    EXPECT_EQ(list[0], (nlohmann::json{{"index", 0},
                                       {"path", "a.bin"},
                                       {"offset", -5},
                                       {"size", 3},
                                       {"checksum", 4294967295u}}));
    EXPECT_EQ(list[1].at("path").get<std::string>(), "\xC3\xA9t\xC3\xA9.txt");
}

// Characters that would steer a terminal reach it as escapes in JSON too (U+202E, U+009B), and
// the parsed document still holds the very name.
TEST(CliCommands, ListJsonEscapesWhatATerminalWouldObey) {
    TempDir dir;
    PakWriter writer(0);
    // U+202E turns the text after it right to left, so "gnp.exe" would be displayed as "exe.png".
    // U+009B is the one-character form of ESC [, so "31m" after it would change the colour. The
    // literal is split before "31m" because a hex escape takes every hex digit that follows, and
    // "\x9B31" would be read as one number.
    const std::string name =
        "x\xE2\x80\xAEgnp.exe\xC2\x9B"
        "31m";
    writer.Add(name, Bytes("abc"));
    const std::string pak = dir.File("j.pak");
    ASSERT_TRUE(writer.WriteTo(pak));
    const CliResult r = RunCli({"list", pak, "--json"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("\"x\\u202egnp.exe\\u009b31m\""), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("\xE2\x80\xAE"), std::string::npos);
    EXPECT_EQ(r.out.find("\xC2\x9B"), std::string::npos);
    EXPECT_EQ(nlohmann::json::parse(r.out)[0].at("path").get<std::string>(), name);
}

// A folder is printed even if it holds only folders, as "a/" does here, while "top" lies in the
// root and adds no line. "Zeta/" and "zeta/" are merged under the first spelling, yet the child
// keeps its own and prints as "zeta/y/".
TEST(CliCommands, TreeIsTheWindowsTree) {
    TempDir dir;
    PakWriter writer(0);
    for (const char* p : {"a/c/x", "a-b/x", "Zeta/x", "zeta/y/z", "top"}) writer.Add(p, Bytes("1"));
    const std::string pak = dir.File("t.pak");
    ASSERT_TRUE(writer.WriteTo(pak));
    const CliResult r = RunCli({"tree", pak});
    EXPECT_EQ(r.code, 0);
    // Siblings come in byte order with the closing slash included: 'Z' (0x5A) sorts before 'a'
    // (0x61), and "a-b/" before "a/" because '-' (0x2D) is below '/' (0x2F).
    EXPECT_EQ(r.out, "/\nZeta/\nzeta/y/\na-b/\na/\na/c/\n");
}

// The folder tree's path budget used to end the tree silently at one very deep path.
TEST(CliCommands, TreeAndInfoSayOnStandardErrorWhenTheTreeLeavesFoldersOut) {
    TempDir dir;
    PakWriter writer(0);
    std::string deep;
    // 16000 levels of two bytes make a path of 32001 bytes with the final "f", which still fits
    // the signed 16-bit path length of a record (at most 32767). Full paths for every level would
    // add up to 2 + 4 + ... + 32000 = 256016000 bytes, which is why the tree has a budget.
    for (int i = 0; i < 16000; ++i) deep += "a/";
    writer.Add(deep + "f", Bytes("1"));
    writer.Add("zzz/f", Bytes("1"));
    const std::string pak = dir.File("deep.pak");
    ASSERT_TRUE(writer.WriteTo(pak));
    for (const char* command : {"tree", "info"}) {
        const CliResult r = RunCli({command, pak});
        EXPECT_EQ(r.code, 0) << command;
        // One newline means one message for all the folders left out, not one for each. Leaving
        // them out is no failure, so the exit code stays 0.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << command << ": " << r.err;
        EXPECT_NE(r.err.find(" deeply nested folders are not shown"), std::string::npos) << r.err;
        if (std::string(command) == "tree") {
            // "zzz/" sorts after the deep "a/" branch, so finding it shows that the tree went on
            // past the folders it dropped. The newline in front makes sure that it is a whole
            // line.
            EXPECT_NE(r.out.find("\nzzz/\n"), std::string::npos);
        }
    }
}

TEST(CliCommands, CatWritesTheBytes) {
    TempDir dir;
    const std::string pak = SampleArchive(dir);
    CliResult r = RunCli({"cat", pak, "textures/ui/button.dds"});
    EXPECT_EQ(r.code, 0);
    const std::vector<uint8_t> expected = Pattern(70000);
    EXPECT_EQ(r.out, std::string(expected.begin(), expected.end()));
    r = RunCli({"cat", pak, "textures/b.dds"});  // stored as textures\b.dds
    EXPECT_EQ(r.out, "bee");
    r = RunCli({"cat", pak, "empty.bin"});
    // An empty entry and a missing one both write nothing; only the exit code, 0 here and 1 below,
    // tells them apart.
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, "");
    r = RunCli({"cat", pak, "missing"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "");
}

TEST(CliCommands, ValidateReportsEveryFault) {
    TempDir dir;
    PakWriter writer(1);
    writer.Add("good.txt", Bytes("fine"));
    // Add fills in the record and returns it, so one field can be spoilt while the rest stays
    // right. Here the data is sound and only the stored sum is wrong.
    writer.Add("bad-sum.txt", Bytes("data")).checksum = 1234;
    // The chunk length is read from the first four of these bytes: 0x55555555, which is the
    // 1431655765 in the expected message.
    writer.Add("bad-data.txt", Bytes("data")).rawData = std::vector<uint8_t>(12, 0x55);
    writer.Add("empty.txt", {});
    const std::string pak = dir.File("v.pak");
    ASSERT_TRUE(writer.WriteTo(pak));

    CliResult r = RunCli({"validate", pak, "--jobs", "2"});
    EXPECT_EQ(r.code, 1);
    // The whole text is compared although two jobs run, so reports must come in directory order
    // whichever job ends first. A mismatch shows the stored sum, then the computed one. Byte 144
    // is a position in the file: the directory ends at 10 + 22 + 25 + 26 + 23 = 106 and the data
    // of the two entries before follows, so renaming an entry or changing that data moves it. An
    // unreadable entry is not counted as mismatched too.
    EXPECT_EQ(r.out,
              "mismatch\t1\tbad-sum.txt\t1234\t" +
                  std::to_string(ComputeChecksum(reinterpret_cast<const uint8_t*>("data"), 4)) +
                  "\nunreadable\t2\tbad-data.txt\tUnable to read entry data"
                  "\tchunk length 1431655765 out of range at byte 144\n"
                  "checked 4 entries: 1 mismatched, 1 unreadable\n");

    // Naming entries limits the check to them, so the two faulty ones do not affect the result.
    r = RunCli({"validate", pak, "good.txt", "empty.txt"});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, "checked 2 entries: 0 mismatched, 0 unreadable\n");

    r = RunCli({"validate", pak, "good.txt", "nowhere.txt"});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("No entry nowhere.txt"), std::string::npos);
}

// Every command that takes an entry takes it as the window spells it (Copy Path), and refuses
// a spelling that several entries share, naming them.
TEST(CliCommands, EntriesAreNamedAsTheWindowSpellsThem) {
    TempDir dir;
    PakWriter writer(0);
    writer.Add("textures/ui/odd.txt", Bytes("odd"));
    writer.Add("Sounds/Hit.txt", Bytes("one"));
    writer.Add("sounds/hit.txt", Bytes("two"));
    const std::string pak = dir.File("w.pak");
    ASSERT_TRUE(writer.WriteTo(pak));
    const std::string copied = "Textures/UI/odd.txt";
    const std::string shared = "SOUNDS/HIT.TXT";

    EXPECT_EQ(RunCli({"cat", pak, copied}).out, "odd");
    // An exact spelling wins: Sounds/Hit.txt also matches when case is ignored, but this is not
    // ambiguous because one entry is spelled just so.
    EXPECT_EQ(RunCli({"cat", pak, "sounds/hit.txt"}).out, "two");
    const CliResult extract = RunCli({"extract", pak, copied, "-o", dir.File("out")});
    EXPECT_EQ(extract.code, 0) << extract.err;
    // The file is written under the stored spelling, not the one typed. On a file system that
    // minds letter case, a file at Textures/UI would not be found here and the text would be
    // empty.
    std::ifstream written(dir.File("out/textures/ui/odd.txt"), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(written), {}), "odd");
    const CliResult validate = RunCli({"validate", pak, copied});
    EXPECT_EQ(validate.code, 0) << validate.err;
    EXPECT_EQ(validate.out, "checked 1 entries: 0 mismatched, 0 unreadable\n");
    const CliResult preview = RunCli({"preview", pak, copied, "-o", dir.File("p.png")});
    // The entry is text and not a picture, so whether the preview succeeds is left open; only the
    // lookup of the name matters here.
    EXPECT_EQ(preview.err.find("No entry"), std::string::npos) << preview.err;

    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"cat", pak, shared},
          std::vector<std::string>{"extract", pak, shared, "-o", dir.File("none")},
          std::vector<std::string>{"validate", pak, shared},
          std::vector<std::string>{"preview", pak, shared, "-o", dir.File("q.png")}}) {
        SCOPED_TRACE(args[0]);
        const CliResult r = RunCli(args);
        EXPECT_NE(r.code, 0);
        EXPECT_NE(r.err.find("Entry SOUNDS/HIT.TXT"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("is ambiguous, it may be any of: Sounds/Hit.txt sounds/hit.txt\n"),
                  std::string::npos)
            << r.err;
    }
}

TEST(CliCommands, ArchivesThatCannotBeOpened) {
    TempDir dir;
    PakWriter badMagic(1);
    badMagic.magic = "VPAX";
    badMagic.Add("a", Bytes("a"));
    ASSERT_TRUE(badMagic.WriteTo(dir.File("magic.pak")));
    PakWriter badVersion(1);
    badVersion.version = 2;
    ASSERT_TRUE(badVersion.WriteTo(dir.File("version.pak")));
    PakWriter shortDirectory(1);
    // The header announces three records, so the reader looks for two more after the only one and
    // the directory ends too early.
    shortDirectory.entryCount = 3;  // one record follows
    shortDirectory.Add("a", Bytes("a"));
    ASSERT_TRUE(shortDirectory.WriteTo(dir.File("short.pak")));

    struct Case {
        std::string file;
        std::string error;
    } cases[] = {
        {dir.File("magic.pak"), dir.File("magic.pak") + " is not a valid PAK file\n"},
        {dir.File("version.pak"), dir.File("version.pak") + " is not a valid PAK file\n"},
        {dir.File("short.pak"), dir.File("short.pak") + " is not a valid PAK file\n"},
        {dir.File("none.pak"), dir.File("none.pak") + " does not exist\n"},
    };
    for (const Case& c : cases) {
        // Only the first list names its type: the type of the whole range is deduced from it, and
        // the others are bare lists that convert to it.
        for (std::vector<std::string> args : {std::vector<std::string>{"info", c.file},
                                              {"list", c.file},
                                              {"tree", c.file},
                                              {"cat", c.file, "a"},
                                              {"validate", c.file},
                                              {"extract", c.file, "-o", dir.Path()},
                                              {"preview", c.file, "a", "-o", dir.File("x.png")}}) {
            const CliResult r = RunCli(args);
            EXPECT_EQ(r.code, 2) << args[0] << " " << c.file;
            EXPECT_EQ(r.err, "tovrel-cli: " + c.error) << args[0];
            EXPECT_EQ(r.out, "") << args[0];
        }
    }
}

TEST(CliCommandLine, HelpAndMistakes) {
    for (const char* command :
         {"info", "list", "tree", "cat", "extract", "validate", "preview", "pack"}) {
        const CliResult r = RunCli({command, "--help"});
        EXPECT_EQ(r.code, 0) << command;
        EXPECT_NE(r.out.find("Usage:"), std::string::npos) << command;
    }
    EXPECT_EQ(RunCli({"--help"}).code, 0);
    EXPECT_EQ(RunCli({"list"}).code, 2);  // no archive
    EXPECT_EQ(RunCli({"validate", "a.pak", "--jobs", "x"}).code, 2);
    EXPECT_EQ(RunCli({"pack", "/nonexistent-folder", "-o", "x.pak"}).code, 2);
    TempDir dir;
    const std::string pak = SampleArchive(dir);
    // Naming entries and giving --folder are two ways to choose what to extract, and together they
    // are refused as a mistake in the command line.
    const CliResult both =
        RunCli({"extract", pak, "readme.txt", "--folder", "a", "-o", dir.Path()});
    EXPECT_EQ(both.code, 2);
}

TEST(CliCommandLine, MistakesAreMessagesThatNameTheProgramAndTheWayOn) {
    // The literals join into one string, with the mount part left out on Windows. The message must
    // list the commands in this order, so a new command has to be added here as well.
    const std::string commands =
        "info, list, tree, cat, extract, validate, preview, pack, diff, manifest, verify-tree, "
        "grep"
#ifndef _WIN32
        ", mount"
#endif
        ;
    // An unknown word is echoed with its control bytes escaped, so that it cannot steer the
    // terminal. An unknown option without a command counts as no command given. Once the command
    // is known, the hint leads to the help of that command.
    struct Case {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"frobnicate", "a.pak"},
         "tovrel-cli: unknown command \"frobnicate\"; the commands are " + commands +
             "\ntovrel-cli: try \"tovrel-cli --help\"\n"},
        {{"\x1b[2Jx"},
         "tovrel-cli: unknown command \"\\x1B[2Jx\"; the commands are " + commands +
             "\ntovrel-cli: try \"tovrel-cli --help\"\n"},
        {{},
         "tovrel-cli: no command given; the commands are " + commands +
             "\ntovrel-cli: try \"tovrel-cli --help\"\n"},
        {{"--frobnicate"},
         "tovrel-cli: no command given; the commands are " + commands +
             "\ntovrel-cli: try \"tovrel-cli --help\"\n"},
        {{"list"}, "tovrel-cli: ARCHIVE is required\ntovrel-cli: try \"tovrel-cli list --help\"\n"},
    };
    for (const Case& c : cases) {
        const CliResult r = RunCli(c.args);
        EXPECT_EQ(r.code, 2) << c.err;
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, "");
    }
}

// Either separator is accepted, repeated ones collapse, a leading one is dropped and one "/" ends
// the result: "\a\\b\" becomes "a/b/". Only the root keeps its leading slash, as "/".
TEST(CliCommandLine, NormaliseFolderPath) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {{"", "/"},      {"/", "/"}, {"a", "a/"}, {"a/b", "a/b/"}, {"\\a\\\\b\\", "a/b/"},
                 {"//a//", "a/"}};
    for (const Case& c : cases) EXPECT_EQ(twCli::NormaliseFolderPath(c.in), c.out) << c.in;
}

TEST(CliCommandLine, VersionIsTheProjectVersion) {
    const CliResult r = RunCli({"--version"});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, std::string("tovrel-cli ") + TOVREL_VERSION + "\n");
}

TEST(CliCommands, ListNamesIsOnePathPerLine) {
    TempDir dir;
    const std::string pak = SampleArchive(dir);
    const CliResult r = RunCli({"list", "--names", pak});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out,
              "readme.txt\ntextures/ui/button.dds\nTextures/logo.png\ntextures\\b.dds\n"
              "empty.bin\n");
    EXPECT_EQ(RunCli({"list", "--names", pak, "--folder", "textures/ui"}).out,
              "textures/ui/button.dds\n");
    // The two options ask for different output formats, so giving both is refused and neither one
    // wins.
    EXPECT_EQ(RunCli({"list", "--names", "--json", pak}).code, 2);

    PakWriter writer(0);
    writer.Add("a\nb.txt", Bytes("x"));  // a newline cannot split one path into two
    const std::string ctl = dir.File("ctl.pak");
    ASSERT_TRUE(writer.WriteTo(ctl));
    EXPECT_EQ(RunCli({"list", "--names", ctl}).out, "a\\x0Ab.txt\n");
}

TEST(CliMessages, EveryLineIsLedByTheProgramAndTheProgressBarIsNot) {
    std::ostringstream raw;
    // PrefixedLines is a stream buffer that writes to raw, and err writes through it. The three
    // are declared in this order so that each is destroyed before the one it uses.
    twCli::PrefixedLines lines(raw, "tovrel-cli: ");
    std::ostream err(&lines);
    err << "one\ntwo ";
    // Continues the line begun above in a separate write: the prefix belongs to the start of a
    // line, not to each write, so none may appear before the 2.
    err << 2 << '\n';
    {
        // The bar is given the prefixed stream, yet its text must reach raw without the prefix.
        // The block ends its life before "done" is written.
        twCli::Progress bar(&err, "x", 2);
        bar.Update(2);
    }
    err << "done\n";
    // 2 of 2 fills all 30 marks. "\r" and ESC [K then go back and wipe the bar, so "done" starts
    // on a clean line and gets its prefix again.
    EXPECT_EQ(raw.str(), "tovrel-cli: one\ntovrel-cli: two 2\n\rx [" + std::string(30, '#') +
                             "] 100% (2/2)\r\x1b[Ktovrel-cli: done\n");
    // Unprefixed gives the stream beneath a prefixed one, and a plain stream comes back as itself,
    // so callers need not know which kind they hold.
    EXPECT_EQ(&twCli::Unprefixed(err), &raw);
    EXPECT_EQ(&twCli::Unprefixed(raw), &raw);
}
