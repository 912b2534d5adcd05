// The chat window's tab table, local page addresses and font-scale steps (with the popup), and
// the live-end summary's sizes, rows and figures.

#include "ChannelScreenshots.h"
#include "ChannelTestHelpers.h"
#include "FrontendStub.h"
#include "TestEnvironment.h"

#include "TVCApp.h"
#include "TVCDpiHelper.h"
#include "TVCChatFontZoomFrame.h"
#include "TVCChatHelper.h"
#include "TVCLiveEndDialog.h"
#include "TVCPlatformApi.h"
#include "TVCPlatformYoutube.h"
#include "TVCStudioAPI.h"
#include "paths.h"
#include "tvc-frontend-web.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>

#include <util/config-file.h>

using namespace channel_test;

namespace {

TVCChatHelper *helper()
{
    return TVCChatHelper::instance();
}

// Valid once initTestCase has called InitGlobalConfig(). The cast relies on the application object
// being a TVCApp.
config_t *global()
{
    return static_cast<TVCApp *>(qApp)->GlobalConfig();
}

// Sets the scale the helper will read, in percent. A negative number removes the stored value, so
// that the default of 100 applies; this is how the rows marked -1 test a user who never changed
// the size.
void setStoredScale(int scale)
{
    if (scale < 0)
        config_remove_value(global(), "TVCChatFontZoom", "scale");
    else
        config_set_int(global(), "TVCChatFontZoom", "scale", scale);
}

// Global because the sink is a plain function registered without user data. Events of all tests
// gather here, so a test that counts them clears the list first.
QList<QJsonObject> g_events;
// Keeps the parsed object rather than the pointer it is handed. Text that is not a JSON object is
// kept as an empty object.
void sink(const char *, const char *json, void *)
{
    g_events.append(QJsonDocument::fromJson(json).object());
}

} // namespace

// Writes the address into services.ini, where the helper looks it up. The %1 in it is the place
// for the user name, and an empty address counts as none. sync() puts the value on disk at once,
// so that another reader of the file sees it.
static void setTwitchChatAddress(const QString &address)
{
    QSettings services(tvc_get_talvo_subpath(QStringLiteral("services.ini")), QSettings::IniFormat);
    services.setValue(QStringLiteral("Services/TwitchChatUrl"), address);
    services.sync();
}

// As for Twitch, but here %1 stands for the id of the selected broadcast.
static void setYoutubeChatAddress(const QString &address)
{
    QSettings services(tvc_get_talvo_subpath(QStringLiteral("services.ini")), QSettings::IniFormat);
    services.setValue(QStringLiteral("Services/YoutubeChatRemoteUrl"), address);
    services.sync();
}

// Works on the one TVCChatHelper and TVCPlatformApi of the process, so state outlives a test.
// cleanup() takes back channels and live rows; chat addresses and the stored scale are not reset,
// so a test that depends on them sets them first.
class ChatHelperTest : public QObject {
    Q_OBJECT

    QStringList m_added;

    // Stores a channel with extra fields laid over the basic record, where an extra field wins
    // over one of the same key. settle() lets the store take the channel in before its uuid is
    // used, and the uuid is noted so that cleanup() can remove the channel.
    QString addChannel(const QString &name, int dataType, const QVariantMap &extra = {})
    {
        QVariantMap info = record(name, dataType);
        for (auto it = extra.begin(); it != extra.end(); ++it)
            info.insert(it.key(), it.value());
        store()->addChannelInfo(info, false);
        settle();
        m_added << uuidOf(info);
        return uuidOf(info);
    }

private slots:
    void initTestCase()
    {
        // The user folders are made before the global configuration is initialised.
        for (const char *folder : {"kelto_shopping", "Cache"})
            QVERIFY(QDir().mkpath(tvc::test::TestEnvironment::userFolder() + QLatin1Char('/') + QLatin1String(folder)));
        QVERIFY(static_cast<TVCApp *>(qApp)->InitGlobalConfig());
        TVCStudioAPI::Create(nullptr);
        talvo_frontend_add_js_sink(&sink, nullptr);
    }

    // Runs after every data row. It removes just the channels that addChannel() noted, and clears
    // the list of live uuids so that the next summary has no rows for channels that are gone.
    void cleanup()
    {
        for (const QString &uuid : m_added)
            store()->removeChannelInfo(uuid, false, false);
        settle();
        m_added.clear();
        TVCPlatformApi::instance()->liveChannelUuids.clear();
    }

