#include "SetupLanguages.h"

#include "paths.h"

#include <QDir>
#include <QRegularExpression>
#include <QTranslator>

namespace SetupLanguages {

TranslatorMap loadTranslators(const QString &folder)
{
    TranslatorMap translators;
    const QStringList files = QDir(folder).entryList(QDir::Files | QDir::NoDotAndDotDot);
    for (const QString &file : files) {
        if (!file.endsWith(QLatin1String("qm")))
            continue;
        auto translator = QSharedPointer<QTranslator>::create();
        if (!translator->load(file, folder))
            continue;
        translators.insert(getLanguageDisplayName(QLocale(translator->language())), translator);
    }
    return translators;
}

QString getLanguageDisplayName(const QLocale &locale)
{
    const QString native = locale.nativeLanguageName();
    const QStringList parts = native.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return {};
    QString name = parts.last();
    if (native.contains(QLatin1String("Indonesia")))
        name = QStringLiteral("Bahasa ") + parts.last();
    else if (native.contains(QLatin1String("Espa")))
        name = parts.first();
    name[0] = name.at(0).toUpper();
    return name;
}

QString getInitialLanguageName(const TranslatorMap &translators, int installedLanguageId, const QLocale &system)
{
    const QString installed = tvc_lcid_to_locale_name(installedLanguageId);
    if (!installed.isEmpty()) {
        const QString name = getLanguageDisplayName(QLocale(installed));
        if (translators.contains(name))
            return name;
    }
    for (auto it = translators.cbegin(); it != translators.cend(); ++it) {
        if (QLocale((*it)->language()).language() == system.language())
            return it.key();
    }
    return QStringLiteral("English");
}

int getLanguageLcid(const QString &localeName)
{
    const int id = tvc_locale_name_to_lcid(localeName);
    return id != 0 ? id : 1042;
}

} // namespace SetupLanguages
