// The window's one way to the user's desktop: message boxes, file dialogs, the shell, the
// clipboard and the printer. The program uses QtUiServices; tests put in a fake that answers
// and records without showing anything.
#pragma once

#include <QList>
#include <QUrl>
#include <string>

#include "ui/Extractdialogs.h"

class QImage;
class QTextDocument;
class QWidget;

enum class TMessageIcon { Error, Warning, Information };

struct TFileDialogRequest {
    std::string title;
    // Choices as "Name|pattern;pattern|Name|pattern", e.g. "PAK files|*.pak|All files|*.*".
    std::string filter;
    std::string initialDir;  // empty: the platform's default
    std::string fileName;
    bool confirmOverwrite = true;  // save dialogs only
};

class UiServices {
  public:
    virtual ~UiServices() = default;

    // A modal box owned by `owner` with an OK button.
    virtual void ShowMessage(QWidget* owner, const std::string& text, const std::string& caption,
                             TMessageIcon icon) = 0;
    // The chosen file's full path, or "" when the user cancels.
    virtual std::string ChooseOpenFile(QWidget* owner, const TFileDialogRequest& request) = 0;
    virtual std::string ChooseSaveFile(QWidget* owner, const TFileDialogRequest& request) = 0;
    // The extraction dialog (TExtractDialog) for *choice; false when the user cancels, else
    // *choice holds what was chosen.
    virtual bool ChooseExtraction(QWidget* /*owner*/, TExtractChoice* /*choice*/) { return false; }
    // What to do with files already at an extraction's destination (TExistingBox); *applyToAll
    // says whether the answer is for all question.count files or for this one.
    virtual TExistingAnswer AskExisting(QWidget* /*owner*/, const TExistingQuestion& /*question*/,
                                        bool* /*applyToAll*/) {
        return TExistingAnswer::Cancel;
    }
    // A modal warning with a button labelled acceptText and a Cancel button; true when the
    // user chose acceptText.
    virtual bool Confirm(QWidget* /*owner*/, const std::string& /*text*/,
                         const std::string& /*caption*/, const std::string& /*acceptText*/) {
        return false;
    }
    // Opens a local file or folder with the application the desktop associates with it; false
    // when the desktop could not.
    virtual bool OpenLocalPath(const std::string& path) = 0;
    // Opens an http or https address in the browser; any other address is refused.
    virtual bool OpenWebAddress(const std::string& url) = 0;
    virtual void SetClipboardText(const std::string& text) = 0;
    virtual std::string GetClipboardText() = 0;
    virtual void SetClipboardImage(const QImage& /*image*/) {}
    // Hands the files to the drag the user began from `source`, once they have been written:
    // a drag of them starts when the mouse button that began it is still held. False when the
    // button has been released meanwhile (the drag has ended).
    virtual bool HandOverDrag(QWidget* /*source*/, const QList<QUrl>& /*files*/) { return false; }
    // A modal box asking for one line of text, starting with *text; false when the user
    // cancels (then *text is unchanged).
    virtual bool AskText(QWidget* /*owner*/, const std::string& /*title*/,
                         const std::string& /*label*/, std::string* /*text*/) {
        return false;
    }
    // Prints the document as one job with the title on the default printer, without a dialog;
    // false when there is no printer or the job fails.
    virtual bool PrintDocument(QWidget* owner, QTextDocument& document,
                               const std::string& title) = 0;
};

class QtUiServices : public UiServices {
  public:
    void ShowMessage(QWidget* owner, const std::string& text, const std::string& caption,
                     TMessageIcon icon) override;
    std::string ChooseOpenFile(QWidget* owner, const TFileDialogRequest& request) override;
    std::string ChooseSaveFile(QWidget* owner, const TFileDialogRequest& request) override;
    bool Confirm(QWidget* owner, const std::string& text, const std::string& caption,
                 const std::string& acceptText) override;
    bool ChooseExtraction(QWidget* owner, TExtractChoice* choice) override;
    TExistingAnswer AskExisting(QWidget* owner, const TExistingQuestion& question,
                                bool* applyToAll) override;
    bool OpenLocalPath(const std::string& path) override;
    bool OpenWebAddress(const std::string& url) override;
    void SetClipboardText(const std::string& text) override;
    std::string GetClipboardText() override;
    void SetClipboardImage(const QImage& image) override;
    bool HandOverDrag(QWidget* source, const QList<QUrl>& files) override;
    bool AskText(QWidget* owner, const std::string& title, const std::string& label,
                 std::string* text) override;
    bool PrintDocument(QWidget* owner, QTextDocument& document, const std::string& title) override;
};

// "PAK files|*.pak|All files|*.*" -> "PAK files (*.pak);;All files (*)".
std::string DialogFilterToQt(const std::string& filter);
