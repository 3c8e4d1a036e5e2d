/*
 * Drives the main window through its own controls and methods, against archives written into
 * temporary folders, and checks what the user then sees: title, log, folder tree, file rows,
 * enabled commands and stored options. Most tests store options or write an archive first, then
 * call Show, which builds the window and runs any open to its end, and read the result from the
 * window. Two things are shared by all of it: the global localOptions and the settings file that
 * it is loaded from and saved to. Options have to be on disk before the window is built, because
 * StoreOptions leaves the copy in memory at its defaults. Dialogs and message boxes go to a fake
 * that records each request and answers from values set beforehand.
 */
#include "ui/Formmain.h"
#include "ui/Filelistpanel.h"
#include "ui/Palettecolours.h"
#include "ui/Previewpane.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDropEvent>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMimeData>
#include <QPalette>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>
#include <QTableView>
#include <QTextBlock>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeView>
#include <QUrl>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include <gtest/gtest.h>

#include "support/Appinfo.h"
#include "support/Logger.h"
#include "support/Options.h"
#include "tests/ui/Uitesthelpers.h"
#include "ui/Elidedlabel.h"
#include "ui/Listview.h"

namespace {

using Lines = std::vector<std::string>;

// Directory order matters: rows follow it.
const std::vector<TestEntry> kSample = {
    {"readme.txt"},     {"textures/b.dds"}, {"textures/ui/button.dds"}, {"models/chars/hero.mdl"},
    {"textures/a.dds"}, {"data.bin"},
};

// Gives each test settings and archives of its own. A window returned by Show stays valid until
// the next Show or form.reset(), so a reference kept from one round of a loop must not be used in
// the next.
class FormMainTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Has to come before the first LoadOptions, SaveOptions or window: from here on the
        // settings file is looked up under the temporary folder, and the settings of the user who
        // runs the tests are neither read nor overwritten. The 1 replaces a value already set.
        setenv("XDG_CONFIG_HOME", config.Path().c_str(), 1);
        // The options are a global that outlives a test, so what an earlier test in the same
        // process changed is put back to defaults here.
        localOptions = localOptions_t{};
    }
    void TearDown() override {
        // The window goes first, while the variable still points at the temporary folder: a window
        // saves its options when it ends, and after the unsetenv that save would go to the real
        // settings folder.
        form.reset();
        unsetenv("XDG_CONFIG_HOME");
    }
    // Options as a previous run left them.
    template <typename Change>
    void StoreOptions(Change change) {
        // Loading first keeps the other stored options as they are, so two calls in a row add up
        // and a change only has to name the fields it is about.
        LoadOptions();
        change(localOptions);
        SaveOptions();
        // Memory goes back to defaults after the save, so a stored value seen later in the window
        // can only have come through the settings file.
        localOptions = localOptions_t{};
    }
    TForm_Main& Show(std::vector<std::string> args = {}) {
        // The new window is built before the assignment destroys the old one, so for a moment both
        // exist. A test that stores options between two windows therefore calls form.reset()
        // itself first, or the old window's save could replace what was stored.
        form = std::make_unique<TForm_Main>(services, std::move(args));
        form->show();
        // An archive from the command line is opened off the GUI thread. Waiting here lets the
        // tests look at rows and log lines straight away; without it they would read a window that
        // is still empty.
        FinishOpen(*form);
        return *form;
    }
    // Writes kSample and returns its path. The tests rely on the nodes it gives, counted from the
    // top of the tree: 0 the root, 1 models, 2 models/chars, 3 textures, 4 textures/ui. A folder
    // added to kSample would shift the fixed numbers, such as the 3 used for textures.
    std::string Sample(const std::string& name = "sample.pak") {
        return WriteArchive(dir, name, kSample);
    }
    Lines Log() const { return LogTexts(form->RichEdit_Log); }
    std::string Title() const { return form->windowTitle().toStdString(); }

    TempDir config;
    TempDir dir;
    FakeUiServices services;
    // Declared after the services and the folders, so that even without TearDown the window would
    // be destroyed before the things it uses.
    std::unique_ptr<TForm_Main> form;
};

// Builds the expected title from the same version macro and build stamp as the program, so a new
// version or build needs no change in the tests.
std::string Caption(const std::string& fileName) {
    return fileName + " - Tovrel v" + TOVREL_DISPLAY_VERSION + " (build: " + GetBuildStamp() + ")";
}

// Shared by the tests of an empty start, a close and a failed first open, which must all end in
// the same state. It uses EXPECT throughout, so one call reports every control that is wrong and
// not just the first.
void ExpectNoArchiveShown(TForm_Main& f) {
    EXPECT_FALSE(f.Archive().IsOpen());
    EXPECT_EQ(f.windowTitle().toStdString(), Caption(""));
    // The commands that need an archive are off, on their buttons and in their menus alike.
    EXPECT_FALSE(f.ToolButton_ReloadPAK->isEnabled());
    EXPECT_FALSE(f.ToolButton_ClosePAK->isEnabled());
    EXPECT_FALSE(f.ReloadPAK1->isEnabled());
    EXPECT_FALSE(f.ClosePAK1->isEnabled());
    EXPECT_EQ(f.TreeView_Folders->model()->rowCount(), 0);
    EXPECT_EQ(f.Files().List()->Count(), 0);
    EXPECT_TRUE(f.Label_CurrentPath->text().isEmpty());
}

// No options are stored here, so the checked states at the end are those of the built-in defaults.
// The empty log also shows that a start without an archive or a settings file writes no line.
TEST_F(FormMainTest, StartsEmptyWithTheControlsTheUserKnows) {
    TForm_Main& f = Show();
    ExpectNoArchiveShown(f);
    EXPECT_EQ(Log(), Lines{});
    EXPECT_EQ(f.ToolButton_OpenPAK->text(), "Open PAK");
    EXPECT_EQ(f.ToolButton_ClosePAK->toolTip(), "Close PAK file");
    EXPECT_EQ(f.ToolButton_OpenCacheFolder->toolTip(), "Open cache folder in File Explorer");
    EXPECT_EQ(f.ReloadPAK1->shortcut(), QKeySequence(Qt::Key_F5));
    EXPECT_EQ(f.SaveFile1->shortcut(), QKeySequence(Qt::Key_F2));
    EXPECT_EQ(f.ValidateFile1->shortcut(), QKeySequence(Qt::Key_F4));
    EXPECT_EQ(f.Popup_CopyPath->text(), "&Copy Prefix+Path to Clipboard");
    EXPECT_EQ(f.GroupBox_Log->title(), "Log");
    EXPECT_TRUE(f.ToolButton_ExpandTree->isChecked());  // fullyExpandTree defaults on
    EXPECT_FALSE(f.ToolButton_GalleryView->isChecked());
    EXPECT_TRUE(f.acceptDrops());
}

