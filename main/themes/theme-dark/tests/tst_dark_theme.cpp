// The dark theme plug-in as the program loads it: the tree comes with the library and goes with
// it; the plug-in object is made only on request, once.

#include "TestEnvironment.h"

#include <QFile>
#include <QJsonObject>
#include <QPluginLoader>
#include <QTest>

namespace {

const QString kSheet = QStringLiteral(":/css/ResolutionGuidePage.css");
const QString kPicture = QStringLiteral(":/images/ResolutionGuide/btn-close-normal.svg");

bool readable(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && !file.readAll().isEmpty();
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
    QPluginLoader loader(QStringLiteral(DARK_THEME_MODULE));
    const QJsonObject meta = loader.metaData();
    QCOMPARE(meta.value(QStringLiteral("IID")).toString(), QStringLiteral("talvo.themes.DarkTheme"));
    QCOMPARE(meta.value(QStringLiteral("className")).toString(), QStringLiteral("TVCDarkTheme"));
    QVERIFY(meta.value(QStringLiteral("MetaData")).toObject().isEmpty());
}

void TestDarkTheme::loadingRegistersTheTreeAndUnloadingRemovesIt()
{
    QVERIFY(!QFile::exists(kSheet));
    QVERIFY(!QFile::exists(kPicture));
    QPluginLoader loader(QStringLiteral(DARK_THEME_MODULE));
    // QPluginLoader keeps plug-ins loaded unless told otherwise.
    loader.setLoadHints(QLibrary::LoadHints());
    QVERIFY2(loader.load(), qPrintable(loader.errorString()));
    QVERIFY(readable(kSheet));
    QVERIFY(readable(kPicture));
    QVERIFY(loader.unload());
    QVERIFY(!QFile::exists(kSheet));
    QVERIFY(!QFile::exists(kPicture));
}

void TestDarkTheme::oneInstanceForEveryRequest()
{
    QPluginLoader first(QStringLiteral(DARK_THEME_MODULE));
    QPluginLoader second(QStringLiteral(DARK_THEME_MODULE));
    QObject *instance = first.instance();
    QVERIFY2(instance, qPrintable(first.errorString()));
    QCOMPARE(instance->metaObject()->className(), "TVCDarkTheme");
    QCOMPARE(first.instance(), instance);
    QCOMPARE(second.instance(), instance);
    QVERIFY(readable(kSheet));
}

TVC_TEST_GUILESS_MAIN(TestDarkTheme)
#include "tst_dark_theme.moc"
