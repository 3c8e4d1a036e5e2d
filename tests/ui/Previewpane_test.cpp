// The preview pane beside the list: pictures (with their planes), texts and bytes of the
// selected entry read off the GUI thread, the reasons of damaged entries, and its commands.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QImage>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSplitter>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <QWheelEvent>
#include <algorithm>

#include "images/Assetimage.h"
#include "support/Options.h"
#include "tests/fixtures/Imagefixtures.h"
#include "tests/ui/Commandtesthelpers.h"
#include "tests/ui/Uitesthelpers.h"
#include "ui/Filelistpanel.h"
#include "ui/Formmain.h"
#include "ui/Hexview.h"
#include "ui/Listview.h"
#include "ui/Pictureview.h"
#include "ui/Previewpane.h"
#include "ui/Textview.h"
#include "ui/Translations.h"

namespace {

using Page = TPreviewPane::Page;

std::vector<uint8_t> BmpFile(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(10, 20, 30));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return {bytes.begin(), bytes.end()};
}

std::vector<uint8_t> Counting(size_t size) {
    std::vector<uint8_t> data(size);
    for (size_t i = 0; i < size; ++i) data[i] = static_cast<uint8_t>(i);
    return data;
}

class PreviewPane : public ::testing::Test {
  protected:
    void Open(const twVX9::PakWriter& writer, bool paneShown = true) {
        localOptions = localOptions_t{};
        LoadOptions();
        localOptions.previewPane = paneShown;
        SaveOptions();
        form = OpenWindow(services, WritePak(sandbox.Work(), "data.pak", writer));
        ASSERT_TRUE(SelectFolder(*form, "/"));
    }
    TPreviewPane& Pane() { return form->Preview(); }
    QAction* Action(const char* name) { return form->findChild<QAction*>(name); }
    // Selects the row and lets the event loop run until the pane has what it asked for.
    void Select(const std::string& name) {
        const int row = RowOf(*form, name);
        ASSERT_GE(row, 0) << name;
        form->Files().List()->SetItemIndex(row);
        Settle();
    }
    void Settle() {
        QElapsedTimer clock;
        clock.start();
        while ((Pane().Busy() ||
                (Pane().CurrentPage() == Page::Bytes && !Pane().Hex()->HasShownBytes())) &&
               clock.elapsed() < 20000) {
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
        }
        QApplication::processEvents();
        ASSERT_FALSE(Pane().Busy()) << "the preview did not come within 20 s";
    }

    Sandbox sandbox;
    FakeUiServices services;
    std::unique_ptr<TForm_Main> form;
};

twVX9::PakWriter MixedArchive() {
    twVX9::PakWriter writer(1);
    fixtures::DdsSpec mipped = fixtures::DxtSpec(TextureKind::Dxt5, 64, 32, 7);
    writer.Add("mipped.dds", fixtures::MakeDds(mipped));
    fixtures::DdsSpec cube = fixtures::DxtSpec(TextureKind::Dxt1, 16, 16);
    cube.caps2 = 0xFE00;
    writer.Add("sky.dds", fixtures::MakeDds(cube));
    writer.Add("pic.png", fixtures::MakePng(40, 30));
    writer.Add("shot.bmp", BmpFile(20, 10));
    writer.Add("notes.txt", Bytes("first line\nsecond line\n"));
    writer.Add("data.bin", Counting(100000));
    // Damaged: a texture whose stored bytes are no chunk stream, a PNG that is none.
    writer.Add("damaged.dds", fixtures::MakeDds(mipped)).rawData = std::vector<uint8_t>(64, 0x77);
    writer.Add("broken.png", Bytes("not a picture"));
    return writer;
}