    void platformIndex_data()
    {
        QTest::addColumn<QVariantMap>("record");
        QTest::addColumn<int>("index");
        // 9 is the index for everything without a tab of its own. A completely empty record lands
        // there, whereas a record with a name but no data type counts as custom RTMP, index 1.
        QTest::newRow("empty") << QVariantMap() << 9;
        QTest::newRow("no data type is custom RTMP") << QVariantMap{{"channel_name", "Twitch"}} << 1;
        // Type 3 decides before the name is looked at, so a custom RTMP channel called YouTube is
        // not taken for YouTube.
        QTest::newRow("custom RTMP by type") << QVariantMap{{"channel_name", "YouTube"}, {"data_type", 3}} << 1;
        QTest::newRow("other type") << QVariantMap{{"channel_name", "Twitch"}, {"data_type", 2}} << 9;
        QTest::newRow("Twitch") << QVariantMap{{"channel_name", "Twitch"}, {"data_type", 1}} << 2;
        QTest::newRow("YouTube") << QVariantMap{{"channel_name", "YouTube"}, {"data_type", 1}} << 3;
        QTest::newRow("Facebook") << QVariantMap{{"channel_name", "Facebook"}, {"data_type", 1}} << 4;
        QTest::newRow("KELTO TV") << QVariantMap{{"channel_name", "KELTO TV"}, {"data_type", 1}} << 5;
        QTest::newRow("ZORBI") << QVariantMap{{"channel_name", "ZORBI"}, {"data_type", 1}} << 6;
        QTest::newRow("afreecaTV") << QVariantMap{{"channel_name", "afreecaTV"}, {"data_type", 1}} << 7;
        QTest::newRow("shopping") << QVariantMap{{"channel_name", "Kelto Shopping LIVE"}, {"data_type", 1}} << 8;
        QTest::newRow("community") << QVariantMap{{"channel_name", "Cirklo"}, {"data_type", 1}} << 9;
        // Names are compared with their case, so "twitch" is no known platform.
        QTest::newRow("case differs") << QVariantMap{{"channel_name", "twitch"}, {"data_type", 1}} << 9;
    }

    void platformIndex()
    {
        QFETCH(QVariantMap, record);
        QFETCH(int, index);
        QCOMPARE(helper()->getPlatformIndex(record), index);
    }

    void tabTable()
    {
        QCOMPARE(helper()->getTabName(8), std::string("Kelto Shopping"));
        // With true as second argument the name comes in lower case without spaces, as 8 gives
        // "keltoshopping" instead of "Kelto Shopping".
        QCOMPARE(helper()->getTabName(8, true), std::string("keltoshopping"));
        QCOMPARE(helper()->getTabName(5, true), std::string("keltotv"));
        // The table runs from 0 to 9; an index on either side of it gives "Other" instead of
        // reading outside the table.
        QCOMPARE(helper()->getTabName(-1), std::string("Other"));
        QCOMPARE(helper()->getTabName(10), std::string("Other"));
        // The Twitch and YouTube tabs count as remote here: their chat addresses are set (see
        // twitchTab and youtubeTab below).
        setTwitchChatAddress(QStringLiteral("https://chat.example/%1"));
        setYoutubeChatAddress(QStringLiteral("https://youtube-chat.example/%1"));
        // Indexed by tab: 0 is the page for all chats, 1 custom RTMP, 2 Twitch, 3 YouTube and 9
        // the rest. Tabs 4 to 8 are local whatever the addresses are.
        const QList<bool> local{true, false, false, false, true, true, true, true, true, false};
        for (int index = 0; index < 10; ++index) {
            QCOMPARE(helper()->isLocalChatPage(index), local[index]);
            // Supported and local are separate questions: Twitch and YouTube are supported
            // although their pages are remote here. Custom RTMP and the rest are neither.
            QCOMPARE(helper()->isSupportedPlatform(index), index != 1 && index != 9);
        }
        // Tab 0 gathers all chats, so it has no platform name.
        QVERIFY(helper()->getTabPlatformName(0).isEmpty());
        QCOMPARE(helper()->getTabPlatformName(8), QStringLiteral("Kelto Shopping LIVE"));
        const QString sheet = helper()->getTabStyleSheet("twitchbtn", "twitch");
        // Ten rules, one for each state of the button. All are tied to this button's object name,
        // so that the rules of several tabs can stand together in one sheet.
        QCOMPARE(sheet.count("TVCChatDialog #twitchbtn"), 10);
        QVERIFY(sheet.startsWith("TVCChatDialog #twitchbtn:disable {image:url(\":/images/chat/btn-tab-twitch-off-disable.svg\");}"));
        // A tab that is the only one keeps its normal "on" picture while pressed.
        QVERIFY(sheet.contains("TVCChatDialog #twitchbtn[status=onlyOne]:pressed {image:url(\":/images/chat/btn-tab-twitch-on-normal.svg\");}"));
    }

