// The channel strip under the dark theme: the theme's images are found where the channel code
// looks for them and its rules reach the strip's objects (the live go-live button is red, a
// custom RTMP card gets the RTMP avatar). With TVC_SHOTS_DIR set, grabs are saved there.

#include "ChannelAreaTestHelpers.h"
#include "ChannelCard.h"
#include "ChannelsArea.h"
#include "ComplexHeaderIcon.h"
#include "GoLivePannel.h"
#include "TestEnvironment.h"
#include "TestPaths.h"
#include "TestWindowWait.h"

#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QPluginLoader>
#include <QPushButton>
#include <QTranslator>

using namespace channel_test;
using namespace ChannelData;

namespace {

// The program's English texts, key="text" a line, for readable grabs.
class EnglishTexts : public QTranslator {
public:
    // Keeps lines of the form key="text" and skips the others without an error. A key that comes
    // twice keeps its last text. The result is false when the file can't be opened or gives no
    // text at all, so a wrong path stops initTestCase instead of leaving labels untranslated.
    bool load(const QString &path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            return false;
        while (!file.atEnd()) {
            const QString line = QString::fromUtf8(file.readLine()).trimmed();
            const int equals = line.indexOf(QLatin1Char('='));
            // The closing quote is tested before at(equals + 1), so a character after the equals
            // sign is certain to exist. For OK="Yes" equals is 2 and the size 8, so the text is
            // the 8 - 2 - 3 = 3 characters from position 4.
            if (equals > 0 && line.endsWith(QLatin1Char('"')) && line.at(equals + 1) == QLatin1Char('"'))
                m_texts.insert(line.left(equals), line.mid(equals + 2, line.size() - equals - 3));
        }
        return !m_texts.isEmpty();
    }
    // The base class knows nothing of m_texts and would call itself empty, as nothing was loaded
    // through its own loader.
    bool isEmpty() const override { return false; }
    // Context, disambiguation and plural count play no part: the source text alone is the key. An
    // unknown key gives a null string, on which Qt goes on to the next translator and at last to
    // the source text itself.
    QString translate(const char *, const char *sourceText, const char *, int) const override
    {
        return m_texts.value(QString::fromUtf8(sourceText));
    }

private:
    QHash<QString, QString> m_texts;
};

} // namespace

// The theme module, sheet and texts are set up once for the run, while init() and cleanup() make
// and delete a strip around every test function and data row. The tests fill the store first and
// then call buildArea(), so the strip is built from known records.
class ChannelsAreaThemeTest : public QObject {
    Q_OBJECT

    QPluginLoader theme;
    // Qt keeps a bare pointer to an installed translator, so this has to live as long as the tests
    // run.
    EnglishTexts texts;
    // Owns the area through the Qt parent relation; deleting the host is enough to remove both.
    QWidget *host = nullptr;
    TVCChannelsArea *area = nullptr;

    // Does nothing without TVC_SHOTS_DIR. A failed save marks the test as failed, but QVERIFY
    // returns from this helper alone and the calling test runs on.
    void shoot(QWidget *widget, const QString &name)
    {
        const QString dir = qEnvironmentVariable("TVC_SHOTS_DIR");
        if (!dir.isEmpty())
            QVERIFY(widget->grab().save(QDir(dir).filePath(name + QStringLiteral(".png"))));
    }

private slots:
    void initTestCase()
    {
        // Loaded before :/images is listed or searched, since resources a module brings exist only
        // once it is loaded.
        theme.setFileName(tvc::test::treePath(TVC_THEME_MODULE));
        QVERIFY2(theme.load(), qPrintable(theme.errorString()));
        QVERIFY(QFile::exists(tvc::test::treePath(TVC_THEME_SHEET)));
        // As the program starts: the images are listed on a worker, and the searches below take
        // that listing, some while it is still being made.
        listResourceTreeAhead(QStringLiteral(":/images"));
        // The three arguments act as prefix, name and ending: btn-mych.+ covers "btn-mych-", and
        // the upper-case ZORBI still finds the lower-case file name.
        QCOMPARE(getPlatformImageFromName(QStringLiteral("ZORBI"), QStringLiteral("btn-mych.+"),
                                          QStringLiteral("\\.svg")),
                 QStringLiteral(":/images/DefaultChannels/btn-mych-zorbi.svg"));
        qApp->setStyleSheet(QStringLiteral("file:///") + tvc::test::treePath(TVC_THEME_SHEET));
        QVERIFY(texts.load(tvc::test::treePath(TVC_THEME_LOCALE)));
        QCoreApplication::installTranslator(&texts);
    }

    void init()
    {
        store()->clearAll();
        store()->setBroadcastState(ReadyState);
        QVERIFY(settle());
        host = new QWidget;
        // Style sheets select by object name, so rules written for #channelsArea reach this plain
        // widget too.
        host->setObjectName(QStringLiteral("channelsArea"));
        auto *layout = new QHBoxLayout(host);
        layout->setContentsMargins(0, 0, 0, 0);
        area = new TVCChannelsArea(host);
        layout->addWidget(area);
        host->resize(1280, 70);
        host->show();
        QVERIFY(tvc::test::waitForWindowExposed(host));
    }

