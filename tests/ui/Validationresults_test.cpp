// The results of a validation in their own window: every checked entry, the failures alone on
// request, sorting, and a double-click or Enter that selects the entry in the main window only
// while the archive it was validated in is still open.
#include <QCheckBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QTreeView>

#include <gtest/gtest.h>

#include "tests/ui/Commandtesthelpers.h"
#include "tests/ui/Uitesthelpers.h"
#include "ui/Filelistpanel.h"
#include "ui/Formmain.h"
#include "ui/Jobrunner.h"
#include "ui/Listview.h"
#include "ui/Validationresults.h"

namespace {

// The status texts of the entries below, checksum 899311407 being that of "abc".
const char* const kMismatch = "Checksum mismatch: computed 899311407, stored 1";
const char* const kUnreadable = "Unreadable: Unable to read entry data";
// The unreadable entry's name holds an escape byte, shown escaped.
const char* const kBrokenPath = "levels/two/broken\x1B.bin";
const char* const kBrokenShown = "levels/two/broken\\x1B.bin";

class ValidationResults : public ::testing::Test {
  protected:
    // A good entry, one whose stored checksum is wrong and one whose data cannot be inflated.
    std::string Sample(const std::string& name = "data.pak") {
        twVX9::PakWriter writer(1);
        writer.Add("textures/good.dds", Bytes("0123456789"));
        writer.Add("levels/one/bad.bin", Bytes("abc")).checksum = 1;
        writer.Add(kBrokenPath, Bytes("0123456789")).rawData =
            std::vector<uint8_t>{5, 0, 0, 0, 'n', 'o', 'z', 'i', 'p'};
        return WritePak(sandbox.Work(), name, writer);
    }
    void ValidateAll() {
        Trigger(*form, "ValidateAll1");
        QElapsedTimer clock;
        clock.start();
        while (form->Jobs().Busy() && clock.elapsed() < 20000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        ASSERT_FALSE(form->Jobs().Busy());
        ASSERT_NE(Results(), nullptr);
        // Laid out, so that rows have places to be clicked.
        QCoreApplication::processEvents();
    }
    TForm_ValidationResults* Results() const { return form->ValidationResults(); }
    std::vector<std::string> Column(int column) const {
        std::vector<std::string> texts;
        for (int row = 0; row < Results()->RowCount(); ++row) {
            texts.push_back(Results()->RowText(row, column).toStdString());
        }
        return texts;
    }
    void DoubleClick(int row) {
        QTreeView* view = Results()->ListView_Results;
        const QPoint at = view->visualRect(view->model()->index(row, 0)).center();
        ASSERT_TRUE(view->viewport()->rect().contains(at)) << row;
        QWidget* target = view->viewport();
        const auto send = [&](QEvent::Type type, Qt::MouseButtons buttons) {
            QMouseEvent event(type, QPointF(at), target->mapToGlobal(QPointF(at)), Qt::LeftButton,
                              buttons, Qt::NoModifier);
            QCoreApplication::sendEvent(target, &event);
        };
        send(QEvent::MouseButtonPress, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, Qt::NoButton);
        send(QEvent::MouseButtonDblClick, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, Qt::NoButton);
    }
    // A real click on the header, as the mouse makes it: the header turns its own indicator
    // before it tells of the click.
    void ClickHeader(int column) {
        QHeaderView* header = Results()->ListView_Results->header();
        const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                        header->height() / 2);
        QWidget* target = header->viewport();
        for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent event(type, QPointF(at), target->mapToGlobal(QPointF(at)), Qt::LeftButton,
                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                              Qt::NoModifier);
            QCoreApplication::sendEvent(target, &event);
        }
    }
    void PressEnterOn(int row) {
        QTreeView* view = Results()->ListView_Results;
        view->setCurrentIndex(view->model()->index(row, 0));
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(view, &enter);
    }
    // Where the main window stands: the folder and the current row's caption.
    std::string MainSelection() const {
        const int row = form->Files().List()->ItemIndex();
        return form->GetSelectedFolderPath() + " | " +
               (row < 0 ? std::string() : form->Files().List()->Item(row).caption.toStdString());
    }

    Sandbox sandbox;
    FakeUiServices services;
    std::unique_ptr<TForm_Main> form;
};

