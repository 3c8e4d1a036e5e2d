/*
 * Drives the main window for tests the way a user would and reads back what it shows. A test
 * normally builds a Sandbox first, writes an archive with WritePak, opens it with OpenWindow, and
 * then selects, clicks, presses keys or triggers actions. Input events are sent synchronously, but
 * entry reads finish later, so FinishEntryRead has to run before their outcome is checked. Helpers
 * that use ASSERT return only from themselves on failure; the calling test carries on.
 */
#include "tests/ui/Commandtesthelpers.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTreeView>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include <gtest/gtest.h>

#include "support/Filesystem.h"
#include "tests/ui/Uitesthelpers.h"
#include "ui/Filelistpanel.h"
#include "ui/Formmain.h"
#include "ui/Listview.h"

namespace {

// The flag keeps a variable that was unset apart from one set to an empty string, so that
// restoring brings back exactly the earlier state.
void SetVariable(const char* name, const std::string& value, bool present) {
    if (present) {
        setenv(name, value.c_str(), 1);
    } else {
        unsetenv(name);
    }
}

}  // namespace

Sandbox::Sandbox() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    const char* cache = std::getenv("XDG_CACHE_HOME");
    hadConfig = config != nullptr;
    hadCache = cache != nullptr;
    // Copied before the setenv calls below, since changing the environment may invalidate the
    // pointers getenv returned.
    if (config) oldConfig = config;
    if (cache) oldCache = cache;
    setenv("XDG_CONFIG_HOME", (user.Path() + "/config").c_str(), 1);
    setenv("XDG_CACHE_HOME", (user.Path() + "/cache").c_str(), 1);
    SetProgramFolderOverride(program.Path());
}

// This body runs before the TempDir members are destroyed, so the environment and the override
// stop naming those folders first.
Sandbox::~Sandbox() {
    SetProgramFolderOverride("");
    SetVariable("XDG_CONFIG_HOME", oldConfig, hadConfig);
    SetVariable("XDG_CACHE_HOME", oldCache, hadCache);
}

std::string WritePak(const TempDir& dir, const std::string& name,
                     const std::vector<ArchiveFile>& files, bool compressed) {
    twVX9::PakWriter writer(compressed ? 1 : 0);
    for (const ArchiveFile& file : files) writer.Add(file.path, file.data);
    return WritePak(dir, name, writer);
}

std::string WritePak(const TempDir& dir, const std::string& name, const twVX9::PakWriter& writer) {
    const std::string path = dir.File(name);
    std::string error;
    // A failed write shows up only as an empty path; the error text is not passed on.
    if (!writer.WriteTo(path, &error)) return std::string();
    return path;
}

std::vector<uint8_t> Bytes(const std::string& text) {
    return std::vector<uint8_t>(text.begin(), text.end());
}

std::string ReadFile(const std::string& path) {
    // A file that cannot be opened reads as an empty string, the same as an empty file.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<LogLine> LogLines(QTextEdit* log) {
    std::vector<LogLine> lines;
    for (QTextBlock block = log->document()->begin(); block.isValid(); block = block.next()) {
        const std::string text = block.text().toStdString();
        // Only an empty final block is dropped, such as the one an empty document has; blank lines
        // in between are kept.
        if (text.empty() && !block.next().isValid()) break;
        // "dd/mm/yyyy hh:nn:ss: " is 21 characters.
        LogLine line{text.size() >= 21 ? text.substr(21) : text, false, false};
        // The colour and weight come from the first fragment alone, so later formatting in the
        // line is not seen. A block without fragments stays neither red nor bold.
        const auto fragment = block.begin();
        if (!fragment.atEnd()) {
            const QTextCharFormat format = fragment.fragment().charFormat();
            line.red = format.foreground().color() == QColor(255, 0, 0);
            line.bold = format.fontWeight() >= QFont::Bold;
        }
        lines.push_back(line);
    }
    return lines;
}

LogLine LastLogLine(QTextEdit* log) {
    const std::vector<LogLine> lines = LogLines(log);
    return lines.empty() ? LogLine{"", false, false} : lines.back();
}

