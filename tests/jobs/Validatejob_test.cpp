/*
 * Checks that stored entries are verified against their recorded checksums, one at a time through
 * ValidateEntry and many at once through RunValidation. Small archives are written with deliberate
 * damage, reopened and validated. The later tests look at the accounting: bytes read for shared
 * data, the order of results, and the progress totals when a single entry is cancelled or runs to
 * its end.
 */
#include "jobs/Validatejob.h"

#include <gtest/gtest.h>

#include "tests/fixtures/Tempdir.h"
#include "tests/jobs/Jobfixtures.h"

using namespace twJobs;

TEST(Validatejob, OneEntryAndAllOfThem) {
    TempDir dir;
    twVX9::PakWriter writer(1);
    writer.Add("ok.txt", Bytes("fine"));
    // Add returns the writer's entry, so single fields can be spoiled before WriteTo: here a wrong
    // checksum, below unusable raw data and a negative size. Each leads to a different outcome.
    writer.Add("sum.txt", Bytes("x")).checksum = 77;
    writer.Add("data.txt", Bytes("bbbb")).rawData = std::vector<uint8_t>(9, 0xEE);
    writer.Add("empty.txt", {});
    writer.Add("negative.txt", {}).size = -5;
    const std::string pak = dir.File("v.pak");
    ASSERT_TRUE(writer.WriteTo(pak));
    twVX9::vxPakFile archive;
    ASSERT_TRUE(archive.Open(pak));

    EXPECT_EQ(ValidateEntry(archive, 0).status, EntryStatus::Done);
    EXPECT_EQ(ValidateEntry(archive, 3).status, EntryStatus::Done);
    const EntryResult sum = ValidateEntry(archive, 1);
    EXPECT_EQ(sum.status, EntryStatus::Mismatch);
    // The result carries the checksum from the index, not the one computed from the data.
    EXPECT_EQ(sum.stored, 77u);
    EXPECT_TRUE(ValidateEntry(archive, 2).failure.Is(twFailures::ReadCode::EntryData));
    EXPECT_EQ(ValidateEntry(archive, 4).status, EntryStatus::Unreadable);

    JobControl control;
    control.workers = 2;
    const JobResult all = RunValidation(archive, {4, 3, 2, 1, 0}, control);
    // Entries that are Done are left out unless reportDone is set, so 3 and 0 are missing. The
    // others keep the order of the request, whichever worker finished first.
    ASSERT_EQ(all.entries.size(), 3u);
    EXPECT_EQ(all.entries[0].index, 4);
    EXPECT_EQ(all.entries[1].index, 2);
    EXPECT_EQ(all.entries[2].index, 1);
    // Counts failed entries too, as they were also worked through.
    EXPECT_EQ(all.entriesDone, 5u);
}

// Issue 10, fault 5: entries sharing one data region are read once, whatever their number.
TEST(Validatejob, Fault5SharedRegionIsVerifiedOnce) {
    TempDir dir;
    const std::string pak = dir.File("s.pak");
    ASSERT_TRUE(WriteSharedRegionArchive(pak, 1000, 1u << 20));
    twVX9::vxPakFile archive;
    ASSERT_TRUE(archive.Open(pak));
    std::vector<int> all;
    for (int i = 0; i < archive.GetEntryCount(); ++i) all.push_back(i);
    JobControl control;
    control.workers = 2;
    // Lists the successes as well, so that each of the 1001 entries can be seen to have got the
    // outcome of the single read.
    control.reportDone = true;
    const JobResult result = RunValidation(archive, all, control);
    EXPECT_EQ(result.bytesDone, 1u << 20);  // one read, not 1001
    ASSERT_EQ(result.entries.size(), 1001u);
    for (const EntryResult& e : result.entries) EXPECT_EQ(e.status, EntryStatus::Done);
    EXPECT_EQ(result.entries[1000].index, 1000);
}

// One entry checked for the window: a cancel stops it part way (at the first progress report,
// or before it began), and without one the last report counts the whole entry.
TEST(Validatejob, OneEntryStopsOnCancelAndReportsItsBytes) {
    TempDir dir;
    const std::string pak = dir.File("one.pak");
    const std::vector<uint8_t> big = WriteOneBigEntryArchive(pak, 0x33);
    twVX9::vxPakFile archive;
    ASSERT_TRUE(archive.Open(pak));

    for (const OneEntryCancelCase& c : kOneEntryCancelCases) {
        SCOPED_TRACE(c.name);
        // Made anew for each case, so a cancel or a last report from one case cannot reach the
        // next.
        OneEntryControl steer(c);
        const EntryResult result = ValidateEntry(archive, 0, steer.control);
        EXPECT_EQ(result.status, c.status);
        // The totals must be known even when the cancel came before any reading, so they are
        // checked for every case.
        EXPECT_EQ(steer.last.entriesTotal, 1u);
        EXPECT_EQ(steer.last.bytesTotal, big.size());
        if (c.status == EntryStatus::Done) {
            EXPECT_EQ(steer.last.entriesDone, 1u);
            EXPECT_EQ(steer.last.bytesDone, big.size());
        } else {
            EXPECT_EQ(steer.last.entriesDone, 0u);
            EXPECT_LT(steer.last.bytesDone, big.size());
        }
    }
}