// Each kind of entry gets the view that suits it, and a damaged entry its reason.
TEST_F(PreviewPane, ShowsEachKindOrItsReason) {
    Open(MixedArchive());

    Select("mipped.dds");
    EXPECT_EQ(Pane().CurrentPage(), Page::Picture);
    EXPECT_EQ(Pane().InfoText().toStdString().rfind("64 x 32, DXT5, 7 mips", 0), 0u)
        << Pane().InfoText().toStdString();
    EXPECT_EQ(Pane().Picture()->Picture().size(), QSize(64, 32));

    Select("pic.png");
    EXPECT_EQ(Pane().CurrentPage(), Page::Picture);
    EXPECT_EQ(Pane().InfoText(), "40 x 30, PNG");

    // A format only Qt's image readers know.
    Select("shot.bmp");
    EXPECT_EQ(Pane().CurrentPage(), Page::Picture);
    EXPECT_EQ(Pane().InfoText(), "20 x 10, BMP");
    EXPECT_EQ(Pane().Picture()->Picture().pixel(3, 3), qRgb(10, 20, 30));

    Select("notes.txt");
    EXPECT_EQ(Pane().CurrentPage(), Page::Text);
    EXPECT_EQ(Pane().Text()->PlainText(), "first line\nsecond line\n");
    EXPECT_EQ(Pane().NoteText(), "");

    Select("data.bin");
    EXPECT_EQ(Pane().CurrentPage(), Page::Bytes);
    EXPECT_EQ(Pane().Hex()->Size(), 100000u);
    EXPECT_TRUE(Pane().Hex()->HasShownBytes());

    Select("damaged.dds");
    EXPECT_EQ(Pane().CurrentPage(), Page::Message);
    EXPECT_EQ(Pane().MessageText().toStdString().rfind(
                  "Unable to decode DDS image for entry damaged.dds (chunk length", 0),
              0u)
        << Pane().MessageText().toStdString();

    Select("broken.png");
    EXPECT_EQ(Pane().MessageText(), "Unable to decode PNG image for entry broken.png");

    // Any entry can be looked at as bytes, and a picture as text.
    Select("pic.png");
    Pane().ShowPage(Page::Bytes);
    Settle();
    EXPECT_EQ(Pane().CurrentPage(), Page::Bytes);
    EXPECT_TRUE(Pane().Hex()->HasShownBytes());
}

TEST_F(PreviewPane, TexturePlanes) {
    Open(MixedArchive());
    Select("mipped.dds");
    Pane().ShowPlane(2, 0, 0);
    Settle();
    EXPECT_EQ(Pane().Picture()->Picture().size(), QSize(16, 8));
    EXPECT_NE(Pane().InfoText().indexOf("mip 2: 16 x 8"), -1) << Pane().InfoText().toStdString();
    Pane().ShowPlane(6, 0, 0);
    Settle();
    EXPECT_EQ(Pane().Picture()->Picture().size(), QSize(1, 1));

    Select("sky.dds");
    Pane().ShowPlane(0, 5, 0);
    Settle();
    EXPECT_EQ(Pane().CurrentPage(), Page::Picture);
    EXPECT_EQ(Pane().Picture()->Picture().size(), QSize(16, 16));
    // The info line names the face as well as the level.
    EXPECT_TRUE(Pane().InfoText().endsWith("face -Z: 16 x 16")) << Pane().InfoText().toStdString();
}

// Texts that held the window up: one line of megabytes, megabytes of zeros (bytes, but shown
// as text when asked) and hundreds of thousands of short lines. Each comes as rows of at most
// TextRows::kRowBytes, numbered by line, with control characters drawn as their pictures.
TEST_F(PreviewPane, LongLinesZerosAndManyLinesComeAsRows) {
    twVX9::PakWriter writer(1);
    writer.Add("oneline.txt", std::vector<uint8_t>(3 << 20, 'a'));
    writer.Add("zeros.bin", std::vector<uint8_t>(1 << 20, 0));
    std::string many;
    for (int i = 0; i < 300000; ++i) many += "a\n";
    writer.Add("many.txt", Bytes(many));
    Open(writer);

    Select("oneline.txt");
    ASSERT_EQ(Pane().CurrentPage(), Page::Text);
    const TextRows* rows = Pane().Text()->Rows();
    ASSERT_NE(rows, nullptr);
    EXPECT_EQ(rows->RowCount(), (size_t{3} << 20) / TextRows::kRowBytes);
    EXPECT_EQ(rows->LineCount(), 1u);
    EXPECT_TRUE(rows->Continues(1));
    EXPECT_EQ(rows->Row(5), std::string(TextRows::kRowBytes, 'a'));

    Select("zeros.bin");
    EXPECT_EQ(Pane().CurrentPage(), Page::Bytes);
    Pane().ShowPage(Page::Text);
    Settle();
    ASSERT_EQ(Pane().CurrentPage(), Page::Text);
    rows = Pane().Text()->Rows();
    EXPECT_EQ(rows->RowCount(), (size_t{1} << 20) / TextRows::kRowBytes);
    EXPECT_EQ(TTextView::ShownRow(rows->Row(0)), QString(TextRows::kRowBytes, QChar(0x2400)));

    Select("many.txt");
    ASSERT_EQ(Pane().CurrentPage(), Page::Text);
    rows = Pane().Text()->Rows();
    EXPECT_EQ(rows->RowCount(), 300000u);
    EXPECT_EQ(rows->LineCount(), 300000u);
    EXPECT_EQ(Pane().Text()->FirstShownRow(), 0u);
    // The end of the text is a key away, the margin wide enough for its numbers.
    TTextView* view = Pane().Text();
    QKeyEvent end(QEvent::KeyPress, Qt::Key_End, Qt::ControlModifier);
    QApplication::sendEvent(view, &end);
    EXPECT_GT(view->FirstShownRow(), 299000u);
    EXPECT_GE(view->NumberWidth(), view->fontMetrics().horizontalAdvance("300000"));
}

