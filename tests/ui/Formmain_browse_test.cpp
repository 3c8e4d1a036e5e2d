// The window for real work: many files at once, finding, sorting, the status bar, recent
// archives, hostile names, programs that are never opened, jobs off the GUI thread, and a
// placement that fits the screen.
#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTableView>
#include <QTreeView>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "archive/Vx9pakfile.h"
#include "support/Options.h"
#include "tests/fixtures/Namefiltercases.h"
#include "tests/ui/Commandtesthelpers.h"
#include "tests/ui/Uitesthelpers.h"
#include "ui/Filelistpanel.h"
#include "ui/Formmain.h"
#include "ui/Formmainlayout.h"
#include "ui/Jobrunner.h"
#include "ui/Listview.h"
#include "ui/Placement.h"
#include "ui/Translations.h"

namespace {

namespace fs = std::filesystem;

class BrowseServices : public FakeUiServices {
  public:
    bool OpenLocalPath(const std::string& path) override {
        FakeUiServices::OpenLocalPath(path);
        return desktopOpens;
    }
    bool desktopOpens = true;
};

class Browse : public ::testing::Test {
  protected:
    void Open(const std::string& archive) { form = OpenWindow(services, archive); }
    std::vector<std::string> Rows() const {
        std::vector<std::string> rows;
        for (int i = 0; i < form->Files().List()->Count(); ++i) {
            rows.push_back(form->Files().List()->Item(i).caption.toStdString());
        }
        return rows;
    }
    void Type(const std::string& text) {
        form->findChild<QLineEdit*>("Edit_Filter")->setText(QString::fromStdString(text));
    }
    void WholeArchive(bool on) {
        form->findChild<QCheckBox*>("CheckBox_WholeArchive")->setChecked(on);
    }
    void ClickHeader(int column) {
        emit form->Files().List()->ReportView()->horizontalHeader()->sectionClicked(column);
    }
    void Select(const std::string& folder, const std::string& name) {
        SelectFile(*form, folder, name);
    }
    // Lets queued jobs run to their end.
    void WaitForJobs() {
        QElapsedTimer clock;
        clock.start();
        while (form->Jobs().Busy() && clock.elapsed() < 20000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        ASSERT_FALSE(form->Jobs().Busy());
    }
    std::vector<LogLine> Log() const { return LogLines(form->RichEdit_Log); }

    Sandbox sandbox;
    BrowseServices services;
    std::unique_ptr<TForm_Main> form;
};

std::string Sample(const TempDir& dir) {
    return WritePak(dir, "data.pak",
                    {{"tex10.dds", Bytes("aaaaaaaaaa")},
                     {"tex2.dds", Bytes("bb")},
                     {"Tex1.DDS", Bytes("ccc")},
                     {"ui_01.png", Bytes("d")},
                     {"ui_1.png", Bytes("eeee")},
                     {"notes.txt", Bytes("ffffff")},
                     {"levels/one/ui_02.png", Bytes("g")},
                     {"levels/two/readme.txt", Bytes("hh")}},
                    false);
}

TEST_F(Browse, FilterMatchesSubstringsAndWildcardsAndEscapeClearsIt) {
    Open(Sample(sandbox.Work()));
    Type("TEX");
    EXPECT_EQ(Rows(), (std::vector<std::string>{"tex10.dds", "tex2.dds", "Tex1.DDS"}));
    Type("*.dds");
    EXPECT_EQ(Rows().size(), 3u);
    Type("ui_??.png");
    EXPECT_EQ(Rows(), std::vector<std::string>{"ui_01.png"});
    EXPECT_EQ(form->Files().List()->ItemIndex(), 0);
    EXPECT_EQ(form->Label_CurrentFilePath->text().toStdString(), "ui_01.png");

    QLineEdit* edit = form->findChild<QLineEdit*>("Edit_Filter");
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(edit, &escape);
    EXPECT_TRUE(edit->text().isEmpty());
    EXPECT_EQ(Rows().size(), 6u);
}

// The filter picks what tovrel-cli's --glob picks, on the table both are held to: over the
// whole archive, and within a folder.
TEST_F(Browse, FilterAgreesWithTheSharedFilterTable) {
    std::vector<ArchiveFile> files;
    for (const std::string& path : kFilterPaths) files.push_back({path, Bytes("x")});
    files.push_back({kNamelessPath, Bytes("x")});
    Open(WritePak(sandbox.Work(), "table.pak", files, false));
    const auto picks = [&] {
        std::vector<int> rows;
        for (int i = 0; i < form->Files().List()->Count(); ++i) {
            rows.push_back(static_cast<int>(form->Files().List()->Data(i)));
        }
        std::sort(rows.begin(), rows.end());
        return rows;
    };
    WholeArchive(true);
    for (const FilterCase& c : kFilterCases) {
        if (c.pattern.empty()) continue;  // no search: the folder's rows
        SCOPED_TRACE(c.pattern);
        Type(c.pattern);
        EXPECT_EQ(picks(), c.picks);
    }
    // Within a folder the same rule keeps its rows: levels/one/ui_02.png by name and by path.
    WholeArchive(false);
    Type("");
    ASSERT_TRUE(SelectFolder(*form, "levels/one/"));
    for (const char* pattern : {"ui_??.png", "*/one/*", "LEVELS\\ONE"}) {
        SCOPED_TRACE(pattern);
        Type(pattern);
        EXPECT_EQ(picks(), std::vector<int>{0});
    }
    Type("UI/");
    EXPECT_TRUE(picks().empty());
}

TEST_F(Browse, WholeArchiveSearchListsHitsWithTheirFolderAndShowsThemInTheirFolder) {
    Open(Sample(sandbox.Work()));
    WholeArchive(true);
    Type("ui_0");
    EXPECT_EQ(Rows(), (std::vector<std::string>{"ui_01.png", "ui_02.png"}));
    EXPECT_FALSE(form->Files().List()->ReportView()->isColumnHidden(4));
    EXPECT_EQ(form->Files().List()->Item(1).subItems[3].toStdString(), "levels/one/");

    // A hit acts as a row of its folder does.
    form->Files().List()->SetItemIndex(1);
    EXPECT_EQ(form->Label_CurrentFilePath->text().toStdString(), "levels/one/ui_02.png");
    DoubleClickRow(*form);
    FinishEntryRead(*form);
    EXPECT_EQ(services.openedPaths,
              std::vector<std::string>{sandbox.CacheFolder() + "data.pak/levels/one/ui_02.png"});

    const int entry = form->Files().SelectedEntries().front();
    ASSERT_TRUE(form->ShowEntryInFolder(entry));
    EXPECT_EQ(form->GetSelectedFolderPath(), "levels/one/");
    EXPECT_EQ(Rows(), std::vector<std::string>{"ui_02.png"});
    EXPECT_EQ(form->Files().List()->ItemIndex(), 0);
    EXPECT_TRUE(form->Files().List()->ReportView()->isColumnHidden(4));
}

// The hits' Folder column shows right after Name, both within the list's view of the usual
// window, whatever width the user had given Name; when the search ends the columns return to
// the widths and places they had, and the options keep the user's widths all along. A width
// the user sets while the hits show stays.
TEST_F(Browse, WholeArchiveHitsShowTheirFolderBesideTheNameThenTheLayoutReturns) {
    Open(Sample(sandbox.Work()));
    QTableView* table = form->Files().List()->ReportView();
    QHeaderView* header = table->horizontalHeader();
    const int room = table->viewport()->width();
    struct Case {
        const char* name;
        int nameWidth;
        int folderWidth;
    };
    for (const Case& c : {Case{"designed widths", 250, 200}, Case{"wide name", 900, 200},
                          Case{"wide folder", 250, 700}, Case{"narrow both", 120, 130}}) {
        SCOPED_TRACE(c.name);
        header->resizeSection(kColumnName, c.nameWidth);
        header->resizeSection(kColumnFolder, c.folderWidth);
        const std::vector<int> widths = form->Files().List()->ColumnWidths();

        WholeArchive(true);
        Type("ui_0");
        ASSERT_FALSE(table->isColumnHidden(kColumnFolder));
        EXPECT_EQ(header->visualIndex(kColumnName), 0);
        EXPECT_EQ(header->visualIndex(kColumnFolder), 1);
        EXPECT_EQ(table->horizontalScrollBar()->value(), 0);
        for (int column : {kColumnName, kColumnFolder}) {
            EXPECT_GE(header->sectionViewportPosition(column), 0) << column;
            EXPECT_LE(header->sectionViewportPosition(column) + header->sectionSize(column), room)
                << column;
            EXPECT_GE(header->sectionSize(column), std::min({c.nameWidth, c.folderWidth, room / 3}))
                << column;
        }
        // The options keep the user's widths, not the fitted ones.
        std::vector<int> kept = widths;
        kept[kColumnFolder] = c.folderWidth;  // a hidden column counts 0
        EXPECT_EQ(form->Files().List()->ColumnWidths(), kept);
        Type("ui_");  // more hits of the same search leave the columns as they are
        EXPECT_EQ(header->visualIndex(kColumnFolder), 1);

        WholeArchive(false);
        EXPECT_TRUE(table->isColumnHidden(kColumnFolder));
        EXPECT_EQ(header->visualIndex(kColumnFolder), kColumnFolder);
        EXPECT_EQ(form->Files().List()->ColumnWidths(), widths);
        for (int column = 0; column <= kColumnFolder; ++column) {
            EXPECT_EQ(table->columnWidth(column), widths[static_cast<size_t>(column)]) << column;
        }
        Type("");
    }

    // Name made wider by the user while the hits show keeps that width.
    header->resizeSection(kColumnName, 900);
    WholeArchive(true);
    Type("ui_0");
    header->resizeSection(kColumnName, 333);
    WholeArchive(false);
    EXPECT_EQ(table->columnWidth(kColumnName), 333);
}

TEST_F(Browse, HeadersSortNaturallyReverseAndReturnToDirectoryOrder) {
    Open(Sample(sandbox.Work()));
    const std::vector<std::string> directory = Rows();
    ClickHeader(0);
    // ui_01 and ui_1 are equal numbers: their bytes decide.
    EXPECT_EQ(Rows(), (std::vector<std::string>{"notes.txt", "Tex1.DDS", "tex2.dds", "tex10.dds",
                                                "ui_01.png", "ui_1.png"}));
    ClickHeader(0);
    EXPECT_EQ(Rows().front(), "ui_1.png");
    ClickHeader(0);
    EXPECT_EQ(Rows(), directory);

    ClickHeader(2);  // size, as numbers: 1 < 2 < 10
    EXPECT_EQ(Rows(), (std::vector<std::string>{"ui_01.png", "tex2.dds", "Tex1.DDS", "ui_1.png",
                                                "notes.txt", "tex10.dds"}));
    EXPECT_EQ(form->Files()
                      .List()
                      ->ReportView()
                      ->model()
                      ->index(0, 2)
                      .data(Qt::TextAlignmentRole)
                      .value<Qt::Alignment>() &
                  Qt::AlignRight,
              Qt::AlignRight);
}

// Sorting puts the model's rows in order: the selected rows stay selected, a filter keeps the
// order, and rows listed later (a search's hits) come sorted.
TEST_F(Browse, ASortKeepsTheSelectionAndHoldsThroughFilterAndSearch) {
    Open(Sample(sandbox.Work()));
    Select("/", "tex2.dds");
    form->Files().List()->SetSelected(RowOf(*form, "notes.txt"), true);
    ClickHeader(2);  // size: ui_01 1, tex2 2, Tex1 3, ui_1 4, notes 6, tex10 10
    EXPECT_EQ(Rows(), (std::vector<std::string>{"ui_01.png", "tex2.dds", "Tex1.DDS", "ui_1.png",
                                                "notes.txt", "tex10.dds"}));
    EXPECT_EQ(form->Files().List()->SelectedRows(), (std::vector<int>{1, 4}));
    EXPECT_EQ(form->StatusTexts()[1], "Selected: 2 files, 8 bytes");
    EXPECT_EQ(form->Label_CurrentFilePath->text().toStdString(), "tex2.dds");

    Type("tex");
    EXPECT_EQ(Rows(), (std::vector<std::string>{"tex2.dds", "Tex1.DDS", "tex10.dds"}));
    ClickHeader(2);  // down
    EXPECT_EQ(Rows(), (std::vector<std::string>{"tex10.dds", "Tex1.DDS", "tex2.dds"}));
    ClickHeader(0);
    Type("ui_");
    WholeArchive(true);  // hits of every folder, by name
    EXPECT_EQ(Rows(), (std::vector<std::string>{"ui_01.png", "ui_1.png", "ui_02.png"}));
    ClickHeader(0);  // down
    EXPECT_EQ(Rows(), (std::vector<std::string>{"ui_02.png", "ui_1.png", "ui_01.png"}));
    ClickHeader(0);  // the order of the directory again
    EXPECT_EQ(Rows(), (std::vector<std::string>{"ui_01.png", "ui_1.png", "ui_02.png"}));
}

// A whole-archive search sorted by name: names in many folders keep the directory's order
// among them both ways, the order holds as the pattern narrows and widens, and another
// archive's hits are sorted by their own names.
TEST_F(Browse, SortedHitsFollowThePatternAndTheArchive) {
    std::vector<ArchiveFile> files;
    for (const char* folder : {"c/", "a/", "b/"}) {
        for (const char* name : {"p10.dat", "p9.dat", "q.dat"}) {
            files.push_back({std::string(folder) + name, Bytes(folder)});
        }
    }
    Open(WritePak(sandbox.Work(), "many.pak", files, false));
    WholeArchive(true);
    Type("p");
    ClickHeader(kColumnFolder);
    ClickHeader(kColumnName);
    const auto shown = [&] {
        std::vector<std::string> paths;
        for (int i = 0; i < form->Files().List()->Count(); ++i) {
            const TListItem& item = form->Files().List()->Item(i);
            paths.push_back(item.subItems[kColumnFolder - 1].toStdString() +
                            item.caption.toStdString());
        }
        return paths;
    };
    const std::vector<std::string> up = {"c/p9.dat",  "a/p9.dat",  "b/p9.dat",
                                         "c/p10.dat", "a/p10.dat", "b/p10.dat"};
    EXPECT_EQ(shown(), up);
    Type("p1");
    EXPECT_EQ(shown(), (std::vector<std::string>{"c/p10.dat", "a/p10.dat", "b/p10.dat"}));
    Type("p");
    EXPECT_EQ(shown(), up);
    ClickHeader(kColumnName);  // down: the names turn round, equal names do not
    EXPECT_EQ(shown(), (std::vector<std::string>{"c/p10.dat", "a/p10.dat", "b/p10.dat", "c/p9.dat",
                                                 "a/p9.dat", "b/p9.dat"}));

    ASSERT_TRUE(form->OpenArchive(
        WritePak(sandbox.Work(), "other.pak",
                 {{"p3", Bytes("3")}, {"p1", Bytes("1")}, {"p2", Bytes("2")}, {"d/p0", Bytes("0")}},
                 false)));
    FinishOpen(*form);
    WholeArchive(true);
    Type("p");
    EXPECT_EQ(Rows(), (std::vector<std::string>{"p3", "p2", "p1", "p0"}));
}

// Sizes in readable units with the exact bytes in their tooltips, the packed size (the
// entry's chunks in the file) and the packed share of the size, each sortable by its value.
TEST_F(Browse, SizesReadablyWithExactBytesPackedSizeAndRatio) {
    std::vector<uint8_t> noise(3000);
    uint32_t x = 1;
    for (uint8_t& b : noise) {
        x = x * 1103515245u + 12345u;
        b = static_cast<uint8_t>(x >> 24);
    }
    const std::string path = WritePak(sandbox.Work(), "sizes.pak",
                                      {{"even.txt", std::vector<uint8_t>(1536, 'a')},
                                       {"noise.bin", noise},
                                       {"one.txt", Bytes("1")}});
    Open(path);
    twVX9::vxPakFile archive;
    ASSERT_TRUE(archive.Open(path));
    ASSERT_TRUE(archive.IsCompressed());
    // The writer puts each entry's chunks right after the one before.
    const int64_t evenPacked = archive.GetEntry(1).GetOffset() - archive.GetEntry(0).GetOffset();
    ASSERT_GT(evenPacked, 4);
    ASSERT_LT(evenPacked, 1536 / 10);

    const QAbstractItemModel* model = form->Files().List()->ReportView()->model();
    const auto cell = [&](int row, int column, int role = Qt::DisplayRole) {
        return model->index(row, column).data(role).toString().toStdString();
    };
    EXPECT_EQ(cell(0, kColumnSize), "1.5 KB");
    EXPECT_EQ(cell(0, kColumnSize, Qt::ToolTipRole), "1,536 bytes");
    EXPECT_EQ(cell(1, kColumnSize), "2.9 KB");
    EXPECT_EQ(cell(2, kColumnSize), "1 byte");
    EXPECT_EQ(cell(0, kColumnPacked), std::to_string(evenPacked) + " bytes");
    EXPECT_EQ(cell(0, kColumnRatio),
              std::to_string(static_cast<int>(std::lround(100.0 * evenPacked / 1536))) + "%");
    EXPECT_GT(std::stoi(cell(1, kColumnRatio)), 100);  // noise grows a little

    ClickHeader(kColumnPacked);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"one.txt", "even.txt", "noise.bin"}));
    ClickHeader(kColumnRatio);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"even.txt", "noise.bin", "one.txt"}));
}

