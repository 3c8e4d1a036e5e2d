#include "jobs/Grepjob.h"

#include <gtest/gtest.h>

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
    found.result = RunGrep(archive, {0}, options, control);
    for (const GrepHit& h : found.result.hits) {
        found.lines +=
            h.binary ? "@" + std::to_string(h.offset) : std::to_string(h.line) + ":" + h.text;
        found.lines += ";";
    }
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
