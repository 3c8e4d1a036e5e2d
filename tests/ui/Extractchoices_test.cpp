// The choices of an extraction as the user makes them: the dialog (a destination that does
// not exist yet, the folders the files keep, a new folder named after the archive, starting
// at the last destination) and the one question about files already there.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <filesystem>
#include <fstream>

#include "support/Displaytext.h"
#include "tests/ui/Commandtesthelpers.h"
#include "tests/ui/Uitesthelpers.h"
#include "ui/Extractdialogs.h"
#include "ui/Formmain.h"

namespace {

namespace fs = std::filesystem;
using twJobs::FolderLayout;

// Every file below root as "path=content", sorted.
std::vector<std::string> FilesUnder(const std::string& root) {
    std::vector<std::string> files;
    if (!fs::exists(root)) return files;
    for (const auto& e : fs::recursive_directory_iterator(fs::u8path(root))) {
        if (!e.is_regular_file()) continue;
        files.push_back(fs::relative(e.path(), fs::u8path(root)).generic_u8string() + "=" +
                        ReadFile(e.path().u8string()));
    }
    std::sort(files.begin(), files.end());
    return files;
}

class ExtractChoices : public ::testing::Test {
  protected:
    void SetUp() override {
        form = OpenWindow(services, WritePak(sandbox.Work(), "data.pak",
                                             {{"a/one.txt", Bytes("one")},
                                              {"a/sub/two.txt", Bytes("two")},
                                              {"b/one.txt", Bytes("b one")}}));
    }
    std::string Out(const std::string& name) const { return sandbox.Work().Path() + "/" + name; }
    LogLine LastLine() const { return LastLogLine(form->RichEdit_Log); }

