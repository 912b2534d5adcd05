// The channel-record keys, shared texts, state maps and platform lists.

#include "TestEnvironment.h"

#include "channel-data.h"

#include <QTextDocument>
#include <QXmlStreamReader>
#include <QtTest>

#include <cstring>

class TestChannelData : public QObject {
    Q_OBJECT

private slots:
    void texts_data();
    void texts();
    void numbers();
    void shareUrlKey();
    void stateMaps();
    void platformLists();
    void countTextsRenderAnImage_data();
    void countTextsRenderAnImage();
};

void TestChannelData::texts_data()
{
    QTest::addColumn<QString>("constant");
    QTest::addColumn<QString>("value");

    using namespace channel_data;
    // The misspelt keys first: stored records depend on them.
    QTest::newRow("g_authType") << g_authType << "authu_type";
    QTest::newRow("g_broadcastStatus") << g_broadcastStatus << "broadcast_staus";
    QTest::newRow("g_catogry") << g_catogry << "catogry";
    QTest::newRow("g_handlerUUID") << g_handlerUUID << "hanlder_uuid";
    QTest::newRow("g_userIconThumbnailUrl") << g_userIconThumbnailUrl << "usr_icon_thumbnail_url";
    QTest::newRow("g_reocordStatus") << g_reocordStatus << "record_status";
    QTest::newRow("g_defualtPlatformIcon") << g_defualtPlatformIcon << ":/images/img-rtmp-profile.svg";
    QTest::newRow("g_defualtPlatformSmallIcon") << g_defualtPlatformSmallIcon << ":/images/ic-rtmp-small.svg";

    QTest::newRow("g_channelUUID") << g_channelUUID << "channel_uuid";
    QTest::newRow("g_channelUserStatus") << g_channelUserStatus << "user_status";
    QTest::newRow("g_nickName") << g_nickName << "display_name";
    QTest::newRow("g_userID") << g_userID << "user_id";
    QTest::newRow("g_rtmpUserID") << g_rtmpUserID << "user_id";
    QTest::newRow("g_viewers") << g_viewers << "views";
    QTest::newRow("g_liveInfoPrefix") << g_liveInfoPrefix << "live status:";
    QTest::newRow("g_channelHandler") << g_channelHandler << "handler";
    QTest::newRow("g_persistentType") << g_persistentType << "persistent";
    QTest::newRow("g_createTime") << g_createTime << "created_at";
    QTest::newRow("g_userZorbiCode") << g_userZorbiCode << "user_code";
    QTest::newRow("g_statusPart") << g_statusPart << "status";
    QTest::newRow("g_channelSettingsFile") << g_channelSettingsFile << "channels_settings.dat";
    QTest::newRow("defaultSourcePath") << defaultSourcePath << ":/Configs/DefaultResources";
    QTest::newRow("g_comma") << g_comma << ",";
    QTest::newRow("g_loadingPixPath") << g_loadingPixPath << ":/images/loading-%1.svg";
    QTest::newRow("g_keltoTvLikeIcon") << g_keltoTvLikeIcon << ":/images/ic-like-zorbi.svg";

    // Internal-linkage copies held by this program.
    QTest::newRow("g_channelCode") << g_channelCode << "channel_code";
    QTest::newRow("g_youtubePageID") << g_youtubePageID << "youtubePageID";
    QTest::newRow("g_addChannelStep") << g_addChannelStep << "Add Channel";
    QTest::newRow("g_recordStep") << g_recordStep << "Record Step";

    using namespace channel_transactions_keys;
    QTest::newRow("g_CMDType") << g_CMDType << "cmd_type";
    QTest::newRow("g_taskParameters") << g_taskParameters << "parameters";
    QTest::newRow("channel_transactions_keys::g_context") << channel_transactions_keys::g_context << "context";

    using namespace shared_values;
    QTest::newRow("k_launcher_command_type") << k_launcher_command_type << "--from-type=";
    QTest::newRow("k_launcher_command_normal") << k_launcher_command_normal << "normal-start";
    QTest::newRow("k_launcher_command_restarted_session")
        << k_launcher_command_restarted_session << "--log-restarted-talvo-session=";
    QTest::newRow("k_launcher_command_update_version") << k_launcher_command_update_version << "--update--version=";
    QTest::newRow("errorTitle") << errorTitle << "location";
    QTest::newRow("errorContent") << errorContent << "context";
    QTest::newRow("talvo_user_image_path") << talvo_user_image_path << "user/talvoThumbnail.png";
}

