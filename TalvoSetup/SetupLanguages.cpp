/*
 * Translates between the three names a language has here: numeric identifier, locale name and
 * display name. Both the keys of the map from loadTranslators and the name of an earlier
 * installation's language come from getLanguageDisplayName, so getInitialLanguageName can compare
 * them as plain strings. In both directions between identifier and locale name the system's table
 * is asked first, the fallback table after it.
 */
#include "SetupLanguages.h"

#include "paths.h"

#include <QDir>
#include <QList>
#include <QPair>
#include <QRegularExpression>
#include <QTranslator>

namespace {

// Used when the system's table cannot name the identifier (the installer's package carries none).
const QList<QPair<const char *, int>> &fallbackTable()
{
    static const QList<QPair<const char *, int>> table{{"en_US", 1033}, {"ko_KR", 1042}, {"id_ID", 1057},
                                                        {"pt_BR", 1046}, {"ja_JP", 1041}, {"zh_CN", 2052},
                                                        {"es_ES", 3082}};
    return table;
}

} // namespace

namespace SetupLanguages {

QString lcidToLocaleName(const QString &lcid)
{
    bool ok = false;
    const int id = lcid.toInt(&ok);
    // A missing record arrives as "0" from getInitialLanguageName and ends here as an empty name.
    if (!ok || id <= 0)
        return {};
    const QString known = tvc_lcid_to_locale_name(id);
    if (!known.isEmpty())
        return QString(known).replace(QLatin1Char('-'), QLatin1Char('_'));
    for (const auto &entry : fallbackTable()) {
        if (entry.second == id)
            return QLatin1String(entry.first);
    }
    return {};
}

QString getInstalledLanguageName(const QString &installedLcid)
{
    const QString locale = lcidToLocaleName(installedLcid);
    return locale.isEmpty() ? QString() : getLanguageDisplayName(QLocale(locale));
}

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
        // Inserting replaces: when two files give the same display name, the later one in the
        // listing stays.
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
    // "American English" gives "English". Spanish is the exception below: "español de España" must
    // give its first word.
    QString name = parts.last();
    if (native.contains(QLatin1String("Indonesia")))
        name = QStringLiteral("Bahasa ") + parts.last();
    else if (native.contains(QLatin1String("Espa")))
        name = parts.first();
    // Skipping empty parts above guarantees at least one character here.
    name[0] = name.at(0).toUpper();
    return name;
}

QString getInitialLanguageName(const TranslatorMap &translators, int installedLanguageId, const QLocale &system)
{
    const QString installed = getInstalledLanguageName(QString::number(installedLanguageId));
    if (!installed.isEmpty() && translators.contains(installed))
        return installed;
    // Compares the language without its territory, so an en_GB system takes an en_US translation.
    // The map is sorted by display name, and the first match wins.
    for (auto it = translators.cbegin(); it != translators.cend(); ++it) {
        if (QLocale((*it)->language()).language() == system.language())
            return it.key();
    }
    return QStringLiteral("English");
}

int getLanguageLcid(const QString &localeName)
{
    const int id = tvc_locale_name_to_lcid(localeName);
    if (id != 0)
        return id;
    for (const auto &entry : fallbackTable()) {
        if (localeName == QLatin1String(entry.first))
            return entry.second;
    }
    return 1042;
}

} // namespace SetupLanguages
