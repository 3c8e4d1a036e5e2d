// Tovrel: start-up. The identity texts and the options record are static data, set up before
// any window exists.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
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

namespace {

void SetIdentity() {
    QCoreApplication::setApplicationName("Tovrel");
    QCoreApplication::setOrganizationName("tarnwell");
    QCoreApplication::setApplicationVersion(AppVersion);
}

void DescribeCommandLine(QCommandLineParser& parser) {
    parser.setApplicationDescription(
        QCoreApplication::translate("main", "Views and extracts the files of PAK archives."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QString archiveWord = QCoreApplication::translate("main", "archive");
    parser.addPositionalArgument(archiveWord,
                                 QCoreApplication::translate("main", "The PAK archive to open."),
                                 "[" + archiveWord + "]");
}

// True when the arguments ask for the help or the version text, which need no display.
bool AsksForText(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--") break;
        for (const char* option : {"-h", "-?", "--help", "--help-all", "-v", "--version"}) {
            if (argument == option) return true;
        }
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (AsksForText(argc, argv)) {
        // Answered by a core application: the window's would need a display, over SSH too.
        QCoreApplication core(argc, argv);
        SetIdentity();
        InstallTranslations(core, QLocale::system());
        QCommandLineParser parser;
        DescribeCommandLine(parser);
        parser.process(core);  // prints the text and exits
        return 0;
    }
    TApplication application(argc, argv);
    SetIdentity();
    TApplication::setDesktopFileName("example.tarnwell.Tovrel");
    // The window speaks the user's language when the program has it.
    InstallTranslations(application, QLocale::system());

    QCommandLineParser parser;
    DescribeCommandLine(parser);
    // An unknown option is an error, not an archive.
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
        // Opened, logged and remembered under its full path, whatever the working folder. Paths
        // are UTF-8 everywhere (QFile::encodeName would give Windows' ANSI code page).
        archivePath = QFileInfo(positional.front()).absoluteFilePath().toUtf8().toStdString();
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
