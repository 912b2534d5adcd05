#pragma once
// The installer's languages: the translation files beside it, named in their own script, the
// first choice (earlier installation, else system), and the language identifier recorded.

#include <QLocale>
#include <QMap>
#include <QSharedPointer>
#include <QString>

class QTranslator;

namespace SetupLanguages {

using TranslatorMap = QMap<QString, QSharedPointer<QTranslator>>;

// Every *.qm of the folder, by display name.
TranslatorMap loadTranslators(const QString &folder);
QString getLanguageDisplayName(const QLocale &locale);
// The locale name of a language identifier ("1041" -> "ja_JP"); empty when it is unknown.
QString lcidToLocaleName(const QString &lcid);
// The display name of the language an earlier installation recorded; empty without one.
QString getInstalledLanguageName(const QString &installedLcid);
// The installed language when its translation is there, else the first of the system's
// language, else "English".
QString getInitialLanguageName(const TranslatorMap &translators, int installedLanguageId, const QLocale &system);
// The identifier of a translation's locale ("ko_KR" -> 1042): the system's table, else the
// installer's own; 1042 when neither knows it.
int getLanguageLcid(const QString &localeName);

} // namespace SetupLanguages
