// Regression tests of the window's writes for faults found by the hostile-input probe.
#include <gtest/gtest.h>
#include <unistd.h>
#include <QAction>
#include <QMimeData>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QUrl>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "support/Displaytext.h"
#include "tests/ui/Commandtesthelpers.h"
#include "tests/ui/Uitesthelpers.h"
#include "ui/Filelistpanel.h"
#include "ui/Formmain.h"
#include "ui/Jobrunner.h"
#include "ui/Listview.h"

namespace {

namespace fs = std::filesystem;

class WindowFaults : public ::testing::Test {
  protected:
    void Open(const std::string& archive) { form = OpenWindow(services, archive); }
    void Select(const std::string& folder, const std::string& name) {
        SelectFile(*form, folder, name);
    }
    // What a drag of the selected rows hands over. The list's own mime data, as a drag asks
    // for it, holds nothing at once (the window does not wait for the files to be written);
    // the files are handed to the drag once the job has written them.
    std::vector<std::string> DragSelected() {
        QAbstractItemView* view = form->Files().List()->ReportView();
        const std::unique_ptr<QMimeData> mime(
            view->model()->mimeData(view->selectionModel()->selectedIndexes()));
        EXPECT_EQ(mime, nullptr);
        FinishJobs(*form);
        std::vector<std::string> paths;
        if (services.dragged.empty()) return paths;
        for (const QUrl& url : services.dragged.back()) {
            paths.push_back(url.toLocalFile().toStdString());
        }
        services.dragged.clear();
        return paths;
    }
    LogLine LastLine() const { return LastLogLine(form->RichEdit_Log); }

    Sandbox sandbox;
    FakeUiServices services;
    std::unique_ptr<TForm_Main> form;
};

}  // namespace

// Fault 2: a symbolic or hard link planted at cache/<archive>/<name> is replaced, its target
// outside the cache keeps its bytes and its permissions.
TEST_F(WindowFaults, Fault2DoubleClickReplacesPlantedLinksInsteadOfWritingThrough) {
    Open(WritePak(sandbox.Work(), "data.pak",
                  {{"soft.txt", Bytes("new")}, {"hard.txt", Bytes("new")}}));
    const std::string cache = sandbox.CacheFolder() + "data.pak/";
    fs::create_directories(cache);
    const std::string victim = sandbox.Work().Write("victim.sh", "keep");
    fs::permissions(victim, fs::perms::owner_all);
    fs::create_symlink(victim, cache + "soft.txt");
    fs::create_hard_link(victim, cache + "hard.txt");

    for (const char* name : {"soft.txt", "hard.txt"}) {
        Select("/", name);
        DoubleClickRow(*form);
        FinishEntryRead(*form);
        EXPECT_TRUE(services.messages.empty()) << services.messages[0].text;
        EXPECT_FALSE(fs::is_symlink(fs::symlink_status(cache + name)));
        EXPECT_EQ(ReadFile(cache + name), "new");
    }
    EXPECT_EQ(ReadFile(victim), "keep");
    EXPECT_NE(fs::status(victim).permissions() & fs::perms::owner_exec, fs::perms::none);
}

// Fault 2: names the command line refuses (control bytes) are refused by the window too.
TEST_F(WindowFaults, Fault2NamesWithControlBytesAreRefused) {
    Open(WritePak(sandbox.Work(), "data.pak",
                  {{"bell\x07.txt", Bytes("x")}, {"del\x7F", Bytes("y")}}));
    // The list shows the names escaped, and so does the message.
    for (const char* name : {"bell\x07.txt", "del\x7F"}) {
        services.messages.clear();
        Select("/", DisplayText(name));
        DoubleClickRow(*form);
        FinishEntryRead(*form);
        ASSERT_EQ(services.messages.size(), 1u);
        EXPECT_EQ(services.messages[0].caption, "Unable to extract file");
        EXPECT_EQ(services.messages[0].text, "Unable to create " + sandbox.CacheFolder() +
                                                 "data.pak/" + DisplayText(name) +
                                                 " (a name holds a control character)");
        EXPECT_TRUE(services.openedPaths.empty());
    }
    const std::string cacheOfArchive = sandbox.CacheFolder() + "data.pak";
    EXPECT_TRUE(!fs::exists(cacheOfArchive) || fs::is_empty(cacheOfArchive));
}

