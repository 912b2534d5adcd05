// The installer's languages over translation files made by lrelease: the first choice by the
// earlier installation and the system, display names, and the identifiers recorded.
#include "SetupLanguages.h"
#include "SetupTestTranslations.h"
#include "TestEnvironment.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

// Checks how the installer's language is chosen, shown and recorded. initTestCase writes three
// translation files to m_folder and loads them once into m_translators, which the initialLanguage
// rows then only read. That map is keyed by display name, so the choice is compared as a name and
// not as a locale code. The display name and identifier tests use no files and call SetupLanguages
// directly with a locale.
class TstSetupLanguages : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void initialLanguage_data();
    void initialLanguage();
    void displayNames_data();
    void displayNames();
    void identifiers_data();
    void identifiers();

private:
    QTemporaryDir m_folder;
    SetupLanguages::TranslatorMap m_translators;
};

void TstSetupLanguages::initTestCase()
{
    // The translated text ends in the file's own locale, so a translator stored under the wrong
    // name would show.
    for (const char *lang : {"en_US", "ko_KR", "ja_JP"})
        writeTranslation(m_folder.path(), lang, "SetupMain", {{"Install", QStringLiteral("Install-") + lang}});
    m_translators = SetupLanguages::loadTranslators(m_folder.path());
    // The order is compared too. It goes by code point: E, then U+65E5, then U+D55C.
    QCOMPARE(m_translators.keys(), (QStringList{"English", QStringLiteral("日本語"), QStringLiteral("한국어")}));
    QCOMPARE(m_translators.value(QStringLiteral("한국어"))->translate("SetupMain", "Install"), QString("Install-ko_KR"));
}

void TstSetupLanguages::initialLanguage_data()
{
    QTest::addColumn<int>("installed");
    QTest::addColumn<QString>("system");
    QTest::addColumn<QString>("expected");
    QTest::newRow("Korean system") << 0 << "ko_KR" << QStringLiteral("한국어");
    QTest::newRow("French system") << 0 << "fr_FR" << "English";
    // The recorded identifier wins over the system locale; 0 in the rows above leaves the choice
    // to the system.
    QTest::newRow("installed Japanese") << 1041 << "ko_KR" << QStringLiteral("日本語");
    QTest::newRow("installed without its file") << 2052 << "en_US" << "English";
}

void TstSetupLanguages::initialLanguage()
{
    QFETCH(int, installed);
    QFETCH(QString, system);
    QTEST(SetupLanguages::getInitialLanguageName(m_translators, installed, QLocale(system)), "expected");
}

void TstSetupLanguages::displayNames_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("name");
    QTest::newRow("en_US") << "en_US" << "English";
    QTest::newRow("id_ID") << "id_ID" << "Bahasa Indonesia";
    QTest::newRow("es_ES") << "es_ES" << QStringLiteral("Español");
    // The country is not part of the name: pt_BR gives plain "Português".
    QTest::newRow("pt_BR") << "pt_BR" << QStringLiteral("Português");
}

void TstSetupLanguages::displayNames()
{
    QFETCH(QString, locale);
    QTEST(SetupLanguages::getLanguageDisplayName(QLocale(locale)), "name");
}

void TstSetupLanguages::identifiers_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<int>("id");
    QTest::newRow("ko_KR") << "ko_KR" << 1042;
    QTest::newRow("ja_JP") << "ja_JP" << 1041;
    QTest::newRow("en_US") << "en_US" << 1033;
    // An unknown locale gets the Korean identifier, although a French system starts in English.
    QTest::newRow("outside the table") << "fr_FR" << 1042;
}

void TstSetupLanguages::identifiers()
{
    QFETCH(QString, locale);
    QTEST(SetupLanguages::getLanguageLcid(locale), "id");
}

TVC_TEST_MAIN_APP(QCoreApplication, TstSetupLanguages)
#include "tst_setup_languages.moc"
