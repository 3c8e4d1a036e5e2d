#include "jobs/Extractjob.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#ifdef __linux__
#include <sys/mount.h>
#endif

#include <algorithm>
#include <filesystem>

#include "archive/Pakpaths.h"
#include "tests/fixtures/Environment.h"
#include "tests/fixtures/Tempdir.h"
#include "tests/jobs/Jobfixtures.h"

namespace fs = std::filesystem;
using namespace twJobs;
using twFailures::Failure;
using twFailures::FailureText;

namespace {

// Another name for the same file.
bool HardLink(const std::string& existing, const std::string& name) {
    std::error_code error;
    fs::create_hard_link(fs::u8path(existing), fs::u8path(name), error);
    return !error;
}

JobResult ExtractAll(const twVX9::vxPakFile& archive, const std::string& out, int workers = 2) {
    std::vector<int> all;
    for (int i = 0; i < archive.GetEntryCount(); ++i) all.push_back(i);
    JobControl control;
    control.workers = workers;
    return RunExtraction(archive, PlanExtraction(archive, all), out, control);
}

}  // namespace

// Issue 10, fault 1: an entry named like the archive, extracted into the archive's own folder,
// must not replace it; a hard link to it (another name, the same file) neither.
TEST(Extractjob, Fault1NeverWritesOverTheOpenArchive) {
    TempDir dir;
    twVX9::PakWriter writer(1);
    writer.Add("data.pak", Bytes("not an archive"));
    writer.Add("alias.pak", Bytes("nor this"));
    writer.Add("other.txt", Bytes("fine"));
    const std::string pak = dir.File("data.pak");
    ASSERT_TRUE(writer.WriteTo(pak));
    ASSERT_TRUE(HardLink(pak, dir.File("alias.pak")));
    const std::string before = FileContents(pak);

    twVX9::vxPakFile archive;
    ASSERT_TRUE(archive.Open(pak));
    const JobResult result = ExtractAll(archive, dir.Path());
    EXPECT_EQ(FileContents(pak), before);
    EXPECT_EQ(FileContents(dir.File("alias.pak")), before);
    EXPECT_EQ(FileContents(dir.File("other.txt")), "fine");
    ASSERT_EQ(result.entries.size(), 2u);
    for (const EntryResult& e : result.entries) {
        EXPECT_EQ(e.status, EntryStatus::WriteFailed);
        const std::string text = FailureText(e.failure);
        EXPECT_NE(text.find("(it is the open PAK file)"), std::string::npos) << text;
    }
    twVX9::vxPakFile again;
    EXPECT_TRUE(again.Open(pak));
}

// Issue 10, fault 10: the checksum is checked as the data is written; the file is still written.
TEST(Extractjob, Fault10MismatchIsReportedAndTheFileWritten) {
    TempDir dir;
    twVX9::PakWriter writer(1);
    writer.Add("good.txt", Bytes("good"));
    writer.Add("bad.txt", Bytes("bad")).checksum = 1234;
    const std::string pak = dir.File("m.pak");
    ASSERT_TRUE(writer.WriteTo(pak));
    twVX9::vxPakFile archive;
    ASSERT_TRUE(archive.Open(pak));
    const JobResult result = ExtractAll(archive, dir.File("out"));
    ASSERT_EQ(result.entries.size(), 1u);
    EXPECT_EQ(result.entries[0].index, 1);
    EXPECT_EQ(result.entries[0].status, EntryStatus::Mismatch);
    EXPECT_EQ(result.entries[0].stored, 1234u);
    EXPECT_EQ(result.entries[0].computed, twVX9::ComputeChecksum(Bytes("bad").data(), 3));
    EXPECT_EQ(FileContents(dir.File("out/bad.txt")), "bad");
    EXPECT_FALSE(result.Ok());
}