void TestChannelData::texts()
{
    QFETCH(QString, constant);
    QFETCH(QString, value);
    QCOMPARE(constant, value);
}

void TestChannelData::numbers()
{
    QCOMPARE(channel_data::g_maxActiveChannels, 6);
    QCOMPARE(channel_data::g_defaultExpiresSeconds, 3500);
    QCOMPARE(shared_values::k_task_crash_return_code, 2);
}

void TestChannelData::shareUrlKey()
{
    QCOMPARE(sizeof(channel_data::SHARE_URL_KEY), size_t(10));
    QCOMPARE(std::strlen(channel_data::SHARE_URL_KEY), size_t(9));
    QCOMPARE(QString::fromLatin1(channel_data::SHARE_URL_KEY), channel_data::g_shareUrl);
}

void TestChannelData::stateMaps()
{
    using namespace channel_data;
    QCOMPARE(LiveStatesMap.keys(), QList<int>({0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    QCOMPARE(RecordStatesMap.keys(), QList<int>({0, 1, 2, 3, 4, 5, 6}));
    QCOMPARE(LiveStatesMap.value(10), QString());
    QCOMPARE(RecordStatesMap.value(7), QString());

    // The spacing inside the texts is part of the value.
    QCOMPARE(LiveStatesMap.value(0), QStringLiteral("ReadyState( user can set channel )"));
    QCOMPARE(LiveStatesMap.value(7),
             QStringLiteral("StreamStopping ( send message to server and waiting for output stopping signal)"));
    QCOMPARE(LiveStatesMap.value(9), QStringLiteral("StreamEnd (stream stopped successfull )"));
    QCOMPARE(RecordStatesMap.value(3), QStringLiteral("RecordStarted (record started successfull)"));
    QCOMPARE(RecordStatesMap.value(6), QStringLiteral("RecordStopped( record stopped successfull )"));
}

void TestChannelData::platformLists()
{
    using namespace channel_data;
    const QStringList defaults{"Twitch", "YouTube", "Facebook", "Kelto Shopping LIVE", "KELTO TV",
                               "ZORBI", "CIRKLO", "afreecaTV", "Custom RTMP"};
    QCOMPARE(gDefaultPlatform, defaults);
    QCOMPARE(g_allPlatforms, defaults + QStringList({"pondo space", "Tova"}));
    QCOMPARE(g_exclusivePlatform, QStringList({"Tova", "ZORBI", "Kelto Shopping LIVE"}));
    QCOMPARE(g_platformsToClearData,
             QStringList({"YouTube", "CIRKLO", "ZORBI", "KELTO TV", "Facebook", "Kelto Shopping LIVE"}));
    QCOMPARE(g_rehearsalingConfigEnabledList, QStringList({"Kelto Shopping LIVE"}));
}

void TestChannelData::countTextsRenderAnImage_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("image");
    QTest::newRow("viewers") << channel_data::g_viewersHtml << channel_data::g_defaultViewerIcon;
    QTest::newRow("likes") << channel_data::g_likesHtml << channel_data::g_defaultLikeIcon;
}

void TestChannelData::countTextsRenderAnImage()
{
    QFETCH(QString, html);
    QFETCH(QString, image);

    // Well-formed markup, so any rich-text reader takes it the same way.
    QXmlStreamReader reader(html);
    while (!reader.atEnd())
        reader.readNext();
    QVERIFY2(!reader.hasError(), qPrintable(reader.errorString()));

    QTextDocument document;
    document.setHtml(html.arg(12345));
    // The image becomes an object character; the count follows it in the locale's format.
    QCOMPARE(document.toPlainText(),
             QString(QChar::ObjectReplacementCharacter) + " " + QLocale().toString(12345));
    QVERIFY(document.toHtml().contains(QStringLiteral("src=\"%1\"").arg(image)));
}

TVC_TEST_MAIN(TestChannelData)

#include "tst_channel_data.moc"
