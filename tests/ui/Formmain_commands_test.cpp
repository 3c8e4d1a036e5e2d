// The commands on the selected file: extract and open, save, validate, copy path, and the
// cache folder.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <QAction>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "archive/Vx9pakfile.h"
#include "support/Options.h"
#include "tests/ui/Commandtesthelpers.h"
#include "ui/Elidedlabel.h"
#include "ui/Filelistpanel.h"
#include "ui/Formmain.h"
#include "ui/Listview.h"

namespace {

namespace fs = std::filesystem;

// Used as a mask: a file passes when its permissions ANDed with this give none, so one execute bit
// for owner, group or others is enough to fail. Mode 0644 gives none, 0700 leaves the owner's bit.
constexpr fs::perms kAnyExec =
    fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;

// Each test gets its own sandbox, fake services and window. A test opens an archive, selects a
// row, triggers a command, lets the entry read finish, then compares what the services recorded
// and the window's log. Open or a direct construction must set form before the other helpers are
// called, as they all dereference it.
class EntryCommands : public ::testing::Test {
  protected:
    // Opens the archive and selects the named file in the folder.
    void Open(const std::string& archive) { form = OpenWindow(services, archive); }
    void Select(const std::string& folder, const std::string& name) {
        SelectFile(*form, folder, name);
    }
    // Read anew from the log widget at each call, so a value taken before a command stays a fixed
    // baseline to compare with afterwards.
    std::vector<LogLine> Log() const { return LogLines(form->RichEdit_Log); }
    LogLine LastLine() const { return LastLogLine(form->RichEdit_Log); }
    size_t LineCount() const { return Log().size(); }

