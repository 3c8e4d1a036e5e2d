// Shared pieces of the entry-command, gallery and About box tests: a sandbox for every folder the
// program writes to, archives made with the writer, and readers of the log pane.
#pragma once

#include <Qt>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "archive/Pakwriter.h"
#include "tests/fixtures/Tempdir.h"
#include "tests/ui/Fakeuiservices.h"

class QTextEdit;
class TForm_Main;

// Points the program folder, the user's configuration and the user's cache folder at
// temporary folders while it lives, so that no test writes beside the test program or home.
class Sandbox {
  public:
    Sandbox();
    ~Sandbox();
    Sandbox(const Sandbox&) = delete;
    Sandbox& operator=(const Sandbox&) = delete;

    std::string ProgramFolder() const { return program.Path() + "/"; }
    std::string CacheFolder() const { return ProgramFolder() + "cache/"; }
    // Where the cache goes when the program folder cannot hold it.
    std::string UserCacheFolder() const { return user.Path() + "/cache/Tovrel/cache/"; }
    const TempDir& Program() const { return program; }
    const TempDir& User() const { return user; }
    const TempDir& Work() const { return work; }

  private:
    TempDir program;
    TempDir user;
    TempDir work;
    std::string oldConfig;
    std::string oldCache;
    bool hadConfig;
    bool hadCache;
};

struct ArchiveFile {
    std::string path;
    std::vector<uint8_t> data;
};
// Writes an archive of the given files (compressed unless told otherwise) and returns its path.
std::string WritePak(const TempDir& dir, const std::string& name,
                     const std::vector<ArchiveFile>& files, bool compressed = true);
// As above with a writer the caller has filled (damaged entries and other overrides).
std::string WritePak(const TempDir& dir, const std::string& name, const twVX9::PakWriter& writer);
std::vector<uint8_t> Bytes(const std::string& text);
std::string ReadFile(const std::string& path);

struct LogLine {
    std::string text;  // without the timestamp and ": "
    bool red;
    bool bold;
};
std::vector<LogLine> LogLines(QTextEdit* log);
// The last of them; empty when there is none.
LogLine LastLogLine(QTextEdit* log);

// The window, shown (so that it has loaded its options), with the archive opened.
std::unique_ptr<TForm_Main> OpenWindow(UiServices& services, const std::string& archive);
// Selects the tree node with this path ("/" for the root); false when there is none.
bool SelectFolder(TForm_Main& form, const std::string& path);
// Lets the event loop run until the entry command asked for last (Validate File, Save File,
// extract and open) has shown its outcome: the entry is read off the GUI thread.
void FinishEntryRead(const TForm_Main& form);
// Row of the list whose caption is name, -1 when none.
int RowOf(const TForm_Main& form, const std::string& name);
// Double-clicks the focused row of the list in its current look, as the user does (press,
// release, double-click, release on the row's middle).
void DoubleClickRow(TForm_Main& form);
// Clicks the shown row in the list's current look with the modifiers (Ctrl, Shift).
void ClickRow(TForm_Main& form, int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// A key press and release sent to the list's current look.
void PressKey(TForm_Main& form, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// Selects the folder in the tree and the row captioned name in its list; a test assertion
// fails when either is missing.
void SelectFile(TForm_Main& form, const std::string& folder, const std::string& name);
// Triggers the window's action of this object name ("Popup_Open1", "ExtractAll1"), as its menu
// item, button or key does; a test assertion fails when there is none.
void Trigger(TForm_Main& form, const char* actionName);
