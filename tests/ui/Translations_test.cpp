// The window in German and for screen readers: the translation is complete and well-formed,
// it changes the window when installed (and English comes back when it is removed), longer
// texts widen the controls instead of being cut off, and every control the keyboard reaches
// has an accessible name and is on the Tab path.
#include "ui/Translations.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QSet>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QTranslator>
#include <QTreeView>
#include <QXmlStreamReader>
#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "tests/ui/Commandtesthelpers.h"
#include "ui/Filelistpanel.h"
#include "ui/Formabout.h"
#include "ui/Formmain.h"
#include "ui/Listview.h"

namespace {

// Put back English whatever a test did.
class TranslationsTest : public ::testing::Test {
  protected:
    void TearDown() override { RemoveTranslations(*QCoreApplication::instance()); }
    Sandbox sandbox;
    FakeUiServices services;
};

struct TsMessage {
    QString context, source, translation, type;
};

std::vector<TsMessage> ReadTs(const QString& path) {
    std::vector<TsMessage> messages;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return messages;
    QXmlStreamReader xml(&file);
    QString context;
    TsMessage message;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement()) continue;
        if (xml.name() == u"name") context = xml.readElementText();
        if (xml.name() == u"message") message = TsMessage{context, {}, {}, {}};
        if (xml.name() == u"source") message.source = xml.readElementText();
        if (xml.name() == u"translation") {
            message.type = xml.attributes().value("type").toString();
            message.translation = xml.readElementText();
            messages.push_back(message);
        }
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return messages;
}

// The %1..%9 markers of a text, and its mnemonic letters (an "&" before a letter; "&&" is a
// literal "&").
std::multiset<QString> Markers(const QString& text) {
    std::multiset<QString> markers;
    QRegularExpressionMatchIterator it = QRegularExpression("%[1-9]").globalMatch(text);
    while (it.hasNext()) markers.insert(it.next().captured());
    return markers;
}

QString Mnemonics(const QString& text) {
    QString letters;
    for (int i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '&') continue;
        if (text[i + 1] != '&') letters += text[i + 1].toLower();
        ++i;
    }
    return letters;
}

TEST_F(TranslationsTest, GermanTranslationIsCompleteAndKeepsMarkersAndMnemonics) {
    const std::vector<TsMessage> messages = ReadTs(TOVREL_DE_TS);
    ASSERT_GT(messages.size(), 100u) << TOVREL_DE_TS;
    for (const TsMessage& m : messages) {
        const std::string where = (m.context + ": " + m.source).toStdString();
        // Finished: no "unfinished", and no texts the sources no longer have.
        EXPECT_TRUE(m.type.isEmpty()) << where << " is " << m.type.toStdString();
        EXPECT_FALSE(m.translation.trimmed().isEmpty()) << where;
        // Every argument lands somewhere, exactly as often as in English.
        EXPECT_EQ(Markers(m.translation), Markers(m.source)) << where;
        // A menu item or button with a key in English has exactly one in German.
        EXPECT_EQ(Mnemonics(m.translation).size(), Mnemonics(m.source).size()) << where;
    }
}

// Items that share Alt+letter keys in German (a menu's items, or the menu bar with the
// window's own controls): every item that has a key in English has one (checked on the
// translation above), and no two share it, else Alt+letter picks the wrong one.
void ExpectMnemonicsDistinct(const std::string& where, const QStringList& texts) {
    std::map<QChar, QString> seen;
    for (const QString& text : texts) {
        for (QChar key : Mnemonics(text)) {
            const auto [it, fresh] = seen.emplace(key, text);
            EXPECT_TRUE(fresh) << where << ": '" << text.toStdString() << "' and '"
                               << it->second.toStdString() << "' share Alt+"
                               << QString(key).toStdString();
        }
    }
}

QStringList Texts(const QList<QAction*>& actions) {
    QStringList texts;
    for (const QAction* action : actions) texts << action->text();
    return texts;
}

TEST_F(TranslationsTest, GermanChangesTheWindowAndEnglishComesBack) {
    ASSERT_EQ(InstallTranslations(*QCoreApplication::instance(), QLocale("de_DE")), "de");
    {
        TForm_Main form(services, {});
        form.show();
        EXPECT_EQ(form.findChild<QMenu*>("File1")->title().toStdString(), "&Datei");
        EXPECT_EQ(form.findChild<QMenu*>("View1")->title().toStdString(), "&Ansicht");
        EXPECT_EQ(form.StatusTexts()[2], "Kein Archiv geöffnet");
        EXPECT_EQ(form.ToolButton_OpenPAK->accessibleName().toStdString(), "PAK öffnen");
        ExpectMnemonicsDistinct("menu bar and window",
                                Texts(form.menuBar()->actions())
                                    << form.findChild<QCheckBox*>("CheckBox_WholeArchive")->text());
        for (const QMenu* menu : form.findChildren<QMenu*>()) {
            ExpectMnemonicsDistinct(menu->objectName().toStdString(), Texts(menu->actions()));
        }
    }
    // Qt's own texts (standard buttons) are German too when the system has them.
    const bool qtGerman =
        QFile::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + "/qtbase_de.qm");
    if (qtGerman) {
        EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel").toStdString(),
                  "Abbrechen");
    }

    // English first in the list of languages means English, whatever follows it.
    EXPECT_EQ(InstallTranslations(*QCoreApplication::instance(), QLocale("en_GB")), "");
    TForm_Main english(services, {});
    EXPECT_EQ(english.findChild<QMenu*>("File1")->title().toStdString(), "&File");
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel").toStdString(), "Cancel");
    if (!qtGerman) GTEST_SKIP() << "Qt's German translation is not installed";
}