    // The strip is deleted before the state goes back, so it no longer reacts to that change.
    // goLiveButtonLive leaves StreamStarted behind, which the next test must not inherit.
    void cleanup()
    {
        delete host;
        store()->setBroadcastState(ReadyState);
        QVERIFY(settle());
    }

    // Runs after initTestCase, so the lookups below already see the theme's images. What a lookup
    // returns becomes the row's path, and a failed lookup shows up as a failed row.
    void imagesWhereTheCodeLooks_data()
    {
        QTest::addColumn<QString>("path");
        for (int i = 1; i <= 8; ++i) {
            QTest::addRow("loading %d", i) << channel_data::g_loadingPixPath.arg(i);
            QTest::addRow("go-live loading %d", i) << channel_data::g_goliveLoadingPixPath.arg(i);
        }
        for (const QString &path : {channel_data::g_defaultHeaderIcon, channel_data::g_defaultViewerIcon,
                                    channel_data::g_defaultLikeIcon, channel_data::g_defaultRTMPAddButtonIcon,
                                    channel_data::g_defualtPlatformIcon, channel_data::g_defualtPlatformSmallIcon,
                                    channel_data::g_twitchPlatformIcon, channel_data::g_defaultErrorIcon})
            QTest::newRow(qPrintable(path)) << path;
        for (const QString &platform : channel_data::g_allPlatforms) {
            // Custom RTMP has no rows here; its card takes g_defualtPlatformIcon, which is in the
            // list above.
            if (platform == QStringLiteral("Custom RTMP"))
                continue;
            QTest::addRow("%s badge", qPrintable(platform))
                << getPlatformImageFromName(platform, QStringLiteral("stremsetting-"), QString());
            QTest::addRow("%s profile", qPrintable(platform))
                << getPlatformImageFromName(platform, QString(), QStringLiteral(".*profile"));
            QTest::addRow("%s add button", qPrintable(platform))
                << getPlatformImageFromName(platform, QStringLiteral("btn.+"), QStringLiteral("\\.svg"));
            QTest::addRow("%s linked button", qPrintable(platform))
                << getPlatformImageFromName(platform, QStringLiteral("btn.+"), QStringLiteral("\\-on.svg"));
            QTest::addRow("%s default list", qPrintable(platform))
                << getPlatformImageFromName(platform, QStringLiteral("btn-mych.+"), QStringLiteral("\\.svg"));
        }
    }
    void imagesWhereTheCodeLooks()
    {
        QFETCH(QString, path);
        // An empty path would fail the next check as well, but with an empty message.
        QVERIFY(!path.isEmpty());
        QVERIFY2(QFile::exists(path), qPrintable(path));
    }

    void emptyStrip()
    {
        buildArea(area);
        shoot(host, QStringLiteral("empty-strip"));
        // isVisible() is true only when the parents are shown too, which is why init() shows the
        // host first.
        QVERIFY(area->findChild<QWidget *>(QStringLiteral("DefaultPlatformsAddList"))->isVisible());
    }

    void rtmpCardWithPanel()
    {
        QVariantMap info = record(QStringLiteral("Custom RTMP"), RtmpChannel, Valid, 1);
        info[channel_data::g_channelName] = QStringLiteral("My server");
        info[channel_data::g_displayLine1] = QStringLiteral("My server");
        const QString uuid = storeRecord(info);
        buildArea(area);
        ChannelCapsule *card = area->getCapsule(uuid);
        auto *icon = card->findChild<ComplexHeaderIcon *>(QStringLiteral("UserIcon"));
        QCOMPARE(icon->mainPath(), channel_data::g_defualtPlatformIcon);
        // The picture is composed some time after the path is set, so the grab has to wait for it.
        QTRY_VERIFY(!icon->composedImage().isNull());
        shoot(host, QStringLiteral("rtmp-card"));
        card->showConfigPannel();
        QVERIFY(card->configPannel()->isVisible());
        shoot(host, QStringLiteral("rtmp-card-panel"));
    }

    void goLiveButtonLive()
    {
        storeRecord(record(QStringLiteral("My server"), RtmpChannel, Valid, 1));
        buildArea(area);
        QPushButton *button = area->getGoLivePannel()->goLiveButton();
        store()->setBroadcastState(StreamStarted);
        QTRY_VERIFY(button->isChecked());
        // Waits for the enabled state too, so that the grab below doesn't catch the button's
        // disabled look.
        QTRY_VERIFY(button->isEnabled());
        shoot(host, QStringLiteral("go-live-live"));
        QCOMPARE(button->text(), QStringLiteral("END LIVE"));
        const QImage image = button->grab().toImage();
        // Four pixels from the left edge at half height is background, clear of the centred text.
        // Red above 200 with green below 100 accepts shades of red, while a light grey of 210,
        // 210, 210 fails on green.
        const QColor edge = image.pixelColor(4, image.height() / 2);
        QVERIFY2(edge.red() > 200 && edge.green() < 100, qPrintable(edge.name()));
    }
};

TVC_TEST_MAIN_APP(QApplication, ChannelsAreaThemeTest)
#include "tst_channels_area_theme.moc"
