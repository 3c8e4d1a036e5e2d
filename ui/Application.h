// The program's application object: an exception that escapes an event handler is shown in
// an error box, and the program goes on.
#pragma once

#include <QApplication>

class UiServices;

class TApplication : public QApplication {
  public:
    TApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
    // Where the error boxes go (not owned); by default straight to Qt.
    void SetServices(UiServices* value) { services = value; }

    // The text of the error box for the exception being handled ("" for one that is no
    // std::exception).
    static std::string CurrentExceptionText();

  private:
    UiServices* services = nullptr;
    bool showing = false;
};
