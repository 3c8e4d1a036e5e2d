// Gallery view: a thumbnail in each image list for every PNG, DDS and asset image of the
// folder, made off the GUI thread after the rows appear, and kept for the session.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QIcon>
#include <QImage>
#include <QListView>
#include <QPushButton>
#include <QToolButton>
#include <cstdio>

#include "images/Assetimage.h"
#include "support/Options.h"
#include "tests/fixtures/Imagefixtures.h"
#include "tests/ui/Commandtesthelpers.h"
#include "ui/Formmain.h"
#include "ui/Gallerythumbnails.h"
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
        Wait();
    }
    // Lets the event loop run until every thumbnail of the fill has come.
    void Wait() const {
        QElapsedTimer clock;
        clock.start();
        while (form->Gallery().Pending() && clock.elapsed() < 20000)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
        ASSERT_FALSE(form->Gallery().Pending()) << "thumbnails still missing after 20 s";
    }
    // Lets the event loop run until every job, the dropped ones too, has ended and handed back
    // all it made.
    void WaitForEveryJob() const {
        QElapsedTimer clock;
        clock.start();
        while (form->Gallery().Working() && clock.elapsed() < 20000)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
        ASSERT_FALSE(form->Gallery().Working()) << "a thumbnail job still running after 20 s";
    }
    std::string ToolTip(const std::string& name) const {
        QAbstractItemView* view = form->ListView_Files->IconView();
        const QModelIndex index = view->model()->index(RowOf(*form, name), 0);
        return view->model()->data(index, Qt::ToolTipRole).toString().toStdString();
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

TEST_F(Gallery, EveryFillRemovesThePreviousThumbnailsAndARevisitDecodesNothing) {
    Open({{"a.png", MakePng(8, 8)},
          {"bad.dds", Bytes("no texture")},
          {"c.png", MakePng(8, 8)},
          {"sub/d.png", MakePng(8, 8)}});
    EXPECT_EQ(Count(), base + 3);
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_EQ(form->Gallery().Decodes(), 3);
    ASSERT_TRUE(SelectFolder(*form, "sub/"));
    Wait();
    EXPECT_EQ(Count(), base + 2);
    EXPECT_EQ(ImageOf("d.png"), base + 1);

    form->GalleryView1->trigger();  // back to the report: no thumbnails, file-type icons
    EXPECT_FALSE(localOptions.galleryView);
    EXPECT_EQ(Count(), base + 1);
    EXPECT_LE(ImageOf("d.png"), base);
    form->GalleryView1->trigger();  // the thumbnail comes back without decoding anything
    EXPECT_FALSE(form->Gallery().Pending());
    EXPECT_EQ(ImageOf("d.png"), base + 1);
    EXPECT_EQ(Count(), base + 2);

    // Back in the root: the same pictures and the same red line, nothing decoded again.
    ASSERT_TRUE(SelectFolder(*form, "/"));
    EXPECT_FALSE(form->Gallery().Pending());
    EXPECT_EQ(ImageOf("a.png"), base + 1);
    EXPECT_EQ(ImageOf("c.png"), base + 2);
    EXPECT_LE(ImageOf("bad.dds"), base);
    const auto errors = Errors();
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[1].text, errors[0].text);
    EXPECT_EQ(form->Gallery().Decodes(), 4);
    EXPECT_GE(form->Gallery().Cache().Hits(), 4u);
}

// Rows come at once, pictures later; the failures are written in row order whatever order the
// workers finish in, and entries that share their data are decoded once.
TEST_F(Gallery, FillsAfterTheRowsAppearWithItsFailuresInRowOrder) {
    twVX9::PakWriter writer(1);
    std::vector<std::string> expected;
    for (int i = 0; i < 24; ++i) {
        char name[32];
        if (i % 5 == 2) {
            std::snprintf(name, sizeof name, "pics/bad%02d.dds", i);
            writer.Add(name, Bytes("not a texture " + std::to_string(i)));
            expected.push_back(std::string("Unable to decode DDS image for entry ") + name +
                               " (Not a valid DDS file)");
        } else {
            std::snprintf(name, sizeof name, "pics/p%02d.png", i);
            writer.Add(name, MakePng(200 + i, 160, i % 2 ? Pattern::Noise : Pattern::Shapes));
        }
    }
    writer.Add("pics/broken.png", Bytes("\x89PNG and nothing else"));  // quiet, as before
    writer.Add("pics/same.png", {});                                   // the data of p00.png
    writer.Add("readme.txt", Bytes("x"));
    localOptions = localOptions_t{};
    localOptions.useSystemIcons = true;
    localOptions.galleryView = true;
    SaveOptions();
    const std::string path = WritePak(sandbox.Work(), "many.pak", writer);
    {
        twVX9::vxPakFile written;
        ASSERT_TRUE(written.Open(path));
        twVX9::PakWriterEntry& same = writer.Entries()[25];
        same.offset = written.GetEntry(0).GetOffset();
        same.size = written.GetEntry(0).GetSize();
        same.checksum = written.GetEntry(0).GetChecksum();
        ASSERT_EQ(WritePak(sandbox.Work(), "many.pak", writer), path);
    }
    form = OpenWindow(services, path);
    base = form->BaseIconCount();
    ASSERT_TRUE(SelectFolder(*form, "pics/"));
    // Every row is there before any picture is.
    EXPECT_EQ(form->ListView_Files->Count(), 26);
    EXPECT_TRUE(form->Gallery().Pending());
    EXPECT_EQ(Count(), base + 1);
    EXPECT_LE(ImageOf("p00.png"), base);
    Wait();

    std::vector<std::string> red;
    for (const LogLine& line : Errors()) red.push_back(line.text);
    EXPECT_EQ(red, expected);
    // Thumbnails in row order, the shared picture included, as one fill in one go made them.
    int next = base + 1;
    for (int row = 0; row < form->ListView_Files->Count(); ++row) {
        const std::string name = form->ListView_Files->Item(row).caption.toStdString();
        const bool picture = name[0] == 'p' || name == "same.png";
        if (picture) {
            EXPECT_EQ(form->ListView_Files->Item(row).imageIndex, next++) << name;
        } else {
            EXPECT_LE(form->ListView_Files->Item(row).imageIndex, base) << name;
        }
    }
    EXPECT_EQ(Count(), next);
    // 19 pictures, 5 broken textures and the broken PNG; same.png is p00.png's picture.
    EXPECT_EQ(form->Gallery().Decodes(), 25);
    EXPECT_EQ(ToolTip("p01.png"), "p01.png\n201 x 160, PNG");
}

