// Gallery view: a thumbnail drawn as the row's own picture for every PNG, DDS and asset image of
// the folder, made off the GUI thread after the rows appear, and kept for the session.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QToolButton>
#include <cstdio>

#include "images/Assetimage.h"
#include "support/Options.h"
#include "tests/fixtures/Imagefixtures.h"
#include "tests/ui/Commandtesthelpers.h"
#include "ui/Filelistpanel.h"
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
        base = form->Files().BaseIconCount();
        Wait();
    }
    // Lets the event loop run until every thumbnail of the fill has come.
    void Wait() const {
        QElapsedTimer clock;
        clock.start();
        while (form->Files().Gallery().Thumbnails().Pending() && clock.elapsed() < 20000)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
        ASSERT_FALSE(form->Files().Gallery().Thumbnails().Pending())
            << "thumbnails still missing after 20 s";
    }
    // Lets the event loop run until every job, the dropped ones too, has ended and handed back
    // all it made.
    void WaitForEveryJob() const {
        QElapsedTimer clock;
        clock.start();
        while (form->Files().Gallery().Thumbnails().Working() && clock.elapsed() < 20000)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
        ASSERT_FALSE(form->Files().Gallery().Thumbnails().Working())
            << "a thumbnail job still running after 20 s";
    }
    std::string ToolTip(const std::string& name) const {
        QAbstractItemView* view = form->Files().List()->IconView();
        const QModelIndex index = view->model()->index(RowOf(*form, name), 0);
        return view->model()->data(index, Qt::ToolTipRole).toString().toStdString();
    }
    // The row's file-type icon (its image in the image lists).
    int ImageOf(const std::string& name) const {
        return form->Files().List()->Item(RowOf(*form, name)).imageIndex;
    }
    int EntryOf(const std::string& name) const {
        return static_cast<int>(form->Files().List()->Data(RowOf(*form, name)));
    }
    // True when the list's model gives the row its thumbnail as its picture in the current
    // look, false when it gives its file-type icon.
    bool HasThumbnail(const std::string& name) const {
        TListView* list = form->Files().List();
        const int row = RowOf(*form, name);
        EXPECT_GE(row, 0) << name;
        const QModelIndex index = list->IconView()->model()->index(row, 0);
        const QPixmap drawn = index.data(Qt::DecorationRole).value<QPixmap>();
        const QPixmap thumbnail =
            form->Files().Gallery().Picture(EntryOf(name), list->ViewStyle() == TViewStyle::vsIcon);
        return !thumbnail.isNull() && drawn.cacheKey() == thumbnail.cacheKey();
    }
    // Thumbnails the gallery holds for the rows.
    int Count() const { return static_cast<int>(form->Files().Gallery().Count()); }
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

TEST_F(Gallery, PreviewedRowsGetTheirThumbnailsOthersTheirIcon) {
    Open({{"a.png", MakePng(32, 32)}, {"b.txt", Bytes("text")}, {"c.png", MakePng(20, 10)}});
    ASSERT_GT(base, 0);
    EXPECT_TRUE(HasThumbnail("a.png"));
    EXPECT_TRUE(HasThumbnail("c.png"));
    EXPECT_FALSE(HasThumbnail("b.txt"));
    EXPECT_GE(ImageOf("b.txt"), 1);
    EXPECT_LE(ImageOf("b.txt"), base);
    EXPECT_EQ(Count(), 2);
    EXPECT_TRUE(Errors().empty());
}

