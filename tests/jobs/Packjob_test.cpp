/*
 * Packs real folders from a temporary directory through RunPack and checks both the returned
 * result and what is left on disk. Pack builds the request; the tests then compare the per-file
 * results with the archive, which EntryPaths opens again from disk, and with the folder listing
 * from NamesIn. The cases cover files that cannot be stored, the number of workers, cancellation,
 * and failures that end the pack as a whole. Tests that expect a result for finished files too set
 * reportDone before the run.
 */
#include "jobs/Packjob.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <filesystem>
#include <fstream>
#include <map>
#include <random>

#include "archive/Vx9pakfile.h"
#include "tests/fixtures/Tempdir.h"
#include "tests/jobs/Jobfixtures.h"

namespace fs = std::filesystem;
using namespace twJobs;

namespace {

void WriteFile(const fs::path& path, const std::string& bytes) {
    // An ofstream does not make missing folders, so the parents come first. Binary mode keeps line
    // ends as given, so that sizes and contents on Windows are exactly the bytes passed in.
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

std::vector<std::string> EntryPaths(const std::string& pak) {
    twVX9::vxPakFile archive;
    // A made-up name stands for an archive that does not open, so that a comparison fails visibly
    // instead of the result looking like an empty archive.
    if (!archive.Open(pak)) return {"(not an archive)"};
    std::vector<std::string> paths;
    for (const twVX9::vxPakEntry& e : archive.GetEntries()) paths.push_back(e.GetPath());
    return paths;
}

std::vector<std::string> NamesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(fs::u8path(folder))) {
        names.push_back(e.path().filename().u8string());
    }
    // A directory_iterator has no defined order; sorting lets the callers compare with a fixed
    // list.
    std::sort(names.begin(), names.end());
    return names;
}

PackResult Pack(const std::string& folder, const std::string& archive,
                const JobControl& control = {}) {
    PackRequest request;
    request.folder = folder;
    request.archive = archive;
    return RunPack(request, control);
}

}  // namespace

// What the walk leaves out, each with its reason, listed in the archive's order beside the
// files that went in; links are not followed, and the archive (old and new) is not packed.
TEST(Packjob, WalkLeavesOutWhatItCannotStoreAsItIs) {
    TempDir dir;
    const std::string src = dir.File("src");
    WriteFile(fs::u8path(src) / "real.txt", "real");
    WriteFile(fs::u8path(src) / "sub/inner.txt", "inner");
    // This file lies inside the packed folder and is also the target of the pack, so it must
    // appear neither among the files nor in the new archive.
    WriteFile(fs::u8path(src) / "self.pak", "the archive of yesterday");
    std::map<std::string, std::string> refused;  // file -> reason
#ifndef _WIN32
    {
        // Windows has no such names, and std::filesystem makes no links there; its reparse
        // points are tested in tests/support/Windowsplatform_test.cpp.
        WriteFile(dir.File("secret/key.txt"), "secret");
        // The targets lie outside src. If a link were followed, the secret file would turn up in
        // the entry list checked at the end.
        fs::create_directory_symlink(dir.File("secret"), src + "/linked-folder");
        fs::create_symlink(dir.File("secret/key.txt"), src + "/linked-file");
        WriteFile(fs::u8path(src) / "back\\slash.txt", "a folder end in archive paths");
        WriteFile(fs::u8path(src) / "drive:colon.txt", "a folder end too");
        WriteFile(fs::u8path(src) / "line\nbreak.txt", "a control byte");
        // Opening a fifo for reading waits for a writer, so a pack that opened it instead of
        // looking at its type first would hang here.
        ASSERT_EQ(mkfifo((src + "/fifo").c_str(), 0600), 0);
        // An empty reason means that the file must be skipped with some failure, but that its
        // wording is not compared.
        refused = {{"linked-folder", "a symbolic link"},
                   {"linked-file", "a symbolic link"},
                   {"fifo", "not a regular file"},
                   {"back\\slash.txt", ""},
                   {"drive:colon.txt", ""},
                   {"line\nbreak.txt", ""}};
    }
#endif
    JobControl control;
    control.reportDone = true;
    const PackResult result = Pack(src, src + "/self.pak", control);
    EXPECT_EQ(result.failure, PackFailure::None);
    EXPECT_FALSE(result.job.cancelled);
    // One skipped file is enough to make Ok() false. On Windows refused stays empty, so the same
    // line expects true there.
    EXPECT_EQ(result.job.Ok(), refused.empty());

    std::vector<std::string> expected{"real.txt", "sub/inner.txt"};
    for (const auto& [name, reason] : refused) expected.push_back(name);
    // The archive's order is plain byte order of the paths. Outside Windows that puts
    // "line\nbreak.txt" before "linked-file", because "e" sorts before "k", and "sub/inner.txt"
    // last.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(result.files, expected);
    ASSERT_EQ(result.job.entries.size(), result.files.size());
    for (const EntryResult& e : result.job.entries) {
        // The index of a result points into result.files, so the names are right in whatever order
        // the results arrive.
        const std::string& name = result.files[static_cast<size_t>(e.index)];
        SCOPED_TRACE(name);
        const auto found = refused.find(name);
        if (found == refused.end()) {
            EXPECT_EQ(e.status, EntryStatus::Done);
            continue;
        }
        EXPECT_EQ(e.status, EntryStatus::Skipped);
        EXPECT_TRUE(e.failure);
        if (!found->second.empty()) {
            EXPECT_EQ(twFailures::FailureText(e.failure), found->second);
        }
    }
    // Skipped files do not count as done; just real.txt and sub/inner.txt do.
    EXPECT_EQ(result.job.entriesDone, 2u);
    EXPECT_EQ(EntryPaths(src + "/self.pak"),
              (std::vector<std::string>{"real.txt", "sub/inner.txt"}));
}

