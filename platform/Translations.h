// The programs in their user's language: our translation and Qt's own, chosen from the locale.
#pragma once

#include <QLocale>
#include <QString>

#include <initializer_list>

// The shipped language that serves the locale's first preferred language that we can serve,
// as the suffix of its files ("zh_CN", "zh_TW", "vi"); empty for English, C and the rest.
QString ShippedLanguage(const QLocale& locale);

// Puts the translation for the locale in place of any loaded before: ours from the
// "translations" folder beside the program, Qt's own from the system's. English needs neither.
void InstallTranslations(const QLocale& locale);

// The translated form of a file beside the program ("gamerules/gamerules.zh_TW.html" for
// "gamerules/gamerules.html") when the shipped language has one, else the file itself.
QString TranslatedFile(const QString& path, const QLocale& locale);

// Fills %1 to %9. Unlike QString::arg, a translation may leave a value out or reorder them
// without the others being renumbered.
QString Filled(const QString& text, std::initializer_list<QString> values);