// Issue 10, fault 5: a few kilobytes declaring terabytes are refused before anything is written.
TEST(Extractjob, Fault5DeclaredTotalLargerThanTheFreeSpaceIsRefused) {
    TempDir dir;
    twVX9::PakWriter writer(1);
    writer.Add("small.txt", Bytes("small"));
    for (int i = 0; i < 1000; ++i) writer.Add("huge/" + std::to_string(i), {}).size = 0x7FFFFFFF;
    const std::string pak = dir.File("h.pak");
    ASSERT_TRUE(writer.WriteTo(pak));
    twVX9::vxPakFile archive;
    ASSERT_TRUE(archive.Open(pak));
    const JobResult result = ExtractAll(archive, dir.File("out"));
    EXPECT_TRUE(result.fatal.Is(twFailures::WriteCode::NoSpace)) << FailureText(result.fatal);
    EXPECT_EQ(result.fatal.path, dir.File("out"));
    EXPECT_GT(result.fatal.size, result.fatal.limit);
    EXPECT_EQ(result.entriesDone, 0u);
    EXPECT_TRUE(fs::is_empty(dir.File("out")));
}

// Issue 10, fault 12: a read-only file in the target is replaced by rename like any other.
TEST(Extractjob, Fault12ReadOnlyFileIsReplacedByRename) {
    TempDir dir;
    twVX9::PakWriter writer(1);
    writer.Add("ro.txt", Bytes("new"));
    const std::string pak = dir.File("r.pak");
    ASSERT_TRUE(writer.WriteTo(pak));
    fs::create_directories(dir.File("out"));
    const std::string target = dir.Write("out/ro.txt", "old");
    ASSERT_EQ(chmod(target.c_str(), 0444), 0);
    const std::string keep = dir.File("kept");
    ASSERT_TRUE(HardLink(target, keep));  // the old file under another name
    twVX9::vxPakFile archive;
    ASSERT_TRUE(archive.Open(pak));
    EXPECT_TRUE(ExtractAll(archive, dir.File("out")).Ok());
    EXPECT_EQ(FileContents(target), "new");
    EXPECT_EQ(FileContents(keep), "old");  // replaced, not written through
}