// German numbers in a German window: thousands and decimal signs, in the list and the status
// bar; a plain archive's packed sizes are its sizes.
TEST_F(Browse, GermanNumbersInTheListAndTheStatusBar) {
    ASSERT_EQ(InstallTranslations(*QCoreApplication::instance(), QLocale("de_DE")), "de");
    struct English {
        ~English() { RemoveTranslations(*QCoreApplication::instance()); }
    } english;
    Open(WritePak(sandbox.Work(), "plain.pak",
                  {{"pad.bin", std::vector<uint8_t>(2000, 'p')},
                   {"even.txt", std::vector<uint8_t>(1536, 'a')}},
                  false));
    const QAbstractItemModel* model = form->Files().List()->ReportView()->model();
    const auto cell = [&](int row, int column, int role = Qt::DisplayRole) {
        return model->index(row, column).data(role).toString().toStdString();
    };
    EXPECT_EQ(cell(1, kColumnSize), "1,5 KB");
    EXPECT_EQ(cell(1, kColumnSize, Qt::ToolTipRole), "1.536 Bytes");
    EXPECT_EQ(cell(1, kColumnPacked), "1,5 KB");
    EXPECT_EQ(cell(1, kColumnRatio), "100 %");
    const std::string offset = cell(1, kColumnOffset);
    ASSERT_GE(offset.size(), 5u);
    EXPECT_EQ(offset[offset.size() - 4], '.') << offset;
    EXPECT_NE(form->StatusTexts()[0].find("3,5 KB"), std::string::npos) << form->StatusTexts()[0];
}