TEST_F(FormMainTest, OpenFromTheDialogShowsTheArchiveAndLogsItsSummary) {
    StoreOptions([](localOptions_t& o) { o.lastPAKDir = "/srv/games/"; });
    TForm_Main& f = Show();
    // The fake dialog returns this path as the user's choice, so it has to be set before the click
    // that asks for it.
    services.nextOpenFile = Sample();
    f.ToolButton_OpenPAK->click();
    FinishOpen(f);

    ASSERT_EQ(services.openRequests.size(), 1u);
    EXPECT_EQ(services.openRequests[0].title, "Open PAK");
    EXPECT_EQ(services.openRequests[0].filter, "PAK files|*.pak|All files|*.*");
    EXPECT_EQ(services.openRequests[0].initialDir, "/srv/games/");
    EXPECT_EQ(services.openRequests[0].fileName, "");

    const std::string p = services.nextOpenFile;
    // Compares the whole log, so both the order of the three lines and the absence of others are
    // checked. The formatting checks below depend on this: they take the first line as bold and
    // the second as normal.
    EXPECT_EQ(Log(), (Lines{"Loaded " + p, p + " is uncompressed", p + " contains 6 entries"}));
    const QTextBlock first = f.RichEdit_Log->document()->firstBlock();
    EXPECT_EQ(first.begin().fragment().charFormat().fontWeight(), QFont::Bold);
    EXPECT_EQ(first.next().begin().fragment().charFormat().fontWeight(), QFont::Normal);
    EXPECT_EQ(Title(), Caption("sample.pak"));
    // The folder of the opened file replaces the stored /srv/games/, with a slash at its end, and
    // so becomes the start of the next dialog.
    EXPECT_EQ(localOptions.lastPAKDir, dir.Path() + "/");
    EXPECT_TRUE(f.ToolButton_ReloadPAK->isEnabled());
    EXPECT_TRUE(f.ToolButton_ClosePAK->isEnabled());
    EXPECT_EQ(f.SelectedNodeIndex(), 0);
    // The root lists only files directly in it, in directory order: readme.txt is entry 0 and
    // data.bin is entry 5, and the four entries between them lie in folders.
    EXPECT_EQ(RowCaptions(f), (Lines{"readme.txt", "data.bin"}));
    EXPECT_EQ(f.Files().List()->ItemIndex(), 0);
    EXPECT_EQ(f.Label_CurrentFilePath->text(), "readme.txt");
    // Asks whether the button would show within the window, so the answer depends on the button's
    // own state and that of its parents below the window, not on whether the window itself is on
    // screen.
    EXPECT_TRUE(f.Button_CopyPath->isVisibleTo(&f));
}

TEST_F(FormMainTest, SummaryNamesTheEntryCountAndCompression) {
    struct Case {
        std::vector<TestEntry> entries;
        bool compressed;
        std::string count;
        std::string compression;
    };
    // Zero takes the plural like two, and only one entry gives the singular. The compression line
    // is tried with both values, once on the single-entry archive as compressed.
    const Case cases[] = {
        {{}, false, " contains 0 entries", " is uncompressed"},
        {{{"a.txt"}}, true, " contains 1 entry", " is compressed"},
        {{{"a.txt"}, {"b/c.txt"}}, false, " contains 2 entries", " is uncompressed"},
    };
    TForm_Main& f = Show();
    int n = 0;
    for (const Case& c : cases) {
        const std::string p =
            WriteArchive(dir, std::to_string(n++) + ".pak", c.entries, c.compressed);
        // One window serves all the cases, so its log is emptied each time. Otherwise the second
        // case would find the three lines of the first in front of its own.
        ClearLog();
        f.OpenArchive(p);
        FinishOpen(f);
        EXPECT_EQ(Log(), (Lines{"Loaded " + p, p + c.compression, p + c.count}));
    }
}

TEST_F(FormMainTest, CancelledDialogChangesNothing) {
    TForm_Main& f = Show({Sample()});
    const Lines before = Log();
    services.nextOpenFile = "";
    f.OpenPAK1->trigger();
    FinishOpen(f);
    EXPECT_EQ(services.openRequests.size(), 1u);
    EXPECT_EQ(Log(), before);
    EXPECT_EQ(Title(), Caption("sample.pak"));
}

// A failed open must leave everything as it was, so the tree, the rows and the selected node are
// noted first and compared after each of two different failures: a file that does not exist and
// one that is no archive.
TEST_F(FormMainTest, FailedOpenKeepsTheOpenArchiveAndItsViews) {
    TForm_Main& f = Show({Sample()});
    f.TreeView_Folders->setCurrentIndex(FolderAt(f, 3));  // textures
    const Lines tree = TreeLines(f);
    const Lines rows = RowCaptions(f);

    const std::string missing = dir.File("gone.pak");
    const std::string notPak = dir.Write("text.pak", "just some text, no archive");
    for (const std::string& bad : {missing, notPak}) {
        // Emptied in each round so that exactly one box can be expected. It also means that after
        // the loop messages[0] belongs to the last path tried, notPak, which the check of its text
        // relies on.
        services.messages.clear();
        f.OpenArchive(bad);
        FinishOpen(f);
        ASSERT_EQ(services.messages.size(), 1u);
        EXPECT_EQ(services.messages[0].caption, "Open PAK Failed");
        EXPECT_EQ(services.messages[0].icon, TMessageIcon::Error);
        EXPECT_EQ(Log().back(), services.messages[0].text);
        EXPECT_EQ(Title(), Caption("sample.pak"));
        EXPECT_EQ(TreeLines(f), tree);
        EXPECT_EQ(f.SelectedNodeIndex(), 3);
        EXPECT_EQ(RowCaptions(f), rows);
    }
    EXPECT_EQ(services.messages[0].text, notPak + " is not a valid PAK file");

    // Reload opens the path the window remembers. That this brings back sample.pak shows that
    // neither failed path took its place.
    f.ReloadPAK1->trigger();
    FinishOpen(f);
    EXPECT_EQ(f.Archive().GetFilePath(), dir.File("sample.pak"));
    EXPECT_EQ(Log().back(), dir.File("sample.pak") + " contains 6 entries");
}

