/*
 * Checks how style sheets are rewritten for a DPI factor, cached and read from the resources.
 * loadCss answers from the cache when it can; otherwise it reads the sheet, passes it through
 * preprocessCss and stores the result under name and DPI. The tests that need a manager share the
 * one from instance(), so cached text outlives a test function and the cache tests use names of
 * their own. The same object also serves as an event filter that turns parent changes into a
 * signal.
 */
#include "TestEnvironment.h"

#include "LogCapture.h"
#include "TVCThemeManager.h"
#include "tracelog.h"

#include <QDirIterator>
#include <QMetaEnum>
#include <QSignalSpy>
#include <QWidget>

class TestThemeManager : public QObject {
    Q_OBJECT

private slots:
    void rewritesStyleSheets_data();
    void rewritesStyleSheets();
    void rewritesTextStyleSheetsAsUtf8();
    void cssIndexNamesTheSheets();
    void cacheKeyIsNameAndTruncatedDpi();
    void missingSheetLogsAndIsRetried();
    void loadsSheetsFromTheResources();
    void reportsParentChanges();
};

void TestThemeManager::rewritesStyleSheets_data()
{
    QTest::addColumn<double>("dpi");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QString>("output");

    // 14 x 1.5 = 21. The marker and the whitespace around it vanish from the output.
    QTest::newRow("font size") << 1.5 << QByteArray("font-size:/*hdpi*/ 14px;") << "font-size:21px;";
    // Each marker covers just the number after it: 2 gives 3, 3 gives 4.5 and so 5, 7 gives 10.5
    // and so 11.
    QTest::newRow("four paddings") << 1.5 << QByteArray("padding:/*hdpi*/2px/*hdpi*/2px/*hdpi*/3px/*hdpi*/7px;")
                                   << "padding:3px 3px 5px 11px;";
    QTest::newRow("border") << 1.5 << QByteArray("border: /*hdpi*/1px solid #111111;") << "border:2px solid #111111;";
    // -5 x 1.5 = -7.5 becomes -7, not -8: halves go towards positive infinity, not away from zero.
    QTest::newRow("negative half rounds up") << 1.5 << QByteArray("margin:/*hdpi*/-5px;") << "margin:-7px;";
    // The number needs no unit: 40 x 1.5 = 60.
    QTest::newRow("property") << 1.5 << QByteArray("qproperty-captionHeight: /*hdpi*/ 40;")
                              << "qproperty-captionHeight:60;";
    // 3 x 1.25 = 3.75 in this row and the next two: -u rounds it up to 4, -d cuts it to 3, and the
    // plain marker takes the nearest, 4.
    QTest::newRow("round up") << 1.25 << QByteArray("a:/*hdpi-u*/ 3px;") << "a:4px;";
    QTest::newRow("round down") << 1.25 << QByteArray("a:/*hdpi-d*/ 3px;") << "a:3px;";
    QTest::newRow("round") << 1.25 << QByteArray("a:/*hdpi*/ 3px;") << "a:4px;";
    // Fractions are read before scaling: 1.25 x 2 = 2.5, rounded to 3. Reading only the 1 would
    // give 2.
    QTest::newRow("fractional number") << 2.0 << QByteArray("a:/*hdpi*/1.25px;") << "a:3px;";
    QTest::newRow("marker with spaces") << 1.5 << QByteArray("a:/* hdpi */ 14px;") << "a:21px;";
    // In capitals it is an ordinary comment: the number stays 14 and one space is left in its
    // place, whereas a real marker leaves none.
    QTest::newRow("marker is case-sensitive") << 1.5 << QByteArray("a:/*HDPI*/ 14px;") << "a: 14px;";
    QTest::newRow("marker without number") << 1.5 << QByteArray("border:/*hdpi*/ none;") << "border:none;";
    // The minus sign counts as the start of a number that then cannot be read. It turns into 0 and
    // the x after it is copied as it stands.
    QTest::newRow("unreadable number") << 1.5 << QByteArray("a:/*hdpi*/-x;") << "a:0x;";
    // Factor 1 is no shortcut: the marker and the spaces are still removed.
    QTest::newRow("factor 1 keeps values") << 1.0 << QByteArray("a: /*hdpi*/ 14px;") << "a:14px;";
    // Outside a value a comment leaves nothing behind, not even a space.
    QTest::newRow("comment outside values")
        << 1.5 << QByteArray("QLabel/* x */{ color: red; }/* y */QFrame{}") << "QLabel{ color:red; }QFrame{}";
    QTest::newRow("whitespace runs") << 1.0 << QByteArray("QLabel {\r\n\tcolor: red;\r\n}") << "QLabel { color:red; }";
    QTest::newRow("value whitespace") << 1.0 << QByteArray("a: 1px \t solid  red;") << "a:1px solid red;";
    // Whitespace at the end shrinks to one space but is not trimmed, so code that tests for an
    // empty sheet has to trim first.
    QTest::newRow("trailing whitespace") << 1.0 << QByteArray("a{}  \n") << "a{} ";
    // A comment that is never closed swallows the rest of the text, here the whole second rule.
    QTest::newRow("open comment outside values") << 1.5 << QByteArray("a{} /* open b{}") << "a{} ";
    // The space for a comment in a value comes on top of the one for the whitespace before it.
    QTest::newRow("open comment in a value") << 1.5 << QByteArray("a:red /* open") << "a:red  ";
    // The text ends right on the delimiter, so the rewriting must not count on a character after
    // it. The 1 has no marker and is not scaled.
    QTest::newRow("delimiter at the end") << 1.5 << QByteArray("a:1;") << "a:1;";
    QTest::newRow("empty") << 1.5 << QByteArray() << QString();
}