// Widths saved by a version with fewer columns go to their own columns; the columns added
// since keep widths that show their texts.
TEST(FileColumns, WidthsSavedWithFewerColumnsKeepTheirColumns) {
    Sandbox sandbox;
    FakeUiServices services;
    LoadOptions();
    localOptions.fileColumnWidths = "300,90,80,70,60";
    SaveOptions();
    const auto form = OpenWindow(services, Sample(sandbox.Work()));
    const QTableView* table = form->Files().List()->ReportView();
    EXPECT_EQ(table->columnWidth(kColumnName), 300);
    EXPECT_EQ(table->columnWidth(kColumnOffset), 90);
    EXPECT_EQ(table->columnWidth(kColumnSize), 80);
    EXPECT_EQ(table->columnWidth(kColumnChecksum), 70);
    for (int column : {kColumnPacked, kColumnRatio}) {
        EXPECT_FALSE(table->isColumnHidden(column));
        const QString widest = table->model()->index(0, column).data().toString();
        EXPECT_GT(table->columnWidth(column), table->fontMetrics().horizontalAdvance(widest));
    }
}

// Home and End move to the first and last row, Shift+End selects up to the last, and none of
// them scrolls the list sideways.
TEST_F(Browse, HomeEndAndShiftEndGoToTheFirstAndLastRow) {
    Open(Sample(sandbox.Work()));
    TListView* list = form->Files().List();
    QTableView* table = list->ReportView();
    table->setColumnWidth(kColumnName, 2000);  // room to scroll sideways
    table->horizontalScrollBar()->setValue(0);
    Select("/", "tex2.dds");
    const struct {
        int key;
        Qt::KeyboardModifiers modifiers;
        int current;
        std::vector<int> selected;
    } cases[] = {
        {Qt::Key_End, Qt::NoModifier, 5, {5}},
        {Qt::Key_Home, Qt::NoModifier, 0, {0}},
        {Qt::Key_End, Qt::ShiftModifier, 5, {0, 1, 2, 3, 4, 5}},
        {Qt::Key_Home, Qt::ShiftModifier, 0, {0}},
    };
    for (const auto& c : cases) {
        PressKey(*form, c.key, c.modifiers);
        EXPECT_EQ(table->currentIndex().row(), c.current) << c.key;
        EXPECT_EQ(list->SelectedRows(), c.selected) << c.key;
        EXPECT_EQ(table->horizontalScrollBar()->value(), 0) << c.key;
    }
    EXPECT_EQ(form->StatusTexts()[1], "Selected: 1 file, 10 bytes");
}

