// The desktop's services for a window the benchmarks drive: no dialog, no clipboard, no
// printer; a message box that would have come is written to standard error instead.
#pragma once

#include <cstdio>
#include <string>

#include "ui/Uiservices.h"

class NoDesktop : public UiServices {
  public:
    void ShowMessage(QWidget*, const std::string& text, const std::string&, TMessageIcon) override {
        std::fprintf(stderr, "message: %s\n", text.c_str());
    }
    std::string ChooseOpenFile(QWidget*, const TFileDialogRequest&) override { return {}; }
    std::string ChooseSaveFile(QWidget*, const TFileDialogRequest&) override { return {}; }
    bool OpenLocalPath(const std::string&) override { return false; }
    bool OpenWebAddress(const std::string&) override { return false; }
    void SetClipboardText(const std::string&) override {}
    std::string GetClipboardText() override { return {}; }
    bool PrintDocument(QWidget*, QTextDocument&, const std::string&) override { return false; }
};