void TestThemeManager::rewritesStyleSheets()
{
    QFETCH(double, dpi);
    QFETCH(QByteArray, input);
    QFETCH(QString, output);
    QCOMPARE(TVCThemeManager::instance()->preprocessCss(dpi, input), output);
}

void TestThemeManager::rewritesTextStyleSheetsAsUtf8()
{
    // The letters outside ASCII show that the QString overload survives the way through bytes and
    // back.
    const QString css = QStringLiteral("QLabel { font-family: \"Grüße\"; margin: /*hdpi*/ 4px; }");
    QCOMPARE(TVCThemeManager::instance()->preprocessCss(2.0, css),
             QStringLiteral("QLabel { font-family:\"Grüße\"; margin:8px; }"));
}

void TestThemeManager::cssIndexNamesTheSheets()
{
    const QMetaObject &meta = TVCThemeManager::staticMetaObject;
    // indexOfEnumerator gives -1 for an unknown name, which must be ruled out before enumerator is
    // called with it.
    const int index = meta.indexOfEnumerator("CssIndex");
    QVERIFY(index >= 0);
    const QMetaEnum cssIndex = meta.enumerator(index);
    QCOMPARE(cssIndex.keyCount(), 69);
    // Keys looked up by a plain number pin the value itself, so renumbering the enum fails here.
    // The ones looked up by constant pin only the name.
    QCOMPARE(QByteArray(cssIndex.valueToKey(140)), QByteArray("CameraPreview"));
    QCOMPARE(QByteArray(cssIndex.valueToKey(TVCThemeManager::Common)), QByteArray("Common"));
    QCOMPARE(QByteArray(cssIndex.valueToKey(TVCThemeManager::TVCDialogView)), QByteArray("TVCDialogView"));
    QCOMPARE(QByteArray(cssIndex.valueToKey(TVCThemeManager::QComboBox)), QByteArray("QComboBox"));
    QCOMPARE(QByteArray(cssIndex.valueToKey(TVCThemeManager::TVCFontDialogView)), QByteArray("TVCFontDialogView"));
    QCOMPARE(int(TVCThemeManager::TVCFontDialogView), 23);
    QCOMPARE(QByteArray(cssIndex.valueToKey(67)), QByteArray("TVCRtmpChannelView"));
    QCOMPARE(QByteArray(cssIndex.valueToKey(42)), QByteArray("TVCLiveInfoBase"));
    QCOMPARE(QByteArray(cssIndex.valueToKey(43)), QByteArray("TVCLiveInfoTwitch"));
    QCOMPARE(QByteArray(cssIndex.valueToKey(71)), QByteArray("TVCLiveInfoCirklo"));
    QCOMPARE(QByteArray(cssIndex.valueToKey(72)), QByteArray("TVCLiveInfoKeltoTV"));
    QCOMPARE(QByteArray(cssIndex.valueToKey(75)), QByteArray("TVCLiveInfoYoutube"));
    QCOMPARE(QByteArray(cssIndex.valueToKey(76)), QByteArray("TVCLiveInfoAfreecaTV"));
    QCOMPARE(QByteArray(cssIndex.valueToKey(77)), QByteArray("TVCLiveInfoFacebook"));
    QCOMPARE(QByteArray(cssIndex.valueToKey(86)), QByteArray("TVCCropImage"));
    QCOMPARE(QByteArray(cssIndex.valueToKey(51)), QByteArray("TVCKeltoShoppingUseTerm"));
    QCOMPARE(QByteArray(cssIndex.valueToKey(53)), QByteArray("TVCShoppingHostChannel"));
    QCOMPARE(QByteArray(cssIndex.valueToKey(111)), QByteArray("TVCLiveInfoKeltoShoppingLIVE"));
    QCOMPARE(cssIndex.keyToValue("CustomIndex"), 10000);
}

