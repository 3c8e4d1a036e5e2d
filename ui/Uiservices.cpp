/*
 * Carries out the window's requests to the desktop with Qt's dialogs, clipboard, drag and printer
 * classes. Texts come in as std::string, are turned into QString by Q(), and answers go back
 * through toStdString() as UTF-8. The class keeps no state between calls. A modal method blocks in
 * a nested event loop until the user answers, and a cancelled choice comes back as an empty
 * string, false or the box's own answer.
 */
#include "ui/Uiservices.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QDrag>
#include <QFileDialog>
#include <QGuiApplication>
#include <QImage>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QTextDocument>
#include <QTimer>
#include <QUrl>

#include "ui/Texts.h"

namespace {

// Empty parts are kept, so positions stay meaningful: "a||b" gives "a", "" and "b", and an empty
// text gives one empty part.
std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::string part;
    for (char c : text) {
        if (c == separator) {
            parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    parts.push_back(part);
    return parts;
}

}  // namespace

std::string DialogFilterToQt(const std::string& filter) {
    if (filter.empty()) return std::string();
    const std::vector<std::string> parts = Split(filter, '|');
    std::string result;
    // Names and patterns alternate, so the loop takes two parts at a time. A last name without
    // patterns is left out: "A|*.a;*.b|B" has three parts and gives "A (*.a *.b)".
    for (size_t i = 0; i + 1 < parts.size(); i += 2) {
        std::string patterns;
        for (const std::string& pattern : Split(parts[i + 1], ';')) {
            if (!patterns.empty()) patterns += ' ';
            // "*.*" means every file, with or without an extension.
            patterns += pattern == "*.*" ? "*" : pattern;
        }
        if (!result.empty()) result += ";;";
        result += parts[i] + " (" + patterns + ")";
    }
    return result;
}

void QtUiServices::ShowMessage(QWidget* owner, const std::string& text, const std::string& caption,
                               TMessageIcon icon) {
    QMessageBox::Icon boxIcon = QMessageBox::Information;
    if (icon == TMessageIcon::Error) boxIcon = QMessageBox::Critical;
    if (icon == TMessageIcon::Warning) boxIcon = QMessageBox::Warning;
    QMessageBox box(boxIcon, Q(caption), Q(text), QMessageBox::Ok, owner);
    box.exec();
}

std::string QtUiServices::ChooseOpenFile(QWidget* owner, const TFileDialogRequest& request) {
    // Folder and name are joined into one start path: "/home/u" and "a.pak" open the folder with
    // the file preselected. Without a folder the name stands alone, since a leading "/" would
    // point at the root.
    QString start = Q(request.initialDir);
    if (!request.fileName.empty())
        start = start.isEmpty() ? Q(request.fileName) : start + "/" + Q(request.fileName);
    const QString chosen = QFileDialog::getOpenFileName(owner, Q(request.title), start,
                                                        Q(DialogFilterToQt(request.filter)));
    return chosen.toStdString();
}

bool QtUiServices::ChooseExtraction(QWidget* owner, TExtractChoice* choice) {
    TExtractDialog dialog(*choice, owner);
    // Closing the dialog counts as rejecting it, and *choice is then not assigned.
    if (dialog.exec() != QDialog::Accepted) return false;
    *choice = dialog.Choice();
    return true;
}

TExistingAnswer QtUiServices::AskExisting(QWidget* owner, const TExistingQuestion& question,
                                          bool* applyToAll) {
    // The result of exec() is not used: the box itself is asked for the answer and the tick once
    // its loop has ended, so it has to outlive both reads.
    TExistingBox box(question, owner);
    box.Box().exec();
    *applyToAll = box.AppliesToAll();
    return box.Answer();
}

bool QtUiServices::Confirm(QWidget* owner, const std::string& text, const std::string& caption,
                           const std::string& acceptText) {
    QMessageBox box(QMessageBox::Warning, Q(caption), Q(text), QMessageBox::NoButton, owner);
    QPushButton* accept = box.addButton(Q(acceptText), QMessageBox::AcceptRole);
    // What the box warns of cannot be undone: Enter keeps things as they are.
    box.setDefaultButton(box.addButton(QMessageBox::Cancel));
    box.exec();
    // Cancel, Escape and closing the box all leave another button than accept as the clicked one,
    // so they count as no.
    return box.clickedButton() == accept;
}

std::string QtUiServices::ChooseSaveFile(QWidget* owner, const TFileDialogRequest& request) {
    QString start = Q(request.initialDir);
    if (!request.fileName.empty())
        start = start.isEmpty() ? Q(request.fileName) : start + "/" + Q(request.fileName);
    QFileDialog::Options options;
    // Qt asks before an existing file is chosen unless this option is set; with it, the path of an
    // existing file comes back unasked.
    if (!request.confirmOverwrite) options |= QFileDialog::DontConfirmOverwrite;
    const QString chosen = QFileDialog::getSaveFileName(
        owner, Q(request.title), start, Q(DialogFilterToQt(request.filter)), nullptr, options);
    return chosen.toStdString();
}

bool QtUiServices::OpenLocalPath(const std::string& path) {
    if (path.empty()) return false;
    // Always a local-file URL: a path can never turn into another scheme or a command.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(Q(path)));
}

bool QtUiServices::OpenWebAddress(const std::string& url) {
    // StrictMode makes a malformed address invalid instead of repairing it, as Qt's tolerant mode
    // would.
    const QUrl address(Q(url), QUrl::StrictMode);
    // QUrl stores the scheme in lower case, so "HTTPS" passes too. An address without a scheme has
    // an empty one and is refused.
    if (!address.isValid() || (address.scheme() != "http" && address.scheme() != "https")) {
        return false;
    }
    return QDesktopServices::openUrl(address);
}

void QtUiServices::SetClipboardText(const std::string& text) {
    QGuiApplication::clipboard()->setText(Q(text));
}

std::string QtUiServices::GetClipboardText() {
    return QGuiApplication::clipboard()->text().toStdString();
}

bool QtUiServices::HandOverDrag(QWidget* source, const QList<QUrl>& files) {
    if (!(QGuiApplication::mouseButtons() & Qt::LeftButton)) return false;
    auto* mime = new QMimeData;
    mime->setUrls(files);
    // The drag takes ownership of the mime data and is itself a child of source. It is also the
    // timer's context object, so if source is destroyed first, the pending call is dropped with
    // it.
    auto* drag = new QDrag(source);
    drag->setMimeData(mime);
    // From the event loop: the caller is still reporting the job that wrote the files.
    QTimer::singleShot(0, drag, [drag] {
        // Blocks until the drop or its cancellation; copying is the one action offered to the
        // target.
        drag->exec(Qt::CopyAction);
        drag->deleteLater();
    });
    // The drag has been scheduled; whether anything gets dropped is not known yet.
    return true;
}

void QtUiServices::SetClipboardImage(const QImage& image) {
    QGuiApplication::clipboard()->setImage(image);
}

bool QtUiServices::AskText(QWidget* owner, const std::string& title, const std::string& label,
                           std::string* text) {
    bool ok = false;
    const QString answer =
        QInputDialog::getText(owner, Q(title), Q(label), QLineEdit::Normal, Q(*text), &ok);
    // Needed to tell a cancel from an accepted empty line: the answer is an empty string in both
    // cases.
    if (!ok) return false;
    *text = answer.toStdString();
    return true;
}

bool QtUiServices::PrintDocument(QWidget* /*owner*/, QTextDocument& document,
                                 const std::string& title) {
    const QPrinterInfo defaultPrinter = QPrinterInfo::defaultPrinter();
    if (defaultPrinter.isNull()) return false;
    QPrinter printer(defaultPrinter, QPrinter::HighResolution);
    // Set before print(), which starts the job under this name.
    printer.setDocName(Q(title));
    if (!printer.isValid()) return false;
    document.print(&printer);
    return printer.printerState() != QPrinter::Error;
}