// A translation that makes every text 40 % longer ("Open" -> "Open_W"): what a long language
// does to the layout.
class LongerTranslator : public QTranslator {
  public:
    using QTranslator::QTranslator;
    bool isEmpty() const override { return false; }
    QString translate(const char*, const char* source, const char*, int) const override {
        const QString text = QString::fromUtf8(source);
        return text + QString((text.size() * 2 + 4) / 5, QChar('W'));
    }
};

// Widgets whose text must be shown whole: the laid-out controls are at least as wide as
// their text needs.
void ExpectNothingCut(const QWidget& top) {
    for (QWidget* widget : top.findChildren<QWidget*>()) {
        if (!widget->isVisible()) continue;
        const auto* label = qobject_cast<QLabel*>(widget);
        const auto* button = qobject_cast<QAbstractButton*>(widget);
        // Path labels shorten long paths on purpose; empty labels hold no text.
        if (label && (label->text().isEmpty() ||
                      label->sizePolicy().horizontalPolicy() == QSizePolicy::Ignored)) {
            continue;
        }
        if (!label && !button) continue;
        EXPECT_GE(widget->width(), widget->sizeHint().width())
            << widget->objectName().toStdString() << " '"
            << (label ? label->text() : button->text()).toStdString() << "'";
        // Tool buttons keep their fixed height; their texts run beside the icon.
        if (label) {
            EXPECT_GE(widget->height(), widget->minimumSizeHint().height())
                << widget->objectName().toStdString();
        }
    }
}

TEST_F(TranslationsTest, TextsFortyPercentLongerAreNotCutOff) {
    {
        TForm_About english(services);
        FillAboutLabels(english);
        english.show();
        EXPECT_EQ(english.size(), QSize(712, 457));
        ExpectNothingCut(english);
    }
    LongerTranslator longer;
    QCoreApplication::installTranslator(&longer);
    {
        TForm_Main form(services, {});
        auto* about = new TForm_About(services, &form);
        FillAboutLabels(*about);
        form.show();
        about->show();
        QApplication::processEvents();
        EXPECT_GT(about->width(), 712);  // grew for the longer credit line
        ExpectNothingCut(*about);
        ExpectNothingCut(*form.findChild<QToolBar*>("ToolBar1"));
    }
    QCoreApplication::removeTranslator(&longer);
}

// Every widget a user can reach with the keyboard or a pointer to act on.
bool Interactive(const QWidget* widget) {
    // Scroll bars, the splitters' handles and the line edit's clear button are Qt's own parts
    // with names of their own; what a widget takes focus for is what a screen reader names.
    return widget->focusPolicy() != Qt::NoFocus || qobject_cast<const QAbstractButton*>(widget);
}

void ExpectNamed(const QWidget& top, const std::string& where, int atLeast) {
    int checked = 0;
    for (const QWidget* widget : top.findChildren<QWidget*>()) {
        if (!Interactive(widget) || qobject_cast<const QMenu*>(widget)) continue;
        // The filter's clear button belongs to the line edit, which is named.
        if (qobject_cast<const QLineEdit*>(widget->parentWidget())) continue;
        ++checked;
        EXPECT_FALSE(widget->accessibleName().isEmpty())
            << where << ": " << widget->metaObject()->className() << " "
            << widget->objectName().toStdString();
    }
    EXPECT_GE(checked, atLeast) << where;
}

TEST_F(TranslationsTest, EveryControlHasAnAccessibleNameInBothLanguages) {
    for (const char* language : {"en_US", "de_DE"}) {
        InstallTranslations(*QCoreApplication::instance(), QLocale(language));
        TForm_Main form(services, {});
        auto* about = new TForm_About(services, &form);
        form.show();
        ExpectNamed(form, std::string("main window, ") + language, 20);
        ExpectNamed(*about, std::string("About box, ") + language, 4);
    }
    EXPECT_EQ(QLocale("de_DE").language(), QLocale::German);
}

TEST_F(TranslationsTest, TabReachesTheTreeTheFilterTheListAndTheLog) {
    TForm_Main form(services, {});
    form.show();
    // The widgets Tab stops at, from the folder tree once round.
    const auto stops = [&form] {
        std::vector<QWidget*> found;
        QWidget* widget = form.TreeView_Folders;
        do {
            if ((widget->focusPolicy() & Qt::TabFocus) && widget->isVisibleTo(&form) &&
                widget->isEnabled()) {
                found.push_back(widget);
            }
            widget = widget->nextInFocusChain();
        } while (widget != form.TreeView_Folders && found.size() < 200);
        return found;
    };
    const auto reaches = [&stops](const QWidget* target) {
        const std::vector<QWidget*> found = stops();
        return std::find(found.begin(), found.end(), target) != found.end();
    };
    EXPECT_TRUE(reaches(form.TreeView_Folders));
    EXPECT_TRUE(reaches(form.findChild<QLineEdit*>("Edit_Filter")));
    EXPECT_TRUE(reaches(form.RichEdit_Log));
    // The list takes the focus in whichever look it shows, report or gallery.
    for (bool gallery : {false, true}) {
        form.Files().SetGallery(gallery);
        QWidget* list = form.Files().List()->focusProxy();
        ASSERT_NE(list, nullptr);
        EXPECT_TRUE(reaches(list)) << (gallery ? "gallery" : "report");
    }
}

}  // namespace
