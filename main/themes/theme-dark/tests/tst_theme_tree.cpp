// The dark theme's tree as the program reads it: every sheet the widgets ask for by name is
// there, every picture a sheet points at resolves, every sheet parses, the values marked for
// scaling grow with the display, and the selector check finds stale and copied sheets.

#include "TVCThemeManager.h"
#include "TestEnvironment.h"
#include "TestPaths.h"

#include <QDirIterator>
#include <QFile>
#include <QPluginLoader>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

namespace {

// The widget classes and Qt controls that have a sheet of their own.
const char *const kSheetNames[] = {
    "AddToListDialog", "Beauty", "ChannelsAddWin", "ChannelsSettingsWidget", "Common", "CommonDialog",
    "EditableItemDialog", "NameDialog", "TVCAlertView", "TVCBackgroundMusicView", "TVCBasicAdvAudio",
    "TVCBasicFilters", "TVCBasicProperties", "TVCBasicSettings", "TVCBasicStats", "TVCBasicTransform",
    "TVCBeautyPlugin", "TVCBgmLibraryView", "TVCChatDialog", "TVCChatFontZoomFrame", "TVCColorDialogView",
    "TVCCompleterPopupList", "TVCCropImage", "TVCDialogView", "TVCDrawPenView", "TVCEndTipView",
    "TVCFontDialogView", "TVCGuideTipsframe", "TVCLaboratory", "TVCLaboratoryInstallView", "TVCLaunchWizardView",
    "TVCLiveEndDialog", "TVCLiveInfoCirklo", "TVCLiveInfoBase", "TVCLiveInfoFacebook",
    "TVCLiveInfoKeltoShoppingLIVE", "TVCLiveInfoKeltoTV", "TVCLiveInfoTwitch", "TVCLiveInfoZorbi",
    "TVCLiveInfoYoutube", "TVCLivingMsgView", "TVCLoadingCombox", "TVCLoadingComboxMenu", "TVCLoginDlg",
    "TVCMediaController", "TVCMotionErrorLayer", "TVCMotionImageListView", "TVCKeltoShoppingLIVEProductDialogView",
    "TVCKeltoShoppingNotice", "TVCKeltoShoppingUseTerm", "TVCTalvoSticker", "TVCPropertiesView", "TVCRemoteChat",
    "TVCSceneTransitionsView", "TVCScheduleCombox", "TVCScheLiveNotice", "TVCSelectImageButton",
    "TVCShoppingCalenderWidget", "TVCShoppingComboxMenu", "TVCShoppingHostChannel", "TVCShoppingRhythmicity",
    "TVCTakeCameraSnapshot", "TVCTakePhotoView", "TVCUpdateView", "TVCUSBWiFiHelpView",
    "TVCVirtualBackgroundDialog", "TVCVstFilterView", "QCheckBox", "QColorDialog", "QComboBox", "QFontDialog",
    "QGroupBox", "QLineEdit", "QMenu", "QPlainTextEdit", "QPushButton", "QRadioButton", "QScrollBar", "QSlider",
    "QSpinBox", "QTableView", "QTabWidget", "QTextEdit", "QToolButton", "QtoolTip", "QToolTip",
    "ResolutionGuidePage",
};

QString sheetText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Every sheet of the program: the theme's and the DPI library's (both register ":/css").
QStringList allSheets()
{
    QStringList sheets;
    QDirIterator it(QStringLiteral(":/css"), {QStringLiteral("*.css")}, QDir::Files);
    while (it.hasNext())
        sheets << it.next();
    sheets << QStringLiteral(":/themes/Dark/Dark.qss");
    sheets.sort();
    return sheets;
}

QStringList parseWarnings;

void collectParseWarnings(QtMsgType type, const QMessageLogContext &, const QString &text)
{
    if (type == QtWarningMsg && text.contains(QLatin1String("parse"), Qt::CaseInsensitive))
        parseWarnings << text;
}

// Polishing a widget is what makes Qt parse its sheet.
QStringList warningsOfSheet(const QString &css)
{
    parseWarnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(collectParseWarnings);
    {
        QWidget widget;
        widget.setStyleSheet(css);
        widget.ensurePolished();
    }
    qInstallMessageHandler(previous);
    return parseWarnings;
}

using TreeFiles = QList<QPair<QString, QByteArray>>;

// Writes a small source tree below top.
bool writeTree(const QTemporaryDir &top, const TreeFiles &files)
{
    for (const auto &[name, text] : files) {
        QFile file(top.filePath(name));
        if (!QDir(top.path()).mkpath(QFileInfo(file).path()) || !file.open(QIODevice::WriteOnly)
            || file.write(text) != text.size())
            return false;
    }
    return true;
}

// Runs one of the tree scripts on a folder: its exit code and the lines it prints.
QPair<int, QStringList> runScript(const char *script, const QString &top)
{
    QProcess run;
    run.start(QStringLiteral("python3"), {QString::fromUtf8(script), top});
    if (!run.waitForFinished(60000))
        return {-1, {}};
    return {run.exitCode(),
            QString::fromUtf8(run.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)};
}

} // namespace

