// The dark theme's tree as the program reads it: every sheet the widgets ask for by name is
// there, every picture a sheet points at resolves, every sheet parses, and the values marked
// for scaling grow with the display.

#include "TVCThemeManager.h"
#include "TestEnvironment.h"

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
    "AddToListDialog", "Beauty", "ChannelCapsule", "ChannelConfigPannel", "ChannelsAddWin",
    "ChannelsSettingsWidget", "Common", "CommonDialog", "DecklinkOutputUI", "DefaultPlatformAddList",
    "EditableItemDialog", "GiphyStickers", "GoLivePannel", "MixerDock", "NameDialog", "OutputTimer",
    "TVCAboutView", "TVCAddSourceView", "TVCAlertView", "TVCBackgroundMusicView", "TVCBasicAdvAudio",
    "TVCBasicFilters", "TVCBasicProperties", "TVCBasicSettings", "TVCBasicSourceSelect", "TVCBasicStats",
    "TVCBasicTransform", "TVCBeautyPlugin", "TVCBgmLibraryView", "TVCChannelsArea", "TVCChatDialog",
    "TVCChatFontZoomFrame", "TVCColorDialogView", "TVCCompleterPopupList", "TVCContactView", "TVCCropImage",
    "TVCDialogView", "TVCDock", "TVCDrawPenView", "TVCEndTipView", "TVCFontDialogView", "TVCGuideTipsframe",
    "TVCImageTextButton", "TVCLaboratory", "TVCLaboratoryInstallView", "TVCLaunchWizardView",
    "TVCLiveEndDialog", "TVCLiveinfoAfreecaTV", "TVCLiveInfoCirklo", "TVCLiveInfoBase",
    "TVCLiveInfoFacebook", "TVCLiveInfoKeltoShoppingLIVE", "TVCLiveInfoKeltoTV", "TVCLiveInfoTwitch",
    "TVCLiveInfoZorbi", "TVCLiveInfoYoutube", "TVCLivingMsgView", "TVCLoadingBtn", "TVCLoadingCombox",
    "TVCLoadingComboxMenu", "TVCLoginDlg", "TVCMainView", "TVCMediaController", "TVCMotionErrorLayer",
    "TVCMotionImageListView", "TVCKeltoShoppingLIVEProductDialogView", "TVCKeltoShoppingNotice",
    "TVCKeltoShoppingUseTerm", "TVCNoticeView", "TVCOpenSourceView", "TVCPopupMenu", "TVCTalvoSticker",
    "TVCPropertiesView", "TVCQTDisplay", "TVCRemoteChat", "TVCRTMPChannelView", "TVCRTMPConfig", "TVCScene",
    "TVCSceneTransitionsView", "TVCScheduleCombox", "TVCScheLiveNotice", "TVCSelectImageButton",
    "TVCShareDialog", "TVCShareSourceItem", "TVCShoppingCalenderWidget", "TVCShoppingComboxMenu",
    "TVCShoppingHostChannel", "TVCShoppingRhythmicity", "TVCSource", "TVCSplashScreen",
    "TVCTakeCameraSnapshot", "TVCTakePhotoView", "TVCThumbnailLabel", "TVCToastMsgFrame", "TVCUpdateView",
    "TVCUSBWiFiHelpView", "TVCVirtualBackgroundDialog", "TVCVstFilterView", "TalvoAudioMixer",
    "TalvoPasswordView", "QCheckBox", "QColorDialog", "QComboBox", "QFontDialog", "QGroupBox", "QLineEdit",
    "QMenu", "QPlainTextEdit", "QPushButton", "QRadioButton", "QScrollBar", "QSlider", "QSpinBox",
    "QTableView", "QTabWidget", "QTextEdit", "QToolButton", "QtoolTip", "QToolTip", "ResolutionGuidePage",
    "ScenesDock", "SceneSwitcher", "ScriptLogWindow", "ScriptsTool", "ScrollAreaWithNoDataTip",
    "SourcesDock", "VisibilityCheckBox",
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

private:
    QPluginLoader m_loader{QStringLiteral(DARK_THEME_MODULE)};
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
    for (const QByteArray &name : {QByteArrayLiteral("ResolutionGuidePage"), QByteArrayLiteral("TVCMainView")}) {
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
    const auto write = [&top](const QString &name, const QByteArray &text) {
        QVERIFY(QDir(top.path()).mkpath(QFileInfo(top.filePath(name)).path()));
        QFile file(top.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text);
    };
    write(QStringLiteral("main/a/View.cpp"),
          "QIcon(\":/images/held.svg\"); QIcon(\":/images/lost.svg\");\n"
          "load(QString(\":/css/%1.css\").arg(name)); load(QString(\":/images/frames/f-%1.png\").arg(i));\n");
    write(QStringLiteral("main/a/a.qrc"),
          "<RCC><qresource prefix=\"/images\"><file>held.svg</file></qresource>"
          "<qresource prefix=\"/css\"><file alias=\"View.css\">x.css</file></qresource></RCC>\n");
    QProcess scan;
    scan.start(QStringLiteral("python3"), {QStringLiteral(THEME_SCAN), top.path()});
    QVERIFY(scan.waitForFinished(60000));
    QCOMPARE(scan.exitCode(), 1);
    const QStringList lines = QString::fromUtf8(scan.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines, (QStringList{QStringLiteral(":/images/frames/f-%1.png\tmain/a/View.cpp"),
                                 QStringLiteral(":/images/lost.svg\tmain/a/View.cpp")}));
}

TVC_TEST_MAIN(TestThemeTree)
#include "tst_theme_tree.moc"
