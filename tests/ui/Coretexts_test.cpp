// The core's texts in a German window: real failures made by the core and shown where the
// window shows them (boxes, log, results window, gallery), translated with their paths
// escaped and their causes kept; English texts come out as the core wrote them.
#include "ui/Coretexts.h"
#include "ui/Failuretexts.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QListView>
#include <QLocale>
#include <QPushButton>
#include <QRegularExpression>
#include <QToolButton>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "archive/Pakwriter.h"
#include "support/Displaytext.h"
#include "support/Options.h"
#include "tests/fixtures/Imagefixtures.h"
#include "tests/ui/Commandtesthelpers.h"
#include "tests/ui/Uitesthelpers.h"
#include "ui/Filelistpanel.h"
#include "ui/Formmain.h"
#include "ui/Gallerythumbnails.h"
#include "ui/Jobrunner.h"
#include "ui/Listview.h"
#include "ui/Translations.h"
#include "ui/Validationresults.h"

namespace {

using fixtures::DxtSpec;
using fixtures::MakeDds;

class CoreTexts : public ::testing::Test {
  protected:
    void German() {
        ASSERT_EQ(InstallTranslations(*QCoreApplication::instance(), QLocale("de_DE")), "de");
    }
    void TearDown() override { RemoveTranslations(*QCoreApplication::instance()); }
    void WaitForJobs() const {
        QElapsedTimer clock;
        clock.start();
        while (form->Jobs().Busy() && clock.elapsed() < 20000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        ASSERT_FALSE(form->Jobs().Busy());
    }
    std::vector<std::string> RedLines() const {
        std::vector<std::string> red;
        for (const LogLine& line : LogLines(form->RichEdit_Log))
            if (line.red) red.push_back(line.text);
        return red;
    }
    bool Logged(const std::string& text) const {
        const auto red = RedLines();
        return std::find(red.begin(), red.end(), text) != red.end();
    }
    std::string Dump() const {
        std::string all;
        for (const std::string& line : RedLines()) all += "\n  " + line;
        return all;
    }

    Sandbox sandbox;
    FakeUiServices services;
    std::unique_ptr<TForm_Main> form;
};

twVX9::PakWriter Faulty() {
    twVX9::PakWriter writer(1);
    writer.Add("good.txt", Bytes("0123456789"));
    // Stored checksum wrong.
    writer.Add("sums/wrong.bin", Bytes("abc")).checksum = 1;
    // A chunk whose data is no zlib stream: length 5, then five bytes.
    writer.Add("data/broken.bin", Bytes("0123456789")).rawData =
        std::vector<uint8_t>{5, 0, 0, 0, 'n', 'o', 'z', 'i', 'p'};
    // More bytes than the file holds.
    writer.Add("data/long.bin", Bytes("abcd")).size = 1000000;
    // A name that would climb out of the output folder, and one with a control character.
    writer.Add("../evil.txt", Bytes("x"));
    writer.Add("ctl/bell\x07.txt", Bytes("y"));
    return writer;
}

}  // namespace

// Opening: the box and the red log line say why in German, the path escaped.
TEST_F(CoreTexts, OpenFailuresAreGermanWithTheirPathsEscaped) {
    German();
    form = OpenWindow(services, "");
    const std::string bad = sandbox.Work().Write("bad\x1b\xff name.pak", "not an archive at all");
    const std::string gone = sandbox.Work().Path() + "/gone\x7f.pak";
    const struct {
        std::string path;
        std::string shown;
    } cases[] = {
        {bad, DisplayText(bad) + " ist keine gültige PAK-Datei"},
        {gone, DisplayText(gone) + " existiert nicht"},
    };
    for (const auto& c : cases) {
        services.messages.clear();
        form->OpenArchive(c.path);
        FinishOpen(*form);
        EXPECT_FALSE(form->Archive().IsOpen());
        ASSERT_EQ(services.messages.size(), 1u) << c.path;
        EXPECT_EQ(services.messages[0].text, c.shown);
        EXPECT_EQ(RedLines().back(), c.shown);
    }
    EXPECT_NE(DisplayText(bad), bad);  // the escapes are there to see
}

// Reading entries: the single-file check's box, the validation's log lines and its results
// window, and the refusals of an extraction.
TEST_F(CoreTexts, EntryFailuresAreGermanInBoxesLogAndResults) {
    German();
    const std::string path = WritePak(sandbox.Work(), "faulty.pak", Faulty());
    form = OpenWindow(services, path);

    // The single-file check of an entry that cannot be read.
    ASSERT_TRUE(SelectFolder(*form, "data/"));
    form->Files().List()->SetItemIndex(RowOf(*form, "long.bin"));
    form->ValidateFile1->trigger();
    FinishEntryRead(*form);
    ASSERT_FALSE(services.messages.empty());
    EXPECT_EQ(services.messages.back().text,
              "data/long.bin: Die Daten des Eintrags können nicht gelesen werden (Größe 1000000 "
              "größer, als die Datei fassen kann)");

    // The validation of everything: one red line per failure, the results window's statuses.
    Trigger(*form, "ValidateAll1");
    WaitForJobs();
    for (const std::string& line : {
             std::string("data/broken.bin: Die Daten des Eintrags können nicht gelesen werden "
                         "(beschädigte komprimierte Daten im Block bei Byte "),
             std::string("data/long.bin: Die Daten des Eintrags können nicht gelesen werden "
                         "(Größe 1000000 größer, als die Datei fassen kann)"),
             std::string("sums/wrong.bin: Prüfsumme "),
         }) {
        const auto red = RedLines();
        EXPECT_TRUE(std::any_of(red.begin(), red.end(),
                                [&](const std::string& l) { return l.rfind(line, 0) == 0; }))
            << line << Dump();
    }
    TForm_ValidationResults* results = form->ValidationResults();
    ASSERT_NE(results, nullptr);
    std::vector<std::string> statuses;
    for (int row = 0; row < results->RowCount(); ++row) {
        statuses.push_back(results->RowText(row, kResultColumnStatus).toStdString());
    }
    EXPECT_NE(std::find(statuses.begin(), statuses.end(),
                        "Nicht lesbar: Die Daten des Eintrags können nicht gelesen werden (Größe "
                        "1000000 größer, als die Datei fassen kann)"),
              statuses.end());

    // An extraction refuses the name that climbs out and the one with a control character
    // (shown escaped).
    services.nextFolder = sandbox.Work().Path() + "/out";
    std::filesystem::create_directories(services.nextFolder);
    Trigger(*form, "ExtractAll1");
    WaitForJobs();
    EXPECT_TRUE(Logged("../evil.txt: ein „..“-Teil würde aus dem Zielordner herausführen"))
        << Dump();
    EXPECT_TRUE(Logged("ctl/bell\\x07.txt: ein Name enthält ein Steuerzeichen")) << Dump();
    // No core text is left in English.
    for (const std::string& line : RedLines()) {
        for (const char* english :
             {"Unable", "cut short", "damaged", "larger than", "part would"}) {
            EXPECT_EQ(line.find(english), std::string::npos) << line;
        }
    }
}

// The gallery: a texture that cannot be decoded says so in German, the inner reason too; the
// tooltip of one that can describes it in German.
TEST_F(CoreTexts, GalleryFailuresAndDescriptionsAreGerman) {
    German();
    localOptions = localOptions_t{};
    LoadOptions();
    localOptions.galleryView = true;
    SaveOptions();
    twVX9::PakWriter writer(1);
    writer.Add("pics/bad (1).dds", Bytes("not a texture"));
    writer.Add("pics/good.dds", MakeDds(DxtSpec(TextureKind::Dxt1, 16, 16, 3)));
    form = OpenWindow(services, WritePak(sandbox.Work(), "pics.pak", writer));
    ASSERT_TRUE(SelectFolder(*form, "pics/"));
    QElapsedTimer clock;
    clock.start();
    while (form->Files().Gallery().Thumbnails().Pending() && clock.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    ASSERT_FALSE(form->Files().Gallery().Thumbnails().Pending());
    EXPECT_TRUE(
        Logged("DDS-Bild des Eintrags pics/bad (1).dds kann nicht dekodiert werden "
               "(Keine gültige DDS-Datei)"))
        << Dump();
    QAbstractItemView* view = form->Files().List()->IconView();
    const QModelIndex good = view->model()->index(RowOf(*form, "good.dds"), 0);
    EXPECT_EQ(view->model()->data(good, Qt::ToolTipRole).toString().toStdString(),
              "good.dds\n16 x 16, DXT1, 3 Mip-Stufen");

    // Every part of a description, each worded apart: no text is taken apart to translate it.
    twPictures::PictureInfo cube;
    cube.width = 64;
    cube.height = 32;
    cube.format = twPictures::PictureFormat::Of(twPictures::PictureFormat::Kind::Signed, 0, "BC5");
    cube.mips = 1;
    cube.cubeMap = true;
    EXPECT_EQ(TranslatedPictureInfo(cube).toStdString(),
              "64 x 32, BC5 mit Vorzeichen, 1 Mip-Stufe, Cube-Map");
    twPictures::PictureInfo volume = cube;
    volume.cubeMap = false;
    volume.images = 3;
    volume.slices = 4;
    volume.mips = 2;
    volume.format = twPictures::PictureFormat::Of(twPictures::PictureFormat::Kind::Masked, 8);
    EXPECT_EQ(TranslatedPictureInfo(volume).toStdString(),
              "64 x 32, 8-Bit-Pixel mit Masken, 2 Mip-Stufen, Array aus 3, 4 Schichten");
}

// Texts taken apart as the core put them together: inner texts translated, arguments never
// read as placeholders or markup, unknown texts escaped and otherwise left alone.
TEST_F(CoreTexts, MatchesTheRightTemplateAndKeepsArgumentsAsTheyAre) {
    German();
    const struct {
        std::string core;
        std::string shown;
    } cases[] = {
        // A "%2" in a path stays as it is; a control byte is escaped.
        {"/tmp/%2%1\x1b.pak is not a valid PAK file",
         "/tmp/%2%1\\x1B.pak ist keine gültige PAK-Datei"},
        // A path with ": " in it, and the system's reason.
        {"Unable to create /a: b/c: No space left on device",
         "/a: b/c kann nicht erstellt werden: Kein Platz mehr auf dem Gerät"},
        // A system's reason of no template is kept.
        {"Unable to create /a: Stale file handle",
         "/a kann nicht erstellt werden: Stale file handle"},
        // The most specific template wins.
        {"Unable to create /x/y (it is the open PAK file)",
         "/x/y kann nicht erstellt werden (es ist die geöffnete PAK-Datei)"},
        // A number where a number must be, or no match.
        {"cut short at byte 12", "bei Byte 12 abgeschnitten"},
        {"cut short at byte twelve", "cut short at byte twelve"},
        // Nested twice.
        {"No space left in /out: Unable to write /out/f: No space left on device",
         "Kein Platz mehr in /out: /out/f kann nicht geschrieben werden: Kein Platz mehr auf "
         "dem Gerät"},
        {"something else \xe2\x80\xae", "something else \\u202E"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(CoreText(c.core).toStdString(), c.shown) << c.core;

    // A hostile name full of separators is taken apart in bounded time, greedily.
    std::string name;
    for (int i = 0; i < 3000; ++i) name += "a: (";
    const QString shown = CoreText("Unable to create " + name + ": Permission denied");
    EXPECT_EQ(shown.toStdString(), name + " kann nicht erstellt werden: Keine Berechtigung");
}

// In English the window shows the core's texts as the core wrote them, escaped.
TEST_F(CoreTexts, EnglishIsTheCoreTextEscaped) {
    for (const std::string& text :
         {std::string("/p/bad\x1b.pak is not a valid PAK file"),
          std::string("an earlier entry already lands on a/b"), std::string("cancelled"),
          std::string("Not enough space in /o: the entries need 10 bytes, 3 are free")}) {
        EXPECT_EQ(CoreText(text).toStdString(), DisplayText(text)) << text;
    }
}