class TestThemeTree : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void everyNamedSheetResolves();
    void everyPictureOfASheetResolves();
    void everySheetParses_data();
    void everySheetParses();
    void markedValuesScaleWithTheDisplay();
    void theScanListsWhatNoTreeHolds();
    void selectorsNameWhatTheProgramHas();
    void theSheetCheckListsWhatNoWindowLoads();

private:
    QPluginLoader m_loader{tvc::test::treePath(DARK_THEME_MODULE)};
};

void TestThemeTree::initTestCase()
{
    QVERIFY2(m_loader.load(), qPrintable(m_loader.errorString()));
}

void TestThemeTree::everyNamedSheetResolves()
{
    QStringList missing;
    for (const char *name : kSheetNames) {
        if (sheetText(QStringLiteral(":/css/%1.css").arg(QLatin1String(name))).trimmed().isEmpty())
            missing << QLatin1String(name);
    }
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QLatin1Char(' '))));
    // The two spellings of the tool tip sheet are one file.
    QCOMPARE(sheetText(QStringLiteral(":/css/QtoolTip.css")), sheetText(QStringLiteral(":/css/QToolTip.css")));
}

void TestThemeTree::everyPictureOfASheetResolves()
{
    static const QRegularExpression url(QStringLiteral("url\\(\\s*[\"']?([^\"')]+)"));
    QStringList missing;
    int pictures = 0;
    for (const QString &sheet : allSheets()) {
        auto it = url.globalMatch(sheetText(sheet));
        while (it.hasNext()) {
            const QString path = it.next().captured(1).trimmed();
            ++pictures;
            if (!QFile::exists(path))
                missing << sheet + QLatin1String(": ") + path;
        }
    }
    QVERIFY(pictures > 0);
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QLatin1Char('\n'))));
}

void TestThemeTree::everySheetParses_data()
{
    QTest::addColumn<QString>("css");
    QTest::addColumn<bool>("parses");
    // A broken sheet shows that the warning is caught.
    QTest::newRow("broken sheet") << QStringLiteral("QWidget { color: #fff; } }{ QLabel { ") << false;
    for (const QString &sheet : allSheets())
        QTest::newRow(qPrintable(sheet)) << sheetText(sheet) << true;
}

void TestThemeTree::everySheetParses()
{
    QFETCH(QString, css);
    QFETCH(bool, parses);
    QVERIFY(!css.isEmpty());
    const QString prepared = TVCThemeManager::instance()->preprocessCss(2.0, css);
    const QStringList warnings = warningsOfSheet(prepared);
    QVERIFY2(warnings.isEmpty() == parses, qPrintable(warnings.join(QLatin1Char('\n'))));
}

void TestThemeTree::markedValuesScaleWithTheDisplay()
{
    // The numbers after the marks, read from the sheet itself, come back doubled at 2.0.
    static const QRegularExpression marked(QStringLiteral("([a-z-]+):\\s*/\\*hdpi\\*/\\s*(\\d+)px;"));
    for (const QByteArray &name : {QByteArrayLiteral("ResolutionGuidePage"), QByteArrayLiteral("TVCBasicFilters")}) {
        const QString source = sheetText(QStringLiteral(":/css/%1.css").arg(QString::fromLatin1(name)));
        const QString single = TVCThemeManager::instance()->loadCss(1.0, name);
        const QString twice = TVCThemeManager::instance()->loadCss(2.0, name);
        auto it = marked.globalMatch(source);
        QVERIFY(it.hasNext());
        while (it.hasNext()) {
            const auto match = it.next();
            const int value = match.captured(2).toInt();
            const QString property = match.captured(1);
            QVERIFY2(single.contains(QStringLiteral("%1:%2px").arg(property).arg(value)), qPrintable(property));
            QVERIFY2(twice.contains(QStringLiteral("%1:%2px").arg(property).arg(value * 2)), qPrintable(property));
        }
        QVERIFY(!twice.contains(QLatin1String("hdpi")));
    }
}