    // Local pages beside the program with the language; the Twitch tab needs a user name; only
    // local files of the chat folder count as the program's pages.
    void addresses()
    {
        // Built from the program's folder, as the pages lie beside the program and the path
        // differs from one machine to another.
        const QString folder = QUrl::fromLocalFile(QCoreApplication::applicationDirPath() + "/data/talvo-studio/chat/").toString();
        const QString all = QString::fromStdString(helper()->getChatUrl(0, {}));
        QVERIFY2(all.startsWith(folder + "all.html?lang="), qPrintable(all));
        QVERIFY(QString::fromStdString(helper()->getChatUrl(4, {})).contains("mqtt.html?lang=") );
        // The page is shared between platforms, and the platform parameter, in upper case, tells
        // it which one to show.
        QVERIFY(QString::fromStdString(helper()->getChatUrl(4, {})).endsWith("&platform=FACEBOOK"));
        QVERIFY(QString::fromStdString(helper()->getChatUrl(6, {})).endsWith("kelto.html?lang=" + QString(tvc_get_current_language_short_str()) + "&platform=ZORBI"));
        setYoutubeChatAddress(QStringLiteral("https://youtube-chat.example/%1"));
        // With YouTube's chat address but no broadcast yet: the program's YouTube page.
        QVERIFY(QString::fromStdString(helper()->getChatUrl(3, {{"channel_name", "YouTube"}})).contains("youtube.html?disableScale=1&lang="));
        // An empty record gives no address for YouTube, and custom RTMP and the rest have no chat
        // page even in principle. The caller gets an empty string in these cases.
        QVERIFY(helper()->getChatUrl(3, {}).empty());
        QVERIFY(helper()->getChatUrl(1, {}).empty());
        QVERIFY(helper()->getChatUrl(9, {}).empty());
        QVERIFY(helper()->isLocalChatPageUrl(all));
        // The text of this address begins with the chat folder, so a plain comparison of
        // beginnings would accept it. With the ".." resolved, the file lies outside the folder.
        QVERIFY(!helper()->isLocalChatPageUrl(QUrl::fromLocalFile(QCoreApplication::applicationDirPath() + "/data/talvo-studio/chat/../x.html").toString()));
        // The path looks right, but the scheme is http and not a local file.
        QVERIFY(!helper()->isLocalChatPageUrl("http://127.0.0.1/data/talvo-studio/chat/all.html"));
        // The script of a local page reports to the program that the page is ready.
        QVERIFY(helper()->getChatScript(4).contains("sendToTalvo('{\"data\":{},\"type\":\"onReady\"}')"));
    }