// Text is chosen with the mouse or the keyboard, and tabs and control characters are drawn
// as columns and pictures.
TEST(TextView, SelectsWithMouseAndKeysAndDrawsTabsAndControls) {
    TTextView view;
    view.resize(400, 300);
    view.show();
    view.SetRows(std::make_shared<const TextRows>(std::string("first line\nsecond\tline\n")));
    QApplication::processEvents();
    EXPECT_EQ(TTextView::ShownRow("a\tb\x01"), QString("a       b") + QChar(0x2401));
    EXPECT_EQ(TTextView::ShownRow("\x7f"), QString(QChar(0x2421)));

    QKeyEvent selectAll(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier);
    QApplication::sendEvent(&view, &selectAll);
    EXPECT_EQ(view.SelectedText(), "first line\nsecond\tline\n");

    // A press before the second row's third character, dragged to the start of the second
    // word of the first row: "rst line\nse" selected backwards.
    const int row = view.fontMetrics().lineSpacing();
    const int left = view.NumberWidth() + 2;
    const int advance = view.fontMetrics().horizontalAdvance(QLatin1Char('x'));
    const auto at = [&](int column, int line) {
        return QPointF(left + column * advance + 1, line * row + row / 2);
    };
    QMouseEvent press(QEvent::MouseButtonPress, at(2, 1), view.viewport()->mapToGlobal(at(2, 1)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view.viewport(), &press);
    QMouseEvent move(QEvent::MouseMove, at(2, 0), view.viewport()->mapToGlobal(at(2, 0)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view.viewport(), &move);
    EXPECT_EQ(view.SelectedText(), "rst line\nse");

    view.SetRows(nullptr);
    EXPECT_EQ(view.SelectedText(), "");
    EXPECT_EQ(view.PlainText(), "");
}

// A newer selection supersedes a read still under way: the pane ends with the last one.
TEST_F(PreviewPane, LatestSelectionWins) {
    twVX9::PakWriter writer(1);
    writer.Add("big.dds", fixtures::MakeDds(fixtures::DxtSpec(TextureKind::Dxt5, 1024, 1024)));
    writer.Add("small.png", fixtures::MakePng(8, 8));
    Open(writer);
    form->Files().List()->SetItemIndex(RowOf(*form, "big.dds"));
    form->Files().List()->SetItemIndex(RowOf(*form, "small.png"));
    Settle();
    EXPECT_EQ(Pane().InfoText(), "8 x 8, PNG");
    EXPECT_EQ(Pane().Picture()->Picture().size(), QSize(8, 8));
}

// View > Preview Pane (F3) shows and hides the pane; the choice is kept in the options.
TEST_F(PreviewPane, ToggleIsKept) {
    Open(MixedArchive(), false);
    QAction* toggle = Action("PreviewPane1");
    ASSERT_TRUE(toggle);
    EXPECT_EQ(toggle->shortcut(), QKeySequence(Qt::Key_F3));
    EXPECT_FALSE(toggle->isChecked());
    EXPECT_TRUE(Pane().isHidden());
    Select("notes.txt");
    EXPECT_EQ(Pane().Entry(), -1);  // nothing is read for a hidden pane

    toggle->trigger();
    Settle();
    EXPECT_FALSE(Pane().isHidden());
    EXPECT_EQ(Pane().CurrentPage(), Page::Text);
    form->close();
    localOptions = localOptions_t{};
    LoadOptions();
    EXPECT_TRUE(localOptions.previewPane);
}

// Opened for the first time, the pane is wide enough for its row of picture tools; the width
// the user leaves it at is kept for the next time.
TEST_F(PreviewPane, FirstWidthHoldsItsToolsAndTheWidthIsKept) {
    localOptions.previewWidth = -1;
    Open(MixedArchive(), false);
    QAction* toggle = Action("PreviewPane1");
    ASSERT_TRUE(toggle);
    toggle->trigger();
    Settle();
    ASSERT_GT(Pane().RoomForTools(), 120);
    EXPECT_GE(Pane().width(), Pane().RoomForTools());

    toggle->trigger();  // hidden: its width is kept
    EXPECT_GE(localOptions.previewWidth, Pane().RoomForTools());
}

TEST_F(PreviewPane, SaveAsPngAndCopyImage) {
    Open(MixedArchive());
    Select("pic.png");
    QAction* save = Action("SavePreviewPng1");
    QAction* copy = Action("CopyPreviewImage1");
    ASSERT_TRUE(save && copy);
    EXPECT_TRUE(save->isEnabled());

    // Cancelled: nothing written.
    services.nextSaveFile = "";
    save->trigger();
    ASSERT_EQ(services.saveRequests.size(), 1u);
    EXPECT_EQ(services.saveRequests[0].fileName, "pic.png");

    const std::string out = sandbox.Work().File("out.png");
    services.nextSaveFile = out;
    save->trigger();
    QImage written(QString::fromStdString(out));
    EXPECT_EQ(written.size(), QSize(40, 30));
    EXPECT_EQ(written.pixel(5, 5), Pane().Picture()->Picture().pixel(5, 5));

    // One channel as grey is what is saved and copied.
    Pane().Picture()->SetChannel(TPictureChannel::Red);
    copy->trigger();
    const QImage copied = services.clipboardImage;
    ASSERT_EQ(copied.size(), QSize(40, 30));
    const int red = qRed(Pane().Picture()->Picture().pixel(5, 5));
    EXPECT_EQ(copied.pixel(5, 5), qRgb(red, red, red));

    // A folder that is not there: the box and the red line say so, nothing is left behind.
    services.nextSaveFile = sandbox.Work().File("missing/out.png");
    save->trigger();
    ASSERT_EQ(services.messages.size(), 1u);
    EXPECT_EQ(services.messages[0].caption, "Save as PNG Failed");
    EXPECT_TRUE(LogLines(form->RichEdit_Log).back().red);

    // Not for a text.
    Select("notes.txt");
    EXPECT_FALSE(save->isEnabled());
    EXPECT_FALSE(copy->isEnabled());
}

TEST_F(PreviewPane, GoToOffset) {
    Open(MixedArchive());
    // The view asks only for the bytes around the lines on screen, never the whole entry.
    size_t largest = 0;
    QObject::connect(Pane().Hex(), &THexView::NeedBytes,
                     [&largest](uint64_t, size_t size) { largest = std::max(largest, size); });
    Select("data.bin");
    QAction* goTo = Action("GoToOffset1");
    ASSERT_TRUE(goTo);
    services.answerText = true;
    services.nextText = "0x18000";
    goTo->trigger();
    Settle();
    EXPECT_EQ(Pane().Hex()->Marked(), 0x18000);
    EXPECT_EQ(Pane().Hex()->FirstShown(), 0x18000u);
    EXPECT_TRUE(Pane().Hex()->HasShownBytes());

    services.nextText = "100000";
    goTo->trigger();
    ASSERT_EQ(services.messages.size(), 1u);
    EXPECT_NE(services.messages[0].text.find("past the end"), std::string::npos);
    services.nextText = "zz";
    goTo->trigger();
    ASSERT_EQ(services.messages.size(), 2u);
    EXPECT_EQ(services.messages[1].text, "zz is not an offset");
    EXPECT_EQ(Pane().Hex()->Marked(), 0x18000);
    EXPECT_GT(largest, 0u);
    EXPECT_LT(largest, 16384u);

    // From a picture, the command turns to its bytes.
    Select("pic.png");
    services.nextText = "16";
    goTo->trigger();
    Settle();
    EXPECT_EQ(Pane().CurrentPage(), Page::Bytes);
    EXPECT_EQ(Pane().Hex()->Marked(), 16);
}

// Ctrl+F over the text or the bytes opens the pane's find bar (the window's filter keeps
// Ctrl+F elsewhere); Enter finds the next match, Shift+Enter the previous, going on from the
// other end once; Escape closes the bar. In the bytes, "41 42" are bytes and other text is
// itself, letter case ignored.
TEST_F(PreviewPane, CtrlFFindsInTheTextAndTheBytes) {
    std::string text;
    for (int line = 0; line < 3000; ++line) {
        text += line == 2500   ? "a Needle here\n"
                : line == 2900 ? "another needle\n"
                               : "line " + std::to_string(line) + "\n";
    }
    twVX9::PakWriter writer(1);
    writer.Add("long.txt", Bytes(text));
    writer.Add("data.bin", Counting(100000));
    Open(writer);
    form->activateWindow();
    auto* field = Pane().findChild<QLineEdit*>("Edit_PreviewFind");
    auto* filter = form->findChild<QLineEdit*>("Edit_Filter");
    ASSERT_TRUE(field && filter);

    // In the list, Ctrl+F is the window's filter.
    form->Files().List()->ReportView()->setFocus();
    QTest::keyClick(form->Files().List()->ReportView(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(filter->hasFocus());
    EXPECT_FALSE(field->isVisible());

    Select("long.txt");
    TTextView* view = Pane().Text();
    view->setFocus();
    QTest::keyClick(view, Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(field->isVisible());
    EXPECT_TRUE(field->hasFocus());
    EXPECT_FALSE(filter->hasFocus());
    const auto find = [&](const char* typed, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        if (typed) {
            field->selectAll();
            QTest::keyClicks(field, typed);
        }
        QTest::keyClick(field, Qt::Key_Return, modifiers);
        Settle();
    };
    const auto rowShown = [view](size_t offset) {
        const size_t row = view->Rows()->RowAt(offset);
        return row >= view->FirstShownRow() && row < view->FirstShownRow() + 10;
    };
    const size_t first = text.find("Needle"), second = text.find("needle");
    find("needle");
    EXPECT_EQ(view->SelectedText(), "Needle");
    EXPECT_EQ(view->SelectionStart(), first);
    EXPECT_TRUE(rowShown(first)) << view->FirstShownRow();
    EXPECT_EQ(Pane().FindStatus(), "");
    find(nullptr);
    EXPECT_EQ(view->SelectionStart(), second);
    EXPECT_TRUE(rowShown(second)) << view->FirstShownRow();
    find(nullptr);
    EXPECT_EQ(view->SelectionStart(), first);
    EXPECT_EQ(Pane().FindStatus(), "Went on from the start");
    find(nullptr, Qt::ShiftModifier);
    EXPECT_EQ(view->SelectionStart(), second);
    EXPECT_EQ(Pane().FindStatus(), "Went on from the end");
    find("absent");
    EXPECT_EQ(Pane().FindStatus(), "Not found");
    EXPECT_EQ(view->SelectionStart(), second);
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_FALSE(field->isVisible());
    EXPECT_TRUE(view->hasFocus());

    // The bytes: read a window at a time on the pane's own thread.
    Select("data.bin");
    THexView* hex = Pane().Hex();
    hex->setFocus();
    QTest::keyClick(hex, Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(field->hasFocus());
    find("10 11 12");
    EXPECT_EQ(hex->Marked(), 0x10);
    EXPECT_EQ(hex->MarkedLength(), 3u);
    find(nullptr);
    EXPECT_EQ(hex->Marked(), 0x110);
    EXPECT_LE(hex->FirstShown(), 0x110u);
    EXPECT_GT(hex->EndShown(), 0x110u);
    find(nullptr, Qt::ShiftModifier);
    EXPECT_EQ(hex->Marked(), 0x10);
    find("ab");  // text: "AB" is bytes 41 42
    EXPECT_EQ(hex->Marked(), 0x41);
    EXPECT_EQ(hex->MarkedLength(), 2u);
    find("00 01 02 04");
    EXPECT_EQ(Pane().FindStatus(), "Not found");

    // A picture has no find bar.
    QTest::keyClick(hex, Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(field->isVisible());
    Pane().ShowPage(Page::Text);
    Settle();
    EXPECT_TRUE(field->isVisible());
}

// The pane's controls are whole at its narrowest width, in English and in German ("+X" in the
// Face box, "Schachbrett" in the background's), the line about the picture does not run into
// the zoom figure, and a pane opened for the first time in the designed window leaves the
// list its Offset, Size and Checksum columns. ui_preview_tools_scale_2 runs it at scale 2.
TEST_F(PreviewPane, ToolsAreWholeAndTheListKeepsItsColumns) {
    for (const char* language : {"en", "de"}) {
        SCOPED_TRACE(language);
        InstallTranslations(*QCoreApplication::instance(), QLocale(language));
        localOptions.previewWidth = -1;
        Open(MixedArchive(), false);
        // The designed window, as a first start on a screen that holds it opens it.
        const QRect area = form->screen()->availableGeometry();
        form->showNormal();
        form->resize(968, 673);
        QCoreApplication::processEvents();
        ASSERT_TRUE(Action("PreviewPane1"));
        Action("PreviewPane1")->trigger();
        Select("sky.dds");
        ASSERT_EQ(Pane().CurrentPage(), Page::Picture);

        const QTableView* list = form->Files().List()->ReportView();
        if (area.width() >= 968) {
            for (int column = 1; column <= 3; ++column) {
                EXPECT_LE(list->horizontalHeader()->sectionViewportPosition(column) +
                              list->horizontalHeader()->sectionSize(column),
                          list->viewport()->width())
                    << "column " << column << " of a list " << list->width() << " wide";
            }
        }
        EXPECT_GE(Pane().width(), Pane().RoomForTools());

        // At its narrowest every control keeps its own width.
        auto* splitter = form->findChild<QSplitter*>("Splitter_Tree");
        ASSERT_TRUE(splitter);
        QList<int> sizes = splitter->sizes();
        sizes[1] += sizes[2] - 1;
        sizes[2] = 1;
        splitter->setSizes(sizes);
        QCoreApplication::processEvents();
        EXPECT_GE(Pane().width(), Pane().RoomForTools());
        EXPECT_LE(Pane().width(), Pane().RoomForTools() + 2);
        for (const char* row :
             {"ComboBox_PreviewBackground", "CheckBox_PreviewAlpha", "ComboBox_PreviewChannel",
              "ComboBox_PreviewImage", "Button_PreviewFit", "Button_PreviewActualSize",
              "Button_PreviewSave", "Button_PreviewCopy"}) {
            const QWidget* control = Pane().findChild<QWidget*>(row);
            ASSERT_TRUE(control) << row;
            EXPECT_TRUE(control->isVisible()) << row;
            EXPECT_GE(control->width(), control->sizeHint().width()) << row;
            EXPECT_LE(control->mapTo(&Pane(), QPoint(control->width(), 0)).x(), Pane().width())
                << row;
        }
        const auto* background = Pane().findChild<QComboBox*>("ComboBox_PreviewBackground");
        EXPECT_EQ(background->itemText(0),
                  QString(language) == "de" ? "Schachbrett" : "Checkerboard");
        const auto* face = Pane().findChild<QComboBox*>("ComboBox_PreviewImage");
        EXPECT_EQ(face->currentText(), "+X");
        EXPECT_GE(face->width(), face->fontMetrics().horizontalAdvance("+X") * 2);
        const QWidget* info = Pane().findChild<QWidget*>("Label_PreviewInfo");
        const QWidget* zoom = Pane().findChild<QWidget*>("Label_PreviewZoom");
        ASSERT_TRUE(info && zoom);
        const QRect infoBox(info->mapTo(&Pane(), QPoint()), info->size());
        const QRect zoomBox(zoom->mapTo(&Pane(), QPoint()), zoom->size());
        EXPECT_FALSE(infoBox.intersects(zoomBox));
        EXPECT_GE(zoom->width(), zoom->fontMetrics().horizontalAdvance("1600%"));
        form.reset();
    }
    RemoveTranslations(*QCoreApplication::instance());
}

// A pane width saved in another run (a larger window, another scale) is a wish: the list keeps
// its Offset, Size and Checksum columns and the tree the start of its names, and a window made
// narrower takes its width from the pane and the tree before the list. ui_preview_tools_scale_2
// runs it at scale 2.
TEST_F(PreviewPane, ASavedWidthLeavesTheListItsColumnsAndTheTreeItsNames) {
    twVX9::PakWriter writer = MixedArchive();
    writer.Add("textures_of_the_first_level/a.txt", Bytes("a"));
    localOptions = localOptions_t{};
    LoadOptions();
    localOptions.previewPane = true;
    localOptions.previewWidth = 900;
    SaveOptions();
    form = OpenWindow(services, WritePak(sandbox.Work(), "data.pak", writer));
    ASSERT_FALSE(Pane().isHidden());
    const QRect area = form->screen()->availableGeometry();
    const QTableView* list = form->Files().List()->ReportView();
    const auto* tree = form->findChild<QTreeView*>("TreeView_Folders");
    ASSERT_TRUE(tree);
    const auto lastColumnShown = [&] {
        int shown = 0;
        for (int column = 1; column <= 3; ++column) {
            if (list->horizontalHeader()->sectionViewportPosition(column) +
                    list->horizontalHeader()->sectionSize(column) <=
                list->viewport()->width()) {
                shown = column;
            }
        }
        return shown;
    };
    // The tree shows at least the first 10 characters of the folder's name.
    const auto treeReadable = [&] {
        const QModelIndex folder = FolderAt(*form, 1);
        return tree->visualRect(folder).left() +
                   tree->fontMetrics().horizontalAdvance("textures_o") <=
               tree->viewport()->width();
    };
    for (const QSize size : {QSize(968, 673), QSize(800, 500)}) {
        SCOPED_TRACE(size.width());
        form->showNormal();
        form->resize(size.boundedTo(area.size()));
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        EXPECT_GE(Pane().width(), Pane().RoomForTools());
        EXPECT_TRUE(treeReadable()) << "a tree " << tree->width() << " wide";
        if (lastColumnShown() < 3) {
            // The list lacks room: the pane has given back all it could.
            EXPECT_LE(Pane().width(), Pane().RoomForTools() + 2)
                << "a list " << list->width() << " wide";
        }
        if (form->width() >= 968) {
            EXPECT_EQ(lastColumnShown(), 3);
        }
    }
}

TEST(PictureView, FitZoomAroundCursorAndPan) {
    TPictureView view;
    view.resize(200, 200);
    QImage picture(100, 50, QImage::Format_ARGB32);
    picture.fill(qRgba(200, 100, 50, 128));
    view.SetPicture(picture);
    EXPECT_TRUE(view.Fitted());
    EXPECT_DOUBLE_EQ(view.Zoom(), 2.0);
    EXPECT_EQ(view.Origin(), QPointF(0, 50));

    // The picture's point under the cursor stays under it.
    const QPointF cursor(60, 80);
    const QPointF before = (cursor - view.Origin()) / view.Zoom();
    QWheelEvent wheel(cursor, view.mapToGlobal(cursor), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&view, &wheel);
    EXPECT_DOUBLE_EQ(view.Zoom(), 2.5);
    EXPECT_FALSE(view.Fitted());
    const QPointF after = (cursor - view.Origin()) / view.Zoom();
    EXPECT_NEAR(after.x(), before.x(), 1e-9);
    EXPECT_NEAR(after.y(), before.y(), 1e-9);

    view.SetZoom(1);
    EXPECT_DOUBLE_EQ(view.Zoom(), 1.0);
    view.Fit();
    EXPECT_DOUBLE_EQ(view.Zoom(), 2.0);
}

TEST(PictureView, ChannelsAndAlpha) {
    QImage picture(2, 1, QImage::Format_ARGB32);
    picture.setPixel(0, 0, qRgba(10, 20, 30, 40));
    picture.setPixel(1, 0, qRgba(200, 150, 100, 0));
    struct Case {
        TPictureChannel channel;
        bool alpha;
        QRgb first, second;
    } cases[] = {
        {TPictureChannel::All, true, qRgba(10, 20, 30, 40), qRgba(200, 150, 100, 0)},
        {TPictureChannel::All, false, qRgb(10, 20, 30), qRgb(200, 150, 100)},
        {TPictureChannel::Red, true, qRgb(10, 10, 10), qRgb(200, 200, 200)},
        {TPictureChannel::Green, true, qRgb(20, 20, 20), qRgb(150, 150, 150)},
        {TPictureChannel::Blue, false, qRgb(30, 30, 30), qRgb(100, 100, 100)},
        {TPictureChannel::Alpha, true, qRgb(40, 40, 40), qRgb(0, 0, 0)},
    };
    for (const Case& c : cases) {
        const QImage shown = ShownPicture(picture, c.channel, c.alpha);
        EXPECT_EQ(shown.pixel(0, 0), c.first) << static_cast<int>(c.channel) << c.alpha;
        EXPECT_EQ(shown.pixel(1, 0), c.second) << static_cast<int>(c.channel) << c.alpha;
    }
}

TEST(HexView, LinesAndOffsets) {
    const uint8_t bytes[] = {'H', 'i', 0, 0x7F, 0xFF, ' ', '~', 'A', 1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(FormatHexLine(0x1A0, bytes, 16),
              "000001A0  48 69 00 7F FF 20 7E 41  01 02 03 04 05 06 07 08  Hi... ~A........");
    EXPECT_EQ(FormatHexLine(0x10, bytes, 3), "00000010  48 69 00" + std::string(42, ' ') + "Hi.");

    struct Case {
        const char* text;
        bool ok;
        uint64_t value;
    } cases[] = {
        {"4096", true, 4096},
        {"0x1000", true, 4096},
        {"0X1f", true, 31},
        {"1000h", true, 4096},
        {"$ff", true, 255},
        {" 12 ", true, 12},
        {"", false, 0},
        {"0x", false, 0},
        {"12ab", false, 0},
        {"-5", false, 0},
        {"zz", false, 0},
        {"99999999999999999999", false, 0},
        {"0x8000000000000000", true, 0x8000000000000000ull},
    };
    for (const Case& c : cases) {
        uint64_t value = 0;
        EXPECT_EQ(ParseOffset(c.text, &value), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }

    // What the find bar takes as bytes; anything else is searched as text.
    struct Typed {
        const char* text;
        bool bytes;
        std::string parsed;
    } typed[] = {
        {"4D 5A 90", true, "\x4D\x5A\x90"},
        {" ff  00 0a ", true, std::string("\xFF\x00\x0A", 3)},
        {"ab cd", true, "\xAB\xCD"},
        {"4D", false, ""},
        {"4D5A", false, ""},
        {"4D 5", false, ""},
        {"ab cx", false, ""},
        {"needle", false, ""},
        {"", false, ""},
    };
    for (const Typed& t : typed) {
        std::string parsed;
        EXPECT_EQ(ParseHexBytes(t.text, &parsed), t.bytes) << t.text;
        EXPECT_EQ(parsed, t.parsed) << t.text;
    }
}

// The report look unscrambles asset images with the same key as the gallery; a folder without
// files leaves nothing previewed.
TEST_F(PreviewPane, DecodesAScrambledAssetImageInTheListAndClearsInAFolderWithoutFiles) {
    uint8_t key[kAssetKeySize];
    MakeAssetKey("", key);  // the built-in phrase
    twVX9::PakWriter writer(1);
    writer.Add("assets/ui/scrambled.img",
               fixtures::MakeAssetImage(fixtures::MakePng(16, 16), 1, true, key));
    writer.Add("assets/ui/sub/notes.txt", Bytes("x"));
    Open(writer);
    ASSERT_FALSE(localOptions.galleryView);
    ASSERT_TRUE(SelectFolder(*form, "assets/ui/"));
    Select("scrambled.img");
    EXPECT_EQ(Pane().CurrentPage(), Page::Picture) << Pane().MessageText().toStdString();
    EXPECT_EQ(Pane().Picture()->Picture().size(), QSize(16, 16));

    ASSERT_TRUE(SelectFolder(*form, "assets/"));
    Settle();
    EXPECT_EQ(Pane().CurrentPage(), Page::Message);
    EXPECT_EQ(Pane().MessageText(), "Select a file to preview it.");
}

}  // namespace