TEST_F(FormMainTest, ReloadKeepsTheSelectedNodeAndRow) {
    TForm_Main& f = Show({Sample()});
    f.TreeView_Folders->setCurrentIndex(FolderAt(f, 3));  // textures: b.dds, a.dds
    // Row 1 is a.dds because rows follow the directory, where textures/b.dds stands before
    // textures/a.dds. Row 0 is what a fresh fill selects, so choosing row 1 is what tells a kept
    // selection from a new one.
    f.Files().List()->SetItemIndex(1);
    ASSERT_EQ(f.Label_CurrentFilePath->text(), "textures/a.dds");

    f.ToolButton_ReloadPAK->click();
    FinishOpen(f);
    EXPECT_EQ(f.SelectedNodeIndex(), 3);
    EXPECT_EQ(f.GetSelectedFolderPath(), "textures/");
    EXPECT_EQ(RowCaptions(f), (Lines{"b.dds", "a.dds"}));
    EXPECT_EQ(f.Files().List()->ItemIndex(), 1);
    EXPECT_EQ(f.Label_CurrentFilePath->text(), "textures/a.dds");
}

TEST_F(FormMainTest, FailedReloadLeavesTheListWhereItWas) {
    std::vector<TestEntry> entries;
    // 200 rows are far more than a window 600 high can show, so the list has something to scroll.
    for (int i = 0; i < 200; ++i) entries.push_back(TestEntry("f" + std::to_string(i) + ".txt"));
    const std::string path = WriteArchive(dir, "big.pak", entries);
    TForm_Main& f = Show({path});
    f.resize(900, 600);
    QCoreApplication::processEvents();
    f.Files().List()->SetItemIndex(50);
    QScrollBar* bar = f.Files().List()->ReportView()->verticalScrollBar();
    // Scrolled after the row is selected, so that the selection cannot move the list again
    // afterwards.
    bar->setValue(400);
    QCoreApplication::processEvents();
    // Read back and not taken as 400, because a scroll bar limits a value to its range. The check
    // for more than 0 matters: in a list that did not scroll, comparing 0 with 0 would prove
    // nothing.
    const int before = bar->value();
    ASSERT_GT(before, 0);

    // With the file gone the reload has to fail, while the window still holds the rows it read
    // before.
    std::filesystem::remove(path);
    f.ReloadPAK1->trigger();
    FinishOpen(f);
    QCoreApplication::processEvents();
    ASSERT_EQ(services.messages.size(), 1u);
    EXPECT_EQ(services.messages[0].caption, "Open PAK Failed");
    EXPECT_EQ(bar->value(), before);
    EXPECT_EQ(f.Files().List()->ItemIndex(), 50);
}

// Reload and Close need an archive: the action, its tool button and its menu item agree, and
// with nothing open the command does nothing at all.
TEST_F(FormMainTest, ReloadAndCloseAreOffWhereverShownWhileNothingIsOpen) {
    TForm_Main& f = Show();
    const auto expectArchiveCommands = [&f](bool on) {
        for (QAction* action : {f.ReloadPAK1, f.ClosePAK1}) EXPECT_EQ(action->isEnabled(), on);
        for (QToolButton* button : {f.ToolButton_ReloadPAK, f.ToolButton_ClosePAK}) {
            EXPECT_EQ(button->isEnabled(), on);
        }
    };
    expectArchiveCommands(false);
    // Qt ignores trigger and click on a disabled action or button. Opening is asked without a
    // FinishOpen before it, so an open that had been started by mistake would still be seen under
    // way.
    f.ReloadPAK1->trigger();
    f.ToolButton_ReloadPAK->click();
    EXPECT_FALSE(f.Opening());
    EXPECT_EQ(Log(), Lines{});

    f.OpenArchive(Sample());
    FinishOpen(f);
    expectArchiveCommands(true);
    f.ToolButton_ClosePAK->click();
    expectArchiveCommands(false);
    // Taken after the close, so whatever the close itself logged is part of it and only a line
    // from the reload would make a difference.
    const Lines closed = Log();
    f.ReloadPAK1->trigger();
    EXPECT_FALSE(f.Opening());
    EXPECT_EQ(Log(), closed);
    EXPECT_TRUE(services.openRequests.empty());
    ExpectNoArchiveShown(f);
}

TEST_F(FormMainTest, CloseEmptiesTheViews) {
    TForm_Main& f = Show({Sample()});
    f.ToolButton_ClosePAK->click();
    ExpectNoArchiveShown(f);
    EXPECT_TRUE(f.Label_CurrentFilePath->text().isEmpty());
    EXPECT_FALSE(f.Button_CopyPath->isVisibleTo(&f));
}