TEST_F(Gallery, EveryFillRemovesThePreviousThumbnailsAndARevisitDecodesNothing) {
    Open({{"a.png", MakePng(8, 8)},
          {"bad.dds", Bytes("no texture")},
          {"c.png", MakePng(8, 8)},
          {"sub/d.png", MakePng(8, 8)}});
    EXPECT_EQ(Count(), 2);
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_EQ(form->Files().Gallery().Thumbnails().Decodes(), 3);
    ASSERT_TRUE(SelectFolder(*form, "sub/"));
    Wait();
    EXPECT_EQ(Count(), 1);
    EXPECT_TRUE(HasThumbnail("d.png"));

    form->GalleryView1->trigger();  // back to the report: no thumbnails, file-type icons
    EXPECT_FALSE(localOptions.galleryView);
    EXPECT_EQ(Count(), 0);
    EXPECT_FALSE(HasThumbnail("d.png"));
    EXPECT_LE(ImageOf("d.png"), base);
    form->GalleryView1->trigger();  // the thumbnail comes back without decoding anything
    EXPECT_FALSE(form->Files().Gallery().Thumbnails().Pending());
    EXPECT_TRUE(HasThumbnail("d.png"));
    EXPECT_EQ(Count(), 1);

    // Back in the root: the same pictures and the same red line, nothing decoded again.
    ASSERT_TRUE(SelectFolder(*form, "/"));
    EXPECT_FALSE(form->Files().Gallery().Thumbnails().Pending());
    EXPECT_TRUE(HasThumbnail("a.png"));
    EXPECT_TRUE(HasThumbnail("c.png"));
    EXPECT_FALSE(HasThumbnail("bad.dds"));
    EXPECT_LE(ImageOf("bad.dds"), base);
    const auto errors = Errors();
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[1].text, errors[0].text);
    EXPECT_EQ(form->Files().Gallery().Thumbnails().Decodes(), 4);
    EXPECT_GE(form->Files().Gallery().Thumbnails().Cache().Hits(), 4u);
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
    base = form->Files().BaseIconCount();
    ASSERT_TRUE(SelectFolder(*form, "pics/"));
    // Every row is there before any picture is.
    EXPECT_EQ(form->Files().List()->Count(), 26);
    EXPECT_TRUE(form->Files().Gallery().Thumbnails().Pending());
    EXPECT_FALSE(HasThumbnail("p00.png"));
    EXPECT_LE(ImageOf("p00.png"), base);
    Wait();

    std::vector<std::string> red;
    for (const LogLine& line : Errors()) red.push_back(line.text);
    EXPECT_EQ(red, expected);
    // Every picture has its thumbnail, the shared one included; the others their icons.
    int pictures = 0;
    for (int row = 0; row < form->Files().List()->Count(); ++row) {
        const std::string name = form->Files().List()->Item(row).caption.toStdString();
        const bool picture = name[0] == 'p' || name == "same.png";
        pictures += picture;
        EXPECT_EQ(HasThumbnail(name), picture) << name;
        if (!picture) {
            EXPECT_LE(ImageOf(name), base) << name;
        }
    }
    EXPECT_EQ(pictures, 20);
    EXPECT_EQ(Count(), pictures);
    // 19 pictures, 5 broken textures and the broken PNG; same.png is p00.png's picture.
    EXPECT_EQ(form->Files().Gallery().Thumbnails().Decodes(), 25);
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
    while (Count() < 2 && clock.elapsed() < 20000)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    ASSERT_GE(Count(), 2);
    ASSERT_TRUE(form->Files().Gallery().Thumbnails().Pending());
    ASSERT_TRUE(SelectFolder(*form, "small/"));
    Wait();
    WaitForEveryJob();  // whatever the old job still made went to the cache, not to these rows
    EXPECT_EQ(Count(), 2);
    EXPECT_TRUE(HasThumbnail("a.png"));
    EXPECT_TRUE(HasThumbnail("b.png"));
    EXPECT_TRUE(Errors().empty());  // big/zz.dds was never reached by the old fill's log
    EXPECT_LT(form->Files().Gallery().Thumbnails().Decodes(), 62);
}