TEST_F(ValidationResults, ListEveryCheckedEntryAndFilterToTheFailures) {
    form = OpenWindow(services, Sample());
    EXPECT_FALSE(form->findChild<QAction*>("ValidationResults1")->isEnabled());
    ValidateAll();
    EXPECT_TRUE(Results()->isVisible());
    EXPECT_FALSE(Results()->isModal());
    EXPECT_TRUE(form->findChild<QAction*>("ValidationResults1")->isEnabled());

    // There are failures: the list opens on them alone.
    EXPECT_TRUE(Results()->CheckBox_FailuresOnly->isChecked());
    EXPECT_EQ(Column(kResultColumnPath),
              (std::vector<std::string>{"levels/one/bad.bin", kBrokenShown}));
    EXPECT_EQ(Column(kResultColumnStatus)[0], kMismatch);
    EXPECT_EQ(Column(kResultColumnStatus)[1].rfind(kUnreadable, 0), 0u)
        << Column(kResultColumnStatus)[1];
    EXPECT_EQ(Results()->Label_Count->text().toStdString(), "2 rows shown of 3");

    Results()->CheckBox_FailuresOnly->setChecked(false);
    EXPECT_EQ(Column(kResultColumnPath),
              (std::vector<std::string>{"textures/good.dds", "levels/one/bad.bin", kBrokenShown}));
    EXPECT_EQ(Column(kResultColumnStatus)[0], "OK");
    EXPECT_EQ(Column(kResultColumnSize),
              (std::vector<std::string>{"10 bytes", "3 bytes", "10 bytes"}));
    QTreeView* view = Results()->ListView_Results;
    EXPECT_EQ(view->model()->index(0, kResultColumnSize).data(Qt::ToolTipRole).toString(),
              "10 bytes");
    // The size column shows its widest text whole, however narrow the window.
    Results()->resize(200, 300);
    EXPECT_GT(view->header()->sectionSize(kResultColumnSize),
              view->fontMetrics().horizontalAdvance("1023 bytes"));
    EXPECT_EQ(Results()->Label_Count->text().toStdString(), "3 rows shown of 3");
    EXPECT_NE(
        Results()->Label_Summary->text().toStdString().find("3 of 3 entries checked, 2 failed"),
        std::string::npos)
        << Results()->Label_Summary->text().toStdString();

    // Headers sort up, down, then back to the job's order; the current row stays current.
    Results()->ListView_Results->setCurrentIndex(
        Results()->ListView_Results->model()->index(Results()->RowOfPath("textures/good.dds"), 0));
    ClickHeader(kResultColumnPath);
    EXPECT_EQ(Column(kResultColumnPath),
              (std::vector<std::string>{"levels/one/bad.bin", kBrokenShown, "textures/good.dds"}));
    EXPECT_EQ(Results()->ListView_Results->currentIndex().row(), 2);
    ClickHeader(kResultColumnPath);
    EXPECT_EQ(Column(kResultColumnPath).front(), "textures/good.dds");
    ClickHeader(kResultColumnPath);
    EXPECT_EQ(Column(kResultColumnPath),
              (std::vector<std::string>{"textures/good.dds", "levels/one/bad.bin", kBrokenShown}));
    ClickHeader(kResultColumnStatus);
    EXPECT_EQ(Column(kResultColumnPath),
              (std::vector<std::string>{kBrokenShown, "levels/one/bad.bin", "textures/good.dds"}));
    ClickHeader(kResultColumnSize);
    EXPECT_EQ(Column(kResultColumnSize),
              (std::vector<std::string>{"3 bytes", "10 bytes", "10 bytes"}));

    // Closed and opened again from the View menu, it keeps its state.
    Results()->close();
    form->findChild<QAction*>("ValidationResults1")->trigger();
    EXPECT_TRUE(Results()->isVisible());
    EXPECT_EQ(Column(kResultColumnSize),
              (std::vector<std::string>{"3 bytes", "10 bytes", "10 bytes"}));
}

TEST_F(ValidationResults, AnArchiveWithoutFailuresListsEveryEntry) {
    form = OpenWindow(services, WritePak(sandbox.Work(), "good.pak",
                                         {{"a.txt", Bytes("a")}, {"b/c.txt", Bytes("cc")}}));
    ValidateAll();
    EXPECT_FALSE(Results()->CheckBox_FailuresOnly->isChecked());
    EXPECT_EQ(Column(kResultColumnStatus), (std::vector<std::string>{"OK", "OK"}));
    Results()->CheckBox_FailuresOnly->setChecked(true);
    EXPECT_EQ(Results()->RowCount(), 0);
}