TEST(Extractjob, ResultsInPlanOrderWithReasons) {
    TempDir dir;
    twVX9::PakWriter writer(1);
    writer.Add("a.txt", Bytes("a"));
    writer.Add("../evil", Bytes("e"));
    writer.Add("broken.txt", Bytes("bbbb")).rawData = std::vector<uint8_t>(9, 0xEE);
    writer.Add("A.txt/x", Bytes("x"));
    writer.Add("a.txt", Bytes("again"));
    const std::string pak = dir.File("p.pak");
    ASSERT_TRUE(writer.WriteTo(pak));
    twVX9::vxPakFile archive;
    ASSERT_TRUE(archive.Open(pak));
    const ExtractPlan plan = PlanExtraction(archive, {0, 1, 2, 3, 4});
    // Windows takes "A.txt" and "a.txt" for one name: "A.txt/x" needs a folder where a file is.
    const std::vector<int> skipped =
        kOnWindows ? std::vector<int>{1, 3, 4} : std::vector<int>{1, 4};
    ASSERT_EQ(plan.skipped.size(), skipped.size());
    for (size_t i = 0; i < skipped.size(); ++i) EXPECT_EQ(plan.skipped[i].index, skipped[i]);
    EXPECT_EQ(FailureText(plan.skipped.back().failure), "an earlier entry already lands on a.txt");
    JobControl control;
    control.reportDone = true;
    const JobResult result = RunExtraction(archive, plan, dir.File("out"), control);
    ASSERT_EQ(result.entries.size(), kOnWindows ? 2u : 3u);
    EXPECT_EQ(result.entries[0].status, EntryStatus::Done);
    EXPECT_EQ(result.entries[1].status, EntryStatus::Unreadable);
    EXPECT_TRUE(result.entries[1].failure.Is(twFailures::ReadCode::EntryData));
    ASSERT_TRUE(result.entries[1].failure.cause);
    if (!kOnWindows) {
        EXPECT_EQ(result.entries[2].status, EntryStatus::Done);
    }
    EXPECT_EQ(result.entriesDone, kOnWindows ? 2u : 3u);
    // No temporary is left beside the files.
    std::vector<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(dir.File("out"))) {
        names.push_back(e.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    const std::vector<std::string> expected = kOnWindows
                                                  ? std::vector<std::string>{"a.txt"}
                                                  : std::vector<std::string>{"A.txt", "a.txt", "x"};
    EXPECT_EQ(names, expected);
}

// Skip leaves whatever is at an entry's path (a file, a folder, a link that leads nowhere) and
// reads nothing for it; the rest is written, and Replace replaces the file.
TEST(Extractjob, SkipLeavesWhatIsThereReplaceReplacesIt) {
    TempDir dir;
    twVX9::PakWriter writer(1);
    for (const char* p : {"file.txt", "sub/folder", "link", "sub/new.txt"}) writer.Add(p, Bytes(p));
    writer.Add("broken.txt", Bytes("bbbb")).rawData = std::vector<uint8_t>(9, 0xEE);
    const std::string pak = dir.File("k.pak");
    ASSERT_TRUE(writer.WriteTo(pak));
    twVX9::vxPakFile archive;
    ASSERT_TRUE(archive.Open(pak));
    const std::string out = dir.File("out");
    fs::create_directories(out + "/sub/folder");
    std::ofstream(out + "/file.txt") << "mine";
    std::ofstream(out + "/broken.txt") << "mine too";  // kept: its data is never read
    std::error_code noLinks;
    fs::create_symlink(dir.File("nowhere"), out + "/link", noLinks);

    PlanOptions skip;
    skip.existing.rest = ExistingFiles::Skip;
    const ExtractPlan plan = PlanExtraction(archive, {0, 1, 2, 3, 4}, skip);
    JobControl control;
    control.reportDone = true;
    JobResult result = RunExtraction(archive, plan, out, control);
    std::vector<EntryStatus> statuses;
    for (const EntryResult& e : result.entries) statuses.push_back(e.status);
    EXPECT_EQ(statuses, (std::vector<EntryStatus>{EntryStatus::Kept, EntryStatus::Kept,
                                                  noLinks ? EntryStatus::Done : EntryStatus::Kept,
                                                  EntryStatus::Done, EntryStatus::Kept}));
    EXPECT_EQ(FileContents(out + "/file.txt"), "mine");
    EXPECT_EQ(FileContents(out + "/broken.txt"), "mine too");
    EXPECT_EQ(FileContents(out + "/sub/new.txt"), "sub/new.txt");
    EXPECT_TRUE(fs::is_directory(out + "/sub/folder"));
    EXPECT_FALSE(fs::exists(dir.File("nowhere")));

    result = RunExtraction(archive, PlanExtraction(archive, {0}), out, control);
    ASSERT_EQ(result.entries.size(), 1u);
    EXPECT_EQ(result.entries[0].status, EntryStatus::Done);
    EXPECT_EQ(FileContents(out + "/file.txt"), "file.txt");
}

TEST(Extractjob, CancelledJobLeavesNoHalfWrittenFile) {
    // The cancel comes with the first progress report, at most 50 ms in: entries grow until the
    // job is still running then, however fast the machine.
    TempDir dir;
    for (size_t size = 4u << 20;; size *= 2) {
        SCOPED_TRACE(size);
        const std::string folder = dir.File(std::to_string(size));
        twVX9::PakWriter writer(1);
        const std::vector<uint8_t> big(size, 0x5A);
        for (int i = 0; i < 8; ++i) writer.Add("big" + std::to_string(i), big);
        const std::string pak = folder + ".pak";
        ASSERT_TRUE(writer.WriteTo(pak));
        twVX9::vxPakFile archive;
        ASSERT_TRUE(archive.Open(pak));
        std::atomic<bool> cancel{false};
        JobControl control;
        control.workers = 2;
        control.cancel = &cancel;
        control.progress = [&](const JobProgress& p) {
            if (p.bytesDone > 0) cancel = true;
        };
        const ExtractPlan plan = PlanExtraction(archive, {0, 1, 2, 3, 4, 5, 6, 7});
        const JobResult result = RunExtraction(archive, plan, folder, control);
        uint64_t files = 0;
        for (const auto& e : fs::directory_iterator(folder)) {
            EXPECT_NE(e.path().filename().string()[0], '.');  // no temporary left
            EXPECT_EQ(fs::file_size(e.path()), big.size()) << e.path();
            ++files;
        }
        // The summary counts what is on disk: an entry stopped part way is neither a file nor
        // bytes.
        EXPECT_EQ(result.entriesDone, files);
        EXPECT_EQ(result.bytesDone, files * big.size());
        if (result.cancelled) break;
        archive.Close();  // Windows removes no file that is still open
        fs::remove_all(folder);
        fs::remove(pak);
        ASSERT_LT(size, 128u << 20) << "the job always ended before its cancel";
    }
}

// Issue 10, fault 9: a disk that fills up stops the job with one message that says so. Needs a
// small memory file system of its own (root in a test machine); skipped elsewhere.
TEST(Extractjob, Fault9FullDiskStopsTheJobAndSaysSo) {
#ifndef __linux__
    GTEST_SKIP() << "needs a small tmpfs of its own (Linux)";
#else
    TempDir dir;
    const std::string small = dir.File("small");
    fs::create_directories(small);
    if (mount("tmpfs", small.c_str(), "tmpfs", 0, "size=64k") != 0) {
        GTEST_SKIP() << "cannot mount a small file system here";
    }
    twVX9::PakWriter writer(1);
    // 40 files of 1000 bytes fit the free space as declared, but each takes a page.
    for (int i = 0; i < 40; ++i) writer.Add("f" + std::to_string(i), std::vector<uint8_t>(1000, 1));
    const std::string pak = dir.File("full.pak");
    ASSERT_TRUE(writer.WriteTo(pak));
    twVX9::vxPakFile archive;
    ASSERT_TRUE(archive.Open(pak));
    const JobResult result = ExtractAll(archive, small, 1);
    umount(small.c_str());
    const std::string fatal = FailureText(result.fatal);
    EXPECT_EQ(fatal.rfind("No space left in " + small + ": ", 0), 0u) << fatal;
    EXPECT_NE(fatal.find("No space left on device"), std::string::npos) << fatal;
    EXPECT_LT(result.entriesDone, 40u);
    size_t failed = 0;
    for (const EntryResult& e : result.entries) {
        failed += e.status == EntryStatus::WriteFailed;
    }
    EXPECT_EQ(failed, 1u);  // the rest did not run, rather than each failing on its own
#endif
}

// Save File offers an entry's file name in its shown form, and the cache keeps the entry's
// folders, each part shown; names extraction would not keep come back empty, with the reason.
TEST(Extractjob, CacheNamesAreTheShownPartsOrARefusal) {
    struct Case {
        std::string path;
        const char* fileName;  // CacheFileName; "" : refused
        const char* inCache;   // CacheComponents joined with "/"; "" : refused
    };
    const Case cases[] = {
        {"a/plain.txt", "plain.txt", "a/plain.txt"},
        {"b\\plain.txt", "plain.txt", "b/plain.txt"},
        {"bad\xFF.txt", "bad\\xFF.txt", "bad\\xFF.txt"},
        {"dir\xFF/f.txt", "f.txt", "dir\\xFF/f.txt"},
        {"x/\xE2\x80\xAEgnp.exe", "\\u202Egnp.exe", "x/\\u202Egnp.exe"},
        {"bell\x07.txt", "", ""},
        {"ctl\x01/f.txt", "f.txt", ""},
        {"del\x7F", "", ""},
        {std::string("nul\0byte.txt", 12), "", ""},
        {"trail.exe ", "trail.exe\\x20", "trail.exe\\x20"},
        {"zero\xE2\x80\x8Bwidth.txt", "zero\\u200Bwidth.txt", "zero\\u200Bwidth.txt"},
        {"a/..", "", ""},
        {"../up.txt", "up.txt", ""},
        {"c:/x.txt", "x.txt", ""},
    };
    TempDir dir;
    twVX9::PakWriter writer(1);
    for (const Case& c : cases) writer.Add(c.path, Bytes("x"));
    ASSERT_TRUE(writer.WriteTo(dir.File("data.pak")));
    twVX9::vxPakFile archive;
    ASSERT_TRUE(archive.Open(dir.File("data.pak")));
    ASSERT_EQ(archive.GetEntryCount(), static_cast<int>(std::size(cases)));
    // On Windows "\" ends a folder: a shown form with an escape is no file name there.
    const auto onThisSystem = [](const char* expected) {
        return kOnWindows && std::string(expected).find('\\') != std::string::npos
                   ? std::string()
                   : std::string(expected);
    };
    for (int i = 0; i < archive.GetEntryCount(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.path);
        const std::string fileName = onThisSystem(c.fileName);
        Failure reason(twFailures::JobCode::Stopped);  // to be replaced
        EXPECT_EQ(CacheFileName(archive.GetEntry(i), &reason), fileName);
        EXPECT_EQ(static_cast<bool>(reason), fileName.empty()) << FailureText(reason);
        const std::string inCache = onThisSystem(c.inCache);
        reason = Failure(twFailures::JobCode::Stopped);
        EXPECT_EQ(twVX9::JoinComponents(CacheComponents(archive.GetEntry(i), &reason)), inCache);
        EXPECT_EQ(static_cast<bool>(reason), inCache.empty()) << FailureText(reason);
    }
}

// Save File and the cache write one entry on a thread of the window: a cancel, before the
// write or at its first progress report, leaves no file and no temporary file behind.
TEST(Extractjob, OneEntryStopsOnCancelWithoutLeavingAFile) {
    TempDir dir;
    const std::string pak = dir.File("one.pak");
    const std::vector<uint8_t> big = WriteOneBigEntryArchive(pak, 0x44);
    twVX9::vxPakFile archive;
    ASSERT_TRUE(archive.Open(pak));

    for (const OneEntryCancelCase& c : kOneEntryCancelCases) {
        SCOPED_TRACE(c.name);
        const std::string out = dir.File(c.name);
        fs::create_directories(out);
        OneEntryControl steer(c);
        const EntryResult result = ExtractEntryToFolder(archive, 0, out, "big.bin", steer.control);
        EXPECT_EQ(result.status, c.status);
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(out)) {
            names.push_back(e.path().filename().string());
        }
        if (c.status == EntryStatus::Done) {
            EXPECT_EQ(names, std::vector<std::string>{"big.bin"});
            EXPECT_EQ(FileContents(out + "/big.bin").size(), big.size());
            EXPECT_EQ(steer.last.bytesDone, big.size());
            EXPECT_EQ(steer.last.entriesDone, 1u);
        } else {
            EXPECT_TRUE(names.empty()) << names.front();
            EXPECT_EQ(steer.last.entriesDone, 0u);
        }
    }
}

