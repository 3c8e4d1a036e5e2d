// The entry commands as the user reaches them: in the menus and the context menus, by
// Shift+F10, greyed out without an archive, on every selected row, and what quitting during an
// extraction asks.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QTableView>
#include <QToolButton>
#include <QTreeView>
#include <QUrl>
#include <filesystem>

#include "tests/ui/Commandtesthelpers.h"
#include "tests/ui/Uitesthelpers.h"
#include "ui/Filelistpanel.h"
#include "ui/Formmain.h"
#include "ui/Jobrunner.h"
#include "ui/Listview.h"
#include "ui/Validationresults.h"

namespace {

namespace fs = std::filesystem;

class CommandStates : public ::testing::Test {
  protected:
    void Open(const std::string& archive) { form = OpenWindow(services, archive); }
    std::string Sample() {
        return WritePak(sandbox.Work(), "data.pak",
                        {{"a/one.txt", Bytes("one")},
                         {"a/two.txt", Bytes("second")},
                         {"b/three.txt", Bytes("3")}});
    }
    QAction* Action(const char* name) const { return form->findChild<QAction*>(name); }
    QMenu* Menu(const char* name) const { return form->findChild<QMenu*>(name); }
    LogLine LastLine() const { return LastLogLine(form->RichEdit_Log); }

