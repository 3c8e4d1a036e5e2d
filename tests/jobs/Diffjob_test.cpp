/*
 * Compares pairs of small archives built in memory and checks which entries are reported as added,
 * removed, changed or moved. Each test turns lists of path and data into MemoryArchive objects,
 * passes them to DiffArchives with the entry indices to consider, and inspects the rows and
 * counters of the result. Describe turns rows into short text lines, so the expected results can
 * be written as strings, order included. The last test bounds the number of key comparisons for
 * paths built to collide under a hash.
 */
#include "jobs/Diffjob.h"

#include <gtest/gtest.h>

#include <atomic>

#include "archive/Pakwriter.h"
#include "archive/Vx9pakfile.h"
#include "tests/fixtures/Craftedpaths.h"

using namespace twVX9;
using twJobs::DiffKind;

namespace {

struct Spec {
    std::string path;
    std::string data;
};

// An archive held in memory with the given entries.
class MemoryArchive {
  public:
    // Entries are added in the order of the specs, and the tests use that position as the entry
    // index. The built bytes are kept in a member, not a local, so the pointer given to OpenMemory
    // stays valid while a test uses the archive.
    explicit MemoryArchive(const std::vector<Spec>& specs) {
        PakWriter writer;
        for (const Spec& s : specs) writer.Add(s.path, {s.data.begin(), s.data.end()});
        bytes = writer.Build();
        EXPECT_TRUE(archive.OpenMemory("mem.pak", bytes.data(), bytes.size()));
    }
    vxPakFile archive;

  private:
    std::vector<uint8_t> bytes;
};

std::vector<int> All(const vxPakFile& a) {
    std::vector<int> all;
    for (int i = 0; i < a.GetEntryCount(); ++i) all.push_back(i);
    return all;
}

// "kind old>new" per row, with the paths of the entries.
std::vector<std::string> Describe(const twJobs::DiffResult& r, const vxPakFile& o,
                                  const vxPakFile& n) {
    // The table is indexed by the numeric value of DiffKind, so its order must follow that enum.
    static const char* names[] = {"added", "removed", "changed", "moved"};
    std::vector<std::string> lines;
    for (const twJobs::DiffRow& row : r.rows) {
        // A negative index means the row has no entry on that side, shown as "-".
        lines.push_back(std::string(names[static_cast<int>(row.kind)]) + " " +
                        (row.oldIndex < 0 ? "-" : o.GetEntry(row.oldIndex).GetPath()) + ">" +
                        (row.newIndex < 0 ? "-" : n.GetEntry(row.newIndex).GetPath()));
    }
    return lines;
}

}  // namespace