// Save File writes one entry under a name the user chose: each way it can end, with the
// window's texts naming the whole path.
TEST(Extractjob, OneEntryOutcomesAndTheirTexts) {
    TempDir dir;
    twVX9::PakWriter writer(1);
    writer.Add("good.txt", Bytes("good"));
    writer.Add("bad.txt", Bytes("bad")).checksum = 1234;
    writer.Add("cut.bin", std::vector<uint8_t>(100000, 0x5A)).size = 200000;
    const std::string pak = dir.File("one.pak");
    ASSERT_TRUE(writer.WriteTo(pak));
    twVX9::vxPakFile archive;
    ASSERT_TRUE(archive.Open(pak));
    fs::create_directories(dir.File("out"));

    struct Case {
        int index;
        std::string folder;
        std::string name;
        EntryStatus status;
        std::string reason;  // "" for none; the cause comes with it
        std::string written;
    };
    const std::string out = dir.File("out");
    const std::string end = std::to_string(fs::file_size(pak));
    const Case cases[] = {
        {0, out, "g.txt", EntryStatus::Done, "", "good"},
        {1, out, "b.txt", EntryStatus::Mismatch, "", "bad"},
        {2, out, "c.bin", EntryStatus::Unreadable,
         "Unable to read entry data (cut short at byte " + end + ")", ""},
        {0, out, "..", EntryStatus::Skipped,
         "Unable to create " + out + "/.. (the name cannot be written as it is)", ""},
        {0, dir.File("missing"), "m.txt", EntryStatus::WriteFailed,
         "Unable to create " + dir.File("missing") + "/m.txt (No such file or directory)", ""},
        {0, dir.Path(), "one.pak", EntryStatus::WriteFailed,
         "Unable to create " + pak + " (it is the open PAK file)", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const EntryResult result = ExtractEntryToFolder(archive, c.index, c.folder, c.name);
        EXPECT_EQ(result.index, c.index);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(FailureText(result.failure), c.reason);
        if (!c.written.empty()) {
            EXPECT_EQ(FileContents(c.folder + "/" + c.name), c.written);
            EXPECT_EQ(result.bytes, c.written.size());
            EXPECT_EQ(result.computed, twVX9::ComputeChecksum(Bytes(c.written).data(),
                                                              static_cast<int>(c.written.size())));
        }
    }
    EXPECT_TRUE(archive.Open(pak));  // the open archive is as it was
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(out)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"b.txt", "g.txt"}));  // nothing else left
}

