#include "ui/Application.h"

#include <QMessageBox>
#include <exception>

#include "ui/Uiservices.h"

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {}

std::string TApplication::CurrentExceptionText() {
    try {
        throw;
    } catch (const std::exception& error) {
        return error.what();
    } catch (...) {
        return std::string();
    }
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        const std::string text = CurrentExceptionText();
        // An error inside the box's own events must not open another box.
        if (!showing) {
            showing = true;
            if (services) {
                services->ShowMessage(activeWindow(), text, applicationName().toStdString(),
                                      TMessageIcon::Error);
            } else {
                QMessageBox::critical(activeWindow(), applicationName(),
                                      QString::fromStdString(text));
            }
            showing = false;
        }
        return false;
    }
}
