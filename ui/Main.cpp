// Tovrel: start-up. The identity texts and the options record are static data, set up before
// any window exists.
#include <QMessageBox>
#include <exception>
#include <string>
#include <vector>

#include "support/App.h"
#include "support/Platform.h"
#include "ui/Application.h"
#include "ui/Formabout.h"
#include "ui/Formmain.h"
#include "ui/Uiservices.h"

int main(int argc, char** argv) {
    twPlatform::TuneAllocatorForPictures();
    TApplication application(argc, argv);
    TApplication::setApplicationName("Tovrel");
    TApplication::setOrganizationName("tarnwell");
    TApplication::setApplicationVersion(AppVersion);
    QtUiServices services;
    application.SetServices(&services);
    try {
        std::vector<std::string> args;
        for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);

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