// Fault 1: Save File onto another name of the open archive (a hard link) is refused.
TEST_F(WindowFaults, Fault1SaveNeverReplacesTheOpenArchiveByIdentity) {
    const std::string pak = WritePak(sandbox.Work(), "data.pak", {{"x.bin", Bytes("xxx")}});
    const std::string alias = sandbox.Work().File("alias.pak");
    fs::create_hard_link(pak, alias);
    const std::string before = ReadFile(pak);
    Open(pak);
    Select("/", "x.bin");
    services.nextSaveFile = alias;
    form->SaveFile1->trigger();
    FinishEntryRead(*form);
    ASSERT_EQ(services.messages.size(), 1u);
    EXPECT_EQ(services.messages[0].text,
              "x.bin: Unable to create " + alias + " (it is the open PAK file)");
    EXPECT_EQ(ReadFile(pak), before);
    EXPECT_EQ(ReadFile(alias), before);
}

// Fault 10: the window's extract logs a checksum mismatch in red; the file is still written.
TEST_F(WindowFaults, Fault10ExtractLogsAMismatchInRed) {
    twVX9::PakWriter writer(1);
    writer.Add("sum.txt", Bytes("data")).checksum = 42;
    Open(WritePak(sandbox.Work(), "data.pak", writer));
    Select("/", "sum.txt");
    DoubleClickRow(*form);
    FinishEntryRead(*form);
    const std::string target = sandbox.CacheFolder() + "data.pak/sum.txt";
    EXPECT_EQ(ReadFile(target), "data");
    const auto lines = LogLines(form->RichEdit_Log);
    ASSERT_GE(lines.size(), 2u);
    const LogLine& mismatch = lines[lines.size() - 2];
    EXPECT_TRUE(mismatch.red);
    EXPECT_NE(mismatch.text.find("does not match PAK checksum (42)"), std::string::npos)
        << mismatch.text;
    EXPECT_EQ(LastLine().text, "Extracted sum.txt to " + target + " and opened file");
}

// A drag writes through the core's extraction into the archive's cache folder, keeping the
// archive's folders: a link planted there is replaced, never written through, and two hits of
// one name in two folders are two files, each with its own bytes.
TEST_F(WindowFaults, DragReplacesPlantedLinksAndKeepsSameNamedHitsApart) {
    Open(WritePak(
        sandbox.Work(), "data.pak",
        {{"a/x.txt", Bytes("first")}, {"b/x.txt", Bytes("second")}, {"soft.txt", Bytes("new")}}));
    const std::string cache = sandbox.CacheFolder() + "data.pak/";
    fs::create_directories(cache);
    const std::string victim = sandbox.Work().Write("victim.txt", "keep");
    fs::create_symlink(victim, cache + "soft.txt");

    Select("/", "soft.txt");
    EXPECT_EQ(DragSelected(), std::vector<std::string>{cache + "soft.txt"});
    EXPECT_FALSE(fs::is_symlink(fs::symlink_status(cache + "soft.txt")));
    EXPECT_EQ(ReadFile(cache + "soft.txt"), "new");
    EXPECT_EQ(ReadFile(victim), "keep");

    form->Files().SetFilter("x.txt", true);
    ASSERT_EQ(form->Files().List()->Count(), 2);
    form->Files().List()->SelectAll();
    std::vector<std::string> dragged = DragSelected();
    std::sort(dragged.begin(), dragged.end());
    ASSERT_EQ(dragged, (std::vector<std::string>{cache + "a/x.txt", cache + "b/x.txt"}));
    EXPECT_EQ(ReadFile(dragged[0]), "first");
    EXPECT_EQ(ReadFile(dragged[1]), "second");
    EXPECT_FALSE(LastLine().red) << LastLine().text;
}

// A selection too large to write before the drag starts starts no drag and points to
// Extract To...
TEST_F(WindowFaults, DragOfTooManyFilesStartsNoDragAndPointsToExtractTo) {
    std::vector<ArchiveFile> files;
    for (int i = 0; i < 1001; ++i) files.push_back({"f" + std::to_string(i), Bytes("x")});
    Open(WritePak(sandbox.Work(), "data.pak", files));
    ASSERT_TRUE(SelectFolder(*form, "/"));
    form->Files().List()->SelectAll();
    EXPECT_TRUE(DragSelected().empty());
    EXPECT_TRUE(LastLine().red);
    EXPECT_NE(LastLine().text.find("Extract To..."), std::string::npos) << LastLine().text;
    EXPECT_FALSE(fs::exists(sandbox.CacheFolder() + "data.pak/f0"));
}
