#include "jobs/Previewjob.h"

#include <gtest/gtest.h>

#include "images/Assetimage.h"
#include "support/Logger.h"
#include "tests/fixtures/Imagefixtures.h"
#include "tests/fixtures/Tempdir.h"
#include "tests/jobs/Jobfixtures.h"

using namespace twJobs;

namespace {

// Counts log lines: a preview job must write none.
class CountingSink : public LogSink {
  public:
    CountingSink() { SetLogSink(this); }
    ~CountingSink() override { SetLogSink(nullptr); }
    void AppendLine(const std::string&, uint32_t, bool) override { ++lines; }
    int LineCount() const override { return lines; }
    void DeleteFirstLine() override {}
    void Clear() override {}
    int lines = 0;
};

}  // namespace

TEST(Previewjob, BitmapOrReasonWithoutLogLines) {
    TempDir dir;
    twVX9::PakWriter writer(1);
    writer.Add("ui/pic.png", fixtures::MakePng(8, 4));
    writer.Add("ui/bad.png", Bytes("not a png"));
    writer.Add("ui/bad.dds", Bytes("DDS nonsense"));
    writer.Add("readme.txt", Bytes("text"));
    // Issue 10, fault 5: an entry larger than the limit is refused before it is read (its
    // data is not even there).
    writer.Add("ui/huge.dds", {}).size = static_cast<int32_t>(kMaxPreviewEntryBytes + 1);
    const std::string pak = dir.File("p.pak");
    ASSERT_TRUE(writer.WriteTo(pak));
    twVX9::vxPakFile archive;
    ASSERT_TRUE(archive.Open(pak));
    uint8_t key[kAssetKeySize];
    MakeAssetKey("", key);

    CountingSink sink;
    PreviewResult ok = DecodePreview(archive, 0, key);
    ASSERT_TRUE(ok.bitmap);
    EXPECT_EQ(ok.bitmap->Width(), 8);
    EXPECT_EQ(DecodePreview(archive, 1, key).reason,
              "Unable to decode PNG image for entry ui/bad.png");
    EXPECT_EQ(DecodePreview(archive, 2, key)
                  .reason.rfind("Unable to decode DDS image for entry ui/bad.dds (", 0),
              0u);
    EXPECT_FALSE(DecodePreview(archive, 3, key).bitmap);
    const PreviewResult huge = DecodePreview(archive, 4, key);
    EXPECT_FALSE(huge.bitmap);
    EXPECT_NE(huge.reason.find("more than a preview reads"), std::string::npos) << huge.reason;
    EXPECT_EQ(sink.lines, 0);
}
