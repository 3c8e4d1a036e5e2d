#include "jobs/Manifestjob.h"

#include <gtest/gtest.h>

#include <functional>

#include "jobs/Grepjob.h"
#include "tests/fixtures/Tempdir.h"
#include "tests/jobs/Jobfixtures.h"

using namespace twJobs;

namespace {

std::vector<int> AllOf(const twVX9::vxPakFile& archive) {
    std::vector<int> all;
    for (int i = 0; i < archive.GetEntryCount(); ++i) all.push_back(i);
    return all;
}

}  // namespace

// 1000 entries that all point at one 1 MiB region: manifest and grep read it once, as
// validate does, and every entry gets the result (a digest each, a hit each, in order).
TEST(SharedRegions, ManifestAndGrepReadEachRegionOnce) {
    TempDir dir;
    const std::string pak = dir.File("shared.pak");
    ASSERT_TRUE(WriteSharedRegionArchive(pak, 1000, 1u << 20));
    twVX9::vxPakFile archive;
    ASSERT_TRUE(archive.Open(pak));
    const std::vector<int> all = AllOf(archive);
    const struct {
        const char* name;
        std::function<JobResult(const JobControl&)> run;
    } jobs[] = {
        {"manifest",
         [&](const JobControl& control) {
             const ExtractPlan plan = PlanExtraction(archive, all);
             std::vector<Sha256> digests;
             JobResult r = ComputeManifest(archive, plan, control, &digests);
             EXPECT_EQ(digests.size(), 1001u);
             for (const Sha256& d : digests) EXPECT_EQ(d, digests[0]);
             EXPECT_NE(Sha256Hex(digests[0]), Sha256Hex(Sha256{}));
             return r;
         }},
        {"grep",
         [&](const JobControl& control) {
             GrepOptions options;
             options.pattern = "\\x07\\x0e";  // bytes 1 and 2 of the pattern: in each entry
             std::vector<int> indices;
             GrepResult r = RunGrep(archive, all, options, control,
                                    [&](const GrepHit& h) { indices.push_back(h.index); });
             EXPECT_EQ(indices, all);  // one binary hit each, in order
             return r.job;
         }},
    };
    for (const auto& job : jobs) {
        SCOPED_TRACE(job.name);
        JobControl control;
        control.workers = 2;
        const JobResult result = job.run(control);
        EXPECT_TRUE(result.Ok());
        EXPECT_EQ(result.entriesDone, 1001u);
        EXPECT_EQ(result.bytesDone, 1u << 20);  // one read, not 1001
    }
}

// A stored checksum that does not match the bytes: manifest gives no digest for them (the
// entry is a Mismatch with both values), and the entry beside it is not touched.
TEST(ComputeManifest, AChecksumMismatchGivesNoDigest) {
    TempDir dir;
    twVX9::PakWriter writer(1);
    writer.Add("good.txt", Bytes("good"));
    writer.Add("bad.txt", Bytes("corrupt")).checksum = 1234;
    const std::string pak = dir.File("m.pak");
    ASSERT_TRUE(writer.WriteTo(pak));
    twVX9::vxPakFile archive;
    ASSERT_TRUE(archive.Open(pak));
    const ExtractPlan plan = PlanExtraction(archive, {0, 1});
    std::vector<Sha256> digests;
    const JobResult r = ComputeManifest(archive, plan, JobControl{}, &digests);
    ASSERT_EQ(r.entries.size(), 1u);
    EXPECT_EQ(r.entries[0].index, 1);
    EXPECT_EQ(r.entries[0].status, EntryStatus::Mismatch);
    EXPECT_EQ(r.entries[0].stored, 1234u);
    EXPECT_EQ(r.entries[0].computed, twVX9::ComputeChecksum(Bytes("corrupt").data(), 7));
}
