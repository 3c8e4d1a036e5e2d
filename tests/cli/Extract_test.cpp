/*
 * Runs the extract command on small archives built with PakWriter and checks three things: the
 * exit code, the printed text and the files left on disk. A test writes its archive into a
 * TempDir, calls RunCli in the same process, and compares the output folder with a sorted list of
 * "path=content" strings from FilesUnder. Many entries hold their own path as content, so a file
 * that landed under the wrong name shows at once. Exit code 0 means that everything asked for was
 * done or deliberately left alone, 1 that some entry failed or was not found, and 2 that the
 * command line or an input file was unusable.
 */
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cctype>
#include <filesystem>
#include <fstream>

#include "archive/Pakwriter.h"
#include "archive/Vx9pakfile.h"
#include "tests/cli/Clirun.h"
#include "tests/fixtures/Environment.h"
#include "tests/fixtures/Tempdir.h"

namespace fs = std::filesystem;
using namespace twVX9;

namespace {

// Every regular file under root, as "relative/path=content".
std::vector<std::string> FilesUnder(const fs::path& root) {
    // Only regular files are listed, so an empty folder leaves no trace in the result. The root
    // must exist, because the iterator throws on a missing folder.
    std::vector<std::string> files;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
         ++it) {
        if (it->is_regular_file()) {
            files.push_back(it->path().lexically_relative(root).generic_u8string() + "=" +
                            ReadFile(it->path()));
        }
    }
    // Directory iteration has no fixed order, so the list is sorted by bytes to compare with
    // literal lists. Upper case comes before lower case, and a space before a dot.
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace

// Each kind of hostile name, extracted for real: nothing may appear outside the output folder.
TEST(Extract, HostileNamesStayInside) {
    // The path with a NUL is built with an explicit length of 10, as a plain literal would end
    // after "n".
    struct Case {
        std::string path;
        std::string landsAt;  // relative to the output folder; empty: skipped
    } cases[] = {
        {"../x", ""},          {"..\\x", ""},
        {"/abs", "abs"},       {"\\abs2", "abs2"},
        {"a/../../x", ""},     {".", ""},
        {"a//b///c", "a/b/c"}, {"c:x", ""},
        {"./d/./e", "d/e"},    {std::string("n\0/../../x", 10), ""},
    };
    for (const Case& c : cases) {
        TempDir dir;
        PakWriter writer(1);
        writer.Add(c.path, Bytes("payload"));
        // A harmless second entry shows that a refused name does not stop the rest of the
        // extraction.
        writer.Add("ok.txt", Bytes("ok"));
        const std::string pak = dir.File("h.pak");
        ASSERT_TRUE(writer.WriteTo(pak));
        // The output folder lies two levels down and does not exist yet. A name that climbed one
        // or two levels, such as ../x landing at deep/x, would still fall inside the TempDir,
        // where the scan below finds it.
        const std::string out = dir.File("deep/out");
        const CliResult r = RunCli({"extract", pak, "-o", out});

        std::vector<std::string> expected{"ok.txt=ok"};
        if (!c.landsAt.empty()) expected.push_back(c.landsAt + "=payload");
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(FilesUnder(out), expected) << c.path;
        // Nothing besides the archive and the output folder appeared around it.
        std::vector<std::string> around;
        for (const auto& e : fs::recursive_directory_iterator(dir.Path())) {
            const std::string rel = e.path().lexically_relative(dir.Path()).generic_string();
            // rfind with position 0 tests for a prefix, so the output folder and its contents are
            // passed over and other paths are collected.
            if (rel != "h.pak" && rel != "deep" && rel.rfind("deep/out", 0) != 0) {
                around.push_back(rel);
            }
        }
        // gtest evaluates the streamed message only when the check fails, so front() is not called
        // on an empty vector.
        EXPECT_TRUE(around.empty()) << c.path << ": " << around.front();
        // A skipped entry makes the exit code 1 even though ok.txt was written.
        EXPECT_EQ(r.code, c.landsAt.empty() ? 1 : 0) << c.path << r.err;
        if (c.landsAt.empty()) {
            EXPECT_NE(r.err.find("skipped"), std::string::npos) << c.path;
        }
    }
}

// The Windows form (reparse points) is in tests/support/Windowsplatform_test.cpp.
TEST(Extract, PlantedLinksAreNotFollowedPosix) {
    // GTEST_SKIP returns from the test, so nothing below runs on Windows.
    if (kOnWindows) GTEST_SKIP() << "symbolic links through std::filesystem: POSIX only";
    TempDir dir;
    const std::string outside = dir.File("outside");
    fs::create_directories(outside);
    const std::string out = dir.File("out");
    fs::create_directories(out);
    // The links are in place before the run: sub leads out of the output folder, and file.txt
    // points at a file whose content must survive.
    fs::create_directory_symlink(outside, out + "/sub");             // a folder link
    fs::create_symlink(outside + "/victim.txt", out + "/file.txt");  // a file link
    std::ofstream(outside + "/victim.txt") << "untouched";

    PakWriter writer(1);
    writer.Add("sub/evil.txt", Bytes("evil"));
    writer.Add("file.txt", Bytes("new"));
    const std::string pak = dir.File("l.pak");
    ASSERT_TRUE(writer.WriteTo(pak));
    const CliResult r = RunCli({"extract", pak, "-o", out});

    // The two links are treated differently. A link in the place of a folder makes the entry fail,
    // hence the 1, while a link in the place of the file itself is replaced.
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("sub/evil.txt: sub is a link or not a folder"), std::string::npos)
        << r.err;
    EXPECT_FALSE(fs::exists(outside + "/evil.txt"));
    EXPECT_EQ(ReadFile(outside + "/victim.txt"), "untouched");
    // The file link itself was replaced by a regular file; its target is untouched.
    EXPECT_FALSE(fs::is_symlink(fs::symlink_status(out + "/file.txt")));
    EXPECT_EQ(ReadFile(out + "/file.txt"), "new");
}