void TestThemeTree::theScanListsWhatNoTreeHolds()
{
    // A small tree: one picture and one sheet pattern are held, one picture and one pattern not.
    QTemporaryDir top;
    QVERIFY(top.isValid());
    QVERIFY(writeTree(top, {{QStringLiteral("main/a/View.cpp"),
                             "QIcon(\":/images/held.svg\"); QIcon(\":/images/lost.svg\");\n"
                             "load(QString(\":/css/%1.css\").arg(name)); load(QString(\":/images/frames/f-%1.png\").arg(i));\n"},
                            {QStringLiteral("main/a/a.qrc"),
                             "<RCC><qresource prefix=\"/images\"><file>held.svg</file></qresource>"
                             "<qresource prefix=\"/css\"><file alias=\"View.css\">x.css</file></qresource></RCC>\n"}}));
    const auto [code, lines] = runScript(tvc::test::treePathUtf8(THEME_SCAN), top.path());
    QCOMPARE(code, 1);
    QCOMPARE(lines, (QStringList{QStringLiteral(":/images/frames/f-%1.png\tmain/a/View.cpp"),
                                 QStringLiteral(":/images/lost.svg\tmain/a/View.cpp")}));
}

void TestThemeTree::selectorsNameWhatTheProgramHas()
{
    // Two widget classes and one object name; a good sheet, its copy under the other class's
    // name, and a sheet naming a class and an object that are not there.
    QTemporaryDir top;
    QVERIFY(top.isValid());
    QVERIFY(writeTree(
        top, {{QStringLiteral("main/a/View.h"),
               "class View : public QWidget {\n    Q_OBJECT\n};\nclass Card : public QFrame {\n    Q_OBJECT\n};\n"},
              {QStringLiteral("main/a/View.cpp"), "void name(QWidget *w) { w->setObjectName(QStringLiteral(\"title\")); }\n"},
              {QStringLiteral("main/a/View.css"), "View #title { color: #fff; }\nView QLabel:hover { color: #000; }\n"},
              {QStringLiteral("main/a/Card.css"), "Card #title { color: #fff; }\nCard QLabel:hover { color: #000; }\n"},
              {QStringLiteral("main/a/Gone.css"), "/* stale */\nGone QPushButton#title, View > QLabel { border: none; }\n\n"
                                                  "View #lost[status=\"on\"]::item:hover { color: #fff; }\n"},
              {QStringLiteral("main/a/a.qrc"), "<RCC><qresource prefix=\"/css\"><file>View.css</file><file>Card.css</file>"
                                               "<file>Gone.css</file></qresource></RCC>\n"}}));
    const auto [code, lines] = runScript(tvc::test::treePathUtf8(THEME_SELECTORS), top.path());
    QCOMPARE(code, 1);
    QCOMPARE(lines, (QStringList{
                        QStringLiteral("main/a/Gone.css:2: \"Gone QPushButton#title\": no widget class Gone"),
                        QStringLiteral("main/a/Gone.css:4: \"View #lost[status=\"on\"]::item:hover\": no object named lost"),
                        QStringLiteral("main/a/View.css: the text of main/a/Card.css with the name changed"),
                    }));
}

void TestThemeTree::theSheetCheckListsWhatNoWindowLoads()
{
    // Sheets named by a setCss call, a byte-array literal and the enumeration, one file under two
    // names of which one is named, and one sheet nothing names.
    QTemporaryDir top;
    QVERIFY(top.isValid());
    QVERIFY(writeTree(top, {{QStringLiteral("main/a/View.cpp"),
                             "helper.setCss(this, {\"ByCall\"});\n"
                             "static const QList<QByteArray> kSheets{QByteArrayLiteral(\"ByLiteral\")};\n"
                             "setObjectName(\"Left\");\n"},
                            {QStringLiteral("common/lib/Manager.h"), "enum CssIndex {\n    ByKey = 1,\n};\n"},
                            {QStringLiteral("main/a/a.qrc"),
                             "<RCC><qresource prefix=\"/css\"><file>ByCall.css</file><file>ByLiteral.css</file>"
                             "<file>ByKey.css</file><file>Left.css</file><file alias=\"Twice.css\">ByCall.css</file>"
                             "</qresource></RCC>\n"}}));
    const auto [code, lines] = runScript(tvc::test::treePathUtf8(THEME_SHEETS), top.path());
    QCOMPARE(code, 1);
    QCOMPARE(lines, QStringList{QStringLiteral("Left.css\tmain/a/a.qrc")});
}

TVC_TEST_MAIN(TestThemeTree)
#include "tst_theme_tree.moc"
