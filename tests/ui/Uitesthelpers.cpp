/*
 * Builds archives for the window's tests and turns what the log, the folder tree and the file list
 * hold into plain strings to compare. Opening and jobs make progress while the event loop runs, so
 * a test calls FinishOpen or FinishJobs before it reads their results.
 */
#include "tests/ui/Uitesthelpers.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTreeView>

#include "archive/Pakwriter.h"
#include "ui/Filelistpanel.h"
#include "ui/Foldertree.h"
#include "ui/Formmain.h"
#include "ui/Jobrunner.h"
#include "ui/Listview.h"

// Throws when the file can't be written, so a test never goes on with a path to a missing archive.
std::string WriteArchive(const TempDir& dir, const std::string& name,
                         const std::vector<TestEntry>& entries, bool compressed) {
    twVX9::PakWriter writer(compressed ? 1 : 0);
    for (const TestEntry& e : entries) {
        twVX9::PakWriterEntry& added = writer.Add(e.path, std::vector<uint8_t>(e.size, 'x'));
        added.offset = e.offset;
        // This is the override for the directory; e.size only sets how many bytes of 'x' the
        // entry's data gets.
        added.size = e.storedSize;
        added.checksum = e.checksum;
    }
    const std::string path = dir.File(name);
    std::string error;
    if (!writer.WriteTo(path, &error)) throw std::runtime_error(error);
    return path;
}

std::vector<std::string> LogTexts(QTextEdit* log) {
    std::vector<std::string> lines;
    // An empty document still has one block, which would otherwise count as an empty line.
    if (log->document()->isEmpty()) return lines;
    for (QTextBlock block = log->document()->begin(); block.isValid(); block = block.next()) {
        // "dd/mm/yyyy hh:nn:ss: " is 21 characters.
        lines.push_back(block.text().mid(21).toStdString());
    }
    return lines;
}

// Gives an invalid index when the view has no model or one of another type.
QModelIndex FolderAt(const TForm_Main& form, int node) {
    const auto* model = dynamic_cast<const TFolderTreeModel*>(form.TreeView_Folders->model());
    return model ? model->IndexOfNode(node) : QModelIndex();
}

namespace {

// Each row comes before its children, indented by two spaces per level: depth 2 gives four.
void AddTreeLines(const QAbstractItemModel& model, const QModelIndex& parent, int depth,
                  std::vector<std::string>& lines) {
    for (int row = 0; row < model.rowCount(parent); ++row) {
        const QModelIndex index = model.index(row, 0, parent);
        lines.push_back(std::string(2 * depth, ' ') + index.data().toString().toStdString());
        AddTreeLines(model, index, depth + 1, lines);
    }
}

}  // namespace

std::vector<std::string> TreeLines(const TForm_Main& form) {
    std::vector<std::string> lines;
    AddTreeLines(*form.TreeView_Folders->model(), QModelIndex(), 0, lines);
    return lines;
}

void FinishOpen(const TForm_Main& form) {
    // Not a time limit on the open: only a guard against one that never ends.
    const QDeadlineTimer stuck(60000);
    // Each round handles events for at most 10 ms, then looks at both conditions again. After a
    // minute the loop gives up and the check below fails the test instead of hanging it.
    while (form.Opening() && !stuck.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    EXPECT_FALSE(form.Opening()) << "the open never ended";
}

// Works as FinishOpen does, but waits until no job is busy.
void FinishJobs(TForm_Main& form) {
    const QDeadlineTimer stuck(60000);
    while (form.Jobs().Busy() && !stuck.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    EXPECT_FALSE(form.Jobs().Busy()) << "the jobs never ended";
}

// Reads the list's items rather than the painted rows, so rows scrolled out of view count too.
std::vector<std::string> RowCaptions(const TForm_Main& form) {
    std::vector<std::string> captions;
    for (int i = 0; i < form.Files().List()->Count(); ++i) {
        captions.push_back(form.Files().List()->Item(i).caption.toStdString());
    }
    return captions;
}