TEST_F(ValidationResults, DoubleClickOrEnterSelectsTheEntryInTheMainWindow) {
    form = OpenWindow(services, Sample());
    ASSERT_TRUE(SelectFolder(*form, "textures/"));
    ValidateAll();
    const size_t logLines = LogLines(form->RichEdit_Log).size();

    DoubleClick(0);
    EXPECT_EQ(MainSelection(), "levels/one/ | bad.bin");
    EXPECT_EQ(form->Label_CurrentFilePath->text().toStdString(), "levels/one/bad.bin");
    PressEnterOn(1);
    EXPECT_EQ(MainSelection(), "levels/two/ | broken\\x1B.bin");
    // A filtered main list is cleared so that the entry shows.
    form->Files().SetFilter("good", false);
    DoubleClick(0);
    EXPECT_EQ(MainSelection(), "levels/one/ | bad.bin");
    EXPECT_EQ(LogLines(form->RichEdit_Log).size(), logLines);
}

// Reloading the archive's file keeps its results usable: they name the entry by its path in
// the archive opened again, wherever the file put it now.
TEST_F(ValidationResults, AReloadedArchiveStillSelectsTheEntryByItsPath) {
    const std::string path = Sample();
    struct Case {
        const char* name;
        bool rewritten;  // the file now holds the entries in another order
    };
    for (const Case& c : {Case{"unchanged", false}, Case{"rewritten", true}}) {
        SCOPED_TRACE(c.name);
        form = OpenWindow(services, path);
        ValidateAll();
        if (c.rewritten) {
            twVX9::PakWriter other(1);
            other.Add("x/y/z.bin", Bytes("y"));
            other.Add("levels/one/bad.bin", Bytes("abc"));
            ASSERT_EQ(WritePak(sandbox.Work(), "data.pak", other), path);
        }
        Trigger(*form, "ReloadPAK1");
        FinishOpen(*form);
        ASSERT_TRUE(SelectFolder(*form, "/"));
        const size_t lines = LogLines(form->RichEdit_Log).size();
        DoubleClick(0);
        EXPECT_EQ(MainSelection(), "levels/one/ | bad.bin");
        EXPECT_EQ(LogLines(form->RichEdit_Log).size(), lines);
        Sample();  // as it was, for the next case
    }
}

TEST_F(ValidationResults, AClosedOrReplacedArchiveSelectsNothingAndSaysSo) {
    const std::string first = Sample();
    // The same entries in another order: index 1 is a different file there.
    twVX9::PakWriter other(1);
    other.Add("levels/two/other.bin", Bytes("x"));
    other.Add("x/y/z.bin", Bytes("y"));
    other.Add("levels/one/bad.bin", Bytes("abc"));
    const std::string second = WritePak(sandbox.Work(), "other.pak", other);

    struct Case {
        const char* name;
        std::function<void(TForm_Main&)> change;
    };
    const Case cases[] = {
        {"closed", [](TForm_Main& f) { f.CloseArchive(); }},
        {"replaced",
         [&](TForm_Main& f) {
             f.OpenArchive(second);
             FinishOpen(f);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        form = OpenWindow(services, first);
        ValidateAll();
        c.change(*form);
        const std::string before = MainSelection();
        DoubleClick(0);
        EXPECT_EQ(MainSelection(), before);
        const LogLine last = LogLines(form->RichEdit_Log).back();
        EXPECT_TRUE(last.red);
        EXPECT_NE(last.text.find("closed or replaced"), std::string::npos) << last.text;
    }

    // A validation cut short because its archive goes ends on the archive it was started on
    // (the window does not wait for it): its summary is logged, and it opens no results.
    form = OpenWindow(services, first);
    Trigger(*form, "ValidateAll1");
    form->CloseArchive();
    EXPECT_FALSE(form->Archive().IsOpen());
    FinishJobs(*form);
    EXPECT_EQ(Results(), nullptr);
    EXPECT_EQ(LogLines(form->RichEdit_Log).back().text.rfind("Validate All: ", 0), 0u);
}

}  // namespace
