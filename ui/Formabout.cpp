#include "ui/Formabout.h"

#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include "support/App.h"
#include "support/Appinfo.h"
#include "ui/Texts.h"
#include "ui/Uiservices.h"

// The banner and the terms of use are compiled into the program (ui/resources/Tovrel.qrc);
// a static library has to register its resources by hand.
static void InitAboutResources() {
    // The macro declares a function of the global namespace, so it cannot be used inside a
    // namespace; that is why this helper stands outside the unnamed one below.
    Q_INIT_RESOURCE(Tovrel);
}

// A const object at namespace scope is private to its source file by default. The extern
// declarations in the header give these two external linkage, so that include has to stay.
const char* const kQtSourceAddress = "https://download.qt.io/";
const char* const kLicencePrintTitle = "Tovrel Licence Agreement";

namespace {

// Works on a copy and sets the size in pixels, which replaces any point size of the base font. The
// weight is set in both directions: a bold base comes back as normal unless bold is passed.
QFont PixelFont(const QFont& base, int pixels, bool bold = false) {
    QFont font = base;
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

// Gives an empty string when the resource cannot be opened, and the box then shows an empty terms
// field without reporting anything.
QString LicenceText() {
    QFile file(":/tovrel/Licence.txt");
    if (!file.open(QIODevice::ReadOnly)) return QString();
    return QString::fromUtf8(file.readAll());
}

}  // namespace

TForm_About::TForm_About(UiServices& uiServices, QWidget* parent)
    : QDialog(parent), services(uiServices) {
    // Has to come before the banner and the licence text are loaded below, since both are read
    // from these resources.
    InitAboutResources();
    setObjectName("Form_About");
    setWindowTitle(tr("About"));
    // This replaces the whole set of flags instead of adding to it, so Qt::Dialog has to be named
    // again for the box to remain a dialog.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setModal(true);
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);
    // Set before the children exist: they inherit the 11 pixel font, and the larger title and link
    // fonts are derived from it.
    setFont(PixelFont(font(), 11));

    Image2 = new QLabel(this);
    Image2->setObjectName("Image2");
    Image2->setFixedHeight(69);
    Image2->setMinimumWidth(1);
    // Ignoring the horizontal size hint keeps the banner's own width out of the layout's minimum,
    // from which FitToContents takes the size. The picture is stretched to whatever width the box
    // gets.
    Image2->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    Image2->setScaledContents(true);
    Image2->setPixmap(QPixmap(":/tovrel/banner.png"));

    Label_AppTitle = new QLabel(this);
    Label_AppTitle->setObjectName("Label_AppTitle");
    Label_AppTitle->setTextFormat(Qt::PlainText);
    Label_AppTitle->setFont(PixelFont(font(), 17, true));

    Label_AppVersion = new QLabel(this);
    Label_AppVersion->setObjectName("Label_AppVersion");
    Label_AppVersion->setTextFormat(Qt::PlainText);

    Label_Copyright = new QLabel(this);
    Label_Copyright->setObjectName("Label_Copyright");
    Label_Copyright->setTextFormat(Qt::PlainText);

    Label_WebLink = new QLabel(this);
    Label_WebLink->setObjectName("Label_WebLink");
    Label_WebLink->setTextFormat(Qt::PlainText);
    Label_WebLink->setText(AppWebLink);
    QFont link = PixelFont(font(), 13);
    link.setUnderline(true);
    Label_WebLink->setFont(link);
    // The palette's link colour: blue on a light theme, a light blue on a dark one.
    QPalette linkPalette = Label_WebLink->palette();
    linkPalette.setColor(QPalette::WindowText, linkPalette.color(QPalette::Link));
    Label_WebLink->setPalette(linkPalette);
    Label_WebLink->setCursor(Qt::PointingHandCursor);
    Label_WebLink->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Label_WebLink->setToolTip(AppWebLink);
    Label_WebLink->setMinimumSize(96, 16);
    Label_WebLink->setAccessibleName(tr("Web site"));
    // A plain text label has no clicked signal, so its mouse events are watched in eventFilter
    // instead.
    Label_WebLink->installEventFilter(this);

    RichEdit_Licence = new QTextEdit(this);
    RichEdit_Licence->setObjectName("RichEdit_Licence");
    RichEdit_Licence->setMinimumHeight(120);
    RichEdit_Licence->setReadOnly(true);
    RichEdit_Licence->setAcceptRichText(false);
    RichEdit_Licence->setTabChangesFocus(true);
    RichEdit_Licence->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    RichEdit_Licence->setPlainText(LicenceText());
    RichEdit_Licence->setAccessibleName(tr("Terms of use"));

    Button_PrintLicence = new QPushButton(tr("Print Licence"), this);
    Button_PrintLicence->setObjectName("Button_PrintLicence");
    Button_PrintLicence->setMinimumSize(85, 34);
    // Push buttons in a dialog are auto-default and would take over Enter while focused. With this
    // off, Enter still means Button_Close when the focus is here.
    Button_PrintLicence->setAutoDefault(false);
    Button_PrintLicence->setAccessibleName(tr("Print Licence"));

    Label1 = new QLabel(this);
    Label1->setObjectName("Label1");
    Label1->setTextFormat(Qt::PlainText);
    Label1->setText(tr("Parts of this program come from the Qt toolkit; its source code can be "
                       "obtained from %1")
                        .arg(QString::fromLatin1(kQtSourceAddress)));