TEST(Extract, FilesGetNoExecutePermissionPosix) {
    if (kOnWindows) GTEST_SKIP() << "no execute bits on Windows";
    TempDir dir;
    PakWriter writer(0);
    writer.Add("bin/run.sh", Bytes("#!/bin/sh\n"));
    const std::string pak = dir.File("p.pak");
    ASSERT_TRUE(writer.WriteTo(pak));
#ifndef _WIN32
    // With a mask of 0 the mode on disk is exactly the one the program asks for. Under the common
    // mask 022, a file created with 0666 would also end up as 0644 and the check would prove
    // nothing.
    const mode_t old = umask(0);  // even with nothing masked
    const CliResult r = RunCli({"extract", pak, "-o", dir.File("out")});
    // The mask belongs to the whole process, so it is put back before the ASSERT below can leave
    // the test.
    umask(old);
    ASSERT_EQ(r.code, 0) << r.err;
    struct stat info;
    ASSERT_EQ(stat(dir.File("out/bin/run.sh").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0644u);
#endif
}

TEST(Extract, UnreadableEntriesAreReportedTheRestExtracted) {
    TempDir dir;
    PakWriter writer(1);
    writer.Add("a.txt", Bytes("a"));
    // A chunk of 5 bytes that are no zlib stream, and a last chunk that the file cuts short.
    writer.Add("broken.txt", Bytes("bbbb")).rawData =
        std::vector<uint8_t>{5, 0, 0, 0, 1, 2, 3, 4, 5};
    writer.Add("c/d.txt", Bytes("d"));
    // The first four bytes give the chunk's length, lowest byte first: 100 bytes are promised but
    // only one follows. This entry has to be added last, so that its data runs into the end of the
    // file.
    writer.Add("short.txt", Bytes("cccc")).rawData = std::vector<uint8_t>{100, 0, 0, 0, 0x78};
    const std::string pak = dir.File("u.pak");
    ASSERT_TRUE(writer.WriteTo(pak));
    vxPakFile archive;
    ASSERT_TRUE(archive.Open(pak));
    // The expected messages name byte positions, so these are read from the finished archive:
    // entry 1 is broken.txt, and the short entry is cut off at the file size.
    const int64_t brokenAt = archive.GetEntry(1).GetOffset();
    const int64_t end = archive.GetFileSize();
    archive.Close();
    // Two workers may finish in either order, yet the errors below are expected in the archive's
    // order.
    const CliResult r = RunCli({"extract", pak, "-o", dir.File("out"), "--jobs", "2"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(FilesUnder(dir.File("out")), (std::vector<std::string>{"a.txt=a", "c/d.txt=d"}));
    // Each with the reason validate gives.
    EXPECT_EQ(r.err,
              "tovrel-cli: broken.txt: Unable to read entry data (damaged compressed data in the "
              "chunk at byte " +
                  std::to_string(brokenAt) +
                  ")\ntovrel-cli: short.txt: Unable to read entry data (cut short at byte " +
                  std::to_string(end) + ")\ntovrel-cli: Extracted 2 of 4 entries to " +
                  dir.File("out") + "\n");
}

TEST(Extract, NamedEntriesAndFolders) {
    TempDir dir;
    PakWriter writer(1);
    for (const char* p : {"top.txt", "Tex/a.dds", "tex/ui/b.dds", "texture/c.dds", "other/d"}) {
        writer.Add(p, Bytes(p));
    }
    const std::string pak = dir.File("n.pak");
    ASSERT_TRUE(writer.WriteTo(pak));

    // "TEX" matches both Tex/ and tex/ whatever the letter case and includes the subfolder ui, but
    // not texture/, which merely begins with the same letters.
    CliResult r = RunCli({"extract", pak, "--folder", "TEX", "-o", dir.File("f")});
    EXPECT_EQ(r.code, 0) << r.err;
    // Windows' folder names ignore letter case: both land in one folder, spelt as the worker
    // that came first made it.
    std::vector<std::string> files = FilesUnder(dir.File("f"));
    if (kOnWindows) {
        for (std::string& f : files) {
            // Only the part before "=" is lowered, so the content still shows the spelling in the
            // archive: Tex/a.dds=Tex/a.dds becomes tex/a.dds=Tex/a.dds.
            for (size_t i = 0; i < f.find('='); ++i) f[i] = static_cast<char>(std::tolower(f[i]));
        }
    }
    EXPECT_EQ(files,
              (std::vector<std::string>{kOnWindows ? "tex/a.dds=Tex/a.dds" : "Tex/a.dds=Tex/a.dds",
                                        "tex/ui/b.dds=tex/ui/b.dds"}));

    r = RunCli({"extract", pak, "--folder", "tex/nothing", "-o", dir.File("e")});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("No entries in tex/nothing/"), std::string::npos);

    // A name that is not in the archive gives exit code 1, but the entries that were found are
    // still written.
    r = RunCli({"extract", pak, "other/d", "top.txt", "missing", "-o", dir.File("n")});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("No entry missing"), std::string::npos);
    EXPECT_EQ(FilesUnder(dir.File("n")),
              (std::vector<std::string>{"other/d=other/d", "top.txt=top.txt"}));
}

namespace {

// An archive of five small files whose contents are their paths.
std::string ChoiceArchive(const TempDir& dir) {
    // The order is not alphabetical: tex/ comes before snd/. That lets a test tell archive order
    // from sorted order.
    PakWriter writer(1);
    for (const char* p : {"a.txt", "b.dds", "tex/c.dds", "tex/d.png", "snd/e.wav"}) {
        writer.Add(p, Bytes(p));
    }
    const std::string pak = dir.File("choice.pak");
    EXPECT_TRUE(writer.WriteTo(pak));
    return pak;
}

// The working folder changed for one scope.
class InFolder {
  public:
    // The member is initialised before the body runs, so it holds the folder to go back to. The
    // working folder is shared by the whole process, so relative paths used anywhere in this scope
    // resolve against the new one.
    explicit InFolder(const std::string& folder) : old(fs::current_path()) {
        fs::current_path(folder);
    }
    ~InFolder() { fs::current_path(old); }

  private:
    fs::path old;
};

}  // namespace

TEST(Extract, WhichEntriesTheOptionsChoose) {
    TempDir dir;
    const std::string pak = ChoiceArchive(dir);
    dir.Write("list.txt", "tex/c.dds\r\n\nsnd\\e.wav\n");  // CRLF, an empty line, "\" for "/"
    // The length of 16 keeps both NULs: 5 bytes and a NUL, then 9 bytes and a NUL.
    dir.Write("list0", std::string("a.txt\0tex/d.png\0", 16));
    dir.Write("empty", "");
    // Several --glob options add up, while each --exclude takes entries away from what was chosen.
    // Letter case does not matter, so *.WAV finds snd/e.wav, and *.dds also reaches into folders.
    // Names on the command line are added to those from a list, but --folder together with a list
    // is refused, as is --null without one.
    struct Case {
        std::vector<std::string> options;
        std::vector<std::string> files;
        int code;
    } cases[] = {
        {{}, {"a.txt", "b.dds", "snd/e.wav", "tex/c.dds", "tex/d.png"}, 0},
        {{"--glob", "*.dds"}, {"b.dds", "tex/c.dds"}, 0},
        {{"--glob", "*.dds", "--glob", "*.WAV"}, {"b.dds", "snd/e.wav", "tex/c.dds"}, 0},
        {{"--exclude", "tex/*"}, {"a.txt", "b.dds", "snd/e.wav"}, 0},
        {{"--exclude", "tex/*", "--exclude", "*.txt"}, {"b.dds", "snd/e.wav"}, 0},
        {{"--glob", "*.dds", "--exclude", "TEX/"}, {"b.dds"}, 0},  // a folder of the path
        {{"--files-from", dir.File("list.txt")}, {"snd/e.wav", "tex/c.dds"}, 0},
        {{"--files-from", dir.File("list.txt"), "a.txt"}, {"a.txt", "snd/e.wav", "tex/c.dds"}, 0},
        {{"--files-from", dir.File("list0"), "--null"}, {"a.txt", "tex/d.png"}, 0},
        {{"--files-from", dir.File("list.txt"), "--exclude", "*.wav"}, {"tex/c.dds"}, 0},
        {{"--files-from", dir.File("empty")}, {}, 0},  // names nothing: extracts nothing
        {{"--files-from", dir.File("list0")}, {}, 1},  // one name with a NUL: no such entry
        {{"--files-from", dir.File("missing")}, {}, 2},
        {{"--files-from", dir.Path()}, {}, 2},
        {{"--files-from", dir.File("list.txt"), "--folder", "tex"}, {}, 2},
        {{"--null"}, {}, 2},
    };
    int run = 0;
    for (const Case& c : cases) {
        // A new folder for each case keeps files of an earlier case out of the comparison.
        const std::string out = dir.File("out" + std::to_string(run++));
        std::vector<std::string> args{"extract", pak, "-o", out};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const CliResult r = RunCli(args);
        std::string shown;
        for (const std::string& o : c.options) shown += o + " ";
        EXPECT_EQ(r.code, c.code) << shown << r.err;
        std::vector<std::string> expected;
        for (const std::string& f : c.files) expected.push_back(f + "=" + f);
        // Cases that extract nothing may leave no output folder at all, and FilesUnder would throw
        // on it, so a missing folder counts as empty.
        EXPECT_EQ(fs::exists(out) ? FilesUnder(out) : std::vector<std::string>{}, expected)
            << shown;
    }
    const CliResult r =
        RunCli({"extract", pak, "-o", dir.File("x"), "--files-from", dir.File("missing")});
    EXPECT_EQ(r.err, "tovrel-cli: Unable to read " + dir.File("missing") +
                         ": No such file or directory\n");
}

TEST(Extract, WithoutAnOutputFolderIntoTheCurrentOne) {
    TempDir dir;
    const std::string pak = ChoiceArchive(dir);
    fs::create_directories(dir.File("here"));
    CliResult r;
    {
        // The inner block puts the working folder back before the checks run and before the
        // TempDir is destroyed.
        InFolder here(dir.File("here"));
        r = RunCli({"extract", pak, "tex/c.dds", "a.txt"});
    }
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(FilesUnder(dir.File("here")),
              (std::vector<std::string>{"a.txt=a.txt", "tex/c.dds=tex/c.dds"}));
    EXPECT_EQ(r.err, "tovrel-cli: Extracted 2 of 2 entries to .\n");
}

TEST(Extract, FilesAlreadyThereAreReplacedOrKept) {
    TempDir dir;
    const std::string pak = ChoiceArchive(dir);
    const std::string out = dir.File("out");
    // Resets the output folder to two obstacles: a file with other content at a.txt and a folder
    // at tex/d.png. It runs again before the replacing test because the --keep runs have filled
    // the folder by then.
    const auto plant = [&] {
        fs::remove_all(out);
        fs::create_directories(out + "/tex/d.png");  // a folder where a file would go
        std::ofstream(out + "/a.txt") << "mine";
    };

    plant();
    CliResult r = RunCli({"extract", pak, "-o", out, "--keep"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(ReadFile(out + "/a.txt"), "mine");
    EXPECT_TRUE(fs::is_directory(out + "/tex/d.png"));
    EXPECT_EQ(ReadFile(out + "/b.dds"), "b.dds");
    EXPECT_EQ(r.err,
              "tovrel-cli: a.txt: skipped: already there\n"
              "tovrel-cli: tex/d.png: skipped: already there\n"
              "tovrel-cli: Extracted 3 of 5 entries to " +
                  out + ", 2 left as they were\n");
    // After the first run all five paths are taken, so this one skips everything, and -q silences
    // the skip lines and the summary too.
    r = RunCli({"extract", pak, "-o", out, "-k", "-q"});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.err, "");

    plant();
    r = RunCli({"extract", pak, "-o", out});  // replaces the file; a folder it cannot
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(ReadFile(out + "/a.txt"), "a.txt");
    EXPECT_NE(r.err.find("tovrel-cli: tex/d.png: "), std::string::npos) << r.err;

#ifndef _WIN32
    // A link at the path is left as it is, never followed.
    fs::remove_all(out);
    fs::create_directories(out);
    // The link's target does not exist, so a check that followed the link would take the path for
    // free. The entry must count as already there, and nothing may be created at the target.
    fs::create_symlink(dir.File("nowhere"), out + "/a.txt");
    r = RunCli({"extract", pak, "a.txt", "-o", out, "--keep"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(out + "/a.txt")));
    EXPECT_FALSE(fs::exists(dir.File("nowhere")));
#endif
}

// --existing chooses for files already there, --flat drops the folders (files of one name go
// by the same choice); --keep is --existing skip, and the two are not given together.
TEST(Extract, ExistingChoiceAndFlat) {
    TempDir dir;
    PakWriter writer(1);
    for (const char* p : {"a.txt", "x/a.txt", "x/b.txt"}) writer.Add(p, Bytes(p));
    const std::string pak = dir.File("flat.pak");
    ASSERT_TRUE(writer.WriteTo(pak));
    const std::string out = dir.File("out");
    struct Case {
        std::vector<std::string> options;
        int code;
        std::vector<std::string> files;
    };
    // With --flat, a.txt and x/a.txt both want the name a.txt. Under keep-both the planted file
    // keeps it and the two become a (2).txt and a (3).txt. Under replace the first entry takes the
    // planted file's place and the second is refused, hence exit code 1. Under -k both are left
    // out, which is no error.
    for (const Case& c : {
             Case{{"--existing", "keep-both"},
                  0,
                  {"a (2).txt=a.txt", "a.txt=mine", "x/a.txt=x/a.txt", "x/b.txt=x/b.txt"}},
             Case{{"--existing", "SKIP"}, 0, {"a.txt=mine", "x/a.txt=x/a.txt", "x/b.txt=x/b.txt"}},
             Case{{"--existing", "replace", "--flat"}, 1, {"a.txt=a.txt", "b.txt=x/b.txt"}},
             Case{{"--flat", "-k"}, 0, {"a.txt=mine", "b.txt=x/b.txt"}},
             Case{{"--flat", "--existing", "keep-both"},
                  0,
                  {"a (2).txt=a.txt", "a (3).txt=x/a.txt", "a.txt=mine", "b.txt=x/b.txt"}},
         }) {
        // The trace reads two options, so every case has to list at least two.
        SCOPED_TRACE(c.options[0] + " " + c.options[1]);
        fs::remove_all(out);
        fs::create_directories(out);
        std::ofstream(out + "/a.txt") << "mine";
        // One worker makes the numbering predictable: the entries claim their names in archive
        // order, so a.txt gets (2) and x/a.txt gets (3).
        std::vector<std::string> args{"extract", pak, "-o", out, "-j", "1"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const CliResult r = RunCli(args);
        EXPECT_EQ(r.code, c.code) << r.err;
        EXPECT_EQ(FilesUnder(out), c.files);
    }
    CliResult r = RunCli({"extract", pak, "-o", out, "--existing", "never"});
    EXPECT_EQ(r.code, 2);  // the command line is wrong
    r = RunCli({"extract", pak, "-o", out, "-k", "--existing", "replace"});
    EXPECT_EQ(r.code, 2);  // the command line is wrong
}

TEST(Extract, QuietSaysOnlyErrorsVerboseNamesEachEntry) {
    TempDir dir;
    const std::string pak = ChoiceArchive(dir);
    // -q drops the summary but not the error about the unknown name, and a.txt is still asked for.
    CliResult r = RunCli({"extract", pak, "-o", dir.File("q"), "-q", "nowhere", "a.txt"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "tovrel-cli: No entry nowhere\n");
    EXPECT_EQ(r.out, "");

    r = RunCli({"extract", pak, "-o", dir.File("v"), "-v", "--jobs", "2"});
    EXPECT_EQ(r.code, 0) << r.err;
    // The names go to standard output in archive order even with two workers, while the summary
    // goes to the error stream.
    EXPECT_EQ(r.out, "a.txt\nb.dds\ntex/c.dds\ntex/d.png\nsnd/e.wav\n");
    EXPECT_EQ(r.err, "tovrel-cli: Extracted 5 of 5 entries to " + dir.File("v") + "\n");

    EXPECT_EQ(RunCli({"extract", pak, "-q", "-v"}).code, 2);
}