TEST(PlanExtraction, FirstEntryWinsAClash) {
    TempDir dir;
    twVX9::PakWriter writer(0);
    for (const char* p : {"a", "a/b", "x/y", "x", "x\\y", "/x/y", "z"}) writer.Add(p, Bytes(p));
    const std::string pak = dir.File("c.pak");
    ASSERT_TRUE(writer.WriteTo(pak));
    twVX9::vxPakFile archive;
    ASSERT_TRUE(archive.Open(pak));
    const ExtractPlan plan = PlanExtraction(archive, {0, 1, 2, 3, 4, 5, 6});
    std::vector<int> kept;
    for (const PlannedFile& p : plan.files) kept.push_back(p.index);
    EXPECT_EQ(kept, (std::vector<int>{0, 2, 6}));
    EXPECT_EQ(plan.skipped.size(), 4u);
}

namespace {

// The names in folder, sorted, with the content of each regular file ("<dir>", "<link>").
std::vector<std::string> Listing(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(fs::u8path(folder))) {
        const std::string name = e.path().filename().u8string();
        if (e.is_symlink()) {
            names.push_back(name + "=<link>");
        } else if (e.is_directory()) {
            names.push_back(name + "=<dir>");
        } else {
            names.push_back(name + "=" + FileContents(e.path().u8string()));
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

// Each policy and layout over a destination that already holds a file, a numbered copy of it,
// a folder and a dangling link, with two entries of one name: what is written where, what is
// left, and how each entry ends.
TEST(Extractjob, ExistingFilesPolicyByLayout) {
    TempDir dir;
    twVX9::PakWriter writer(1);
    for (const char* p : {"a/file.txt", "b/file.txt", "a/folder", "a/link", "a/new.txt"}) {
        writer.Add(p, Bytes(p));
    }
    const std::string pak = dir.File("p.pak");
    ASSERT_TRUE(writer.WriteTo(pak));
    twVX9::vxPakFile archive;
    ASSERT_TRUE(archive.Open(pak));

    struct Case {
        const char* name;
        FolderLayout layout;
        ExistingFiles existing;
        std::vector<std::string> listing;   // the destination afterwards
        std::vector<EntryStatus> statuses;  // entries 0 to 4, in that order
    };
    const EntryStatus D = EntryStatus::Done, K = EntryStatus::Kept, S = EntryStatus::Skipped;
    const std::vector<std::string> before{"file (2).txt=old 2", "file.txt=old", "folder=<dir>",
                                          "link=<link>"};
    const std::vector<Case> cases{
        {"flat replace",
         FolderLayout::Flat,
         ExistingFiles::Replace,
         {"file (2).txt=old 2", "file.txt=a/file.txt", "folder=<dir>", "link=a/link",
          "new.txt=a/new.txt"},
         {D, S, EntryStatus::WriteFailed, D, D}},  // a file never replaces a folder
        {"flat skip",
         FolderLayout::Flat,
         ExistingFiles::Skip,
         {"file (2).txt=old 2", "file.txt=old", "folder=<dir>", "link=<link>", "new.txt=a/new.txt"},
         {K, K, K, K, D}},
        {"flat keep both",
         FolderLayout::Flat,
         ExistingFiles::KeepBoth,
         {"file (2).txt=old 2", "file (3).txt=", "file (4).txt=", "file.txt=old",
          "folder (2)=a/folder", "folder=<dir>", "link (2)=a/link", "link=<link>",
          "new.txt=a/new.txt"},
         {D, D, D, D, D}},
        {"relative to a/ keep both",
         FolderLayout::Relative,
         ExistingFiles::KeepBoth,
         {"b=<dir>", "file (2).txt=old 2", "file (3).txt=a/file.txt", "file.txt=old",
          "folder (2)=a/folder", "folder=<dir>", "link (2)=a/link", "link=<link>",
          "new.txt=a/new.txt"},
         {D, D, D, D, D}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string out = dir.File(std::string("out-") + std::to_string(&c - cases.data()));
        fs::create_directories(out + "/folder");
        std::ofstream(out + "/file.txt") << "old";
        std::ofstream(out + "/file (2).txt") << "old 2";
        std::error_code noLinks;
        fs::create_symlink(dir.File("nowhere"), out + "/link", noLinks);
        if (noLinks) GTEST_SKIP() << "symbolic links cannot be made here";
        ASSERT_EQ(Listing(out), before);

        PlanOptions options;
        options.layout = c.layout;
        options.folder = "a/";
        options.existing.rest = c.existing;
        const ExtractPlan plan = PlanExtraction(archive, {0, 1, 2, 3, 4}, options);
        JobControl control;
        control.reportDone = true;
        JobResult result = RunExtraction(archive, plan, out, control);
        result.entries.insert(result.entries.end(), plan.skipped.begin(), plan.skipped.end());
        std::vector<EntryStatus> statuses(5, EntryStatus::NotRun);
        for (const EntryResult& e : result.entries) {
            statuses[static_cast<size_t>(e.index)] = e.status;
        }
        EXPECT_EQ(statuses, c.statuses);
        std::vector<std::string> listing = Listing(out);
        // Two entries of one name race for the free numbers: which gets which is the
        // threads' business, that each gets one and keeps its bytes is not.
        if (c.existing == ExistingFiles::KeepBoth && c.layout == FolderLayout::Flat) {
            std::vector<std::string> copies;
            for (const char* name : {"file (3).txt", "file (4).txt"}) {
                copies.push_back(FileContents(out + "/" + name));
            }
            std::sort(copies.begin(), copies.end());
            EXPECT_EQ(copies, (std::vector<std::string>{"a/file.txt", "b/file.txt"}));
            for (std::string& line : listing) {
                if (line.rfind("file (3)", 0) == 0 || line.rfind("file (4)", 0) == 0) {
                    line.erase(line.find('=') + 1);
                }
            }
        }
        if (c.layout == FolderLayout::Relative) {
            EXPECT_EQ(Listing(out + "/b"), (std::vector<std::string>{"file.txt=b/file.txt"}));
        }
        EXPECT_EQ(listing, c.listing);
        EXPECT_FALSE(fs::exists(dir.File("nowhere")));  // a link is never written through
    }
}

// What the window asks about: planned files whose path is taken on disk (by anything) or by
// an earlier planned file, found without creating or changing anything.
TEST(Extractjob, FindClashesLooksWithoutTouching) {
    TempDir dir;
    twVX9::PakWriter writer(0);
    for (const char* p : {"x/one.txt", "y/one.txt", "two.txt", "sub/three.txt", "four"}) {
        writer.Add(p, Bytes(p));
    }
    const std::string pak = dir.File("f.pak");
    ASSERT_TRUE(writer.WriteTo(pak));
    twVX9::vxPakFile archive;
    ASSERT_TRUE(archive.Open(pak));
    PlanOptions flat;
    flat.layout = FolderLayout::Flat;
    flat.existing.rest = ExistingFiles::KeepBoth;
    const ExtractPlan plan = PlanExtraction(archive, {0, 1, 2, 3, 4}, flat);
    ASSERT_EQ(plan.files.size(), 5u);

    const std::string missing = dir.File("not/yet");
    EXPECT_EQ(FindClashes(plan, missing), (std::vector<size_t>{1}));
    EXPECT_FALSE(fs::exists(missing));

    const std::string out = dir.File("out");
    fs::create_directories(out + "/four");
    std::ofstream(out + "/three.txt") << "there";
    EXPECT_EQ(FindClashes(plan, out), (std::vector<size_t>{1, 3, 4}));
    twPlatform::OutputFolder inside(dir.Path(), {"out"});
    EXPECT_EQ(FindClashes(plan, inside), (std::vector<size_t>{1, 3, 4}));
    EXPECT_EQ(Listing(out), (std::vector<std::string>{"four=<dir>", "three.txt=there"}));
}

// The plan's own clashes by policy: Replace refuses the later entry, Skip keeps it out as
// Kept, Keep Both plans both; a file where a folder is needed is refused whatever the policy.
TEST(PlanExtraction, SamePathGoesByThePolicy) {
    TempDir dir;
    twVX9::PakWriter writer(0);
    for (const char* p : {"x/y", "x\\y", "x/y/z"}) writer.Add(p, Bytes(p));
    const std::string pak = dir.File("s.pak");
    ASSERT_TRUE(writer.WriteTo(pak));
    twVX9::vxPakFile archive;
    ASSERT_TRUE(archive.Open(pak));
    struct Case {
        ExistingFiles existing;
        std::vector<int> planned;
        std::vector<EntryStatus> left;
    };
    for (const Case& c :
         {Case{ExistingFiles::Replace, {0}, {EntryStatus::Skipped, EntryStatus::Skipped}},
          Case{ExistingFiles::Skip, {0}, {EntryStatus::Kept, EntryStatus::Skipped}},
          Case{ExistingFiles::KeepBoth, {0, 1}, {EntryStatus::Skipped}}}) {
        SCOPED_TRACE(static_cast<int>(c.existing));
        PlanOptions options;
        options.existing.rest = c.existing;
        // Entry 2 needs a folder "x/y" where entry 0 lands: refused in every case.
        const ExtractPlan plan = PlanExtraction(archive, {0, 1, 2}, options);
        std::vector<int> planned;
        for (const PlannedFile& f : plan.files) planned.push_back(f.index);
        std::vector<EntryStatus> left;
        for (const EntryResult& e : plan.skipped) left.push_back(e.status);
        EXPECT_EQ(planned, c.planned);
        EXPECT_EQ(left, c.left);
    }
    // An answer for one entry goes before the rest's.
    PlanOptions options;
    options.existing.rest = ExistingFiles::Replace;
    options.existing.byEntry[1] = ExistingFiles::KeepBoth;
    EXPECT_EQ(PlanExtraction(archive, {0, 1}, options).files.size(), 2u);
}