    Sandbox sandbox;
    FakeUiServices services;
    std::unique_ptr<TForm_Main> form;
};

// The commands the context menus offered alone are in the menu bar's menus too: one action
// each, the same in both places.
TEST_F(CommandStates, ContextMenuCommandsAreInTheMenusAsTheSameAction) {
    Open(Sample());
    struct Case {
        const char* action;
        const char* popup;
    };
    for (const Case& c : {Case{"Popup_ExtractTo1", "PopupMenu_FilesList"},
                          Case{"Popup_ShowInFolder1", "PopupMenu_FilesList"},
                          Case{"Popup_ExtractFolderTo1", "PopupMenu_Folders"},
                          Case{"Popup_ValidateFolder1", "PopupMenu_Folders"}}) {
        SCOPED_TRACE(c.action);
        QAction* action = Action(c.action);
        ASSERT_NE(action, nullptr);
        EXPECT_TRUE(Menu(c.popup)->actions().contains(action));
        bool inMenuBar = false;
        for (QAction* top : form->menuBar()->actions()) {
            if (top->menu() && top->menu()->actions().contains(action)) inMenuBar = true;
        }
        EXPECT_TRUE(inMenuBar);
    }
}

// Shift+F10 does what the Menu key does: the context menu of the control with the focus.
TEST_F(CommandStates, ShiftF10OpensTheContextMenuOfTheFocusedControl) {
    Open(Sample());
    SelectFile(*form, "a/", "one.txt");
    QAction* menuKey = Action("ContextMenu1");
    ASSERT_NE(menuKey, nullptr);
    EXPECT_EQ(menuKey->shortcut(), QKeySequence(Qt::SHIFT | Qt::Key_F10));
    struct Case {
        QWidget* focus;
        const char* popup;
    };
    for (const Case& c : {Case{form->Files().List(), "PopupMenu_FilesList"},
                          Case{form->TreeView_Folders, "PopupMenu_Folders"}}) {
        SCOPED_TRACE(c.popup);
        c.focus->setFocus();
        menuKey->trigger();
        QMenu* popup = Menu(c.popup);
        EXPECT_TRUE(popup->isVisible());
        popup->hide();
    }
}

// Without an archive every command that needs one is greyed out, its button too; opening one
// enables them and closing it (which the log tells) greys them out again.
TEST_F(CommandStates, CommandsThatNeedAnArchiveAreGreyedOutWithoutOne) {
    const char* const needArchive[] = {"SaveFile1",
                                       "ValidateFile1",
                                       "Popup_Open1",
                                       "Popup_CopyPath",
                                       "Popup_ExtractTo1",
                                       "Popup_ShowInFolder1",
                                       "ExtractAll1",
                                       "ValidateAll1",
                                       "Popup_ExtractFolderTo1",
                                       "Popup_ValidateFolder1"};
    const auto expectEnabled = [&](bool enabled) {
        for (const char* name : needArchive) {
            ASSERT_NE(Action(name), nullptr) << name;
            EXPECT_EQ(Action(name)->isEnabled(), enabled) << name;
        }
        EXPECT_EQ(form->ToolButton_SaveFile->isEnabled(), enabled);
        EXPECT_EQ(form->ToolButton_ValidateFile->isEnabled(), enabled);
        // The cache folder is there with or without an archive.
        EXPECT_TRUE(form->ToolButton_OpenCacheFolder->isEnabled());
    };
    form = std::make_unique<TForm_Main>(services, std::vector<std::string>{});
    form->show();
    expectEnabled(false);

    const std::string path = Sample();
    form->OpenArchive(path);
    FinishOpen(*form);
    expectEnabled(true);

    Trigger(*form, "ClosePAK1");
    expectEnabled(false);
    EXPECT_EQ(LastLine().text, "Closed " + path);
    EXPECT_FALSE(LastLine().red);
}

// F2 and F4 act on every selected row: Save File writes them all into a chosen folder (keeping
// the archive's folders, so same-named files stay apart) and Validate File checks them all as
// a job with its results window.
TEST_F(CommandStates, SaveAndValidateFileActOnEverySelectedRow) {
    Open(WritePak(
        sandbox.Work(), "data.pak",
        {{"a/x.txt", Bytes("first")}, {"b/x.txt", Bytes("second")}, {"c/y.txt", Bytes("other")}}));
    form->Files().SetFilter("x.txt", true);
    ASSERT_EQ(form->Files().List()->Count(), 2);
    form->Files().List()->SelectAll();

    const std::string out = sandbox.Work().Path() + "/saved";
    services.nextFolder = out;
    form->SaveFile1->trigger();
    FinishJobs(*form);
    EXPECT_TRUE(services.saveRequests.empty());
    ASSERT_FALSE(services.folderTitles.empty());
    EXPECT_EQ(services.folderTitles.back(), "Save Files");
    EXPECT_EQ(ReadFile(out + "/a/x.txt"), "first");
    EXPECT_EQ(ReadFile(out + "/b/x.txt"), "second");
    EXPECT_FALSE(fs::exists(out + "/c"));

    form->ValidateFile1->trigger();
    FinishJobs(*form);
    EXPECT_TRUE(services.messages.empty());
    ASSERT_NE(form->ValidationResults(), nullptr);
    EXPECT_EQ(form->ValidationResults()->RowCount(), 2);
    EXPECT_EQ(form->LastJobResult().entriesDone, 2u);
}

// Quitting while files are being extracted asks first; a validation under way is simply
// stopped.
TEST_F(CommandStates, QuittingDuringAnExtractionAsksFirst) {
    struct Case {
        const char* name;
        const char* command;
        bool answer;
        bool asked;
        bool closes;
    };
    for (const Case& c : {Case{"ExtractKept", "ExtractAll1", false, true, false},
                          Case{"ExtractQuit", "ExtractAll1", true, true, true},
                          Case{"Validate", "ValidateAll1", false, false, true}}) {
        SCOPED_TRACE(c.name);
        Open(Sample());
        services.confirms.clear();
        services.confirmAnswer = c.answer;
        services.nextFolder = sandbox.Work().Path() + "/out";
        Trigger(*form, c.command);
        ASSERT_TRUE(form->Jobs().Busy());
        EXPECT_EQ(form->close(), c.closes);
        EXPECT_EQ(services.confirms.size(), c.asked ? 1u : 0u);
        if (!c.closes) {
            // Once the job has ended, quitting asks nothing.
            FinishJobs(*form);
            EXPECT_TRUE(form->close());
            EXPECT_EQ(services.confirms.size(), 1u);
        }
    }
}

// A drag does not wait for its files: the list hands the drag nothing at once, a job writes
// the files, and they go to the drag when written; a drag that has ended meanwhile leaves
// them in the cache with a log line that says where.
TEST_F(CommandStates, DragOutHandsOverTheFilesOnceAJobHasWrittenThem) {
    Open(Sample());
    SelectFile(*form, "a/", "one.txt");
    QAbstractItemView* view = form->Files().List()->ReportView();
    const std::string cache = sandbox.CacheFolder() + "data.pak";
    for (bool held : {true, false}) {
        SCOPED_TRACE(held ? "held" : "ended");
        services.dragged.clear();
        services.dragHeld = held;
        const std::unique_ptr<QMimeData> mime(
            view->model()->mimeData(view->selectionModel()->selectedIndexes()));
        EXPECT_EQ(mime, nullptr);
        EXPECT_TRUE(form->Jobs().Busy());
        FinishJobs(*form);
        EXPECT_EQ(ReadFile(cache + "/a/one.txt"), "one");
        if (held) {
            ASSERT_EQ(services.dragged.size(), 1u);
            EXPECT_EQ(
                services.dragged[0],
                QList<QUrl>{QUrl::fromLocalFile(QString::fromStdString(cache + "/a/one.txt"))});
            EXPECT_EQ(LastLine().text, "Extracted 1 files for dragging");
        } else {
            EXPECT_TRUE(services.dragged.empty());
            EXPECT_EQ(LastLine().text, "Extracted 1 files for dragging into " + cache +
                                           "; the drag had ended before they were written");
        }
    }
}

}  // namespace