TEST_F(FormMainTest, DropOpensExactlyOneFileWithThePakExtension) {
    const std::string pak = Sample("lower.pak");
    const std::string upper = Sample("UPPER.PAK");
    // Far longer than any fixed path buffer.
    std::string deep = dir.Path();
    // Adds six folders of 101 characters each, slash included, so 606 on top of the temporary
    // path, which is past the 600 asserted below. Each single name stays at 100, within the 255
    // that common file systems allow, so only the whole path is long.
    for (int i = 0; i < 6; ++i) deep += "/" + std::string(100, static_cast<char>('a' + i));
    std::filesystem::create_directories(deep);
    // WriteArchive takes a name relative to dir, so the temporary path and the slash after it are
    // cut off again.
    const std::string longName =
        WriteArchive(dir, deep.substr(dir.Path().size() + 1) + "/x.Pak", kSample);
    ASSERT_GT(longName.size(), 600u);
    struct Case {
        std::vector<std::string> paths;
        std::string opened;  // "" when nothing opens
        Lines log;           // the drop's own lines
    };
    // The extension counts in any letter case, as .pak, .PAK and .Pak open. It is taken from the
    // file name alone: in /x/a.pak/README the dot belongs to a folder, so the message names no
    // extension. Two files at once, or none, open nothing and log nothing.
    const Case cases[] = {
        {{pak}, pak, {"Opening dropped file " + pak + "..."}},
        {{upper}, upper, {"Opening dropped file " + upper + "..."}},
        {{longName}, longName, {"Opening dropped file " + longName + "..."}},
        {{"/x/notes.Txt"},
         "",
         {"Cannot open dropped file /x/notes.Txt (.Txt files are not supported)"}},
        {{"/x/README"}, "", {"Cannot open dropped file /x/README ( files are not supported)"}},
        {{"/x/a.pak/README"},
         "",
         {"Cannot open dropped file /x/a.pak/README ( files are not supported)"}},
        {{pak, upper}, "", {}},
        {{}, "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.paths.empty() ? "none" : c.paths.front());
        localOptions = localOptions_t{};
        TForm_Main& f = Show();
        f.DropFiles(c.paths);
        FinishOpen(f);
        const Lines log = Log();
        if (c.opened.empty()) {
            EXPECT_FALSE(f.Archive().IsOpen());
            // When nothing opens, the whole log must be the drop's own lines. After an open, only
            // the first two lines are compared, since the archive's summary follows them.
            EXPECT_EQ(log, c.log);
        } else {
            EXPECT_EQ(f.Archive().GetFilePath(), c.opened);
            ASSERT_FALSE(log.empty());
            EXPECT_EQ(log.front(), c.log.front());
            EXPECT_EQ(log[1], "Loaded " + c.opened);
        }
    }
}

// A drop without a drag in progress: the window's handler gets the event directly.
class DropTarget : public TForm_Main {
  public:
    using TForm_Main::dropEvent;
    using TForm_Main::TForm_Main;
};

TEST_F(FormMainTest, DropEventHandsOverLocalFilesOnly) {
    // A window of its own and not the fixture's, because the test needs the type that makes
    // dropEvent callable. It ends with the test body, still before TearDown takes the settings
    // folder away.
    DropTarget f(services, {});
    f.show();
    FinishOpen(f);
    const std::string pak = Sample();
    auto drop = [&](const QList<QUrl>& urls) {
        // The event keeps only a pointer to this data, so the data has to live until dropEvent has
        // returned. Both are local to the lambda, which works because the handler is called
        // directly and not through the event queue.
        QMimeData data;
        data.setUrls(urls);
        QDropEvent event(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        f.dropEvent(&event);
        FinishOpen(f);
    };
    // This address ends in .pak as well, so it is turned down for not being a local file and not
    // for its extension.
    drop({QUrl("https://example.invalid/a.pak")});
    EXPECT_FALSE(f.Archive().IsOpen());
    drop({QUrl::fromLocalFile(QString::fromStdString(pak))});
    EXPECT_EQ(f.Archive().GetFilePath(), pak);
}

TEST_F(FormMainTest, CommandLineOpensOnlyANonEmptyFirstArgument) {
    const std::string a = Sample("a.pak");
    const std::string b = Sample("b.pak");
    struct Case {
        std::vector<std::string> args;
        std::string opened;
    };
    // Only the first argument counts: {b, a} opens b and leaves a alone. No case may bring up a
    // message box, which is checked once after the loop since the fake collects them across all
    // the windows.
    const Case cases[] = {{{}, ""}, {{""}, ""}, {{"", a}, ""}, {{a}, a}, {{b, a}, b}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.size());
        TForm_Main& f = Show(c.args);
        EXPECT_EQ(f.Archive().GetFilePath(), c.opened);
        EXPECT_EQ(f.Archive().IsOpen(), !c.opened.empty());
    }
    EXPECT_TRUE(services.messages.empty());
}

// A failure at start-up takes the same way as one from the dialog: one box and one log line with
// the same text. The window still comes up, in the state of a start without an archive.
TEST_F(FormMainTest, CommandLineWithAMissingFileShowsTheFailure) {
    const std::string missing = dir.File("missing.pak");
    TForm_Main& f = Show({missing});
    ASSERT_EQ(services.messages.size(), 1u);
    EXPECT_EQ(services.messages[0].text, missing + " does not exist");
    EXPECT_EQ(services.messages[0].caption, "Open PAK Failed");
    EXPECT_EQ(Log(), Lines{missing + " does not exist"});
    ExpectNoArchiveShown(f);
}

// A settings file that is a folder used to stop start-up with a library error before the
// archive of the command line was opened.
TEST_F(FormMainTest, SettingsFileThatIsAFolderStillOpensTheCommandLineArchive) {
    // Puts a folder where the settings file belongs, so reading it as a file cannot work. This has
    // to happen before Show, which builds the window that loads the options.
    std::filesystem::create_directories(config.File("tarnwell/Tovrel.json"));
    const std::string pak = Sample();
    TForm_Main& f = Show({pak});
    EXPECT_EQ(f.Archive().GetFilePath(), pak);
    EXPECT_TRUE(f.Archive().IsOpen());
    const Lines log = Log();
    ASSERT_FALSE(log.empty());
    // The complaint is expected as the very first line, before those of the archive, which shows
    // that the settings are read before the command line is acted on.
    EXPECT_EQ(log[0], "Settings file " + config.File("tarnwell/Tovrel.json") +
                          " is not a regular file: defaults used");
    // Closing saves the options: the folder in the settings file's place is left as it is.
    form.reset();
    EXPECT_TRUE(std::filesystem::is_directory(config.File("tarnwell/Tovrel.json")));
}

TEST_F(FormMainTest, TreeFollowsTheByteOrderOfFolderStringsAndMergesLetterCase) {
    const std::string p = WriteArchive(dir, "tree.pak",
                                       {{"top.txt"},
                                        {"textures/lower.dds"},
                                        {"Textures/upper.dds"},
                                        {"Zeta/z.txt"},
                                        {"alpha/a.txt"},
                                        {"a.b/x.txt"},
                                        {"a/x.txt"},
                                        {"a0/x.txt"},
                                        {"a//b/x.txt"},
                                        {"m\\n\\x.txt"},
                                        {"r/r/x.txt"},
                                        {"models/chars/hero.mdl"}});
    TForm_Main& f = Show({p});
    // Byte order puts capitals before small letters, hence Textures and Zeta first, and "." (0x2E)
    // before "/" (0x2F) before "0" (0x30), hence a.b, a, a0. The doubled slash in a//b makes no
    // extra level, a backslash separates folders like a slash, and r/r stays two nodes because
    // only siblings merge.
    EXPECT_EQ(TreeLines(f),
              (Lines{"/", "  Textures", "  Zeta", "  a.b", "  a", "    b", "  a0", "  alpha", "  m",
                     "    n", "  models", "    chars", "  r", "    r"}));
    // Nodes are numbered from the top of the printed tree downwards, children right after their
    // parent: b below a is the sixth line, so node 5, and the inner r is the last, node 13.
    EXPECT_EQ(f.NodeData(1).path, "Textures/");
    EXPECT_EQ(f.NodeData(5).path, "a/b/");
    EXPECT_EQ(f.NodeData(13).path, "r/r/");
    EXPECT_EQ(f.SelectedNodeIndex(), 0);
    EXPECT_EQ(RowCaptions(f), Lines{"top.txt"});

    // One node lists the files of both spellings.
    f.TreeView_Folders->setCurrentIndex(FolderAt(f, 1));
    EXPECT_EQ(RowCaptions(f), (Lines{"lower.dds", "upper.dds"}));
    EXPECT_EQ(f.Label_CurrentPath->text(), "Textures/");
    EXPECT_EQ(f.Label_CurrentFilePath->text(), "Textures/lower.dds");
}

// One very deep path used to use up the tree's budget and hide "zzz/" without a word.
TEST_F(FormMainTest, TreeAtItsPathBudgetSaysSoInOneLogLineAndKeepsLaterFolders) {
    // Turned off so that the view is not also asked to expand a chain of thousands of nested
    // nodes.
    StoreOptions([](localOptions_t& o) { o.fullyExpandTree = false; });
    std::string deep;
    for (int i = 0; i < 16000; ++i) deep += "a/";
    TForm_Main& f = Show({WriteArchive(dir, "deep.pak", {{deep + "f"}, {"zzz/f"}})});
    ASSERT_TRUE(f.Archive().IsOpen());
    const Lines log = Log();
    // Exactly one line is expected, however many of the 16000 folders are left out. The check
    // after it looks at the last node: zzz/ sorts behind the whole chain of a/ and must still be
    // there.
    EXPECT_EQ(std::count_if(log.begin(), log.end(),
                            [](const std::string& line) {
                                return line.find(" deeply nested folders are not shown") !=
                                       std::string::npos;
                            }),
              1);
    EXPECT_EQ(f.NodeData(f.NodeCount() - 1).path, "zzz/");
}

TEST_F(FormMainTest, ExpandTreeTogglesTheOptionTheButtonAndTheTree) {
    StoreOptions([](localOptions_t& o) { o.fullyExpandTree = false; });
    TForm_Main& f = Show({Sample()});
    QTreeView* tree = f.TreeView_Folders;
    // These plain model indexes are used across both toggles. That holds as long as the toggle
    // only expands or collapses the view; if it rebuilt the model, they would have to be fetched
    // again.
    const QModelIndex root = FolderAt(f, 0);
    const QModelIndex textures = FolderAt(f, 3);
    EXPECT_FALSE(f.ToolButton_ExpandTree->isChecked());
    EXPECT_FALSE(tree->isExpanded(root));

    f.ToolButton_ExpandTree->click();
    EXPECT_TRUE(localOptions.fullyExpandTree);
    EXPECT_TRUE(f.ToolButton_ExpandTree->isChecked());
    EXPECT_TRUE(f.ExpandTree1->isChecked());
    EXPECT_TRUE(tree->isExpanded(root));
    EXPECT_TRUE(tree->isExpanded(textures));

    // Switched on by the button and off by the action, so each is seen to change the option, the
    // other control and the tree.
    f.ExpandTree1->trigger();
    EXPECT_FALSE(localOptions.fullyExpandTree);
    EXPECT_FALSE(f.ToolButton_ExpandTree->isChecked());
    EXPECT_FALSE(tree->isExpanded(root));
    EXPECT_EQ(f.SelectedNodeIndex(), 0);

    // With no archive the toggle still works on the option: it was off, so one trigger leaves the
    // action checked, and the tree stays without nodes.
    f.CloseArchive();
    f.ExpandTree1->trigger();
    EXPECT_TRUE(f.ExpandTree1->isChecked());
    EXPECT_EQ(f.NodeCount(), 0);
}

TEST_F(FormMainTest, RowsShowNameSignedOffsetAndSizeAndUnsignedChecksumInDirectoryOrder) {
    const std::string p = WriteArchive(dir, "rows.pak",
                                       {{"textures/z.dds", 4, INT32_MIN, -2, 0xFFFFFFFFu},
                                        {"textures/ui/b.dds"},
                                        {"other/a.dds"},
                                        {"Textures/x.png", 4, 7, 9, 0},
                                        {"textures\\c.dds"},
                                        {"textures/"},
                                        {"root.txt"}});
    TForm_Main& f = Show({p});
    EXPECT_EQ(RowCaptions(f), Lines{"root.txt"});  // never the one stored with "\"
    EXPECT_TRUE(f.Label_CurrentPath->text().isEmpty());

    // "Textures/" sorts first and names the node of both spellings.
    const int textures = 1;
    ASSERT_EQ(f.NodeData(textures).path, "Textures/");
    f.TreeView_Folders->setCurrentIndex(FolderAt(f, textures));
    EXPECT_EQ(f.Label_CurrentPath->text(), "Textures/");
    // The entry "textures/" lists in the folder the tree made for it, with an empty name.
    ASSERT_EQ(RowCaptions(f), (Lines{"z.dds", "x.png", "c.dds", ""}));
    const TListItem& first = f.Files().List()->Item(0);
    // Offset and size are signed and grouped with commas, so the lowest 32-bit value shows as
    // -2,147,483,648. The checksum is unsigned and not grouped: 0xFFFFFFFF shows as 4294967295,
    // where a signed reading would give -1.
    EXPECT_EQ(first.subItems[0], "-2,147,483,648");
    EXPECT_EQ(first.subItems[1], "-2");
    EXPECT_EQ(first.subItems[2], "4294967295");
    EXPECT_EQ(first.data, 0);
    EXPECT_EQ(f.Files().List()->Item(1).subItems[0], "7");
    // A row's data is the entry's index in the directory, not the row number. Row 1 is x.png,
    // entry 3, because entries 1 and 2 lie in other folders; commands on a row depend on this to
    // find the right file.
    EXPECT_EQ(f.Files().List()->Item(1).data, 3);
    EXPECT_EQ(f.Files().List()->Item(2).data, 4);
    EXPECT_EQ(first.imageIndex, 0);  // useSystemIcons is off
}

TEST_F(FormMainTest, SwitchingTheViewKeepsTheSelectedRowAndChangingFolderSelectsTheFirst) {
    std::vector<TestEntry> entries;
    for (int i = 0; i < 200; ++i) entries.push_back({"many/f" + std::to_string(i) + ".txt"});
    entries.push_back({"other/o.txt"});
    TForm_Main& f = Show({WriteArchive(dir, "many.pak", entries)});
    f.TreeView_Folders->setCurrentIndex(FolderAt(f, 1));  // many
    f.Files().List()->SetItemIndex(150);
    f.Files().List()->MakeVisible(150);
    // The first visible row, noted to be compared after going to the gallery and back. More than
    // 100 is asserted so that the list is surely scrolled; a list resting at its top could not
    // show that the position was restored.
    const int top = f.Files().List()->TopItem();
    ASSERT_GT(top, 100);

    f.ToolButton_GalleryView->click();
    EXPECT_TRUE(localOptions.galleryView);
    EXPECT_TRUE(f.ToolButton_GalleryView->isChecked());
    EXPECT_TRUE(f.GalleryView1->isChecked());
    EXPECT_EQ(f.Files().List()->ViewStyle(), TViewStyle::vsIcon);
    EXPECT_EQ(f.Files().List()->IconView()->palette().color(QPalette::Base),
              GalleryBackground(f.palette()));
    EXPECT_EQ(f.Files().List()->ItemIndex(), 150);
    // The gallery has its own layout and scroll position, so keeping the selection is not enough:
    // the selected item must also lie wholly within the visible area.
    EXPECT_TRUE(
        f.Files().List()->IconView()->viewport()->rect().contains(f.Files().List()->ItemRect(150)));

    f.GalleryView1->trigger();
    EXPECT_FALSE(localOptions.galleryView);
    EXPECT_EQ(f.Files().List()->ViewStyle(), TViewStyle::vsReport);
    EXPECT_EQ(f.Files().List()->ItemIndex(), 150);
    EXPECT_EQ(f.Files().List()->TopItem(), top);

    // Row 150 does not exist in this folder of one file. Unlike a change of view, a change of
    // folder starts again at the first row.
    f.TreeView_Folders->setCurrentIndex(FolderAt(f, 2));  // other
    EXPECT_EQ(f.Files().List()->ItemIndex(), 0);
}

TEST_F(FormMainTest, SystemIconsGiveRowsTheIconOfTheirFileType) {
    StoreOptions([](localOptions_t& o) { o.useSystemIcons = true; });
    TForm_Main& f = Show({WriteArchive(dir, "icons.pak", {{"a.txt"}, {"b.TXT"}, {"c.png"}})});
    ASSERT_GT(f.Files().BaseIconCount(), 0);
    // The lists hold one image more than there are file-type icons: image 0 is the one rows get
    // when file-type icons are off, and the types take 1 up to BaseIconCount. This is why the
    // index of a .txt row is checked against 1 and BaseIconCount.
    EXPECT_EQ(f.Files().LargeIcons().Count(), f.Files().BaseIconCount() + 1);
    EXPECT_EQ(f.Files().SmallIcons().Count(), f.Files().BaseIconCount() + 1);
    EXPECT_EQ(Log().front(), "Loaded system icons");
    const TListItem& txt = f.Files().List()->Item(0);
    EXPECT_GE(txt.imageIndex, 1);
    EXPECT_LE(txt.imageIndex, f.Files().BaseIconCount());
    EXPECT_EQ(txt.overlayIndex, 0);
    // .txt and .TXT share one image, so the type is looked up without regard to letter case, while
    // .png gets a different one.
    EXPECT_EQ(f.Files().List()->Item(1).imageIndex, txt.imageIndex);
    EXPECT_NE(f.Files().List()->Item(2).imageIndex, txt.imageIndex);
}

TEST_F(FormMainTest, SavedPlacementIsAppliedAndStoredAgainAtClose) {
    // The stored order is top, left, width, height, state, but QRect takes left first. So {40, 30,
    // 700, 500, 0} is expected as QRect(30, 40, 700, 500).
    StoreOptions([](localOptions_t& o) { o.mainForm = {40, 30, 700, 500, 0}; });
    TForm_Main& f = Show();
    EXPECT_EQ(f.geometry(), QRect(30, 40, 700, 500));
    f.resize(720, 510);
    f.close();
    // Wiped before loading, so the values checked come from the file written at the close and not
    // from what the window left in memory.
    localOptions = localOptions_t{};
    LoadOptions();
    EXPECT_EQ(localOptions.mainForm.WindowState, 0);
    EXPECT_EQ(localOptions.mainForm.width, 720);
    EXPECT_EQ(localOptions.mainForm.height, 510);
    EXPECT_EQ(localOptions.mainForm.left, f.geometry().left());
}

// A window left partly above or beside the screen is stored fitted into it; one left on no
// screen at all is not stored, so the next run opens at the place stored before.
TEST_F(FormMainTest, PlacementOffTheScreenIsNotStored) {
    struct Case {
        QPoint left;    // where the window is left
        QPoint stored;  // where its frame is stored: -1 for the frame's edge at the screen's
        bool kept;      // the place stored before is kept
    } cases[] = {
        {QPoint(100, -40), QPoint(100, -1), false},
        {QPoint(-300, 200), QPoint(-1, 200), false},
        {QPoint(-5000, -5000), QPoint(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.left.x());
        StoreOptions([](localOptions_t& o) { o.mainForm = {40, 30, 900, 600, 0}; });
        TForm_Main& f = Show();
        ASSERT_EQ(f.geometry(), QRect(30, 40, 900, 600));
        f.move(c.left);
        QCoreApplication::processEvents();
        // Both rectangles are taken before the close, as the expected values are worked out from
        // where the window was left. Their difference is the width of the window's border and the
        // height of its title bar.
        const QRect frame = f.frameGeometry(), client = f.geometry();
        f.close();
        localOptions = localOptions_t{};
        LoadOptions();
        const auto& place = localOptions.mainForm;
        const QRect stored(place.left, place.top, place.width, place.height);
        if (c.kept) {
            EXPECT_EQ(stored, QRect(30, 40, 900, 600));
        } else {
            EXPECT_EQ(stored.size(), client.size());
            // The size is stored unchanged and only the position is fitted. At the screen's edge
            // it is the frame that touches 0, so the stored client position equals the border:
            // with a border 4 wide, left becomes 4, and without one 0. A side that was on the
            // screen keeps its position.
            EXPECT_EQ(stored.left(),
                      c.stored.x() < 0 ? client.left() - frame.left() : client.left());
            EXPECT_EQ(stored.top(), c.stored.y() < 0 ? client.top() - frame.top() : client.top());
        }
        // The window is destroyed before the next round stores its options, so that its own save
        // cannot replace them.
        form.reset();
    }
}

TEST_F(FormMainTest, PlacementAppliesTheStateBeforeTheBounds) {
    // The last number is the window state, where 2 stands for maximised and 0 for normal, as the
    // checks here and in the tests above show.
    StoreOptions([](localOptions_t& o) { o.mainForm = {10, 10, 600, 400, 2}; });
    TForm_Main& f = Show();
    // Bounds applied after the state do not take a maximised window out of its state.
    EXPECT_TRUE(f.windowState() & Qt::WindowMaximized);
    f.close();
    localOptions = localOptions_t{};
    LoadOptions();
    EXPECT_EQ(localOptions.mainForm.WindowState, 2);
}

TEST_F(FormMainTest, BoundsOnNoScreenAreNotApplied) {
    StoreOptions([](localOptions_t& o) { o.mainForm = {-5000, -5000, 700, 500, 0}; });
    TForm_Main& f = Show();
    // 968 is the designed width, the same as on a first start, and not the stored 700. Bounds that
    // lie on no screen are dropped as a whole, the size along with the position.
    EXPECT_EQ(f.centralWidget()->width(), 968);
    EXPECT_GT(f.geometry().left(), -5000);
}

TEST_F(FormMainTest, FirstStartKeepsTheDesignedPlacement) {
    TForm_Main& f = Show();
    EXPECT_EQ(f.centralWidget()->width(), 968);
    EXPECT_FALSE(f.windowState() & (Qt::WindowMaximized | Qt::WindowMinimized));
}

// The status bar of a narrow window with a job under way (as JobStarted and JobProgressed show
// it): every part stays inside the bar, none overlaps another, the progress bar and the Cancel
// button keep their size, and a text that does not fit is elided on whole characters with the
// full text in its tooltip. ui_status_bar_scale_2 runs it at a device pixel ratio of 2.
TEST_F(FormMainTest, NarrowStatusBarElidesTheTotalsAndKeepsTheJobWhole) {
    TForm_Main& f = Show({Sample()});
    auto* jobTitle = f.findChild<TElidedLabel*>("Status_Job");
    auto* jobBar = f.findChild<QProgressBar*>("Progress_Job");
    auto* cancel = f.findChild<QPushButton*>("Button_CancelJob");
    ASSERT_TRUE(jobTitle && jobBar && cancel);
    // No job is running: the parts are filled and shown by hand, with long texts, so that the
    // layout can be checked without the timing of a real job.
    jobTitle->setText("Validate Folder textures/ui/ (2 more queued)");
    jobTitle->show();
    jobBar->setFormat("1234567 / 1234567 files, 1023.9 MiB");
    jobBar->setTextVisible(true);
    jobBar->show();
    cancel->show();
    const QStatusBar* bar = f.statusBar();
    const QString scale = QString::number(f.devicePixelRatioF());
    // Guards the run at ratio 2: if the scale factor were set but had no effect, the test would
    // pass without having tried that ratio.
    if (qEnvironmentVariable("QT_SCALE_FACTOR") == "2") {
        EXPECT_EQ(f.devicePixelRatioF(), 2.0);
    }

    // The narrow width has to come last, because the check after the loop reads the folder text in
    // the state this loop leaves and expects it shortened.
    for (int width : {1200, 640}) {
        SCOPED_TRACE("width " + std::to_string(width) + " at ratio " + scale.toStdString());
        f.resize(width, 600);
        QCoreApplication::processEvents();
        ASSERT_LE(bar->width(), width);
        std::vector<QWidget*> parts;
        // Direct children only, since a widget inside one of the parts would count as overlapping
        // its parent. Hidden parts take no room and are left out, and the minimum of six keeps the
        // loop below from passing on an almost empty bar.
        for (QWidget* part : bar->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            if (part->isVisible()) parts.push_back(part);
        }
        ASSERT_GE(parts.size(), 6u);
        for (size_t i = 0; i < parts.size(); ++i) {
            const QRect r = parts[i]->geometry();
            const std::string name = parts[i]->objectName().toStdString();
            EXPECT_GE(r.left(), 0) << name;
            // QRect's right() is left + width - 1, so a part that ends exactly at the edge of a
            // bar 640 wide has 639 here.
            EXPECT_LE(r.right(), bar->width() - 1) << name;
            for (size_t j = i + 1; j < parts.size(); ++j) {
                EXPECT_FALSE(r.intersects(parts[j]->geometry()))
                    << name << " overlaps " << parts[j]->objectName().toStdString();
            }
            if (auto* label = qobject_cast<TElidedLabel*>(parts[i])) {
                const QString shown = label->ShownText();
                EXPECT_LE(label->fontMetrics().horizontalAdvance(shown),
                          label->contentsRect().width())
                    << name;
                if (shown != label->text()) {
                    // 0x2026 is the ellipsis, a single character. With it chopped off, the rest
                    // must be a beginning of the full text, so the label may cut at the end but
                    // not change or drop anything before it.
                    EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << name;
                    EXPECT_TRUE(label->text().startsWith(shown.chopped(1))) << name;
                    EXPECT_EQ(label->toolTip(), label->text()) << name;
                } else {
                    EXPECT_TRUE(label->toolTip().isEmpty()) << name;
                }
            }
        }
        // The progress bar is held at its minimum width in both rounds, and that width must have
        // room for its whole text: when space runs short the labels shrink, not the bar or the
        // button.
        EXPECT_EQ(jobBar->width(), jobBar->minimumWidth());
        EXPECT_GE(jobBar->width(), jobBar->fontMetrics().horizontalAdvance(jobBar->text()));
        EXPECT_GE(cancel->width(), cancel->sizeHint().width());
        // The sum of the two files in the root, and the same at both widths: StatusTexts gives the
        // full text even while the label shows a shortened one.
        EXPECT_EQ(f.StatusTexts()[0], "Folder: 2 files, 8 bytes");
    }
    // Narrow, the totals gave way; wide, everything shows whole.
    EXPECT_NE(f.findChild<TElidedLabel*>("Status_Folder")->ShownText().toStdString(),
              f.StatusTexts()[0]);
}

// Run on a small screen by the ctest entry ui_first_start_small_screen.
// On a light and on a dark palette, and when the palette changes while the window is open:
// the gallery's background is a grey of the palette's own kind, the filter's placeholder is
// readable, and the toolbar's symbolic icons (Close, Exit) are drawn in the palette's text
// colour.
TEST_F(FormMainTest, ColoursFollowTheLightOrDarkPalette) {
    // The palette belongs to the whole application, so it is kept to be put back at the end;
    // otherwise later tests in this process would run with the last one set here.
    const QPalette original = QApplication::palette();
    QPalette dark(QColor(0x35, 0x35, 0x35), QColor(0x2A, 0x2A, 0x2A));
    dark.setColor(QPalette::Base, QColor(0x1E, 0x1E, 0x1E));
    dark.setColor(QPalette::Text, QColor(0xEE, 0xEE, 0xEE));
    dark.setColor(QPalette::WindowText, QColor(0xEE, 0xEE, 0xEE));
    // As a theme that sets no placeholder colour of its own leaves it: dark grey.
    dark.setColor(QPalette::PlaceholderText, QColor(0, 0, 0, 128));
    QPalette light(QColor(0xEF, 0xEF, 0xEF), QColor(0xEF, 0xEF, 0xEF));
    light.setColor(QPalette::Base, Qt::white);
    light.setColor(QPalette::Text, Qt::black);
    light.setColor(QPalette::WindowText, Qt::black);
    // The lightness of the icon's visible pixels, on average.
    const auto iconLightness = [](const QIcon& icon) {
        const QImage image = icon.pixmap(24, 24).toImage().convertToFormat(QImage::Format_ARGB32);
        long long sum = 0, count = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                // Pixels less than half opaque are the icon's background or its soft edges.
                // Counting them would pull the average away from the colour the symbol is drawn
                // in.
                if (pixel.alpha() < 128) continue;
                sum += pixel.lightness();
                ++count;
            }
        }
        // An icon without visible pixels gives -1. The callers assert at least 0, or an empty icon
        // would pass as a dark one on the light palette.
        return count ? static_cast<int>(sum / count) : -1;
    };
    struct Case {
        const char* name;
        const QPalette* palette;
        bool dark;
        bool whileOpen;
    } cases[] = {
        {"light", &light, false, false},
        {"dark", &dark, true, false},
        {"dark once open", &dark, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The third case builds the window on the light palette and switches only after Show, so
        // colours worked out once while the window was built would be found wrong.
        QApplication::setPalette(c.whileOpen ? light : *c.palette);
        StoreOptions([](localOptions_t& o) { o.galleryView = true; });
        TForm_Main& f = Show({Sample()});
        if (c.whileOpen) QApplication::setPalette(*c.palette);
        // Lets the window handle the palette change and repaint before its colours are read.
        QCoreApplication::processEvents();
        const QColor base = c.palette->color(QPalette::Base);

        const QListView* gallery = f.Files().List()->findChild<QListView*>();
        ASSERT_TRUE(gallery && gallery->isVisible());
        const QColor background = gallery->palette().color(QPalette::Base);
        EXPECT_EQ(background.lightness() < 128, c.dark) << background.name().toStdString();
        // Together with the check above, this leaves a band for the grey. On the dark palette the
        // base 0x1E has lightness 30, so the background must lie between 71 and 127; on the light
        // one the base is 255, so between 128 and 214.
        EXPECT_GT(std::abs(background.lightness() - base.lightness()), 40);

        const auto* filter = f.findChild<QLineEdit*>("Edit_Filter");
        ASSERT_TRUE(filter);
        const QColor placeholder = filter->palette().color(QPalette::PlaceholderText);
        // On the dark palette this asks for more than 110. The black placeholder set there has
        // lightness 0, only 30 away from the base, so the window passes only if it chooses a
        // colour of its own.
        EXPECT_GT(std::abs(placeholder.lightness() - base.lightness()), 80)
            << placeholder.name().toStdString();

        for (const char* name : {"ClosePAK1", "Close1"}) {
            const auto* action = f.findChild<QAction*>(name);
            ASSERT_TRUE(action) << name;
            const int lightness = iconLightness(action->icon());
            ASSERT_GE(lightness, 0) << name;
            // The text colours are far apart, lightness 238 on dark and 0 on light. The limits of
            // 160 and 100 leave room for soft edges but not for an icon kept from the other
            // palette.
            if (c.dark) {
                EXPECT_GT(lightness, 160) << name;
            } else {
                EXPECT_LT(lightness, 100) << name;
            }
        }
        form.reset();
    }
    QApplication::setPalette(original);
}

// ui_first_start_small_screen and ui_first_start_scale_2 run it on a screen smaller than the
// designed window: it opens maximised, with the preview pane too, and no larger than the screen.
TEST_F(FormMainTest, FirstStartFitsTheScreen) {
    StoreOptions([](localOptions_t& o) { o.previewPane = true; });
    TForm_Main& f = Show();
    const QRect area = f.screen()->availableGeometry();
    // Skipped only when the screen is large in both directions. If either the width or the height
    // is short, the designed window does not fit and the test goes on.
    if (area.width() > 1000 && area.height() > 800) {
        GTEST_SKIP() << "the screen holds the designed window; ui_first_start_small_screen "
                        "runs this on a small one";
    }
    QCoreApplication::processEvents();
    EXPECT_TRUE(f.windowState() & Qt::WindowMaximized);
    // Compared with the available area, which leaves out panels and task bars, and with the frame,
    // so that the title bar has to fit as well.
    EXPECT_TRUE(area.contains(f.frameGeometry()))
        << f.frameGeometry().width() << "x" << f.frameGeometry().height() << " on " << area.width()
        << "x" << area.height();
    EXPECT_TRUE(f.Preview().isVisible());
}

}  // namespace