// A click on the tree's empty space keeps its folder and the list; a folder without files
// empties the list and the file's path.
TEST_F(Browse, EmptySpaceInTheTreeKeepsTheFolder) {
    Open(Sample(sandbox.Work()));
    ASSERT_TRUE(SelectFolder(*form, "levels/one/"));
    const int node = form->SelectedNodeIndex();
    QWidget* viewport = form->TreeView_Folders->viewport();
    const QPoint empty(viewport->width() / 2, viewport->height() - 2);
    ASSERT_FALSE(form->TreeView_Folders->indexAt(empty).isValid());
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent click(
            type, QPointF(empty), QPointF(viewport->mapToGlobal(empty)), Qt::LeftButton,
            type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &click);
    }
    EXPECT_EQ(form->SelectedNodeIndex(), node);
    EXPECT_EQ(Rows(), std::vector<std::string>{"ui_02.png"});

    ASSERT_TRUE(SelectFolder(*form, "levels/"));
    EXPECT_TRUE(Rows().empty());
    EXPECT_TRUE(form->Label_CurrentFilePath->text().isEmpty());
    EXPECT_EQ(form->StatusTexts()[0], "Folder: 0 files, 0 bytes");
}

TEST_F(Browse, ExtendedSelectionAndTheStatusBar) {
    Open(Sample(sandbox.Work()));
    form->findChild<QAction*>("SelectAll1")->trigger();
    EXPECT_EQ(form->Files().SelectedEntries().size(), 6u);
    EXPECT_EQ(form->StatusTexts(),
              (std::vector<std::string>{"Folder: 6 files, 26 bytes", "Selected: 6 files, 26 bytes",
                                        "Archive: 8 files, 29 bytes"}));
    form->Files().List()->SetItemIndex(1);
    form->Files().List()->SetSelected(3, true);
    EXPECT_EQ(form->Files().SelectedEntries(), (std::vector<int>{1, 3}));
    EXPECT_EQ(form->StatusTexts()[1], "Selected: 2 files, 3 bytes");
}