    // Members are destroyed in reverse order: the window goes first, while the services it reports
    // to and the folders it writes in still exist. Keep form the last of the three.
    Sandbox sandbox;
    FakeUiServices services;
    std::unique_ptr<TForm_Main> form;
};

// ---- Extract and open --------------------------------------------------------------------

TEST_F(EntryCommands, DoubleClickExtractsIntoTheArchivesFoldersInTheCacheAndOpensIt) {
    Open(WritePak(sandbox.Work(), "data.pak", {{"textures/ui/button.dds", Bytes("abc")}}));
    Select("textures/ui/", "button.dds");
    // The mask belongs to the whole process. At 0 the mode asked for at creation reaches the disk
    // unchanged, so a file created with 0777 would keep all its execute bits and be caught by the
    // check at the end.
    const mode_t oldMask = umask(0);  // even so, nothing comes out executable
    DoubleClickRow(*form);
    FinishEntryRead(*form);
    // Restored only once the read has finished and the file is written, and before the checks, so
    // that a failing one cannot leave the mask at 0 for later tests.
    umask(oldMask);

    // The path in the cache is the archive's file name followed by the entry's whole path, which
    // is what keeps archives and folders apart.
    const std::string target = sandbox.CacheFolder() + "data.pak/textures/ui/button.dds";
    EXPECT_EQ(ReadFile(target), "abc");
    EXPECT_EQ(services.openedPaths, std::vector<std::string>{target});
    EXPECT_TRUE(services.messages.empty());
    const LogLine line = LastLine();
    EXPECT_EQ(line.text, "Extracted button.dds to " + target + " and opened file");
    EXPECT_FALSE(line.red);
    EXPECT_FALSE(line.bold);
    EXPECT_EQ(fs::status(target).permissions() & kAnyExec, fs::perms::none);
}

TEST_F(EntryCommands, SameFileNameInTwoFoldersStaysTwoFilesAndARepeatDropsExecutePermission) {
    Open(WritePak(sandbox.Work(), "data.pak",
                  {{"textures/a.txt", Bytes("first")}, {"models/a.txt", Bytes("second")}}));
    Select("textures/", "a.txt");
    DoubleClickRow(*form);
    FinishEntryRead(*form);
    const std::string first = sandbox.CacheFolder() + "data.pak/textures/a.txt";
    // Fatal on a mismatch, because changing the permissions of a file that is missing would throw.
    ASSERT_EQ(ReadFile(first), "first");
    // Someone made the cached file executable; the next extraction replaces it as data.
    fs::permissions(first, fs::perms::owner_all);

    Select("models/", "a.txt");
    DoubleClickRow(*form);
    FinishEntryRead(*form);
    const std::string second = sandbox.CacheFolder() + "data.pak/models/a.txt";
    EXPECT_EQ(ReadFile(second), "second");
    EXPECT_EQ(ReadFile(first), "first");
    // Were the entry's folder dropped from the target, both entries would land on this one path
    // and the second would replace the first.
    EXPECT_FALSE(fs::exists(sandbox.CacheFolder() + "data.pak/a.txt"));

    Select("textures/", "a.txt");
    DoubleClickRow(*form);
    FinishEntryRead(*form);
    EXPECT_EQ(ReadFile(first), "first");
    // The cached copy was set to 0700 above. Writing new bytes into that same file would keep its
    // mode, so this holds only if the repeat also resets the permissions or puts a new file in
    // place.
    EXPECT_EQ(fs::status(first).permissions() & kAnyExec, fs::perms::none);
    // The list grows over the whole test: the third item shows that a repeated extraction opens
    // the file again although it was already cached.
    EXPECT_EQ(services.openedPaths, (std::vector<std::string>{first, second, first}));
}

TEST_F(EntryCommands, EmptyEntryExtractsToAnEmptyFile) {
    Open(WritePak(sandbox.Work(), "data.pak", {{"empty.txt", {}}}));
    Select("/", "empty.txt");
    DoubleClickRow(*form);
    FinishEntryRead(*form);
    const std::string target = sandbox.CacheFolder() + "data.pak/empty.txt";
    EXPECT_TRUE(fs::is_regular_file(target));
    // This overload of file_size throws when the file is missing, so an entry skipped for having
    // no bytes fails here as well as in the check above.
    EXPECT_EQ(fs::file_size(target), 0u);
    EXPECT_EQ(LastLine().text, "Extracted empty.txt to " + target + " and opened file");
    EXPECT_TRUE(services.messages.empty());
}

TEST_F(EntryCommands, UnreadableEntryShowsTheBoxLogsInRedAndWritesNothing) {
    // The argument 1 makes a compressed archive and 0 a plain one. Damage to a zlib stream can be
    // noticed only in the compressed kind.
    twVX9::PakWriter writer(1);
    writer.Add("good.txt", Bytes("fine"));
    // The chunk's length field claims 5 bytes of a zlib stream that is not one.
    writer.Add("bad.bin", Bytes("0123456789")).rawData =
        std::vector<uint8_t>{5, 0, 0, 0, 'n', 'o', 'z', 'i', 'p'};
    Open(WritePak(sandbox.Work(), "data.pak", writer));
    Select("/", "bad.bin");
    DoubleClickRow(*form);
    FinishEntryRead(*form);

    // The entry and the cause, with the archive's reason.
    const std::string expected =
        "bad.bin: Unable to read entry data (damaged compressed data in the chunk at byte 72)";
    // Fatal, because the lines below index the first message, and indexing an empty vector is
    // undefined.
    ASSERT_EQ(services.messages.size(), 1u);
    EXPECT_EQ(services.messages[0].text, expected);
    EXPECT_EQ(services.messages[0].caption, "Unable to extract file");
    EXPECT_EQ(services.messages[0].icon, TMessageIcon::Error);
    const LogLine line = LastLine();
    EXPECT_EQ(line.text, expected);
    EXPECT_TRUE(line.red);
    EXPECT_TRUE(line.bold);
    // The data is read before the target counts as written: a failed read must leave no empty or
    // partial file that could later be taken for the entry.
    EXPECT_FALSE(fs::exists(sandbox.CacheFolder() + "data.pak/bad.bin"));
    EXPECT_TRUE(services.openedPaths.empty());

    // The archive stays usable.
    Select("/", "good.txt");
    // Same window and same archive as the failed read, so this also shows that a failure does not
    // leave the window thinking a read is still under way.
    DoubleClickRow(*form);
    FinishEntryRead(*form);
    EXPECT_EQ(ReadFile(sandbox.CacheFolder() + "data.pak/good.txt"), "fine");
}

TEST_F(EntryCommands, CacheBesideAnInstalledProgramFallsBackToTheUsersCache) {
    // A plain file takes the name of the cache folder beside the program, so that folder cannot be
    // created, whatever rights the test runs with. Taking away write permission would not stop a
    // test run as root.
    sandbox.Program().Write("cache", "a file where the folder would go");
    Open(WritePak(sandbox.Work(), "data.pak", {{"a.txt", Bytes("abc")}}));
    Select("/", "a.txt");
    DoubleClickRow(*form);
    FinishEntryRead(*form);
    const std::string target = sandbox.UserCacheFolder() + "data.pak/a.txt";
    EXPECT_EQ(ReadFile(target), "abc");
    EXPECT_EQ(services.openedPaths, std::vector<std::string>{target});
}

TEST_F(EntryCommands, CacheFolderThatCannotBeCreatedIsReportedAsTheFileThatCannotBe) {
    // The archive's own folder in the cache is taken by a file.
    Open(WritePak(sandbox.Work(), "data.pak", {{"a.txt", Bytes("abc")}}));
    // The cache folder itself must exist, or the stream on the next line could not create its
    // file. As that folder is usable, there is no fallback to the user's cache here: only the
    // archive's own folder in it is blocked.
    fs::create_directories(sandbox.CacheFolder());
    // The stream is a temporary, closed at the end of the statement, so the file is on disk before
    // the double-click.
    std::ofstream(sandbox.CacheFolder() + "data.pak") << "in the way";
    Select("/", "a.txt");
    DoubleClickRow(*form);
    FinishEntryRead(*form);

    const std::string cache = sandbox.CacheFolder() + "data.pak";
    // The text is nested from outside in: the entry, the file that could not be created, then in
    // brackets the folder that could not be opened and the path part that was to blame.
    const std::string expected = "a.txt: Unable to create " + cache +
                                 "/a.txt (Unable to open folder " + cache +
                                 ": data.pak is a link or not a folder)";
    ASSERT_EQ(services.messages.size(), 1u);
    EXPECT_EQ(services.messages[0].text, expected);
    EXPECT_EQ(services.messages[0].caption, "Unable to extract file");
    EXPECT_EQ(LastLine().text, expected);
    EXPECT_TRUE(LastLine().red);
    EXPECT_TRUE(services.openedPaths.empty());
}

TEST_F(EntryCommands, EntryNamedDotDotCannotWriteOutsideTheArchivesCacheFolder) {
    // "a/.." lists as ".." under a/; its path would lead out of the folder it lands in.
    Open(WritePak(sandbox.Work(), "data.pak", {{"a/..", Bytes("escape")}}));
    Select("a/", "..");
    DoubleClickRow(*form);
    FinishEntryRead(*form);
    ASSERT_EQ(services.messages.size(), 1u);
    EXPECT_EQ(services.messages[0].caption, "Unable to extract file");
    // The refused path is quoted as it would have been built, with its \"..\" left in and not
    // resolved. Unlike the other failures, the text has no entry name and colon in front.
    EXPECT_EQ(services.messages[0].text,
              "Unable to create " + sandbox.CacheFolder() +
                  "data.pak/a/.. (a \"..\" part would lead outside the output folder)");
    EXPECT_TRUE(services.openedPaths.empty());
    // Nothing was written, in the archive's cache folder or beside it.
    for (const auto& e : fs::recursive_directory_iterator(sandbox.CacheFolder())) {
        // Folders may have been made before the refusal, so only something other than a folder
        // fails. The iterator throws when its start folder is missing, so the test also relies on
        // the cache folder existing by now.
        EXPECT_TRUE(e.is_directory()) << e.path();
    }
}

TEST_F(EntryCommands, WithoutASelectedRowExtractAndSaveDoNothing) {
    Open(WritePak(sandbox.Work(), "data.pak", {{"a.txt", Bytes("abc")}}));
    // Index -1 means no row. Setting it explicitly keeps the test independent of whether opening
    // an archive selects a row by itself.
    form->Files().List()->SetItemIndex(-1);
    const size_t lines = LineCount();
    PressKey(*form, Qt::Key_Return);  // Enter on a list with nothing selected
    // Nothing should be running, but if a command had started a read by mistake, waiting here lets
    // its log line, box or file appear before the checks.
    FinishEntryRead(*form);
    form->SaveFile1->trigger();
    FinishEntryRead(*form);
    EXPECT_EQ(LineCount(), lines);
    EXPECT_TRUE(services.messages.empty());
    EXPECT_TRUE(services.saveRequests.empty());
    EXPECT_TRUE(services.openedPaths.empty());
    // Not even the archive's folder in the cache may be made: the missing selection has to be
    // noticed before any path is prepared.
    EXPECT_FALSE(fs::exists(sandbox.CacheFolder() + "data.pak"));
}

// ---- Save --------------------------------------------------------------------------------

TEST_F(EntryCommands, SaveProposesTheNameThenTheFolderOfTheLastSave) {
    Open(WritePak(sandbox.Work(), "data.pak",
                  {{"x.bin", Bytes("xxx")}, {"textures/ui/button.dds", Bytes("abc")}}));
    const TempDir& out = sandbox.Work();
    Select("/", "x.bin");
    // The fake answers the save dialog with this path, so it must be set before the command is
    // triggered.
    services.nextSaveFile = out.File("renamed.bin");
    form->SaveFile1->trigger();
    FinishEntryRead(*form);
    ASSERT_EQ(services.saveRequests.size(), 1u);
    // Before the first save there is no folder to propose, so the dialog gets the bare file name.
    // Compare the second request below, which carries a folder.
    EXPECT_EQ(services.saveRequests[0].fileName, "x.bin");
    EXPECT_EQ(services.saveRequests[0].title, "Save File");
    EXPECT_FALSE(services.saveRequests[0].confirmOverwrite);
    EXPECT_EQ(ReadFile(out.File("renamed.bin")), "xxx");
    // The log names the entry by its own name and the target by the name the user chose, so the
    // two differ here.
    EXPECT_EQ(LastLine().text, "Extracted x.bin to " + out.File("renamed.bin"));
    EXPECT_FALSE(LastLine().bold);
    EXPECT_TRUE(services.openedPaths.empty());

    // The second save starts in the folder of the first and replaces a file without asking.
    Select("textures/ui/", "button.dds");
    out.Write("button.dds", "old contents");
    services.nextSaveFile = out.File("button.dds");
    // The first save went through the menu action and this one through the tool button. The
    // remembered folder has to be shared by both.
    form->ToolButton_SaveFile->click();
    FinishEntryRead(*form);
    ASSERT_EQ(services.saveRequests.size(), 2u);
    // Only the folder is carried over from the last save. The name is that of the entry now
    // selected, not renamed.bin.
    EXPECT_EQ(services.saveRequests[1].fileName, out.Path() + "/button.dds");
    // The old file is longer, 12 bytes against 3. Written over without being cut, it would read
    // \"abc contents\".
    EXPECT_EQ(ReadFile(out.File("button.dds")), "abc");
    EXPECT_EQ(LastLine().text, "Extracted button.dds to " + out.File("button.dds"));
    EXPECT_EQ(fs::status(out.File("button.dds")).permissions() & kAnyExec, fs::perms::none);
}

TEST_F(EntryCommands, CancelledSaveWritesNothingAndKeepsTheProposal) {
    Open(WritePak(sandbox.Work(), "data.pak", {{"a/x.bin", Bytes("xxx")}}));
    Select("a/", "x.bin");
    const size_t lines = LineCount();
    services.nextSaveFile = "";
    form->SaveFile1->trigger();
    FinishEntryRead(*form);
    EXPECT_EQ(LineCount(), lines);
    EXPECT_TRUE(services.messages.empty());
    // The next save proposes the same name again.
    form->SaveFile1->trigger();
    ASSERT_EQ(services.saveRequests.size(), 2u);
    // A bare name shows that the cancelled dialog left no folder behind; after a completed save
    // the proposal would start with one.
    EXPECT_EQ(services.saveRequests[1].fileName, "x.bin");
}

TEST_F(EntryCommands, SaveIntoAMissingFolderShowsTheBox) {
    Open(WritePak(sandbox.Work(), "data.pak", {{"x.bin", Bytes("xxx")}}));
    Select("/", "x.bin");
    services.nextSaveFile = sandbox.Work().File("missing/x.bin");
    form->SaveFile1->trigger();
    FinishEntryRead(*form);
    ASSERT_EQ(services.messages.size(), 1u);
    // The bracketed reason is the system's own text for a missing path. Save does not create the
    // folders of the path the user gives, unlike extraction into the cache, which does.
    EXPECT_EQ(services.messages[0].text,
              "x.bin: Unable to create " + services.nextSaveFile + " (No such file or directory)");
    EXPECT_EQ(services.messages[0].caption, "Unable to extract file");
    EXPECT_TRUE(LastLine().red);
}

// ---- Validate ----------------------------------------------------------------------------

struct ValidateCase {
    // Also becomes the last part of the test's name, where GoogleTest accepts only letters, digits
    // and underscores.
    const char* name;
    std::vector<uint8_t> data;
    // Written into the archive in place of the sum the writer would store, so a case can make it
    // right or wrong at will.
    uint32_t stored;
    bool compressed;
    // Expected word for word in both the box and the log.
    const char* text;
    const char* caption;
    // Also decides the colour of the log line: Error goes with red, Information with the plain
    // colour.
    TMessageIcon icon;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ValidateCase. Without it, a failure would print the struct as raw bytes.
void PrintTo(const ValidateCase& c, std::ostream* os) {
    *os << c.name;
}

// Takes WithParamInterface and not TestWithParam, since EntryCommands already derives from Test
// and a second Test base would be ambiguous.
class Validate : public EntryCommands, public ::testing::WithParamInterface<ValidateCase> {};

TEST_P(Validate, ShowsTheComparisonNamingTheFileInABoxAndInTheLog) {
    const ValidateCase& c = GetParam();
    twVX9::PakWriter writer(c.compressed ? 1 : 0);
    // Add returns a reference to the entry held by the writer, so the checksum set here is in
    // place when WritePak writes the archive.
    writer.Add("f.bin", c.data).checksum = c.stored;
    Open(WritePak(sandbox.Work(), "data.pak", writer));
    Select("/", "f.bin");
    const size_t lines = LineCount();
    form->ValidateFile1->trigger();
    FinishEntryRead(*form);
    ASSERT_EQ(services.messages.size(), 1u);
    EXPECT_EQ(services.messages[0].text, c.text);
    EXPECT_EQ(services.messages[0].caption, c.caption);
    EXPECT_EQ(services.messages[0].icon, c.icon);
    // Exactly one line: the outcome is logged once, and the start of the validation adds no line
    // of its own.
    EXPECT_EQ(LineCount(), lines + 1);
    EXPECT_EQ(LastLine().text, c.text);
    EXPECT_EQ(LastLine().red, c.icon == TMessageIcon::Error);
}

// The same bytes give 899311407 plain and compressed, so the sum is taken over the unpacked data.
// The empty entry's 4294967295 is the largest 32-bit value: handled as a signed number it would be
// shown as -1.
INSTANTIATE_TEST_SUITE_P(
    EntryCommands, Validate,
    ::testing::Values(
        ValidateCase{"Matches", Bytes("abc"), 899311407, false,
                     "f.bin: file checksum (899311407) matches PAK checksum (899311407)",
                     "Validate Successful", TMessageIcon::Information},
        ValidateCase{"MatchesCompressed", Bytes("abc"), 899311407, true,
                     "f.bin: file checksum (899311407) matches PAK checksum (899311407)",
                     "Validate Successful", TMessageIcon::Information},
        ValidateCase{"DoesNotMatch", Bytes("abc"), 0, false,
                     "f.bin: file checksum (899311407) does not match PAK checksum (0)",
                     "Validate Failed", TMessageIcon::Error},
        ValidateCase{"EmptyEntryIsTheChecksumOfNoBytes",
                     {},
                     4294967295u,
                     true,
                     "f.bin: file checksum (4294967295) matches PAK checksum (4294967295)",
                     "Validate Successful",
                     TMessageIcon::Information}),
    [](const ::testing::TestParamInfo<ValidateCase>& item) { return item.param.name; });

TEST_F(EntryCommands, ValidateOfUnreadableDataReportsWhyInsteadOfAChecksum) {
    twVX9::PakWriter writer(1);
    // The bytes 5, 0, 0, 0 are a little-endian length of 5, and exactly five letters follow. The
    // length is therefore right, and the failure has to come from unpacking.
    writer.Add("bad.bin", Bytes("0123456789")).rawData =
        std::vector<uint8_t>{5, 0, 0, 0, 'n', 'o', 'z', 'i', 'p'};
    Open(WritePak(sandbox.Work(), "data.pak", writer));
    Select("/", "bad.bin");
    form->ToolButton_ValidateFile->click();
    FinishEntryRead(*form);
    // The position is that of the chunk in the file, so it moves with the archive's contents: 31
    // with bad.bin alone, 72 in the extraction test, where good.txt is in the archive too.
    const std::string expected =
        "bad.bin: Unable to read entry data (damaged compressed data in the chunk at byte 31)";
    ASSERT_EQ(services.messages.size(), 1u);
    EXPECT_EQ(services.messages[0].text, expected);
    // The same caption as for a wrong checksum; only the text tells unreadable data from data that
    // was read and differs.
    EXPECT_EQ(services.messages[0].caption, "Validate Failed");
    EXPECT_EQ(services.messages[0].icon, TMessageIcon::Error);
    EXPECT_EQ(LastLine().text, expected);
    EXPECT_TRUE(LastLine().red);
}

TEST_F(EntryCommands, ValidateOfANegativeSizeIsUnreadableNotEmpty) {
    twVX9::PakWriter writer(0);
    writer.Add("huge.bin", Bytes("abc")).size = INT32_MIN;  // 2^31 as stored
    Open(WritePak(sandbox.Work(), "data.pak", writer));
    Select("/", "huge.bin");
    form->ValidateFile1->trigger();
    FinishEntryRead(*form);
    ASSERT_EQ(services.messages.size(), 1u);
    // The size is shown as unsigned: -2147483648 has the same 32 bits as 2147483648. Code that
    // took every size of 0 or less for an empty entry would instead compare the checksum of no
    // bytes, 4294967295.
    EXPECT_EQ(
        services.messages[0].text,
        "huge.bin: Unable to read entry data (size 2147483648 larger than the format allows)");
    EXPECT_EQ(services.messages[0].caption, "Validate Failed");
}

TEST_F(EntryCommands, ValidateWithoutASelectedRowComplainsInTheLog) {
    Open(WritePak(sandbox.Work(), "data.pak", {{"a.txt", Bytes("abc")}}));
    form->Files().List()->SetItemIndex(-1);
    form->ValidateFile1->trigger();
    FinishEntryRead(*form);
    // No box, just the log line. Extract and save without a row stay wholly silent, so the
    // commands differ here.
    EXPECT_TRUE(services.messages.empty());
    EXPECT_EQ(LastLine().text, "Cannot validate file because no file is selected");
    EXPECT_TRUE(LastLine().red);
}

// ---- Copy path and the selection label -------------------------------------------------

TEST_F(EntryCommands, CopyPathPutsTheFolderAndNameOnTheClipboard) {
    // The two entries share a file name, so a copied path that lost its folder would still look
    // right for the first and be wrong for the second.
    Open(WritePak(sandbox.Work(), "data.pak",
                  {{"button.dds", Bytes("a")}, {"textures/ui/button.dds", Bytes("b")}}));
    Select("/", "button.dds");
    // The top folder is selected as \"/\", but its files are shown and copied without a leading
    // slash.
    EXPECT_EQ(form->Label_CurrentFilePath->text().toStdString(), "button.dds");
    EXPECT_FALSE(form->Button_CopyPath->isHidden());
    form->Button_CopyPath->click();
    EXPECT_EQ(services.clipboard, "button.dds");

    Select("textures/ui/", "button.dds");
    form->Popup_CopyPath->trigger();
    EXPECT_EQ(services.clipboard, "textures/ui/button.dds");
    const LogLine line = LastLine();
    EXPECT_EQ(line.text, "Copied 'textures/ui/button.dds' to clipboard");
    EXPECT_TRUE(line.bold);
    EXPECT_FALSE(line.red);
}

TEST_F(EntryCommands, CopyPathInACaseMergedFolderFollowsTheNodesSpelling) {
    Open(WritePak(sandbox.Work(), "data.pak",
                  {{"textures/ui/b.dds", Bytes("b")}, {"Textures/UI/a.dds", Bytes("a")}}));
    // The two folders differ only in case and share one node. Its spelling is Textures/UI/,
    // although b.dds is stored under textures/ui/.
    ASSERT_TRUE(SelectFolder(*form, "Textures/UI/"));
    form->Files().List()->SetItemIndex(RowOf(*form, "b.dds"));
    form->Button_CopyPath->click();
    // The path is built from the node's folder and the row's name, so for b.dds it differs in case
    // from the path stored in the archive.
    EXPECT_EQ(services.clipboard, "Textures/UI/b.dds");
}

TEST_F(EntryCommands, CopyPathWithoutASelectedRowComplainsInTheLog) {
    Open(WritePak(sandbox.Work(), "data.pak", {{"a.txt", Bytes("abc")}}));
    form->Files().List()->SetItemIndex(-1);
    EXPECT_TRUE(form->Label_CurrentFilePath->text().isEmpty());
    EXPECT_TRUE(form->Button_CopyPath->isHidden());
    // In Qt, click() works on a hidden button as long as it is enabled, so hiding it is not
    // enough: the handler must check for a selection itself.
    form->Button_CopyPath->click();
    EXPECT_EQ(services.clipboard, "");
    EXPECT_EQ(LastLine().text, "Cannot copy file to clipboard path because no file is selected");
    EXPECT_TRUE(LastLine().red);
}

// ---- Reading off the GUI thread ---------------------------------------------------------

// Holds the entry read on its thread until the test lets it go or the read is cancelled.
class HeldRead {
  public:
    // The hook keeps a pointer to this object, and the window outlives it, being a member of the
    // fixture. A test must therefore finish the read before this object goes out of scope and
    // start no other read afterwards.
    explicit HeldRead(TForm_Main& form) {
        form.SetEntryReadHook([this](const twJobs::JobControl& control) {
            entered = true;
            // A guard against a test that never lets go, not a time limit on the read.
            const QDeadlineTimer stuck(60000);
            // Three ways out: the test lets go, the read is cancelled, or 60 seconds pass. The
            // cancel flag has to be polled here, or closing the archive would leave the read stuck
            // until the limit.
            while (!released && !control.cancel->load() && !stuck.hasExpired()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
    }
    // Stays set once called, so a later read through the same hook passes without waiting.
    void Release() { released = true; }
    // Set on the reading thread and looked at from the test's thread, hence atomic, as is the flag
    // below.
    std::atomic<bool> entered{false};

  private:
    std::atomic<bool> released{false};
};

enum class EntryCommand { Validate, Save, ExtractAndOpen };

// Returns as soon as the command has been issued; the caller waits with FinishEntryRead. A row
// must be selected first, and Save also needs the fake's answer for its dialog.
void RunCommand(TForm_Main& form, EntryCommand command) {
    switch (command) {
        case EntryCommand::Validate:
            form.ValidateFile1->trigger();
            break;
        case EntryCommand::Save:
            form.SaveFile1->trigger();
            break;
        case EntryCommand::ExtractAndOpen:
            DoubleClickRow(form);
            break;
    }
}

struct LargeEntryCase {
    const char* name;
    EntryCommand command;
    // Shown in the status bar only while the read goes on; the outcome has its own text.
    const char* busyText;
};

class LargeEntry : public EntryCommands, public ::testing::WithParamInterface<LargeEntryCase> {};

// A 64 MiB entry is read while the window's events go on: the call returns before the entry
// is read, the busy line shows from a timer while the read is held on its thread, and the
// outcome is what it always was.
TEST_P(LargeEntry, IsReadWhileTheWindowGoesOn) {
    const LargeEntryCase& c = GetParam();
    std::vector<uint8_t> big(64u << 20);
    // 7 * i alone repeats every 256 bytes; i / 4099 shifts the pattern as it goes on. Byte 0 is 0,
    // but byte 4352, a multiple of 256, is 0 + 1 = 1. Blocks swapped or repeated by a faulty read
    // therefore show up in the comparison.
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>(i * 7 + i / 4099);
    Open(WritePak(sandbox.Work(), "data.pak", {{"big.bin", big}, {"b.txt", Bytes("b")}}, false));
    Select("/", "big.bin");
    services.nextSaveFile = sandbox.Work().File("saved.bin");
    // Must be in place before the command runs, or the read could be over before the busy line is
    // looked for.
    HeldRead held(*form);
    const size_t lines = LineCount();

    RunCommand(*form, c.command);
    // Checked before any event is processed: the command has returned to the caller while the read
    // is still held.
    EXPECT_TRUE(form->ReadingEntry());
    EXPECT_TRUE(services.messages.empty());
    EXPECT_EQ(LineCount(), lines);
    // The window's own timer shows the read in the status bar while the read is held: the
    // event loop runs.
    auto* busy = form->findChild<TElidedLabel*>("Status_Read");
    ASSERT_NE(busy, nullptr);
    bool timerFired = false;
    // A zero timer fires only from a running event loop, so it shows that the loop turns
    // independently of the busy line.
    QTimer::singleShot(0, form.get(), [&] { timerFired = true; });
    const QDeadlineTimer stuck(60000);
    // Waits for both signs, the busy line and the timer, and gives up after 60 seconds so that a
    // blocked window ends in failed checks and not in a hang.
    while ((busy->isHidden() || !timerFired) && !stuck.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    EXPECT_TRUE(timerFired);
    EXPECT_FALSE(busy->isHidden());
    EXPECT_EQ(busy->text().toStdString(), c.busyText);
    EXPECT_EQ(busy->ShownText(), busy->text());  // the window has room for all of it
    // The read had really begun on its thread while the events ran; it was not merely waiting for
    // its turn.
    EXPECT_TRUE(held.entered);
    EXPECT_TRUE(form->ReadingEntry());
    EXPECT_TRUE(services.messages.empty());

    held.Release();
    FinishEntryRead(*form);
    EXPECT_TRUE(busy->isHidden());
    const std::string cached = sandbox.CacheFolder() + "data.pak/big.bin";
    switch (c.command) {
        case EntryCommand::Validate: {
            ASSERT_EQ(services.messages.size(), 1u);
            EXPECT_EQ(services.messages[0].caption, "Validate Successful");
            // The size is 64 * 1048576 = 67108864, well within an int, so the cast loses nothing.
            // The sum is computed from the source bytes, so a read that mixed up blocks would not
            // match it.
            const uint32_t sum = twVX9::ComputeChecksum(big.data(), static_cast<int>(big.size()));
            const std::string text = "big.bin: file checksum (" + std::to_string(sum) +
                                     ") matches PAK checksum (" + std::to_string(sum) + ")";
            EXPECT_EQ(services.messages[0].text, text);
            EXPECT_EQ(LineCount(), lines + 1);
            EXPECT_EQ(LastLine().text, text);
            break;
        }
        case EntryCommand::Save:
            EXPECT_TRUE(services.messages.empty());
            // Only the length is compared here; the extract case below compares every byte.
            EXPECT_EQ(ReadFile(sandbox.Work().File("saved.bin")).size(), big.size());
            EXPECT_EQ(LastLine().text, "Extracted big.bin to " + sandbox.Work().File("saved.bin"));
            break;
        case EntryCommand::ExtractAndOpen:
            EXPECT_TRUE(services.messages.empty());
            EXPECT_EQ(ReadFile(cached), std::string(big.begin(), big.end()));
            EXPECT_EQ(services.openedPaths, std::vector<std::string>{cached});
            EXPECT_EQ(LastLine().text, "Extracted big.bin to " + cached + " and opened file");
            break;
    }
}

INSTANTIATE_TEST_SUITE_P(
    EntryCommands, LargeEntry,
    ::testing::Values(LargeEntryCase{"Validate", EntryCommand::Validate, "Validating big.bin..."},
                      LargeEntryCase{"Save", EntryCommand::Save, "Saving big.bin..."},
                      LargeEntryCase{"ExtractAndOpen", EntryCommand::ExtractAndOpen,
                                     "Extracting big.bin..."}),
    [](const ::testing::TestParamInfo<LargeEntryCase>& item) { return item.param.name; });

// One entry is read at a time: each command asked for meanwhile is refused with a log line,
// before any dialog, and the read under way ends as usual.
TEST_F(EntryCommands, EntryCommandsWhileAnEntryIsReadAreRefused) {
    Open(WritePak(sandbox.Work(), "data.pak", {{"a.txt", Bytes("abc")}, {"b.txt", Bytes("b")}}));
    Select("/", "a.txt");
    HeldRead held(*form);
    form->ValidateFile1->trigger();
    // The selection may change during a read. The read under way keeps the entry it started with,
    // as the box for a.txt at the end shows.
    Select("/", "b.txt");
    // A real target, so that a save wrongly let through would leave a file for the check at the
    // end to find.
    services.nextSaveFile = sandbox.Work().File("b.txt");
    for (EntryCommand command :
         {EntryCommand::Validate, EntryCommand::Save, EntryCommand::ExtractAndOpen}) {
        RunCommand(*form, command);
    }
    const std::vector<LogLine> log = Log();
    // Fatal because the indexes below subtract up to 3 from an unsigned size, which would wrap
    // round with fewer lines.
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ(log[log.size() - 3].text, "Cannot validate b.txt while a.txt is being read");
    EXPECT_EQ(log[log.size() - 2].text, "Cannot save b.txt while a.txt is being read");
    EXPECT_EQ(log[log.size() - 1].text, "Cannot extract b.txt while a.txt is being read");
    for (size_t i = log.size() - 3; i < log.size(); ++i) EXPECT_TRUE(log[i].red);
    EXPECT_TRUE(services.saveRequests.empty());

    held.Release();
    FinishEntryRead(*form);
    ASSERT_EQ(services.messages.size(), 1u);
    // The result is about a.txt although b.txt is the selected row by now.
    EXPECT_EQ(services.messages[0].text,
              "a.txt: file checksum (899311407) matches PAK checksum (899311407)");
    EXPECT_EQ(services.messages[0].caption, "Validate Successful");
    EXPECT_FALSE(fs::exists(sandbox.Work().File("b.txt")));
    EXPECT_TRUE(services.openedPaths.empty());
}

struct StopCase {
    const char* name;
    EntryCommand command;
    bool closeWindow;  // else the archive is closed
};

class StoppedRead : public EntryCommands, public ::testing::WithParamInterface<StopCase> {};

// Closing the archive or the window while an entry is read stops the read: no box, no file
// (not even a temporary one), and a log line that says why.
TEST_P(StoppedRead, ClosingStopsTheReadAndLeavesNothing) {
    const StopCase& c = GetParam();
    Open(WritePak(sandbox.Work(), "data.pak", {{"a.txt", Bytes("abc")}}));
    Select("/", "a.txt");
    // A folder of its own, since the sandbox's work folder holds data.pak and would not pass the
    // check for emptiness.
    const TempDir out;
    services.nextSaveFile = out.File("a.txt");
    HeldRead held(*form);
    RunCommand(*form, c.command);
    ASSERT_TRUE(form->ReadingEntry());

    // The held read is not released in either branch. It can end early only through its cancel
    // flag, so closing has to set that flag.
    if (c.closeWindow) {
        form->close();
        EXPECT_FALSE(form->isVisible());
    } else {
        form->ClosePAK1->trigger();
        // The archive counts as closed at once, before the read has been waited for.
        EXPECT_FALSE(form->Archive().IsOpen());
    }
    FinishEntryRead(*form);
    EXPECT_TRUE(services.messages.empty());
    EXPECT_TRUE(services.openedPaths.empty());
    EXPECT_TRUE(fs::is_empty(out.Path()));
    const std::string cache = sandbox.CacheFolder() + "data.pak";
    // is_empty throws on a missing path, so existence is asked first. Both states are right: the
    // read may be stopped before or after the archive's folder was made.
    EXPECT_TRUE(!fs::exists(cache) || fs::is_empty(cache));
    if (!c.closeWindow) {
        EXPECT_EQ(LastLine().text, "Stopped reading a.txt because the PAK file was closed");
        EXPECT_TRUE(LastLine().red);
    }
}

INSTANTIATE_TEST_SUITE_P(
    EntryCommands, StoppedRead,
    ::testing::Values(StopCase{"ValidateArchiveClosed", EntryCommand::Validate, false},
                      StopCase{"SaveArchiveClosed", EntryCommand::Save, false},
                      StopCase{"ExtractArchiveClosed", EntryCommand::ExtractAndOpen, false},
                      StopCase{"SaveWindowClosed", EntryCommand::Save, true},
                      StopCase{"ExtractWindowClosed", EntryCommand::ExtractAndOpen, true}),
    [](const ::testing::TestParamInfo<StopCase>& item) { return item.param.name; });

// ---- Cache folder ------------------------------------------------------------------------

TEST_F(EntryCommands, OpenCacheFolderCreatesItWithoutAnArchive) {
    // Built directly, because Open always loads an archive and this command has to work without
    // one.
    form = std::make_unique<TForm_Main>(services, std::vector<std::string>{});
    form->show();
    const size_t lines = LineCount();
    form->ToolButton_OpenCacheFolder->click();
    EXPECT_TRUE(fs::is_directory(sandbox.CacheFolder()));
    EXPECT_EQ(services.openedPaths, std::vector<std::string>{sandbox.CacheFolder()});
    EXPECT_EQ(LineCount(), lines + 1);
    EXPECT_EQ(LastLine().text, "Opened the cache folder " + sandbox.CacheFolder());
    EXPECT_FALSE(LastLine().red);
}

// Clear Cache asks first, then empties the cache folder; a link planted there is removed, never
// followed out of it.
TEST_F(EntryCommands, ClearCacheAsksThenEmptiesTheCacheWithoutFollowingLinks) {
    Open(WritePak(sandbox.Work(), "data.pak", {{"textures/a.txt", Bytes("abc")}}));
    Select("textures/", "a.txt");
    DoubleClickRow(*form);
    FinishEntryRead(*form);
    const std::string cached = sandbox.CacheFolder() + "data.pak/textures/a.txt";
    ASSERT_TRUE(fs::exists(cached));
    const std::string outside = sandbox.Work().Path() + "/outside";
    fs::create_directories(outside);
    std::ofstream(outside + "/keep.txt") << "keep";
    // The link leads to a folder outside the cache. A removal that went through it would delete
    // keep.txt, which is checked after the clearing.
    fs::create_directory_symlink(outside, sandbox.CacheFolder() + "data.pak/link");

    QAction* clear = form->findChild<QAction*>("ClearCache1");
    ASSERT_NE(clear, nullptr);
    // First round: the user declines, so the cached file stays and nothing is logged.
    services.confirmAnswer = false;
    const size_t lines = LineCount();
    clear->trigger();
    ASSERT_EQ(services.confirms.size(), 1u);
    EXPECT_NE(services.confirms[0].find(sandbox.CacheFolder()), std::string::npos);
    EXPECT_TRUE(fs::exists(cached));
    EXPECT_EQ(LineCount(), lines);

    services.confirmAnswer = true;
    clear->trigger();
    // The cache folder itself is kept; only what it holds is removed.
    EXPECT_TRUE(fs::is_directory(sandbox.CacheFolder()));
    EXPECT_TRUE(fs::is_empty(sandbox.CacheFolder()));
    EXPECT_EQ(ReadFile(outside + "/keep.txt"), "keep");
    EXPECT_EQ(LastLine().text, "Cleared the cache folder " + sandbox.CacheFolder());
    EXPECT_FALSE(LastLine().red);
    EXPECT_TRUE(services.messages.empty());
}

// What stays (here a folder another file system is mounted on) is named in a box and the log.
TEST_F(EntryCommands, ClearCacheNamesWhatCouldNotBeRemoved) {
    Open(WritePak(sandbox.Work(), "data.pak", {{"a.txt", Bytes("abc")}}));
    const std::string held = sandbox.CacheFolder() + "data.pak/held";
    fs::create_directories(held);
    // Mounting needs privileges that a test run often lacks, hence the skip. A mount point cannot
    // be removed even by root, so the failure is certain where the mount works.
    if (mount("tmpfs", held.c_str(), "tmpfs", 0, "size=64k") != 0) {
        GTEST_SKIP() << "cannot mount a small file system here";
    }
    services.confirmAnswer = true;
    form->findChild<QAction*>("ClearCache1")->trigger();
    // Unmounted before the first fatal check, so that a failure cannot leave the mount behind and
    // block the removal of the sandbox.
    umount(held.c_str());
    const std::string line = held + ": Device or resource busy";
    ASSERT_EQ(services.messages.size(), 1u);
    EXPECT_EQ(services.messages[0].icon, TMessageIcon::Warning);
    // The box lists what is left after a blank line, one path with its reason; the log carries the
    // same text after a prefix of its own.
    EXPECT_NE(services.messages[0].text.find("\n\n" + line), std::string::npos);
    EXPECT_EQ(LastLine().text, "Not removed from the cache: " + line);
    EXPECT_TRUE(LastLine().red);
}

}  // namespace
