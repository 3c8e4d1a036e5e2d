// The window's language: its own translation, built into the program, and Qt's for the
// standard dialogs and buttons, chosen by the user's language settings (LANGUAGE, LC_ALL,
// LC_MESSAGES, LANG on Linux). English is the language the texts are written in and needs
// no translation.
#pragma once

#include <QLocale>
#include <QString>

class QCoreApplication;

// Installs the translations for the first of locale's languages that the program has, or
// none when English comes first or no language of the list is translated; translations
// installed by an earlier call are removed first. The translators are children of
// application. The result is the language installed ("de"), "" for none.
QString InstallTranslations(QCoreApplication& application, const QLocale& locale);

// Removes what InstallTranslations installed: the texts are English again.
void RemoveTranslations(QCoreApplication& application);

// The locale of the window's language, for its numbers: the translation's while one is
// installed, English otherwise.
QLocale WindowLocale();
