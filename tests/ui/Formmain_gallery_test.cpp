// Gallery view: a thumbnail in each image list for every PNG, DDS and asset image of the
// folder, made anew by every fill.
#include <gtest/gtest.h>

#include <QIcon>
#include <QImage>
#include <cstdio>

#include "images/Assetimage.h"
#include "support/Options.h"
#include "tests/fixtures/Imagefixtures.h"
#include "tests/ui/Commandtesthelpers.h"
#include "ui/Formmain.h"
#include "ui/Listview.h"

namespace {

using fixtures::MakePng;
using fixtures::Pattern;

class Gallery : public ::testing::Test {
  protected:
    // The window with file-type icons on, in gallery view, showing folder.
    void Open(const std::vector<ArchiveFile>& files, const std::string& folder = "/",
              const std::string& phrase = "") {
        localOptions = localOptions_t{};
        LoadOptions();
        localOptions.useSystemIcons = true;
        localOptions.galleryView = true;
        localOptions.assetKeyPhrase = phrase;
        SaveOptions();
        form = OpenWindow(services, WritePak(sandbox.Work(), "data.pak", files));
        ASSERT_TRUE(SelectFolder(*form, folder));
        base = form->BaseIconCount();
    }
    int ImageOf(const std::string& name) const {
        return form->ListView_Files->Item(RowOf(*form, name)).imageIndex;
    }
    int Count() const {
        EXPECT_EQ(form->ImageList_LargeIcons.Count(), form->ImageList_SmallIcons.Count());
        return form->ImageList_LargeIcons.Count();
    }
    std::vector<LogLine> Errors() const {
        std::vector<LogLine> red;
        for (const LogLine& line : LogLines(form->RichEdit_Log))
            if (line.red) red.push_back(line);
        return red;
    }

    Sandbox sandbox;
    FakeUiServices services;
    std::unique_ptr<TForm_Main> form;
    int base = 0;
};

TEST_F(Gallery, PreviewedRowsGetTheirThumbnailsInRowOrderOthersTheirIcon) {
    Open({{"a.png", MakePng(32, 32)}, {"b.txt", Bytes("text")}, {"c.png", MakePng(20, 10)}});
    ASSERT_GT(base, 0);
    EXPECT_EQ(ImageOf("a.png"), base + 1);
    EXPECT_EQ(ImageOf("c.png"), base + 2);
    EXPECT_GE(ImageOf("b.txt"), 1);
    EXPECT_LE(ImageOf("b.txt"), base);
    EXPECT_EQ(Count(), base + 3);
    EXPECT_TRUE(Errors().empty());
}

TEST_F(Gallery, EveryFillRemovesThePreviousThumbnails) {
    Open({{"a.png", MakePng(8, 8)}, {"c.png", MakePng(8, 8)}, {"sub/d.png", MakePng(8, 8)}});
    EXPECT_EQ(Count(), base + 3);
    ASSERT_TRUE(SelectFolder(*form, "sub/"));
    EXPECT_EQ(Count(), base + 2);
    EXPECT_EQ(ImageOf("d.png"), base + 1);

    form->GalleryView1Click();  // back to the report: no thumbnails, file-type icons
    EXPECT_FALSE(localOptions.galleryView);
    EXPECT_EQ(Count(), base + 1);
    EXPECT_LE(ImageOf("d.png"), base);
    form->GalleryView1Click();  // and every preview is decoded again
    EXPECT_EQ(ImageOf("d.png"), base + 1);
    EXPECT_EQ(Count(), base + 2);
}

TEST_F(Gallery, ThumbnailsAreStretchedNearestNeighbourToBothListSizes) {
    // 256 x 64: left half red, right half blue.
    std::vector<uint8_t> rgba(256 * 64 * 4);
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 256; ++x) {
            uint8_t* p = &rgba[(y * 256 + x) * 4];
            p[0] = x < 128 ? 255 : 0;
            p[2] = x < 128 ? 0 : 255;
            p[3] = 255;
        }
    }
    Open({{"wide.png", fixtures::EncodePng(rgba, 256, 64)}});
    const int index = ImageOf("wide.png");
    ASSERT_EQ(index, base + 1);
    const QImage large = form->ImageList_LargeIcons.Image(index).toImage();
    const QImage small = form->ImageList_SmallIcons.Image(index).toImage();
    ASSERT_EQ(large.size(), QSize(128, 128));
    ASSERT_EQ(small.size(), QSize(16, 16));
    EXPECT_EQ(QColor(large.pixel(63, 0)), QColor(255, 0, 0));
    EXPECT_EQ(QColor(large.pixel(64, 127)), QColor(0, 0, 255));
    EXPECT_EQ(QColor(small.pixel(7, 15)), QColor(255, 0, 0));
    EXPECT_EQ(QColor(small.pixel(8, 0)), QColor(0, 0, 255));
}

TEST_F(Gallery, BrokenTextureKeepsItsIconAndLogsOneLine) {
    Open({{"ui/logo.dds", Bytes("this is no texture")},
          {"ui/ok.dds", fixtures::MakeDds(fixtures::DxtSpec(TextureKind::Dxt1, 16, 16))}},
         "ui/");
    EXPECT_LE(ImageOf("logo.dds"), base);
    EXPECT_EQ(ImageOf("ok.dds"), base + 1);
    const auto errors = Errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].text.rfind("Unable to decode DDS image for entry ui/logo.dds (", 0), 0u)
        << errors[0].text;
    EXPECT_TRUE(errors[0].bold);
}

TEST_F(Gallery, AssetKeyFollowsThePhraseOption) {
    uint8_t key[kAssetKeySize];
    MakeAssetKey("fourteen chars", key);
    const std::vector<ArchiveFile> files = {
        {"locked.img", fixtures::MakeAssetImage(MakePng(16, 16), 1, true, key)}};

    Open(files);  // the built-in phrase: the payload is no PNG, the row keeps its icon
    EXPECT_LE(ImageOf("locked.img"), base);
    EXPECT_TRUE(Errors().empty());

    form.reset();
    Open(files, "/", "fourteen chars");
    EXPECT_EQ(ImageOf("locked.img"), base + 1);
}

TEST_F(Gallery, WithoutFileTypeIconsRowsWithoutThumbnailShowImageZero) {
    Open({{"a.png", MakePng(8, 8)}, {"b.txt", Bytes("x")}});
    form.reset();
    localOptions.useSystemIcons = false;
    SaveOptions();
    form = OpenWindow(services, sandbox.Work().File("data.pak"));
    EXPECT_EQ(form->BaseIconCount(), 0);
    EXPECT_EQ(ImageOf("a.png"), 1);
    EXPECT_EQ(ImageOf("b.txt"), 0);
}

}  // namespace
