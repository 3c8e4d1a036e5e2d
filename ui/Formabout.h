// The About box: title, version with build stamp, copyright line, the terms of use with a
// button that prints them, the maker's web link and a credit for the Qt toolkit.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class QTextEdit;
class QToolButton;
class UiServices;

class TForm_About : public QDialog {
    Q_OBJECT
  public:
    explicit TForm_About(UiServices& services, QWidget* parent = nullptr);

    QLabel* Image2;
    QLabel* Label_AppTitle;
    QLabel* Label_AppVersion;
    QLabel* Label_Copyright;
    QLabel* Label_WebLink;
    QTextEdit* RichEdit_Licence;
    QPushButton* Button_PrintLicence;
    QLabel* Label1;
    // The toolkit's logo; a click opens the address where its source code can be obtained.
    QToolButton* Logo_PoweredByQt;
    QPushButton* Button_Close;

    void Button_CloseClick();
    void Label_WebLinkClick();
    void Button_PrintLicenceClick();
    void Logo_PoweredByQtClick();
    // Gives the box the size its laid-out texts need: 712 x 457 at the least, wider or taller
    // for longer texts.
    void FitToContents();

  protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    UiServices& services;
};

// Where the toolkit's source code can be obtained (credit line and logo).
extern const char* const kQtSourceAddress;
// Title of the print job of the terms of use.
extern const char* const kLicencePrintTitle;

// Sets the title, version and copyright labels; run each time before the box is shown.
void FillAboutLabels(TForm_About& form);