void TestThemeManager::cacheKeyIsNameAndTruncatedDpi()
{
    TVCThemeManager *theme = TVCThemeManager::instance();
    QString css;
    // The name must not be used by another test, since an earlier entry in the shared cache would
    // make this lookup succeed.
    QVERIFY(!theme->findCachedCss(css, 1.0, "CacheProbe"));

    // Stored under 1.25 x 96 = 120. The lookup with 1.5 further down asks for 144 and misses, as
    // does another name at the same DPI.
    theme->addCachedCss(1.25, "CacheProbe", "at 120");
    // 1.2549 x 96 = 120.47 truncates to 120: the same entry.
    QVERIFY(theme->findCachedCss(css, 1.2549, "CacheProbe"));
    QCOMPARE(css, QStringLiteral("at 120"));
    QVERIFY(!theme->findCachedCss(css, 1.5, "CacheProbe"));
    QVERIFY(!theme->findCachedCss(css, 1.25, "CacheProbeOther"));

    // Adding under an existing key overwrites the entry. The list passed to loadCss below names
    // the sheet twice and gets its text twice: texts are joined in order and repeats are kept.
    theme->addCachedCss(1.25, "CacheProbe", "replaced");
    QVERIFY(theme->findCachedCss(css, 1.25, "CacheProbe"));
    QCOMPARE(css, QStringLiteral("replaced"));

    // A cached text is what loadCss returns, without touching the resources.
    QCOMPARE(theme->loadCss(1.25, QList<QByteArray>{"CacheProbe", "CacheProbe"}), QStringLiteral("replacedreplaced"));
}

void TestThemeManager::missingSheetLogsAndIsRetried()
{
    tvc::test::LogCapture capture;
    TVCThemeManager *theme = TVCThemeManager::instance();
    QCOMPARE(theme->loadCss(1.0, QByteArray("NoSuchSheet")), QString());
    QCOMPARE(theme->loadCss(1.0, QByteArray("NoSuchSheet")), QString());
    const QStringList messages = capture.messages("theme");
    // Two calls give two attempts and two errors: a failure is not remembered, so a sheet that
    // turns up later can still be loaded.
    QCOMPARE(messages.count("load css, name: NoSuchSheet"), 2);
    QCOMPARE(messages.count("can't load css, name: NoSuchSheet"), 2);
    QString css;
    QVERIFY(!theme->findCachedCss(css, 1.0, "NoSuchSheet"));

    // messages() holds only the text, so the level is checked on the full lines.
    const auto lines = capture.lines("theme");
    bool error = false;
    for (const auto &line : lines)
        error = error || (line.message == "can't load css, name: NoSuchSheet" && line.level == TVC_LOG_ERROR);
    QVERIFY(error);
}

void TestThemeManager::loadsSheetsFromTheResources()
{
    // Takes whichever sheet the iterator finds first, so the test depends on no particular sheet
    // name.
    QByteArray name;
    QDirIterator it(":/css", {"*.css"});
    if (it.hasNext())
        name = QFileInfo(it.next()).completeBaseName().toUtf8();
    QVERIFY2(!name.isEmpty(), "no theme sheet in the resources");

    QFile file(":/css/" + QString::fromUtf8(name) + ".css");
    QVERIFY(file.open(QIODevice::ReadOnly));
    TVCThemeManager *theme = TVCThemeManager::instance();
    // The expected text comes from preprocessCss itself. What is tested here is that loadCss reads
    // the right file, uses the factor and stores the result; the rewriting has its own rows above.
    const QString expected = theme->preprocessCss(1.5, file.readAll());
    QCOMPARE(theme->loadCss(1.5, name), expected);
    QString cached;
    QVERIFY(theme->findCachedCss(cached, 1.5, name));
    QCOMPARE(cached, expected);
}

void TestThemeManager::reportsParentChanges()
{
    TVCThemeManager *theme = TVCThemeManager::instance();
    QSignalSpy spy(theme, &TVCThemeManager::parentChange);
    QWidget parent;
    // Declared after parent and so destroyed first. Destroying the parent while it still held this
    // stack object would delete it a second time.
    QWidget child;
    child.installEventFilter(theme);
    // setParent makes Qt send a ParentChange event to the child, which the installed filter sees
    // and reports with the child as argument.
    child.setParent(&parent);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).value<QWidget *>(), &child);
    // Clearing the parent sends the same event again, so the unchanged count shows that the signal
    // depends on the filter being installed.
    child.removeEventFilter(theme);
    child.setParent(nullptr);
    QCOMPARE(spy.count(), 1);
}

TVC_TEST_MAIN(TestThemeManager)
#include "tst_theme_manager.moc"