    // With Twitch's chat address its page, which needs the login; without it the program's own
    // page, which is local and gets the bridge.
    void twitchTab_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QVariantMap>("record");
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("local");
        const QVariantMap named{{"channel_name", "Twitch"}, {"user_name", "tester tv"}};
        // The user name takes the place of %1 as it is: "tester tv" keeps its space and is not
        // percent-encoded.
        QTest::newRow("address, login") << "https://chat.example/%1/popout" << named << "https://chat.example/tester tv/popout" << false;
        // The address alone makes the tab remote. Without a user name there is nothing to fill in,
        // so no page is given, yet the tab still counts as remote.
        QTest::newRow("address, no login") << "https://chat.example/%1" << QVariantMap{{"channel_name", "Twitch"}} << "" << false;
        // "mqtt.html" is a marker for the program's own page. The full address holds folder and
        // language, so the test compares its parts.
        QTest::newRow("no address") << "" << named << "mqtt.html" << true;
        // The counterpart: without an address the tab is local even when no record is there and
        // the page address is empty.
        QTest::newRow("no record") << "" << QVariantMap() << "" << true;
    }
    void twitchTab()
    {
        QFETCH(QString, address);
        QFETCH(QVariantMap, record);
        QFETCH(QString, url);
        QFETCH(bool, local);
        // Set before the helper is asked, because the row before may have left another address in
        // the file.
        setTwitchChatAddress(address);
        const QString chat = QString::fromStdString(helper()->getChatUrl(TVCChatHelper::Twitch, record));
        if (url == QLatin1String("mqtt.html")) {
            QVERIFY2(chat.contains("/data/talvo-studio/chat/mqtt.html?lang=") && chat.endsWith("&platform=TWITCH"), qPrintable(chat));
            QVERIFY(helper()->isLocalChatPageUrl(chat));
        } else {
            QCOMPARE(chat, url);
        }
        QCOMPARE(helper()->isLocalChatPage(TVCChatHelper::Twitch), local);
        // The bridge goes into the program's own page only; the script for a remote page must not
        // contain it.
        QCOMPARE(helper()->getChatScript(TVCChatHelper::Twitch).contains("sendToTalvo"), local);
    }

    // The YouTube tab as Twitch's: without YouTube's chat address the program's own page, which
    // is local and gets the bridge; with it the selected broadcast's chat.
    void youtubeTab_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QVariantMap>("record");
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("local");
        const QVariantMap youtube{{"channel_name", "YouTube"}};
        // The broadcast id that the test selects, "bc-chat", takes the place of %1.
        QTest::newRow("address, a broadcast") << "https://youtube-chat.example/%1" << youtube
                                              << "https://youtube-chat.example/bc-chat" << false;
        // A broadcast is selected in this row as well, which shows that the missing address is
        // what brings the program's own page.
        QTest::newRow("no address") << "" << youtube << "mqtt.html" << true;
        QTest::newRow("no record") << "" << QVariantMap() << "" << true;
    }
    void youtubeTab()
    {
        QFETCH(QString, address);
        QFETCH(QVariantMap, record);
        QFETCH(QString, url);
        QFETCH(bool, local);
        setYoutubeChatAddress(address);
        TVCPlatformYoutube *youtube = TVCPlatformApi::instance()->getPlatformYoutube(true);
        QVERIFY(youtube);
        // The platform object is shared by the whole process. The id is cleared at the end so that
        // later rows and tests start without a selected broadcast.
        youtube->selectData.id = QStringLiteral("bc-chat");
        const QString chat = QString::fromStdString(helper()->getChatUrl(TVCChatHelper::YouTube, record));
        if (url == QLatin1String("mqtt.html")) {
            QVERIFY2(chat.contains("/data/talvo-studio/chat/mqtt.html?lang=") && chat.endsWith("&platform=YOUTUBE"), qPrintable(chat));
            QVERIFY(helper()->isLocalChatPageUrl(chat));
        } else {
            QCOMPARE(chat, url);
        }
        QCOMPARE(helper()->isLocalChatPage(TVCChatHelper::YouTube), local);
        youtube->selectData.id.clear();
    }

    void nextScale_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<bool>("larger");
        QTest::addColumn<int>("next");
        // An unset scale steps from the default: 100 goes to 115.
        QTest::newRow("unset plus") << -1 << true << 115;
        QTest::newRow("100 plus") << 100 << true << 115;
        QTest::newRow("85 minus") << 85 << false << 75;
        // At either end the step gives the same value back, 75 downwards and 500 upwards, so the
        // scale can't leave the range.
        QTest::newRow("75 minus") << 75 << false << 75;
        QTest::newRow("500 plus") << 500 << true << 500;
        QTest::newRow("90 plus") << 90 << true << 85;
        QTest::newRow("90 minus") << 90 << false << 90;
    }

    void nextScale()
    {
        QFETCH(int, stored);
        QFETCH(bool, larger);
        QFETCH(int, next);
        setStoredScale(stored);
        QCOMPARE(helper()->getNextScale(larger), next);
    }

    // A factor is stored as percent; every page sink gets the scale as a fraction.
    void sendScale()
    {
        setStoredScale(-1);
        QCOMPARE(helper()->getFontZoomScale(), 100);
        g_events.clear();
        // A small number such as 3 is read as a factor and stored as 300, while 125 below is
        // already percent. The pages get a fraction either way: 300 / 100 = 3.0 and 125 / 100 =
        // 1.25.
        helper()->sendFontScaleSize(3);
        QCOMPARE(helper()->getFontZoomScale(), 300);
        helper()->sendFontScaleSize(125);
        // One event for each call, with nothing sent for reading the scale.
        QCOMPARE(g_events.size(), 2);
        QCOMPARE(g_events[0].value("type").toString(), QStringLiteral("scale"));
        QCOMPARE(g_events[0].value("data").toObject().value("scaleSize").toDouble(), 3.0);
        QCOMPARE(g_events[1].value("data").toObject().value("scaleSize").toDouble(), 1.25);
    }

    // The popup's buttons step and save; the limits disable a button.
    void zoomPopup()
    {
        setStoredScale(400);
        // Declared before the popup, so both widgets outlive it: locals are destroyed in reverse
        // order.
        QPushButton font;
        QWidget area;
        TVCChatFontZoomFrame popup(&font, &area);
        auto *plus = popup.findChild<QPushButton *>("pushButton_plus");
        auto *minus = popup.findChild<QPushButton *>("pushButton_minus");
        auto *label = popup.findChild<QLabel *>("sizeLabel");
        QCOMPARE(label->text(), QStringLiteral("400%"));
        // From 400 the next step is 500, the upper limit. The click has to change the label,
        // disable the plus button and store the value.
        plus->click();
        QCOMPARE(label->text(), QStringLiteral("500%"));
        QVERIFY(!plus->isEnabled());
        QCOMPARE(helper()->getFontZoomScale(), 500);
        // At the lower limit the roles change: minus is disabled and plus has to come back after
        // the upper limit had disabled it.
        popup.updateScale(75);
        QVERIFY(!minus->isEnabled());
        QVERIFY(plus->isEnabled());
        QCOMPARE(label->text(), QStringLiteral("75%"));
    }

    void formatNumber_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("million") << "1000000" << "1,000,000";
        // Commas are set in groups of three counted from the right, so the first group may be
        // shorter: 1234567 has a single digit there.
        QTest::newRow("odd") << "1234567" << "1,234,567";
        QTest::newRow("negative") << "-1234" << "-1,234";
        QTest::newRow("short") << "999" << "999";
        QTest::newRow("empty") << "" << "0";
        // Text that is not a number as a whole counts as 0; the leading 12 is not kept.
        QTest::newRow("text") << "12ab" << "0";
        // The largest signed 64-bit number, which a 32-bit conversion would fail to read.
        QTest::newRow("64-bit") << "9223372036854775807" << "9,223,372,036,854,775,807";
    }

    void formatNumber()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(TVCLiveEndItem::formatNumber(text), shown);
    }

    void dialogSizes_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("rows");
        QTest::addColumn<bool>("recordWhenStreaming");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("scrollBar");
        // Type 3 is the end of a live, 2 of a rehearsal and 1 of a recording. The sizes are in
        // unscaled pixels.
        QTest::newRow("live, none") << 3 << 0 << false << QSize(720, 240) << false;
        QTest::newRow("live, two") << 3 << 2 << false << QSize(720, 390) << false;
        // Three rows more than the line above add just 75 pixels: the dialog stops growing at this
        // height and the scroll bar takes over.
        QTest::newRow("live, five") << 3 << 5 << false << QSize(720, 465) << true;
        // With recording switched on, the rehearsal page also shows the save part and is 261 high
        // instead of 235.
        QTest::newRow("rehearsal, recording") << 2 << 0 << true << QSize(720, 261) << false;
        QTest::newRow("rehearsal") << 2 << 0 << false << QSize(720, 235) << false;
        QTest::newRow("recording") << 1 << 0 << false << QSize(720, 240) << false;
    }

    void dialogSizes()
    {
        QFETCH(int, type);
        QFETCH(int, rows);
        QFETCH(bool, recordWhenStreaming);
        QFETCH(QSize, size);
        QFETCH(bool, scrollBar);
        // Set before the dialog is made, as its height and parts depend on it, and put back to
        // false at the end for the tests that follow.
        config_set_bool(global(), "BasicWindow", "RecordWhenStreaming", recordWhenStreaming);
        // The dialog makes its rows from this list, one for each live channel.
        for (int i = 0; i < rows; ++i)
            TVCPlatformApi::instance()->liveChannelUuids.push_back(addChannel("YouTube", ChannelData::PlatformChannel));
        TVCLiveEndDialog dialog(type, nullptr);
        dialog.show();
        // The expected size goes through the same scaling as the dialog, so the test holds on a
        // screen with another scale.
        QCOMPARE(dialog.size(), TVCDpiHelper::calculate(&dialog, size));
        auto *scroll = dialog.findChild<QScrollArea *>("channelScroll");
        QCOMPARE(scroll->isVisible(), type == 3 && rows > 0);
        QCOMPARE(scroll->verticalScrollBar()->isVisible(), scrollBar);
        if (rows == 2)
            QCOMPARE(scroll->height(), TVCDpiHelper::calculate(&dialog, 145));
        // The save part belongs to a recording, and to the other types when recording along with
        // the stream is on.
        QCOMPARE(dialog.findChild<QWidget *>("saveWidget")->isVisible(), type == 1 || recordWhenStreaming);
        QCOMPARE(dialog.findChild<QWidget *>("Rehearsalwidget")->isVisible(), type == 2);
        const char *title = type == 1 ? "broadcast.end.record" : type == 2 ? "broadcast.endpage.rehearsal.title" : "broadcast.end.live";
        // Searched from the top part, so that a label of the same name elsewhere in the dialog
        // can't be picked up. The titles are text keys, as no translation is installed.
        QCOMPARE(dialog.findChild<QWidget *>("topWidget")->findChild<QLabel *>("titleLabel")->text(), QString::fromLatin1(title));
        QCOMPARE(dialog.findChildren<TVCLiveEndItem *>().size(), rows);
        config_set_bool(global(), "BasicWindow", "RecordWhenStreaming", false);
    }

    void recordingFolder_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("recType");
        QTest::addColumn<QString>("folder");
        QTest::newRow("simple") << "Simple" << "Standard" << "/rec/simple";
        // The mode is matched without regard to case, and here it is stored in lower case on
        // purpose.
        QTest::newRow("advanced, any case") << "advanced" << "Standard" << "/rec/advanced";
        // The FFmpeg recording type writes to its own path, and that is where the file is.
        QTest::newRow("advanced FFmpeg") << "Advanced" << "FFmpeg" << "/rec/ffmpeg";
    }

    // The save button's folder from a profile written as the studio stores it.
    void recordingFolder()
    {
        QFETCH(QString, mode);
        QFETCH(QString, recType);
        const QString ini = tvc::test::TestEnvironment::root() + QStringLiteral("/end-profile.ini");
        // Each row starts from a new file, so nothing of the row before can remain in it.
        QFile::remove(ini);
        config_t *written = nullptr;
        QCOMPARE(config_open(&written, ini.toUtf8().constData(), CONFIG_OPEN_ALWAYS), CONFIG_SUCCESS);
        config_set_string(written, "Output", "Mode", mode.toUtf8().constData());
        // All three paths are written in every row and differ from one another, so picking the
        // wrong setting gives a wrong folder rather than an empty one.
        config_set_string(written, "SimpleOutput", "FilePath", "/rec/simple");
        config_set_string(written, "AdvOut", "RecType", recType.toUtf8().constData());
        config_set_string(written, "AdvOut", "RecFilePath", "/rec/advanced");
        config_set_string(written, "AdvOut", "FFFilePath", "/rec/ffmpeg");
        // Saved, closed and opened again below, so the folder comes from what is on disk and not
        // from values still in memory.
        QCOMPARE(config_save(written), CONFIG_SUCCESS);
        config_close(written);

        tvc::test::FrontendStub frontend;
        QCOMPARE(config_open(&frontend.profileConfig, ini.toUtf8().constData(), CONFIG_OPEN_EXISTING), CONFIG_SUCCESS);
        // The frontend callbacks are global to the process. The stub is a local object, so the
        // earlier callbacks are put back directly after the one call, before any check that could
        // end the test and leave a pointer to a dead stub.
        tvc_frontend_callbacks *studio = tvc_frontend_get_callbacks();
        tvc_frontend_set_callbacks_internal(&frontend);
        const QString folder = TVCLiveEndDialog::recordingFolder();
        tvc_frontend_set_callbacks_internal(studio);
        // Closed before the comparison, which returns from the test when it fails.
        config_close(frontend.profileConfig);
        // QTEST fetches the expected value from the column "folder" itself, so there is no QFETCH
        // for it, which would clash with the local variable.
        QTEST(folder, "folder");
    }

    // A shopping row's tip button shows its whole text, in the font and margins the program's
    // theme gives it.
    void shoppingTipButtonFitsItsText()
    {
        QFile theme(tvc::test::treePath(TVC_APP_DATA "/themes/Dark.qss"));
        QVERIFY(theme.open(QIODevice::ReadOnly));
        qApp->setStyleSheet(QString::fromUtf8(theme.readAll()));
        // Takes the sheet off again on every way out, including a failed check, so the sizes in
        // the other tests stay those of the plain style.
        const auto plain = qScopeGuard([] { qApp->setStyleSheet(QString()); });
        TVCPlatformApi::instance()->liveChannelUuids.push_back(
            addChannel("Kelto Shopping LIVE", ChannelData::PlatformChannel, {{"views", "3"}}));
        TVCLiveEndDialog dialog(3, nullptr);
        dialog.show();
        // The button gets its final width when the layout has run for a shown window.
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto *button = dialog.findChild<QPushButton *>("pushButton_tip");
        QVERIFY(button && button->isVisible());
        // sizeHint() includes text, font and the sheet's margins, so a narrower button would cut
        // its text. Both numbers appear in the message.
        QVERIFY2(button->width() >= button->sizeHint().width(),
                 qPrintable(QStringLiteral("%1 px for a text that needs %2").arg(button->width()).arg(button->sizeHint().width())));
        QVERIFY(saveScreenshot(&dialog, QStringLiteral("live-end-shopping")));
    }

    // Which figures each platform's row shows, with the pictures they use.
    void rowFigures()
    {
        const QString youtube = addChannel("YouTube", ChannelData::PlatformChannel, {{"views", "1000000"}, {"likes", "12"}});
        const QString facebook = addChannel("Facebook", ChannelData::PlatformChannel, {{"likes", "3"}, {"comments", "4500"}});
        // Has both counts so the test can tell them apart: the row must show total_viewers, 99,
        // and not views, 7.
        const QString afreeca = addChannel("afreecaTV", ChannelData::PlatformChannel, {{"views", "7"}, {"total_viewers", "99"}});
        // Has a view count, yet a Twitch row shows no figures at all; the platform decides, not
        // the fields present.
        const QString twitch = addChannel("Twitch", ChannelData::PlatformChannel, {{"views", "7"}});
        using Figures = QList<QPair<QString, QString>>;
        // The figures are pairs of picture and formatted number, compared in the order shown:
        // views before likes.
        QCOMPARE(TVCLiveEndItem(youtube).shownFigures(),
                 (Figures{{":/images/ic-liveend-view.svg", "1,000,000"}, {":/images/ic-liveend-like.svg", "12"}}));
        QCOMPARE(TVCLiveEndItem(facebook).shownFigures(),
                 (Figures{{":/images/ic-liveend-like.svg", "3"}, {":/images/ic-liveend-chat-fb.svg", "4,500"}}));
        QCOMPARE(TVCLiveEndItem(afreeca).shownFigures(), (Figures{{":/images/ic-liveend-view.svg", "99"}}));
        QVERIFY(TVCLiveEndItem(twitch).shownFigures().isEmpty());

        // Twitch is left out, so the summary picture has the three rows that show figures.
        for (const QString &uuid : {youtube, facebook, afreeca})
            TVCPlatformApi::instance()->liveChannelUuids.push_back(uuid);
        TVCLiveEndDialog dialog(3, nullptr);
        QVERIFY(saveScreenshot(&dialog, QStringLiteral("live-end-summary")));
    }
};

// The studio form of the test main is used here because the tests cast the application object to
// TVCApp.
TVC_TEST_MAIN_STUDIO(ChatHelperTest)
#include "tst_chat_helper.moc"