TEST_F(Browse, RecentArchivesAreKeptNewestFirstAndAMissingOneIsRemoved) {
    const std::string first = WritePak(sandbox.Work(), "first.pak", {{"a", Bytes("a")}});
    const std::string second = WritePak(sandbox.Work(), "second.pak", {{"b", Bytes("b")}});
    Open(first);
    ASSERT_TRUE(form->OpenArchive(second));
    FinishOpen(*form);
    EXPECT_EQ(form->RecentArchives(), (std::vector<std::string>{second, first}));
    form->close();
    form.reset();

    localOptions = localOptions_t{};
    form = std::make_unique<TForm_Main>(services, std::vector<std::string>{});
    form->show();
    EXPECT_EQ(form->RecentArchives(), (std::vector<std::string>{second, first}));
    fs::remove(first);
    form->OpenRecent(first);
    EXPECT_EQ(form->RecentArchives(), std::vector<std::string>{second});
    EXPECT_TRUE(Log().back().red);
    EXPECT_NE(Log().back().text.find("no longer exists"), std::string::npos);
    form->OpenRecent(second);
    FinishOpen(*form);
    EXPECT_TRUE(form->Archive().IsOpen());
}

TEST_F(Browse, ClearListInTheRecentMenuForgetsTheArchivesForTheNextRunToo) {
    const std::string first = WritePak(sandbox.Work(), "first.pak", {{"a", Bytes("a")}});
    Open(first);
    QMenu* recent = form->findChild<QMenu*>("Recent1");
    ASSERT_NE(recent, nullptr);
    QAction* clear = recent->actions().back();
    EXPECT_EQ(clear->objectName(), "ClearRecent1");
    EXPECT_TRUE(recent->isEnabled());
    clear->trigger();
    EXPECT_TRUE(form->RecentArchives().empty());
    EXPECT_FALSE(recent->isEnabled());
    // Only Clear List is left in the menu, after its separator.
    EXPECT_EQ(recent->actions().size(), 2);
    EXPECT_EQ(Log().back().text, "Cleared the list of recent archives");
    form->close();
    form.reset();

    localOptions = localOptions_t{};
    form = std::make_unique<TForm_Main>(services, std::vector<std::string>{});
    form->show();
    EXPECT_TRUE(form->RecentArchives().empty());
}

