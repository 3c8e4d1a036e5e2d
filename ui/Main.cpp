// Tovrel: start-up. The identity texts and the options record are static data, set up before
// any window exists.
#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMessageBox>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "support/App.h"
#include "ui/Application.h"
#include "ui/Formabout.h"
#include "ui/Formmain.h"
#include "ui/Translations.h"
#include "ui/Uiservices.h"

int main(int argc, char** argv) {
    TApplication application(argc, argv);
    TApplication::setApplicationName("Tovrel");
    TApplication::setOrganizationName("tarnwell");
    TApplication::setApplicationVersion(AppVersion);
    TApplication::setDesktopFileName("example.tarnwell.Tovrel");
    // The window speaks the user's language when the program has it.
    InstallTranslations(application, QLocale::system());

    QCommandLineParser parser;
    parser.setApplicationDescription(
        TApplication::translate("main", "Views and extracts the files of PAK archives."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QString archiveWord = TApplication::translate("main", "archive");
    parser.addPositionalArgument(archiveWord,
                                 TApplication::translate("main", "The PAK archive to open."),
                                 "[" + archiveWord + "]");
    // --help and --version print and exit; an unknown option is an error, not an archive.
    parser.process(application);
    const QStringList positional = parser.positionalArguments();
    if (positional.size() > 1) {
        std::fprintf(stderr, "%s\n",
                     qPrintable(TApplication::translate("main",
                                                        "Only one archive can be opened; "
                                                        "see --help.")));
        return 2;
    }
    std::string archivePath;
    if (!positional.isEmpty() && !positional.front().isEmpty()) {
        // Opened, logged and remembered under its full path, whatever the working folder.
        archivePath =
            QFile::encodeName(QFileInfo(positional.front()).absoluteFilePath()).toStdString();
    }

    QtUiServices services;
    application.SetServices(&services);
    try {
        TForm_Main form(services, {});
        // Made once, after the main window, which owns it; Help > About shows it.
        auto* about = new TForm_About(services, &form);
        form.SetAboutBox(about);
        form.show();
        // The window is on the screen before a large archive keeps it busy.
        if (!archivePath.empty()) {
            TApplication::processEvents();
            form.OpenArchive(archivePath);
        }
        application.exec();
    } catch (...) {
        QMessageBox::critical(nullptr, "Tovrel",
                              QString::fromStdString(TApplication::CurrentExceptionText()));
    }
    return 0;
}
