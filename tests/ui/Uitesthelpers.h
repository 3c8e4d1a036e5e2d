// Shared pieces of the window's tests: a fake of the desktop services, archives made with the
// writer, and readers of what the widgets show.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tests/fixtures/Tempdir.h"
#include "ui/Uiservices.h"

class QTextEdit;
class TForm_Main;

class FakeUiServices : public UiServices {
  public:
    struct Message {
        std::string text;
        std::string caption;
        TMessageIcon icon;
    };
    void ShowMessage(QWidget*, const std::string& text, const std::string& caption,
                     TMessageIcon icon) override {
        messages.push_back({text, caption, icon});
    }
    std::string ChooseOpenFile(QWidget*, const TFileDialogRequest& request) override {
        openRequests.push_back(request);
        return nextOpenFile;
    }
    std::string ChooseSaveFile(QWidget*, const TFileDialogRequest& request) override {
        saveRequests.push_back(request);
        return nextSaveFile;
    }
    bool OpenLocalPath(const std::string& path) override {
        openedPaths.push_back(path);
        return true;
    }
    bool OpenWebAddress(const std::string& url) override {
        openedPaths.push_back(url);
        return true;
    }
    void SetClipboardText(const std::string& text) override { clipboard = text; }
    std::string GetClipboardText() override { return clipboard; }
    bool PrintDocument(QWidget*, QTextDocument&, const std::string& title) override {
        printed.push_back(title);
        return true;
    }

    std::vector<Message> messages;
    std::vector<TFileDialogRequest> openRequests;
    std::vector<TFileDialogRequest> saveRequests;
    std::string nextOpenFile;
    std::string nextSaveFile;
    std::vector<std::string> openedPaths;
    std::vector<std::string> printed;
    std::string clipboard;
};

struct TestEntry {
    TestEntry(std::string path, size_t size = 4, std::optional<int32_t> offset = {},
              std::optional<int32_t> storedSize = {}, std::optional<uint32_t> checksum = {})
        : path(std::move(path)),
          size(size),
          offset(offset),
          storedSize(storedSize),
          checksum(checksum) {}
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
// The tree as the widget shows it, depth first: two spaces per level, then the caption.
std::vector<std::string> TreeLines(const TForm_Main& form);
// Captions of the list's rows, in row order.
std::vector<std::string> RowCaptions(const TForm_Main& form);