TEST_F(Gallery, LeavingTheFolderMidFillCancelsItAndNothingOfItLands) {
    std::vector<ArchiveFile> files;
    const std::vector<uint8_t> picture = MakePng(512, 512, Pattern::Shapes);
    for (int i = 0; i < 60; ++i)
        files.push_back({"big/t" + std::to_string(100 + i) + ".png", picture});
    files.push_back({"big/zz.dds", Bytes("broken, last in the folder")});
    files.push_back({"small/a.png", MakePng(8, 8)});
    files.push_back({"small/b.png", MakePng(9, 9)});
    Open(files, "/");
    ASSERT_TRUE(SelectFolder(*form, "big/"));
    // The first pictures come while the GUI thread stays free; then the user moves on.
    QElapsedTimer clock;
    clock.start();
    while (Count() < base + 2 && clock.elapsed() < 20000)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    ASSERT_GE(Count(), base + 2);
    ASSERT_TRUE(form->Gallery().Pending());
    ASSERT_TRUE(SelectFolder(*form, "small/"));
    Wait();
    WaitForEveryJob();  // whatever the old job still made went to the cache, not to these rows
    EXPECT_EQ(Count(), base + 3);
    EXPECT_EQ(ImageOf("a.png"), base + 1);
    EXPECT_EQ(ImageOf("b.png"), base + 2);
    EXPECT_TRUE(Errors().empty());  // big/zz.dds was never reached by the old fill's log
    EXPECT_LT(form->Gallery().Decodes(), 62);
}

// A thumbnail dropped from the cache is made again, even while the job that made it is still
// ending: that job is not waited for.
TEST_F(Gallery, AThumbnailDroppedFromTheCacheIsMadeAgain) {
    std::vector<ArchiveFile> files;
    for (int i = 0; i < 6; ++i)
        files.push_back({"p" + std::to_string(i) + ".png", MakePng(64, 64)});
    Open(files);
    for (int round = 1; round <= 5; ++round) {
        form->Gallery().Cache().Clear();
        form->FillFileList(false);
        Wait();
        ASSERT_EQ(Count(), base + 7) << "round " << round;
        EXPECT_EQ(form->Gallery().Decodes(), 6 * (round + 1));
    }
}

TEST_F(Gallery, ThumbnailsKeepTheirAspectRatioInBothListSizes) {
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
    // 128 x 32 in the middle of the square, 16 x 4 in the small one; clear around.
    EXPECT_EQ(QColor::fromRgba(large.pixel(63, 48)), QColor(255, 0, 0));
    EXPECT_EQ(QColor::fromRgba(large.pixel(64, 79)), QColor(0, 0, 255));
    EXPECT_EQ(qAlpha(large.pixel(64, 47)), 0);
    EXPECT_EQ(qAlpha(large.pixel(63, 80)), 0);
    EXPECT_EQ(QColor::fromRgba(small.pixel(7, 6)), QColor(255, 0, 0));
    EXPECT_EQ(QColor::fromRgba(small.pixel(8, 9)), QColor(0, 0, 255));
    EXPECT_EQ(qAlpha(small.pixel(8, 5)), 0);
    EXPECT_EQ(qAlpha(small.pixel(7, 10)), 0);
    EXPECT_EQ(ToolTip("wide.png"), "wide.png\n256 x 64, PNG");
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
    EXPECT_EQ(ToolTip("ok.dds"), "ok.dds\n16 x 16, DXT1, 1 mip");
    EXPECT_EQ(ToolTip("logo.dds"), "logo.dds");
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
    Open(files, "/", "fourteen chars");  // a new window: its cache starts empty
    EXPECT_EQ(ImageOf("locked.img"), base + 1);
}

TEST_F(Gallery, WithoutFileTypeIconsRowsWithoutThumbnailShowImageZero) {
    Open({{"a.png", MakePng(8, 8)}, {"b.txt", Bytes("x")}});
    form.reset();
    localOptions.useSystemIcons = false;
    SaveOptions();
    form = OpenWindow(services, sandbox.Work().File("data.pak"));
    Wait();
    EXPECT_EQ(form->BaseIconCount(), 0);
    EXPECT_EQ(ImageOf("a.png"), 1);
    EXPECT_EQ(ImageOf("b.txt"), 0);
}

}  // namespace