    Logo_PoweredByQt = new QToolButton(this);
    Logo_PoweredByQt->setObjectName("Logo_PoweredByQt");
    Logo_PoweredByQt->setIcon(QIcon(":/qt-project.org/qmessagebox/images/qtlogo-64.png"));
    Logo_PoweredByQt->setIconSize(QSize(24, 24));
    Logo_PoweredByQt->setText(tr("Powered by Qt"));
    Logo_PoweredByQt->setToolTip(kQtSourceAddress);
    Logo_PoweredByQt->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    Logo_PoweredByQt->setAutoRaise(true);
    Logo_PoweredByQt->setCursor(Qt::PointingHandCursor);
    Logo_PoweredByQt->setFocusPolicy(Qt::NoFocus);
    Logo_PoweredByQt->setAccessibleName(tr("Powered by Qt"));

    Button_Close = new QPushButton(tr("Ok"), this);
    Button_Close->setObjectName("Button_Close");
    Button_Close->setMinimumSize(75, 25);
    Button_Close->setDefault(true);
    Button_Close->setAccessibleName(tr("Ok"));

    // Laid out rather than placed, so that longer texts (a translation, a larger font) widen
    // the box instead of being cut off; at the program's own texts it is 712 x 457.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(Image2);
    auto* body = new QVBoxLayout;
    body->setContentsMargins(8, 6, 12, 8);
    body->setSpacing(4);
    outer->addLayout(body, 1);
    body->addWidget(Label_AppTitle);
    body->addWidget(Label_AppVersion);
    auto* copyrightRow = new QHBoxLayout;
    copyrightRow->addWidget(Label_Copyright);
    copyrightRow->addStretch(1);
    copyrightRow->addWidget(Label_WebLink);
    body->addLayout(copyrightRow);
    body->addWidget(RichEdit_Licence, 1);
    auto* printRow = new QHBoxLayout;
    printRow->addWidget(Button_PrintLicence);
    printRow->addStretch(1);
    body->addLayout(printRow);
    body->addWidget(Label1);
    auto* bottomRow = new QHBoxLayout;
    bottomRow->setContentsMargins(-4, 0, 0, 0);
    bottomRow->addWidget(Logo_PoweredByQt);
    bottomRow->addStretch(1);
    bottomRow->addWidget(Button_Close, 0, Qt::AlignBottom);
    body->addLayout(bottomRow);
    // The three labels for FillAboutLabels are still empty here, so this size is provisional.
    FitToContents();

    // Each call puts its second widget right after its first, so the chain runs from the Ok button
    // to the terms to the print button, and the calls have to stay in this order.
    setTabOrder(Button_Close, RichEdit_Licence);
    setTabOrder(RichEdit_Licence, Button_PrintLicence);

    connect(Button_Close, &QPushButton::clicked, this, &TForm_About::Button_CloseClick);
    connect(Button_PrintLicence, &QPushButton::clicked, this,
            &TForm_About::Button_PrintLicenceClick);
    connect(Logo_PoweredByQt, &QToolButton::clicked, this, &TForm_About::Logo_PoweredByQtClick);
}

void TForm_About::FitToContents() {
    // The layout is activated first so that its minimum reflects texts just changed. Width and
    // height are then compared separately: a minimum of 760 x 430 gives a box of 760 x 457.
    // Because the fixed size is replaced, shorter texts can also shrink the box again.
    layout()->activate();
    setFixedSize(layout()->minimumSize().expandedTo(QSize(712, 457)));
}

void TForm_About::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The same dialog object can be shown repeatedly, so the focus is put back on the Ok button
    // instead of staying where the last showing left it.
    Button_Close->setFocus(Qt::OtherFocusReason);
}

bool TForm_About::eventFilter(QObject* watched, QEvent* event) {
    // The event type is tested before the cast, which is valid for mouse events but not for
    // others. A left release on the link is consumed; the rest goes on to QDialog.
    if (watched == Label_WebLink && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        Label_WebLinkClick();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TForm_About::Button_CloseClick() {
    accept();
}

void TForm_About::Label_WebLinkClick() {
    // Nothing is reported when no browser starts.
    services.OpenWebAddress(AppWebLink);
}

void TForm_About::Logo_PoweredByQtClick() {
    services.OpenWebAddress(kQtSourceAddress);
}

void TForm_About::Button_PrintLicenceClick() {
    // The field's own document is handed over, so the text printed is the text shown. A false
    // result is reported to the user as a lack of printers.
    if (!services.PrintDocument(this, *RichEdit_Licence->document(), kLicencePrintTitle)) {
        services.ShowMessage(
            this, tr("Unable to print the licence because no printer is available").toStdString(),
            tr("Print Licence").toStdString(), TMessageIcon::Error);
    }
}

void FillAboutLabels(TForm_About& form) {
    form.Label_AppTitle->setText(QApplication::applicationName());
    // Both values go in with one call, so a percent sign followed by a digit in the first is not
    // taken for a placeholder. Version 2.1 with build stamp 57 reads "Version 2.1 (build: 57)".
    form.Label_AppVersion->setText(
        TForm_About::tr("Version %1 (build: %2)").arg(Q(AppVersion), Q(GetBuildStamp())));
    form.Label_Copyright->setText(AppCopyright);
    // The labels size themselves to their texts, and the box to them.
    form.FitToContents();
}