// The compression workers change nothing in the archive.
TEST(Packjob, WorkersGiveTheSameArchive) {
    TempDir dir;
    // The fixed seed gives the same noise on each run, so a failure can be repeated.
    std::mt19937 random(7);
    std::string noise(300000, '\0');
    for (size_t i = 0; i < noise.size(); ++i) {
        // Blocks of 5000 bytes alternate between a repeated seven-letter text, which compresses
        // well, and random bytes, which hardly do. The workers thus get pieces that differ in cost
        // and in packed size.
        noise[i] = (i / 5000) % 2 ? static_cast<char>(random()) : "tovrel "[i % 7];
    }
    WriteFile(dir.File("src/big.bin"), noise);
    WriteFile(dir.File("src/small.txt"), "small");
    WriteFile(dir.File("src/sub/empty"), "");
    std::string first;
    for (int workers : {1, 3, 0}) {
        SCOPED_TRACE(workers);
        JobControl control;
        control.workers = workers;
        const std::string pak = dir.File("w" + std::to_string(workers) + ".pak");
        ASSERT_TRUE(Pack(dir.File("src"), pak, control).job.Ok());
        // The archive made with one worker becomes the reference; those made with 3 and 0 must
        // equal it byte for byte.
        if (first.empty()) first = FileContents(pak);
        EXPECT_EQ(FileContents(pak), first);
    }
}

// A pack run whole, cancelled before it starts, or cancelled at its first progress report: a
// cancelled one leaves the earlier archive as it was and no temporary file; a whole one
// reports every file and byte.
TEST(Packjob, CancelLeavesTheEarlierArchive) {
    for (const OneEntryCancelCase& c : kOneEntryCancelCases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own directory, so an archive written by one case cannot pass for the
        // earlier archive of the next.
        TempDir dir;
        const std::string big(1u << 20, 'b');
        WriteFile(dir.File("src/a.bin"), big);
        WriteFile(dir.File("src/b.txt"), "b");
        fs::create_directories(dir.File("out"));
        const std::string pak = dir.Write("out/data.pak", "the archive of yesterday");
        OneEntryControl steer(c);
        steer.control.reportDone = true;
        const PackResult result = Pack(dir.File("src"), pak, steer.control);
        EXPECT_EQ(result.failure, PackFailure::None);
        // The folder holds nothing but the archive, so a temporary file left beside it would show
        // up as a second name.
        EXPECT_EQ(NamesIn(dir.File("out")), std::vector<std::string>{"data.pak"});
        ASSERT_EQ(result.job.entries.size(), 2u);
        if (c.status == EntryStatus::Done) {
            EXPECT_TRUE(result.job.Ok());
            EXPECT_EQ(EntryPaths(pak), (std::vector<std::string>{"a.bin", "b.txt"}));
            EXPECT_EQ(steer.last.entriesDone, 2u);
            EXPECT_EQ(steer.last.entriesTotal, 2u);
            // The total is 1048576 bytes of a.bin and the one byte of b.txt, 1048577 in all.
            EXPECT_EQ(steer.last.bytesDone, big.size() + 1);
            EXPECT_EQ(steer.last.bytesTotal, big.size() + 1);
            EXPECT_EQ(result.job.bytesDone, big.size() + 1);
        } else {
            // Cancelling is no failure: result.failure stays None, and the cancelled flag of the
            // job tells the two apart.
            EXPECT_TRUE(result.job.cancelled);
            EXPECT_EQ(FileContents(pak), "the archive of yesterday");
            for (const EntryResult& e : result.job.entries) {
                // Both files count as not run even when the cancel came at the first progress
                // report, since no archive with them was kept.
                EXPECT_EQ(e.status, EntryStatus::NotRun);
            }
            EXPECT_EQ(steer.last.entriesDone, 0u);
        }
    }
}

// What stops a pack as a whole, and that nothing is left behind then.
TEST(Packjob, FailuresAreNamedAndLeaveNothing) {
    TempDir dir;
    WriteFile(dir.File("src/a.txt"), "a");
    const std::string file = dir.Write("plain.txt", "plain");
    struct Case {
        std::string folder;
        std::string archive;
        PackFailure failure;
    };
    // In turn: the folder is a plain file, the folder does not exist, and the archive would go
    // into a folder that does not exist.
    const Case cases[] = {
        {file, dir.File("x.pak"), PackFailure::NotAFolder},
        {dir.File("missing"), dir.File("x.pak"), PackFailure::NotAFolder},
        {dir.File("src"), dir.File("missing/x.pak"), PackFailure::ArchiveFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder + " -> " + c.archive);
        const PackResult result = Pack(c.folder, c.archive);
        EXPECT_EQ(result.failure, c.failure);
        EXPECT_TRUE(result.job.fatal);
        EXPECT_FALSE(result.job.Ok());
        EXPECT_FALSE(fs::exists(dir.File("x.pak")));
        // Neither a missing source folder nor the missing parent of the archive may be created on
        // the way to the failure.
        EXPECT_FALSE(fs::exists(dir.File("missing")));
    }
    // The full listing also catches leftovers under names that the checks in the loop do not ask
    // for.
    EXPECT_EQ(NamesIn(dir.Path()), (std::vector<std::string>{"plain.txt", "src"}));
}