TEST_F(Browse, HostileNamesAreShownEscapedAndStillExtractAndOpen) {
    Open(WritePak(sandbox.Work(), "data.pak",
                  {{"x/\xE2\x80\xAEgnp.exe", Bytes("a")},
                   {"new\nline/a.txt", Bytes("b")},
                   {"bad\xFF.txt", Bytes("c")}},
                  false));
    std::vector<std::string> captions;
    for (int i = 0; i < form->NodeCount(); ++i) {
        captions.push_back(FolderAt(*form, i).data().toString().toStdString());
    }
    EXPECT_EQ(captions, (std::vector<std::string>{"/", "new\\x0Aline", "x"}));
    ASSERT_TRUE(SelectFolder(*form, "x/"));
    EXPECT_EQ(Rows(), std::vector<std::string>{"\\u202Egnp.exe"});
    EXPECT_EQ(form->Label_CurrentFilePath->text().toStdString(), "x/\\u202Egnp.exe");

    Select("/", "bad\\xFF.txt");
    DoubleClickRow(*form);
    FinishEntryRead(*form);
    const std::string written = sandbox.CacheFolder() + "data.pak/bad\\xFF.txt";
    EXPECT_EQ(ReadFile(written), "c");
    EXPECT_EQ(services.openedPaths, std::vector<std::string>{written});
    EXPECT_EQ(Log().back().text, "Extracted bad\\xFF.txt to " + written + " and opened file");
}

