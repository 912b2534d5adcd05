// The dark theme plug-in as the program loads it: the tree comes with the library and goes with
// it; the plug-in object is made only on request, once.

#include "TVCThemeManager.h"
#include "TestEnvironment.h"
#include "TestPaths.h"

#include <QFile>
#include <QJsonObject>
#include <QPluginLoader>
#include <QTest>
#include <QXmlStreamReader>

namespace {

const QString kSheet = QStringLiteral(":/css/TVCBasicAdvAudio.css");
const QString kPicture = QStringLiteral(":/images/ResolutionGuide/btn-close-normal.svg");

bool readable(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && !file.readAll().isEmpty();
}

// Every path of the plug-in's tree, read from its resource list.
QStringList treePaths()
{
    QFile qrc(tvc::test::treePath(DARK_THEME_QRC));
    if (!qrc.open(QIODevice::ReadOnly))
        return {};
    QStringList paths;
    QString prefix;
    QXmlStreamReader xml(&qrc);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("qresource")) {
            prefix = xml.attributes().value(QLatin1String("prefix")).toString();
        } else if (xml.name() == QLatin1String("file")) {
            const QString alias = xml.attributes().value(QLatin1String("alias")).toString();
            const QString file = xml.readElementText();
            paths << QLatin1Char(':') + prefix + QLatin1Char('/') + (alias.isEmpty() ? file : alias);
        }
    }
    return paths;
}

// The paths of the list that resolve now.
QStringList resolving(const QStringList &paths)
{
    QStringList found;
    for (const QString &path : paths) {
        if (QFile::exists(path))
            found << path;
    }
    return found;
}

} // namespace

class TestDarkTheme : public QObject {
    Q_OBJECT

private slots:
    void metadataNamesTheThemeAlone();
    void loadingRegistersTheTreeAndUnloadingRemovesIt();
    void oneInstanceForEveryRequest();
};

void TestDarkTheme::metadataNamesTheThemeAlone()
{
    QPluginLoader loader(tvc::test::treePath(DARK_THEME_MODULE));
    const QJsonObject meta = loader.metaData();
    QCOMPARE(meta.value(QStringLiteral("IID")).toString(), QStringLiteral("talvo.themes.DarkTheme"));
    QCOMPARE(meta.value(QStringLiteral("className")).toString(), QStringLiteral("TVCDarkTheme"));
    QVERIFY(meta.value(QStringLiteral("MetaData")).toObject().isEmpty());
}

void TestDarkTheme::loadingRegistersTheTreeAndUnloadingRemovesIt()
{
    const QStringList paths = treePaths();
    QVERIFY(paths.contains(kSheet) && paths.contains(kPicture));
    // The DPI library's own sheets resolve with or without the theme.
    const QString librarySheet = QStringLiteral(":/css/Common.css");
    QVERIFY(TVCThemeManager::instance());
    QVERIFY(QFile::exists(librarySheet));
    QCOMPARE(resolving(paths), QStringList());
    QPluginLoader loader(tvc::test::treePath(DARK_THEME_MODULE));
    // QPluginLoader keeps plug-ins loaded unless told otherwise.
    loader.setLoadHints(QLibrary::LoadHints());
    QVERIFY2(loader.load(), qPrintable(loader.errorString()));
    QVERIFY(readable(kSheet));
    QVERIFY(readable(kPicture));
    QCOMPARE(resolving(paths), paths);
    QVERIFY(loader.unload());
    QCOMPARE(resolving(paths), QStringList());
    QVERIFY(QFile::exists(librarySheet));
}

void TestDarkTheme::oneInstanceForEveryRequest()
{
    QPluginLoader first(tvc::test::treePath(DARK_THEME_MODULE));
    QPluginLoader second(tvc::test::treePath(DARK_THEME_MODULE));
    QObject *instance = first.instance();
    QVERIFY2(instance, qPrintable(first.errorString()));
    QCOMPARE(instance->metaObject()->className(), "TVCDarkTheme");
    QCOMPARE(first.instance(), instance);
    QCOMPARE(second.instance(), instance);
    QVERIFY(readable(kSheet));
}

TVC_TEST_GUILESS_MAIN(TestDarkTheme)
#include "tst_dark_theme.moc"
