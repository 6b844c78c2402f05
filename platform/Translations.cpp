#include "Translations.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QTranslator>

#include <vector>

namespace {
QString ServedBy(const QLocale& wanted) {
    switch (wanted.language()) {
    case QLocale::Chinese: {
        const auto where = wanted.territory();
        const bool traditional =
            wanted.script() == QLocale::TraditionalChineseScript ||
            (wanted.script() == QLocale::AnyScript &&
             (where == QLocale::Taiwan || where == QLocale::HongKong || where == QLocale::Macao));
        return traditional ? QStringLiteral("zh_TW") : QStringLiteral("zh_CN");
    }
    case QLocale::Vietnamese:
        return QStringLiteral("vi");
    default:
        return {};
    }
}

QTranslator& Ours() {
    static QTranslator* t = new QTranslator(QCoreApplication::instance());
    return *t;
}

QTranslator& Qts() {
    static QTranslator* t = new QTranslator(QCoreApplication::instance());
    return *t;
}
} // namespace

QString ShippedLanguage(const QLocale& locale) {
    for (const QString& name : locale.uiLanguages()) {
        const QLocale wanted(name);
        if (wanted.language() == QLocale::English || wanted.language() == QLocale::C)
            return {};
        if (QString served = ServedBy(wanted); !served.isEmpty())
            return served;
    }
    return {};
}

void InstallTranslations(const QLocale& locale) {
    QCoreApplication::removeTranslator(&Ours());
    QCoreApplication::removeTranslator(&Qts());
    QLocale::setDefault(locale); // what the windows read: the rules page, numbers
    const QString language = ShippedLanguage(locale);
    if (language.isEmpty())
        return;
    // Qt's first, so that ours, searched first, may say a button's word as players expect.
    if (Qts().load(QStringLiteral("qt_") + language,
                   QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&Qts());
    if (Ours().load(QStringLiteral("xiangqi_") + language,
                    QCoreApplication::applicationDirPath() + QStringLiteral("/translations")))
        QCoreApplication::installTranslator(&Ours());
}

QString TranslatedFile(const QString& path, const QLocale& locale) {
    const QString language = ShippedLanguage(locale);
    if (language.isEmpty())
        return path;
    const QFileInfo file(path);
    const QString translated = file.path() + QLatin1Char('/') + file.completeBaseName() +
                               QLatin1Char('.') + language + QLatin1Char('.') + file.suffix();
    return QFileInfo::exists(translated) ? translated : path;
}

QString Filled(const QString& text, std::initializer_list<QString> values) {
    const std::vector<QString> v(values);
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('%') && i + 1 < text.size()) {
            const int n = text.at(i + 1).digitValue();
            if (n >= 1 && size_t(n) <= v.size()) {
                out += v[size_t(n) - 1];
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}
