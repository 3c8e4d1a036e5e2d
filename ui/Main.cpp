// Tovrel: start-up. The identity texts and the options record are static data, set up before
// any window exists.
#include <QCoreApplication>
#include <QMessageBox>
#include <QStringList>
#include <exception>
#include <string>
#include <vector>

#include "support/App.h"
#include "ui/Application.h"
#include "ui/Formabout.h"
#include "ui/Formmain.h"
#include "ui/Uiservices.h"

int main(int argc, char** argv) {
    TApplication application(argc, argv);
    TApplication::setApplicationName("Tovrel");
    TApplication::setOrganizationName("tarnwell");
    TApplication::setApplicationVersion(AppVersion);
    QtUiServices services;
    application.SetServices(&services);
    try {
        std::vector<std::string> args;
#ifdef Q_OS_WIN
        // argv holds the ANSI code page's form there; Qt has the arguments in full (UTF-8 here).
        const QStringList all = QCoreApplication::arguments();
        for (int i = 1; i < all.size(); ++i) args.push_back(all[i].toStdString());
#else
        // The bytes as given: file names need not be in the locale's encoding.
        for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
#endif

        TForm_Main form(services, args);
        // Made once, after the main window, which owns it; Help > About shows it.
        auto* about = new TForm_About(services, &form);
        form.SetAboutBox(about);
        form.show();
        application.exec();
    } catch (...) {
        QMessageBox::critical(nullptr, "Tovrel",
                              QString::fromStdString(TApplication::CurrentExceptionText()));
    }
    return 0;
}