// A thumbnail dropped from the cache is made again, even while the job that made it is still
// ending: that job is not waited for.
TEST_F(Gallery, AThumbnailDroppedFromTheCacheIsMadeAgain) {
    std::vector<ArchiveFile> files;
    for (int i = 0; i < 6; ++i)
        files.push_back({"p" + std::to_string(i) + ".png", MakePng(64, 64)});
    Open(files);
    for (int round = 1; round <= 5; ++round) {
        form->Files().Gallery().Thumbnails().Cache().Clear();
        form->Files().Refill(false);
        Wait();
        ASSERT_EQ(Count(), 6) << "round " << round;
        EXPECT_EQ(form->Files().Gallery().Thumbnails().Decodes(), 6 * (round + 1));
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
    ASSERT_TRUE(HasThumbnail("wide.png"));
    const QImage large = form->Files().Gallery().Picture(EntryOf("wide.png"), true).toImage();
    const QImage small = form->Files().Gallery().Picture(EntryOf("wide.png"), false).toImage();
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
    EXPECT_FALSE(HasThumbnail("logo.dds"));
    EXPECT_LE(ImageOf("logo.dds"), base);
    EXPECT_TRUE(HasThumbnail("ok.dds"));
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
    EXPECT_FALSE(HasThumbnail("locked.img"));
    EXPECT_TRUE(Errors().empty());

    form.reset();
    Open(files, "/", "fourteen chars");  // a new window: its cache starts empty
    EXPECT_TRUE(HasThumbnail("locked.img"));
}

TEST_F(Gallery, WithoutFileTypeIconsRowsWithoutThumbnailShowImageZero) {
    Open({{"a.png", MakePng(8, 8)}, {"b.txt", Bytes("x")}});
    form.reset();
    localOptions.useSystemIcons = false;
    SaveOptions();
    form = OpenWindow(services, sandbox.Work().File("data.pak"));
    Wait();
    EXPECT_EQ(form->Files().BaseIconCount(), 0);
    EXPECT_TRUE(HasThumbnail("a.png"));
    EXPECT_EQ(ImageOf("b.txt"), 0);
}

// The gallery selects as the list does (one selection for both looks): a click picks a file, Ctrl
// adds one, and the status bar, the file's path, Enter, double-click and Save File act on it.
TEST_F(Gallery, SelectsAsTheListDoesAndTheCommandsActOnIt) {
    Open({{"a.png", MakePng(8, 8)}, {"b.txt", Bytes("bbb")}, {"c.png", MakePng(8, 8)}});
    ASSERT_EQ(form->Files().List()->ViewStyle(), TViewStyle::vsIcon);
    ClickRow(*form, RowOf(*form, "b.txt"));
    EXPECT_EQ(form->Files().SelectedEntries(), std::vector<int>{EntryOf("b.txt")});
    EXPECT_EQ(form->StatusTexts()[1], "Selected: 1 file, 3 bytes");
    EXPECT_EQ(form->Label_CurrentFilePath->text().toStdString(), "b.txt");
    ClickRow(*form, RowOf(*form, "c.png"), Qt::ControlModifier);
    EXPECT_EQ(form->Files().SelectedEntries().size(), 2u);
    EXPECT_EQ(form->StatusTexts()[1].rfind("Selected: 2 files", 0), 0u) << form->StatusTexts()[1];

    ClickRow(*form, RowOf(*form, "b.txt"));
    PressKey(*form, Qt::Key_Return);
    FinishEntryRead(*form);
    ASSERT_EQ(services.openedPaths.size(), 1u);
    EXPECT_EQ(services.openedPaths[0].substr(services.openedPaths[0].size() - 5), "b.txt");
    DoubleClickRow(*form);
    FinishEntryRead(*form);
    EXPECT_EQ(services.openedPaths.size(), 2u);
    form->SaveFile1->trigger();
    FinishEntryRead(*form);
    ASSERT_EQ(services.saveRequests.size(), 1u);
    EXPECT_EQ(services.saveRequests[0].fileName, "b.txt");
}

}  // namespace
