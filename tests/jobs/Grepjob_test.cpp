#include "jobs/Grepjob.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/fixtures/Tempdir.h"
#include "tests/jobs/Jobfixtures.h"

using namespace twJobs;

namespace {

struct Found {
    GrepResult result;
    std::string lines;  // "line:text" per hit, or "@offset" for a binary one
};

Found GrepOne(const TempDir& dir, const std::string& name, const std::string& data,
              const std::string& pattern) {
    twVX9::PakWriter writer(1);
    writer.Add("entry", Bytes(data));
    const std::string pak = dir.File(name + ".pak");
    EXPECT_TRUE(writer.WriteTo(pak));
    twVX9::vxPakFile archive;
    EXPECT_TRUE(archive.Open(pak));
    GrepOptions options;
    options.pattern = pattern;
    JobControl control;
    control.workers = 1;
    Found found;
    found.result = RunGrep(archive, {0}, options, control, [&](const GrepHit& h) {
        found.lines +=
            h.binary ? "@" + std::to_string(h.offset) : std::to_string(h.line) + ":" + h.text;
        found.lines += ";";
    });
    return found;
}

}  // namespace

TEST(Grepjob, MatchesNeverRunAcrossLineEnds) {
    TempDir dir;
    std::string many;  // a hostile entry: every line starts a match that only ends far below
    for (int i = 0; i < 100000; ++i) many += "a\n";
    many += "c\n";
    // A line longer than the 1 MiB held whole: a hit in it is reported by its offset.
    const std::string longLine = std::string(size_t{1} << 20, 'x') + "needle" + "xx\nneedle\n";
    const struct {
        const char* name;
        std::string data;
        const char* pattern;
        const char* lines;
    } cases[] = {
        {"negated", "ab\ncd\nbxc\nbyc\n", "b[^x]c", "4:byc;"},
        {"space", "one\ntwo\n", "one\\s+two", ""},
        {"star", "a\nac\nab\n", "a[^b]*c", "2:ac;"},
        {"binary", std::string("\0a\nc a-c", 8), "a[^b]*c", "@5;"},
        {"many", many, "a[^b]*c", ""},
        {"long", longLine, "needle", "@1048576;2:needle;"},
        // Line numbers counted over many pieces: more line ends in a row than a byte can count.
        {"numbered", std::string(70000, '\n') + "x\r\n" + std::string(33, 'y') + "\nhit\n", "hi",
         "70003:hit;"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Found found = GrepOne(dir, c.name, c.data, c.pattern);
        EXPECT_TRUE(found.result.job.Ok());
        EXPECT_EQ(found.lines, c.lines);
    }
}

// Entries finish in any order on several workers; their hits come out in entry order, lines in
// order, none lost: a slow first entry holds the others back, and an entry with more hits than
// may be held waits its turn instead of holding them all.
TEST(Grepjob, HitsComeInEntryOrderWhicheverEntryFinishesFirst) {
    TempDir dir;
    twVX9::PakWriter writer(1);
    std::string slow;  // many bytes, one hit at the very end
    for (int i = 0; i < 200000; ++i)
        slow += "nothing to see on this line " + std::to_string(i) + "\n";
    slow += "hit at the end\n";
    writer.Add("slow.txt", Bytes(slow));
    std::string many;  // more hits than the budget of held hits takes
    for (int i = 0; i < 300000; ++i) many += "hit\n";
    writer.Add("many.txt", Bytes(many));
    for (int i = 0; i < 40; ++i) writer.Add("small" + std::to_string(i), Bytes("a\nhit\nb\nhit\n"));
    const std::string pak = dir.File("order.pak");
    ASSERT_TRUE(writer.WriteTo(pak));
    twVX9::vxPakFile archive;
    ASSERT_TRUE(archive.Open(pak));
    std::vector<int> all;
    for (int i = 0; i < archive.GetEntryCount(); ++i) all.push_back(i);
    GrepOptions options;
    options.pattern = "hit";
    JobControl control;
    control.workers = 4;
    std::vector<std::pair<int, uint64_t>> seen;
    const GrepResult r = RunGrep(archive, all, options, control,
                                 [&](const GrepHit& h) { seen.emplace_back(h.index, h.line); });
    EXPECT_TRUE(r.job.Ok());
    ASSERT_EQ(seen.size(), 1u + 300000u + 40u * 2u);
    EXPECT_EQ(r.hits, seen.size());
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_EQ(seen[0], std::make_pair(0, uint64_t{200001}));
    EXPECT_EQ(seen[1], std::make_pair(1, uint64_t{1}));
    EXPECT_EQ(seen.back(), std::make_pair(41, uint64_t{4}));
}
