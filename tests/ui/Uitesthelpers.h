// Shared pieces of the window's tests: archives made with the writer, and readers of what the
// widgets show.
#pragma once

#include <QModelIndex>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tests/fixtures/Tempdir.h"
#include "tests/ui/Fakeuiservices.h"

class QTextEdit;
class TForm_Main;

struct TestEntry {
    TestEntry(std::string entryPath, size_t entrySize = 4, std::optional<int32_t> entryOffset = {},
              std::optional<int32_t> entryStoredSize = {},
              std::optional<uint32_t> entryChecksum = {})
        : path(std::move(entryPath)),
          size(entrySize),
          offset(entryOffset),
          storedSize(entryStoredSize),
          checksum(entryChecksum) {}
    std::string path;
    size_t size;
    std::optional<int32_t> offset;  // directory overrides
    std::optional<int32_t> storedSize;
    std::optional<uint32_t> checksum;
};

// Writes an uncompressed archive into dir and returns its path.
std::string WriteArchive(const TempDir& dir, const std::string& name,
                         const std::vector<TestEntry>& entries, bool compressed = false);

// The log pane's lines without their timestamps.
std::vector<std::string> LogTexts(QTextEdit* log);
// The tree's index of a folder node, by its absolute index (0 the root), from the tree's model.
QModelIndex FolderAt(const TForm_Main& form, int node);
// The tree as the widget shows it, depth first: two spaces per level, then the caption.
std::vector<std::string> TreeLines(const TForm_Main& form);
// Lets the event loop run until the archive being opened has been read and shown (or the
// reason it failed shown): the window reads archives off the GUI thread.
void FinishOpen(const TForm_Main& form);
// Lets the event loop run until the window's jobs have ended and shown their results.
void FinishJobs(TForm_Main& form);
// Captions of the list's rows, in row order.
std::vector<std::string> RowCaptions(const TForm_Main& form);