    Sandbox sandbox;
    FakeUiServices services;
    std::unique_ptr<TForm_Main> form;
};

// Each layout through Extract All and Extract Folder To, into a folder that does not exist yet
// (made when the extraction starts), with and without the new folder named after the archive.
TEST_F(ExtractChoices, LayoutsAndTheArchiveFolderIntoAFolderNotThereYet) {
    struct Case {
        const char* name;
        const char* command;
        const char* folder;  // selected in the tree first
        FolderLayout layout;
        bool intoArchiveFolder;
        std::vector<std::string> files;
    };
    const std::vector<Case> cases{
        {"whole",
         "ExtractAll1",
         "/",
         FolderLayout::Whole,
         false,
         {"a/one.txt=one", "a/sub/two.txt=two", "b/one.txt=b one"}},
        {"whole into data/",
         "ExtractAll1",
         "/",
         FolderLayout::Whole,
         true,
         {"data/a/one.txt=one", "data/a/sub/two.txt=two", "data/b/one.txt=b one"}},
        {"relative to a/",
         "Popup_ExtractFolderTo1",
         "a/",
         FolderLayout::Relative,
         false,
         {"one.txt=one", "sub/two.txt=two"}},
        {"flat into data/",
         "Popup_ExtractFolderTo1",
         "a/",
         FolderLayout::Flat,
         true,
         {"data/one.txt=one", "data/two.txt=two"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string out =
            Out(std::string("new-") + std::to_string(&c - cases.data())) + "/not/there/yet";
        ASSERT_TRUE(SelectFolder(*form, c.folder));
        services.nextFolder = out;
        services.nextLayout = c.layout;
        services.nextIntoArchiveFolder = c.intoArchiveFolder;
        Trigger(*form, c.command);
        FinishJobs(*form);
        EXPECT_EQ(FilesUnder(out), c.files);
        const TExtractChoice& shown = services.extractChoices.back();
        EXPECT_EQ(shown.archiveFolderName, "data");
        // Only Extract Folder To offers paths relative to its folder.
        EXPECT_EQ(shown.relativeFolder, std::string(c.command) == "ExtractAll1" ? "" : "a/");
        EXPECT_TRUE(services.existingQuestions.empty());
        EXPECT_FALSE(LastLine().red) << LastLine().text;
    }
    // The dialog starts with the last choice.
    services.nextFolder.clear();
    Trigger(*form, "ExtractAll1");
    EXPECT_EQ(services.extractChoices.back().destination, Out("new-3") + "/not/there/yet");
    EXPECT_TRUE(services.extractChoices.back().intoArchiveFolder);
    EXPECT_EQ(services.extractChoices.back().layout, FolderLayout::Flat);
}

// Files already there are asked about once (or one by one when not for all), before the job:
// Replace, Skip, Keep Both, or Cancel, which extracts nothing.
TEST_F(ExtractChoices, FilesAlreadyThereAreAskedAboutOnce) {
    struct Case {
        const char* name;
        std::vector<TExistingAnswer> answers;
        bool applyToAll;
        size_t asked;
        std::vector<std::string> files;
    };
    const std::vector<std::string> before{"a/one.txt=old", "a/sub/two.txt=old", "b/one.txt=old"};
    const std::vector<Case> cases{
        {"replace all",
         {TExistingAnswer::Replace},
         true,
         1,
         {"a/one.txt=one", "a/sub/two.txt=two", "b/one.txt=b one"}},
        {"skip all", {TExistingAnswer::Skip}, true, 1, before},
        {"keep both for all",
         {TExistingAnswer::KeepBoth},
         true,
         1,
         {"a/one (2).txt=one", "a/one.txt=old", "a/sub/two (2).txt=two", "a/sub/two.txt=old",
          "b/one (2).txt=b one", "b/one.txt=old"}},
        {"one by one",
         {TExistingAnswer::Replace, TExistingAnswer::Skip, TExistingAnswer::KeepBoth},
         false,
         3,
         {"a/one.txt=one", "a/sub/two.txt=old", "b/one (2).txt=b one", "b/one.txt=old"}},
        {"cancel", {TExistingAnswer::Cancel}, true, 1, before},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string out = Out(std::string("there-") + std::to_string(&c - cases.data()));
        for (const char* path : {"a/one.txt", "a/sub/two.txt", "b/one.txt"}) {
            fs::create_directories(fs::path(out + "/" + path).parent_path());
            std::ofstream(out + "/" + path) << "old";
        }
        services.existingQuestions.clear();
        services.existingAnswers = c.answers;
        services.existingApplyToAll = c.applyToAll;
        services.nextFolder = out;
        services.nextLayout = FolderLayout::Whole;
        services.nextIntoArchiveFolder = false;
        Trigger(*form, "ExtractAll1");
        FinishJobs(*form);
        ASSERT_EQ(services.existingQuestions.size(), c.asked);
        EXPECT_EQ(services.existingQuestions[0].path, out + "/a/one.txt");
        EXPECT_EQ(services.existingQuestions[0].count, 3u);
        EXPECT_EQ(services.existingQuestions.back().count, 4u - c.asked);
        EXPECT_EQ(FilesUnder(out), c.files);
        if (c.answers[0] == TExistingAnswer::Cancel) {
            EXPECT_EQ(LastLine().text, "Extract All To: cancelled");
        } else {
            EXPECT_FALSE(LastLine().red) << LastLine().text;
        }
        // Files left as asked are counted, never logged as failures.
        const size_t skipped = static_cast<size_t>(
            std::count(c.answers.begin(), c.answers.end(), TExistingAnswer::Skip));
        const bool skipAll = c.applyToAll && skipped == 1;
        EXPECT_EQ(LastLine().text.find(", " + std::to_string(skipAll ? 3 : skipped) +
                                       " left as they were") != std::string::npos,
                  skipped > 0)
            << LastLine().text;
    }
}

// Without folders, files of one name clash with each other: the same question, and Keep Both
// numbers them. The question names the file as the window shows names: escaped.
TEST_F(ExtractChoices, SameNamesWithoutFoldersGoThroughTheQuestionEscaped) {
    const std::string spoof = "b/\xE2\x80\xAEtxt.exe";  // a right-to-left override
    form = OpenWindow(
        services, WritePak(sandbox.Work(), "names.pak",
                           {{"a/\xE2\x80\xAEtxt.exe", Bytes("first")}, {spoof, Bytes("second")}}));
    const std::string out = Out("flat");
    services.nextFolder = out;
    services.nextLayout = FolderLayout::Flat;
    services.existingAnswer = TExistingAnswer::KeepBoth;
    Trigger(*form, "ExtractAll1");
    FinishJobs(*form);
    ASSERT_EQ(services.existingQuestions.size(), 1u);
    const std::string shown = services.existingQuestions[0].path;
    EXPECT_EQ(shown, DisplayText(out + "/\xE2\x80\xAEtxt.exe"));
    EXPECT_EQ(shown.find("\xE2\x80\xAE"), std::string::npos);
    std::vector<std::string> contents;
    for (const char* name : {"/\xE2\x80\xAEtxt.exe", "/\xE2\x80\xAEtxt (2).exe"}) {
        contents.push_back(ReadFile(out + name));
    }
    std::sort(contents.begin(), contents.end());
    EXPECT_EQ(contents, (std::vector<std::string>{"first", "second"}));
}

// The dialog itself, through its controls: a typed folder that does not exist is taken, a
// relative one is not; the layouts offered; the new folder's box.
TEST(ExtractDialog, TakesAFolderNotThereYetAndTheChoices) {
    TExtractChoice asked;
    asked.title = "Extract Folder a/ To";
    asked.destination = "/last/place";
    asked.archiveFolderName = "data";
    asked.relativeFolder = "a/";
    asked.layout = FolderLayout::Relative;
    TExtractDialog dialog(asked, nullptr);
    dialog.show();
    QPushButton* extract = dialog.buttons->button(QDialogButtonBox::Ok);
    EXPECT_EQ(dialog.destination->text().toStdString(), "/last/place");
    EXPECT_EQ(dialog.folders->count(), 3);
    EXPECT_EQ(dialog.folders->currentData().toInt(), static_cast<int>(FolderLayout::Relative));
    EXPECT_FALSE(dialog.intoArchiveFolder->isChecked());
    EXPECT_TRUE(dialog.intoArchiveFolder->text().contains("data"));

    dialog.destination->clear();
    QTest::keyClicks(dialog.destination, "relative/path");
    EXPECT_FALSE(extract->isEnabled());
    dialog.destination->clear();
    const std::string missing = TempDir().Path() + "/does/not/exist";
    QTest::keyClicks(dialog.destination, QString::fromStdString(missing));
    EXPECT_TRUE(extract->isEnabled());
    dialog.folders->setCurrentIndex(dialog.folders->findText("Without folders"));
    QTest::keyClick(dialog.intoArchiveFolder, Qt::Key_Space);
    QTest::mouseClick(extract, Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    const TExtractChoice chosen = dialog.Choice();
    EXPECT_EQ(chosen.destination, missing);
    EXPECT_EQ(chosen.layout, FolderLayout::Flat);
    EXPECT_TRUE(chosen.intoArchiveFolder);
    EXPECT_FALSE(fs::exists(missing));  // made by the extraction, not by the dialog

    // Extract All has no folder to be relative to; an archive name that is no folder name
    // leaves the box off.
    asked.relativeFolder.clear();
    asked.archiveFolderName.clear();
    TExtractDialog all(asked, nullptr);
    EXPECT_EQ(all.folders->count(), 2);
    EXPECT_FALSE(all.intoArchiveFolder->isEnabled());
}

TEST(ExtractDialog, ArchiveFolderNames) {
    for (const auto& [file, folder] :
         std::vector<std::pair<std::string, std::string>>{{"data.pak", "data"},
                                                          {"Data.PAK", "Data"},
                                                          {"archive", "archive"},
                                                          {"..pak", ""},
                                                          {".pak", ".pak"},
                                                          {"a\tb.pak", ""}}) {
        EXPECT_EQ(ArchiveFolderName(file), folder) << file;
    }
}

// The question's box: the three answers and Cancel, "Apply to all" (ticked) for several files.
TEST(ExistingBox, AnswersThroughItsButtons) {
    struct Case {
        uint64_t count;
        const char* button;
        TExistingAnswer answer;
    };
    for (const Case& c :
         {Case{1, "replace", TExistingAnswer::Replace}, Case{2, "skip", TExistingAnswer::Skip},
          Case{5, "keepBoth", TExistingAnswer::KeepBoth},
          Case{5, "cancel", TExistingAnswer::Cancel}}) {
        SCOPED_TRACE(c.button);
        TExistingBox box(TExistingQuestion{"/out/one.txt", c.count}, nullptr);
        box.Box().show();
        EXPECT_TRUE(box.Box().text().contains("/out/one.txt"));
        ASSERT_EQ(box.applyToAll != nullptr, c.count > 1);
        if (box.applyToAll) {
            EXPECT_TRUE(box.applyToAll->isChecked());
            EXPECT_TRUE(box.applyToAll->text().contains(QString::number(c.count)));
        }
        QAbstractButton* button = std::string(c.button) == "replace" ? box.replace
                                  : std::string(c.button) == "skip"  ? box.skip
                                  : std::string(c.button) == "keepBoth"
                                      ? box.keepBoth
                                      : box.Box().button(QMessageBox::Cancel);
        // Unticked, the answer is for this file alone.
        if (c.count == 2) QTest::mouseClick(box.applyToAll, Qt::LeftButton);
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(box.Answer(), c.answer);
        EXPECT_EQ(box.AppliesToAll(), c.count != 2);
    }
}

}  // namespace
