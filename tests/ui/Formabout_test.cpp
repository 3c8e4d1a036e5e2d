// The About box: its labels, the terms of use and printing them.
#include "ui/Formabout.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPrinterInfo>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>

#include "support/App.h"
#include "support/Appinfo.h"
#include "tests/ui/Commandtesthelpers.h"
#include "ui/Formmain.h"

namespace {

// Tests the About box both as the main form opens it and on its own. Through the form, ShowAbout
// copies what the open box displays into a Shown, so the checks can run after the box has closed.
// On its own, the box gets fake services that record opened addresses, print jobs and messages in
// place of a browser, a printer and message boxes. The last test alone uses the real Qt services,
// and its outcome depends on the machine's printers.
struct Shown {
    std::string title, version, copyright;
    bool okHasFocus;
    bool visible;
};

// Opens the box through Help > About and reads it while it is shown, then presses Ok.
Shown ShowAbout(TForm_Main& form, TForm_About& about) {
    // Zeroed, so if the timer never fires the flags stay false and the checks fail instead of
    // reading garbage.
    Shown shown{};
    // Queued before the trigger below, since the reading has to happen while the box is open and
    // that call has not yet returned. Capturing by reference relies on this too: shown must still
    // be alive when the lambda runs.
    QTimer::singleShot(0, &about, [&] {
        shown.title = about.Label_AppTitle->text().toStdString();
        shown.version = about.Label_AppVersion->text().toStdString();
        shown.copyright = about.Label_Copyright->text().toStdString();
        shown.okHasFocus = about.focusWidget() == about.Button_Close;
        shown.visible = about.isVisible();
        // Comes last, because the focus and visibility read above hold only while the box is up.
        about.Button_Close->click();
    });
    form.About1->trigger();
    return shown;
}

TEST(FormAbout, OpenedTwiceShowsTheSameThreeLinesWithOkFocused) {
    Sandbox sandbox;
    FakeUiServices services;
    TForm_Main form(services, {});
    auto* about = new TForm_About(services, &form);
    // The form has to know the box before About1 is triggered. Both rounds below reopen this one
    // object.
    form.SetAboutBox(about);
    form.show();

    const std::string version =
        std::string("Version ") + TOVREL_DISPLAY_VERSION + " (build: " + GetBuildStamp() + ")";
    for (int time = 0; time < 2; ++time) {
        const Shown shown = ShowAbout(form, *about);
        EXPECT_TRUE(shown.visible);
        EXPECT_EQ(shown.title, "Tovrel");
        EXPECT_EQ(shown.version, version);
        EXPECT_EQ(shown.copyright, AppCopyright);
        EXPECT_TRUE(shown.okHasFocus);
        EXPECT_FALSE(about->isVisible());  // Ok hides the box; it is shown again next time
    }
    EXPECT_EQ(about->windowTitle().toStdString(), "About");
    EXPECT_EQ(about->size(), QSize(712, 457));
    EXPECT_TRUE(about->Button_Close->isDefault());
}

TEST(FormAbout, ShipsTheBannerTheTermsAndTheToolkitCredit) {
    FakeUiServices services;
    TForm_About about(services);
    EXPECT_FALSE(about.Image2->pixmap().isNull());
    const std::string licence = about.RichEdit_Licence->toPlainText().toStdString();
    // Compares the first line only; if the text had no line break, find would give npos and substr
    // the whole text.
    EXPECT_EQ(licence.substr(0, licence.find('\n')), "Tovrel Licence Agreement.");
    EXPECT_TRUE(about.RichEdit_Licence->isReadOnly());
    EXPECT_NE(about.Label1->text().toStdString().find("Qt"), std::string::npos);
    EXPECT_NE(about.Label1->text().toStdString().find(kQtSourceAddress), std::string::npos);
    EXPECT_EQ(about.Label_WebLink->text().toStdString(), AppWebLink);

    // The link's handler is called directly while the logo is clicked. The fake keeps the
    // addresses in call order, so the list below also shows that each opened exactly one.
    about.Label_WebLinkClick();
    about.Logo_PoweredByQt->click();
    EXPECT_EQ(services.openedAddresses, (std::vector<std::string>{AppWebLink, kQtSourceAddress}));
}

TEST(FormAbout, PrintLicencePrintsTheWholeTextAsOneTitledJob) {
    FakeUiServices services;
    TForm_About about(services);
    // Goes through the button, so its connection to the handler is tested as well.
    about.Button_PrintLicence->click();
    ASSERT_EQ(services.printed.size(), 1u);
    EXPECT_EQ(services.printed[0].title, "Tovrel Licence Agreement");
    EXPECT_EQ(services.printed[0].text, about.RichEdit_Licence->toPlainText().toStdString());
    EXPECT_TRUE(services.messages.empty());
}

TEST(FormAbout, PrintLicenceWithoutAPrinterSaysSo) {
    FakeUiServices services;
    // Makes the fake's PrintDocument return false before it records a job; the box has to turn
    // that false into the one error message.
    services.printerPresent = false;
    TForm_About about(services);
    about.Button_PrintLicenceClick();
    EXPECT_TRUE(services.printed.empty());
    ASSERT_EQ(services.messages.size(), 1u);
    EXPECT_EQ(services.messages[0].text,
              "Unable to print the licence because no printer is available");
    EXPECT_EQ(services.messages[0].caption, "Print Licence");
    EXPECT_EQ(services.messages[0].icon, TMessageIcon::Error);
}

TEST(FormAbout, QtServicesRefuseToPrintWithoutADefaultPrinter) {
    QtUiServices services;
    TForm_About about(services);
    // The refusal can only be seen where no default printer is set, so other machines skip the
    // test rather than fail it.
    if (!QPrinterInfo::defaultPrinter().isNull())
        GTEST_SKIP() << "this machine has a default printer";
    EXPECT_FALSE(services.PrintDocument(&about, *about.RichEdit_Licence->document(),
                                        "Tovrel Licence Agreement"));
}

}  // namespace
