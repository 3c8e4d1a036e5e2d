#include "ui/Translations.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace {

// Where the program's compiled translations are: tovrel_LANG.qm, built in.
const char* const kOwnTranslations = ":/i18n";
const char* const kTranslatorName = "TovrelTranslator";

const QLocale kEnglish(QLocale::English, QLocale::UnitedStates);

// The locale of the translation installed, English for none.
QLocale& Installed() {
    static QLocale locale = kEnglish;
    return locale;
}

}  // namespace

void RemoveTranslations(QCoreApplication& application) {
    for (QTranslator* translator :
         application.findChildren<QTranslator*>(kTranslatorName, Qt::FindDirectChildrenOnly)) {
        QCoreApplication::removeTranslator(translator);
        delete translator;
    }
    Installed() = kEnglish;
}

QLocale WindowLocale() {
    return Installed();
}

QString InstallTranslations(QCoreApplication& application, const QLocale& locale) {
    RemoveTranslations(application);
    for (QString language : locale.uiLanguages()) {
        language.replace('-', '_');
        const QString base = language.section('_', 0, 0);
        // English is what the program is written in: nothing to load, and a later language
        // in the list must not win over it.
        if (base == "en" || base == "C" || base.isEmpty()) return QString();
        const QString file = QString("%1/tovrel_%2.qm").arg(kOwnTranslations, base);
        if (!QFileInfo::exists(file)) continue;
        auto* own = new QTranslator(&application);
        own->setObjectName(kTranslatorName);
        if (!own->load(file)) {
            delete own;
            continue;
        }
        // Qt's own texts (the buttons of message boxes, the file dialogs) in the same
        // language, from the system's Qt translations when they are installed.
        auto* qt = new QTranslator(&application);
        qt->setObjectName(kTranslatorName);
        if (qt->load("qtbase_" + base, QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
            QCoreApplication::installTranslator(qt);
        } else {
            delete qt;
        }
        QCoreApplication::installTranslator(own);
        Installed() = QLocale(base);
        return base;
    }
    return QString();
}
