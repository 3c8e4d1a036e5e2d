// A fake of the desktop services for the window's tests: it records every box, dialog, shell
// open, clipboard text and print job, and answers dialogs with what the test set beforehand.
#pragma once

#include <QImage>
#include <QTextDocument>
#include <string>
#include <vector>

#include "ui/Uiservices.h"

class FakeUiServices : public UiServices {
  public:
    struct Message {
        std::string text;
        std::string caption;
        TMessageIcon icon;
    };
    struct PrintJob {
        std::string title;
        std::string text;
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
        openedAddresses.push_back(url);
        return true;
    }
    void SetClipboardText(const std::string& text) override { clipboard = text; }
    std::string GetClipboardText() override { return clipboard; }
    void SetClipboardImage(const QImage& image) override { clipboardImage = image; }
    bool ChooseExtraction(QWidget*, TExtractChoice* choice) override {
        folderTitles.push_back(choice->title);
        extractChoices.push_back(*choice);
        if (nextFolder.empty()) return false;
        choice->destination = nextFolder;
        choice->layout = nextLayout;
        choice->intoArchiveFolder = nextIntoArchiveFolder;
        return true;
    }
    TExistingAnswer AskExisting(QWidget*, const TExistingQuestion& question,
                                bool* applyToAll) override {
        existingQuestions.push_back(question);
        *applyToAll = existingApplyToAll;
        const TExistingAnswer answer =
            existingAnswers.empty() ? existingAnswer : existingAnswers.front();
        if (!existingAnswers.empty()) existingAnswers.erase(existingAnswers.begin());
        return answer;
    }
    bool Confirm(QWidget*, const std::string& text, const std::string&,
                 const std::string&) override {
        confirms.push_back(text);
        return confirmAnswer;
    }
    bool HandOverDrag(QWidget*, const QList<QUrl>& files) override {
        if (!dragHeld) return false;
        dragged.push_back(files);
        return true;
    }
    bool AskText(QWidget*, const std::string& title, const std::string&,
                 std::string* text) override {
        askedTexts.push_back(title);
        if (!answerText) return false;
        *text = nextText;
        return true;
    }
    bool PrintDocument(QWidget*, QTextDocument& document, const std::string& title) override {
        if (!printerPresent) return false;
        printed.push_back({title, document.toPlainText().toStdString()});
        return true;
    }

    // What the dialogs answer; empty means cancelled.
    std::string nextOpenFile;
    std::string nextSaveFile;
    std::string nextFolder;  // the extraction dialog's destination ("": cancelled)
    twJobs::FolderLayout nextLayout = twJobs::FolderLayout::Whole;
    bool nextIntoArchiveFolder = false;
    // What the question about files already there answers: existingAnswers one by one, then
    // existingAnswer; for all of them when existingApplyToAll.
    TExistingAnswer existingAnswer = TExistingAnswer::Replace;
    std::vector<TExistingAnswer> existingAnswers;
    bool existingApplyToAll = true;
    bool printerPresent = true;
    bool answerText = false;  // AskText answers nextText, else it is cancelled
    std::string nextText;
    bool confirmAnswer = false;  // what Confirm answers
    bool dragHeld = true;        // whether a drag is still held when its files are written

    std::vector<Message> messages;
    std::vector<TFileDialogRequest> openRequests;
    std::vector<TFileDialogRequest> saveRequests;
    std::vector<std::string> folderTitles;       // the extraction dialogs' titles
    std::vector<TExtractChoice> extractChoices;  // what each extraction dialog was shown
    std::vector<TExistingQuestion> existingQuestions;
    std::vector<std::string> openedPaths;
    std::vector<std::string> openedAddresses;
    std::string clipboard;
    QImage clipboardImage;
    std::vector<std::string> askedTexts;
    std::vector<PrintJob> printed;
    std::vector<std::string> confirms;
    std::vector<QList<QUrl>> dragged;  // the files handed to each drag
};