std::unique_ptr<TForm_Main> OpenWindow(UiServices& services, const std::string& archive) {
    auto form = std::make_unique<TForm_Main>(services, std::vector<std::string>{archive});
    form->show();
    FinishOpen(*form);
    return form;
}

bool SelectFolder(TForm_Main& form, const std::string& path) {
    for (int i = 0; i < form.NodeCount(); ++i) {
        if (form.NodeData(i).path == path) {
            form.TreeView_Folders->setCurrentIndex(FolderAt(form, i));
            return true;
        }
    }
    return false;
}

int RowOf(const TForm_Main& form, const std::string& name) {
    for (int row = 0; row < form.Files().List()->Count(); ++row) {
        if (form.Files().List()->Item(row).caption.toStdString() == name) return row;
    }
    return -1;
}

namespace {

// The middle of a shown row in the current look, laid out and scrolled into view.
QPoint RowMiddle(TForm_Main& form, int row) {
    TListView* list = form.Files().List();
    // Scroll first: the rectangle is used as a viewport position, and scrolling afterwards would
    // make it stale.
    list->MakeVisible(row);
    return list->ItemRect(row).center();
}

void SendMouse(QWidget* target, QEvent::Type type, QPoint at, Qt::KeyboardModifiers modifiers) {
    // Qt reports the buttons still held after the event, so a release carries none although its
    // own button is the left one.
    const Qt::MouseButtons buttons =
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton);
    QMouseEvent event(type, QPointF(at), QPointF(target->mapToGlobal(at)), Qt::LeftButton, buttons,
                      modifiers);
    QCoreApplication::sendEvent(target, &event);
}

}  // namespace

void DoubleClickRow(TForm_Main& form) {
    TListView* list = form.Files().List();
    const int row = list->ItemIndex();
    ASSERT_GE(row, 0) << "no row to double-click";
    const QPoint at = RowMiddle(form, row);
    QWidget* viewport = list->ActiveView()->viewport();
    SendMouse(viewport, QEvent::MouseButtonPress, at, Qt::NoModifier);
    SendMouse(viewport, QEvent::MouseButtonRelease, at, Qt::NoModifier);
    // Qt delivers the double-click in place of the second press, so no further press is sent.
    SendMouse(viewport, QEvent::MouseButtonDblClick, at, Qt::NoModifier);
    SendMouse(viewport, QEvent::MouseButtonRelease, at, Qt::NoModifier);
}

void ClickRow(TForm_Main& form, int row, Qt::KeyboardModifiers modifiers) {
    const QPoint at = RowMiddle(form, row);
    QWidget* viewport = form.Files().List()->ActiveView()->viewport();
    SendMouse(viewport, QEvent::MouseButtonPress, at, modifiers);
    SendMouse(viewport, QEvent::MouseButtonRelease, at, modifiers);
}

void PressKey(TForm_Main& form, int key, Qt::KeyboardModifiers modifiers) {
    // Keys go to the view itself, mouse events to its viewport. Direct delivery means the view
    // need not have the focus.
    QWidget* view = form.Files().List()->ActiveView();
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QCoreApplication::sendEvent(view, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers);
    QCoreApplication::sendEvent(view, &release);
}

void SelectFile(TForm_Main& form, const std::string& folder, const std::string& name) {
    // The folder comes first because row numbers refer to the list's current contents.
    ASSERT_TRUE(SelectFolder(form, folder)) << folder;
    const int row = RowOf(form, name);
    ASSERT_GE(row, 0) << name;
    form.Files().List()->SetItemIndex(row);
}

void FinishEntryRead(const TForm_Main& form) {
    // Not a time limit on the read: only a guard against a read that never ends.
    const QDeadlineTimer stuck(60000);
    // Handling events here lets the result of the read reach the GUI thread; merely sleeping would
    // leave ReadingEntry() true until the 60 seconds ran out.
    while (form.ReadingEntry() && !stuck.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    EXPECT_FALSE(form.ReadingEntry()) << "the entry read never ended";
}

void Trigger(TForm_Main& form, const char* actionName) {
    QAction* action = form.findChild<QAction*>(actionName);
    ASSERT_NE(action, nullptr) << actionName;
    // Returns once the connected slots have run; a job or entry read they start may still be
    // going.
    action->trigger();
}