// Entries with the same path are paired first, and are unchanged when size and checksum agree.
// Paths left over are paired by equal content as moves, and the rest are added or removed. With
// "dup" holding 1, 2 before and 1, 3, 4 after, the first pair is unchanged, 2 against 3 is
// changed, and 4 is added.
TEST(DiffArchives, Cases) {
    struct Case {
        const char* name;
        std::vector<Spec> older, newer;
        std::vector<std::string> rows;
        // Unchanged pairs produce no row, so they can only be checked as a count.
        size_t unchanged;
    } cases[] = {
        {"same entries", {{"a", "1"}, {"b/c", "2"}}, {{"a", "1"}, {"b/c", "2"}}, {}, 2},
        {"nothing against nothing", {}, {}, {}, 0},
        {"order alone changes nothing", {{"a", "1"}, {"b", "2"}}, {{"b", "2"}, {"a", "1"}}, {}, 2},
        {"backslash and slash are one path", {{"x\\y", "1"}}, {{"x/y", "1"}}, {}, 1},
        {"letter case is kept: a rename is a move",
         {{"A.txt", "1"}},
         {{"a.txt", "1"}},
         {"moved A.txt>a.txt"},
         0},
        {"size or checksum changed",
         {{"size", "12"}, {"crc", "ab"}, {"same", "x"}},
         {{"size", "123"}, {"crc", "ba"}, {"same", "x"}},
         {"changed size>size", "changed crc>crc"},
         1},
        {"added and removed, new order first then old order",
         {{"gone1", "g1"}, {"kept", "k"}, {"gone2", "g2"}},
         {{"new1", "n1"}, {"kept", "k"}, {"new2", "n2"}},
         {"added ->new1", "added ->new2", "removed gone1>-", "removed gone2>-"},
         1},
        {"moves pair first with first, leftovers are added or removed",
         {{"old1", "same"}, {"old2", "same"}, {"other", "zz"}},
         {{"n1", "same"}, {"n2", "same"}, {"n3", "same"}},
         {"moved old1>n1", "moved old2>n2", "added ->n3", "removed other>-"},
         0},
        {"repeated paths pair in directory order",
         {{"dup", "1"}, {"dup", "2"}},
         {{"dup", "1"}, {"dup", "3"}, {"dup", "4"}},
         {"changed dup>dup", "added ->dup"},
         1},
        {"a hostile name is just a key",
         {{"a\nb", "1"}, {"../x", "2"}},
         {{"a\nb", "1"}, {"../x", "3"}},
         {"changed ../x>../x"},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryArchive o(c.older), n(c.newer);
        const auto r = twJobs::DiffArchives(o.archive, All(o.archive), n.archive, All(n.archive));
        EXPECT_EQ(Describe(r, o.archive, n.archive), c.rows);
        EXPECT_EQ(r.unchanged, c.unchanged);
        // Each row belongs to exactly one of the four counters, so their sum must equal the number
        // of rows.
        EXPECT_EQ(r.added + r.removed + r.changed + r.moved, c.rows.size());
        EXPECT_EQ(r.Same(), c.rows.empty());
    }
}

TEST(DiffArchives, ChangedSinceIsAddedChangedAndMovedInDirectoryOrder) {
    MemoryArchive o({{"keep", "k"}, {"edit", "1"}, {"from", "m"}, {"drop", "d"}});
    MemoryArchive n({{"to", "m"}, {"new", "n"}, {"edit", "2"}, {"keep", "k"}});
    const auto r = twJobs::DiffArchives(o.archive, All(o.archive), n.archive, All(n.archive));
    // The indices refer to the newer archive: "to" is 0 (moved), "new" is 1 (added) and "edit" is
    // 2 (changed). "drop" exists only in the older archive and so has no index to report.
    EXPECT_EQ(twJobs::EntriesChangedSince(r), (std::vector<int>{0, 1, 2}));
}

TEST(DiffArchives, OnlyTheGivenEntriesAreCompared) {
    MemoryArchive o({{"a/x", "1"}, {"b/y", "1"}});
    MemoryArchive n({{"a/x", "1"}, {"b/y", "2"}});
    // Entry 1 differs between the archives but is in neither list, so the result still counts as
    // the same.
    const auto r = twJobs::DiffArchives(o.archive, {0}, n.archive, {0});
    EXPECT_TRUE(r.Same());
    EXPECT_EQ(r.unchanged, 1u);
}

TEST(DiffArchives, CancelStopsWithNoRows) {
    MemoryArchive o(std::vector<Spec>{{"a", "1"}});
    MemoryArchive n(std::vector<Spec>{{"b", "2"}});
    // The flag is set before the call; without it these archives would give one added and one
    // removed row.
    std::atomic<bool> cancel{true};
    const auto r =
        twJobs::DiffArchives(o.archive, All(o.archive), n.archive, All(n.archive), &cancel);
    EXPECT_TRUE(r.cancelled);
    EXPECT_TRUE(r.rows.empty());
}

// Paths crafted so that an unkeyed hash sends them all to one value cost what ordinary paths
// cost: the comparisons stay within a sort's n log n bound, and the result is the same as for
// any paths (half the entries kept, a quarter changed, a quarter added and removed).
TEST(DiffArchives, CraftedPathsCostWhatOrdinaryOnesCost) {
    // A multiple of four, so each quarter below is exactly 5000 entries.
    constexpr size_t kCount = 20000;
    const auto diffOf = [](const std::vector<std::string>& paths) {
        std::vector<Spec> older, newer;
        for (size_t i = 0; i < paths.size(); ++i) {
            const std::string& p = paths[i];
            // The remainder of i by 4 decides the fate of a path: 0 is kept, 1 changes from "old1"
            // to "new", 2 is only in the older archive, 3 only in the newer. The one-sided entries
            // hold "old0" and "old1", so their contents differ too.
            if (i % 4 != 3) older.push_back({p, "old" + std::to_string(i % 2)});
            if (i % 4 != 2)
                newer.push_back({p, i % 4 == 1 ? "new" : "old" + std::to_string(i % 2)});
        }
        MemoryArchive o(older), n(newer);
        return twJobs::DiffArchives(o.archive, All(o.archive), n.archive, All(n.archive));
    };
    const std::vector<std::string> crafted = fixtures::CollidingPaths(kCount);
    // The fixture does what it says: one hash value for every path.
    const auto hash = [](const std::string& p) {
        using namespace fixtures::crafted;
        return Mix(Mix((0x9E3779B97F4A7C15ull ^ 16) ^ Word(p, 0)) ^ Word(p, 8));
    };
    // If the paths stopped colliding, the cost comparison below would prove nothing, so this ends
    // the test at once.
    for (const std::string& p : crafted) ASSERT_EQ(hash(p), hash(crafted[0]));

    const twJobs::DiffResult ordinary = diffOf(fixtures::OrdinaryPaths(kCount));
    const twJobs::DiffResult hostile = diffOf(crafted);
    for (const twJobs::DiffResult* r : {&ordinary, &hostile}) {
        EXPECT_EQ(r->unchanged, kCount / 4);
        EXPECT_EQ(r->changed, kCount / 4);
        // A move uses up one entry from each side, so it is counted with the added ones here and
        // with the removed ones below.
        EXPECT_EQ(r->added + r->moved, kCount / 4);
        EXPECT_EQ(r->removed + r->moved, kCount / 4);
        // Two sorts and a merge of about 3/4 n entries each: within 2 n log2 n.
        EXPECT_LT(r->keyComparisons, 2 * kCount * 15);
    }
    // The crafted paths may cost somewhat more than ordinary ones, but less than twice as much.
    EXPECT_LT(hostile.keyComparisons, 2 * ordinary.keyComparisons);
}