TEST_F(Browse, ProgramsAndScriptsAreNeverOpenedAndSaveIsOffered) {
    std::vector<uint8_t> elf = {0x7F, 'E', 'L', 'F', 2, 1, 1, 0};
    elf.resize(64, 0);
    Open(WritePak(sandbox.Work(), "data.pak",
                  {{"setup.exe", Bytes("MZ")},
                   {"Start.Cmd", Bytes("echo")},
                   {"launch.desktop", Bytes("[Desktop Entry]\n")},
                   {"run.txt", Bytes("#!/bin/sh\necho hi\n")},
                   {"tool", elf},
                   {"tool.py", Bytes("print('hi')\n")},
                   {"build.sh", Bytes("echo hi\n")},
                   {"icon.svg", Bytes("<svg/>")},
                   {"report.docm", Bytes("PK")},
                   {"notes.txt", Bytes("plain")}}));
    for (const char* name : {"setup.exe", "Start.Cmd", "launch.desktop", "run.txt", "tool",
                             "tool.py", "build.sh", "icon.svg", "report.docm"}) {
        SCOPED_TRACE(name);
        services.confirms.clear();
        Select("/", name);
        DoubleClickRow(*form);
        FinishEntryRead(*form);
        EXPECT_TRUE(services.openedPaths.empty());
        EXPECT_EQ(services.confirms.size(), 1u);
        EXPECT_TRUE(Log().back().red);
        EXPECT_NE(Log().back().text.find("did not open it"), std::string::npos);
    }
    // Accepting the offer saves the file where the user says.
    services.confirmAnswer = true;
    services.nextSaveFile = sandbox.Work().File("saved.exe");
    Select("/", "setup.exe");
    DoubleClickRow(*form);
    FinishEntryRead(*form);
    EXPECT_EQ(ReadFile(sandbox.Work().File("saved.exe")), "MZ");
    EXPECT_TRUE(services.openedPaths.empty());

    // A failed open by the desktop is a failure, not "opened".
    services.desktopOpens = false;
    Select("/", "notes.txt");
    DoubleClickRow(*form);
    FinishEntryRead(*form);
    EXPECT_EQ(services.openedPaths.size(), 1u);
    EXPECT_TRUE(Log().back().red);
    EXPECT_NE(Log().back().text.find("could not open it"), std::string::npos);
}

TEST_F(Browse, ExtractAllRunsOffTheGuiThreadKeepsFoldersAndSummarises) {
    Open(Sample(sandbox.Work()));
    const std::string out = sandbox.Work().Path() + "/out";
    services.nextFolder = out;
    Trigger(*form, "ExtractAll1");
    EXPECT_TRUE(form->Jobs().Busy());
    WaitForJobs();
    EXPECT_EQ(ReadFile(out + "/levels/one/ui_02.png"), "g");
    EXPECT_EQ(ReadFile(out + "/tex10.dds"), "aaaaaaaaaa");
    EXPECT_EQ(form->LastJobResult().entriesDone, 8u);
    const LogLine summary = Log().back();
    EXPECT_FALSE(summary.red);
    EXPECT_EQ(summary.text.rfind("Extract All To: 8 of 8 files, 29 bytes in ", 0), 0u)
        << summary.text;
}

// The summary counts the files written: an entry refused by the plan and one whose data
// cannot be read are failures, a checksum mismatch is written and fails all the same.
TEST_F(Browse, ExtractSummaryCountsTheFilesWrittenAndEachFailureOnce) {
    twVX9::PakWriter writer(1);
    writer.Add("a.txt", Bytes("one"));
    writer.Add("b.txt", Bytes("two"));
    writer.Add("../escape.txt", Bytes("refused"));
    // The chunk's length field claims 5 bytes of a zlib stream that is not one.
    writer.Add("bad.bin", Bytes("0123456789")).rawData =
        std::vector<uint8_t>{5, 0, 0, 0, 'n', 'o', 'z', 'i', 'p'};
    writer.Add("sum.txt", Bytes("three")).checksum = 1;
    Open(WritePak(sandbox.Work(), "mixed.pak", writer));
    services.nextFolder = sandbox.Work().Path() + "/out";
    Trigger(*form, "ExtractAll1");
    WaitForJobs();
    EXPECT_EQ(ReadFile(sandbox.Work().Path() + "/out/sum.txt"), "three");
    const LogLine summary = Log().back();
    EXPECT_TRUE(summary.red);
    EXPECT_EQ(summary.text.rfind("Extract All To: 3 of 5 files, ", 0), 0u) << summary.text;
    EXPECT_NE(summary.text.find(", 3 failed"), std::string::npos) << summary.text;
}

TEST_F(Browse, ValidationReportsEachFailureInRedAndJobsQueueAndCancel) {
    twVX9::PakWriter writer(0);
    for (int i = 0; i < 3000; ++i) writer.Add("f" + std::to_string(i), Bytes("data"));
    writer.Add("bad.bin", Bytes("abc")).checksum = 1;
    Open(WritePak(sandbox.Work(), "data.pak", writer));
    Trigger(*form, "ValidateAll1");
    Trigger(*form, "ValidateAll1");
    EXPECT_EQ(form->Jobs().QueuedCount(), 1);
    WaitForJobs();
    std::vector<LogLine> lines = Log();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_TRUE(lines.back().red);
    EXPECT_NE(lines.back().text.find("3001 files"), std::string::npos) << lines.back().text;
    EXPECT_NE(lines.back().text.find("1 failed"), std::string::npos);
    EXPECT_EQ(lines[lines.size() - 2].text, "bad.bin: checksum 899311407 does not match stored 1");

    // Cancelled at once, the job stops early and says so. The entries grow until the job is
    // still running when the cancel comes, whatever the machine's speed.
    bool cancelled = false;
    for (size_t size = size_t{1} << 16; !cancelled && size <= (size_t{16} << 20); size *= 4) {
        twVX9::PakWriter big(0);
        for (int i = 0; i < 32; ++i)
            big.Add("g" + std::to_string(i), std::vector<uint8_t>(size, 7));
        Open(WritePak(sandbox.Work(), "big" + std::to_string(size) + ".pak", big));
        Trigger(*form, "ValidateAll1");
        form->Jobs().CancelCurrent();
        WaitForJobs();
        cancelled = form->LastJobResult().cancelled;
    }
    EXPECT_TRUE(cancelled);
    EXPECT_NE(Log().back().text.find("cancelled"), std::string::npos);
}

// Saved bounds are the window's client area; its frame (title bar 30, borders 4 here) is what
// is fitted, so that the title bar is never above the screen's top: a place saved at scale 1
// and used at scale 2 (a screen of half the size) comes back whole.
TEST(PlacementTest, SavedBoundsAreFittedIntoTheScreen) {
    const std::vector<QRect> screen = {QRect(0, 0, 1400, 950)};
    const QMargins frame(4, 30, 4, 4);
    struct Case {
        QRect saved;
        QMargins frame;
        bool used;
        QRect fitted;
    } cases[] = {
        {QRect(10, 20, 800, 600), {}, true, QRect(10, 20, 800, 600)},
        {QRect(0, 0, 2560, 1400), {}, true, QRect(0, 0, 1400, 950)},
        {QRect(1000, 700, 800, 600), {}, true, QRect(600, 350, 800, 600)},
        {QRect(3000, 3000, 800, 600), {}, false, QRect()},
        {QRect(10, 40, 800, 600), frame, true, QRect(10, 40, 800, 600)},
        // The title bar above the top comes down; the borders stay inside.
        {QRect(10, 0, 800, 600), frame, true, QRect(10, 30, 800, 600)},
        {QRect(0, 10, 800, 600), frame, true, QRect(4, 30, 800, 600)},
        // Larger than the screen: the frame fills it.
        {QRect(0, 0, 1400, 950), frame, true, QRect(4, 30, 1392, 916)},
        {QRect(1000, 700, 800, 600), frame, true, QRect(596, 346, 800, 600)},
        // Only the frame touches the screen: still used.
        {QRect(10, -32, 800, 30), frame, true, QRect(10, 30, 800, 30)},
        {QRect(10, -2000, 800, 600), frame, false, QRect()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.saved.x() << "," << c.saved.y() << " " << c.saved.width() << "x"
                     << c.saved.height() << " frame top " << c.frame.top());
        QRect fitted;
        EXPECT_EQ(FitPlacement(c.saved, screen, &fitted, c.frame), c.used);
        if (c.used) {
            EXPECT_EQ(fitted, c.fitted);
        }
    }
}

}  // namespace
