// The chat window under X with the browser plug-in: its tabs for none, one and two platforms,
// browsers made on first show and deleted with their channel, the row frozen while living, the
// font scale read back by a local page, and a remote page that neither gets events nor reaches
// the chat write.
#include "TestEnvironment.h"
#include "TVCBrowserPanels.h"
#include "HttpTestServer.h"
#include "TestWait.h"
#include "WebPageScript.h"

#include "ChannelCommonFunctions.h"
#include "TVCApp.h"
#include "TVCBasic.h"
#include "TVCChannelDataAPI.h"
#include "TVCChatDialog.h"
#include "TVCChatHelper.h"
#include "TVCPlatformApi.h"
#include "TVCPlatformBase.h"
#include "TVCPlatformTalvo.h"
#include "TVCStudioAPI.h"
#include "browser-panel.h"
#include "channel-data.h"
#include "frontkit-channels.h"
#include "paths.h"
#include "TestPaths.h"
#include "TestWindowWait.h"

#include <QDir>
#include <QLabel>
#include <QLibrary>
#include <QPushButton>
#include <QSettings>
#include <QStackedWidget>
#include <QWebEngineView>

#include <util/config-file.h>

using tvc::test::HttpTestResponse;
using tvc::test::HttpTestServer;
using tvc::test::waitFor;

namespace {

// A page that tries the bridge as a local page would and keeps what it receives.
const QByteArray kRemotePage = "<!doctype html><html><body><script>"
                               "window.got = [];"
                               "if (window.talvo) {"
                               "  window.talvo.onMessage(function (t, m) { window.got.push(t); });"
                               "  window.talvo.send('talvo', JSON.stringify({type: 'send', data: {message: 'x'}}));"
                               "}"
                               "</script>remote</body></html>";

TVCChannelDataAPI *store()
{
    return TVCChannelDataAPI::getInstance();
}

bool settle()
{
    auto done = std::make_shared<std::atomic<bool>>(false);
    QMetaObject::invokeMethod(store(), [done]() { *done = true; }, Qt::QueuedConnection);
    return waitFor([done]() { return done->load(); });
}

class ChatPlatform : public TVCPlatformBase {
public:
    explicit ChatPlatform(int type) : TVCPlatformBase({{"access_token", "secret-token"}}), m_type(type)
    {
        isActive = true;
        liveStartedResult = true;
    }
    int getServiceType() const override { return m_type; }
    bool isSupportChatWrite() override { return true; }
    int m_type;
};

} // namespace

class TestChatWindow : public QObject {
    Q_OBJECT

    HttpTestServer m_server;
    std::unique_ptr<TVCChatDialog> m_chat;
    QStringList m_added;

    QString addChannel(const QString &name, const QVariantMap &extra = {})
    {
        QVariantMap info = ChannelData::createDefaultChannelInfoMap(name, ChannelData::PlatformChannel);
        info[channel_data::g_channelName] = name;
        info[channel_data::g_channelStatus] = ChannelData::Valid;
        info[channel_data::g_channelUserStatus] = ChannelData::Enabled;
        for (auto it = extra.begin(); it != extra.end(); ++it)
            info.insert(it.key(), it.value());
        store()->addChannelInfo(info, false);
        settle();
        const QString uuid = info.value(channel_data::g_channelUUID).toString();
        m_added << uuid;
        return uuid;
    }

    void removeChannel(const QString &uuid)
    {
        store()->removeChannelInfo(uuid, false, false);
        settle();
        m_added.removeAll(uuid);
    }

    void refresh()
    {
        m_chat->refreshUI();
        QCoreApplication::processEvents();
    }

    QPushButton *tab(int index) const { return m_chat->tabInfos()[index].button; }
    QWidget *page(int index) const { return m_chat->tabInfos()[index].widget; }
    QWidget *current() const { return m_chat->findChild<QStackedWidget *>("stackedWidget")->currentWidget(); }
    int chatWrites() const
    {
        int count = 0;
        for (const auto &request : m_server.requests())
            count += request.method == "PUT" && request.path.contains("/chat/");
        return count;
    }

private slots:
    void initTestCase()
    {
        for (const char *folder : {"kelto_shopping", "Cache", "basic/profiles/Untitled"})
            QVERIFY(QDir().mkpath(tvc::test::TestEnvironment::userFolder() + QLatin1Char('/') + QLatin1String(folder)));
        QVERIFY(m_server.start());
        m_server.setDefaultResponse(HttpTestResponse::json("{}"));
        m_server.route("GET", "/twitch/alice", HttpTestResponse::ok(kRemotePage, "text/html"));
        {
            QSettings services(tvc_get_talvo_subpath(QStringLiteral("services.ini")), QSettings::IniFormat);
            services.setValue("Services/TwitchChatUrl", m_server.urlString("/twitch/%1"));
            services.setValue("Services/TALVO_API_BASE_ACT", m_server.urlString("/api"));
            services.setValue("Services/TVC_PC_HMAC_KEY_ACT", "test-key");
        }
        auto *app = static_cast<TVCApp *>(qApp);
        QVERIFY(app->InitGlobalConfig());
        config_set_string(app->GlobalConfig(), "Basic", "ProfileDir", "Untitled");
        TVCStudioAPI::Create(nullptr);
        QLibrary module(tvc::test::treePath(TVC_BROWSER_MODULE));
        QVERIFY2(module.load(), qPrintable(module.errorString()));
        auto create = reinterpret_cast<obs_browser_create_qcef_t>(module.resolve("obs_browser_create_qcef"));
        QVERIFY(create);
        cef = create();
        QVERIFY(cef && cef->initBrowser());
        TVCPlatformTalvo::instance()->videoSeq = 77;
        m_chat = std::make_unique<TVCChatDialog>(nullptr, TVCDpiHelper());
        m_chat->show();
        QVERIFY(tvc::test::waitForWindowExposed(m_chat.get()));
        QCoreApplication::processEvents();
    }

    void cleanupTestCase()
    {
        for (const QString &uuid : m_added)
            store()->removeChannelInfo(uuid, false, false);
        settle();
        m_chat.reset();
        delete cef;
        cef = nullptr;
    }

    // No chat platform: the placeholder page with the no-channel text and no tab row.
    void noPlatform()
    {
        refresh();
        QCOMPARE(m_chat->selectedIndex(), int(TVCChatHelper::Rtmp));
        QVERIFY(waitFor([&]() { return current() && current()->objectName() == QLatin1String("rtmpWidget"); }));
        QVERIFY(m_chat->findChild<QWidget *>("titleWidget")->isHidden());
        QCOMPARE(m_chat->findChild<QLabel *>("rtmpPlaceTextLabel")->text(), QStringLiteral("chat.rtmp.placehoder.nochannel"));
    }

    // One Twitch channel: its tab alone; its remote page is made on first show, gets no event
    // and reaches no chat write.
    void onePlatformRemotePage()
    {
        addChannel("Twitch", {{"user_name", "alice"}});
        refresh();
        QVERIFY(!tab(TVCChatHelper::Twitch)->isHidden());
        QVERIFY(tab(TVCChatHelper::All)->isHidden());
        QCOMPARE(tab(TVCChatHelper::Twitch)->property("status").toString(), QStringLiteral("onlyOne"));
        QVERIFY(m_chat->fontZoomButton()->isHidden());
        QVERIFY(waitFor([&]() { return page(TVCChatHelper::Twitch) != nullptr; }));
        QVERIFY(m_server.waitForRequests(1, 20000));
        QVERIFY(waitFor([&]() { return tvc::test::runPageScript(page(TVCChatHelper::Twitch), "document.body && document.body.textContent.indexOf('remote') >= 0").toBool(); }, 20000));
        // Its own send went out at load; only the local page's send below is written.
    }

    // Two platforms: "All" is chosen and made; the local page gets "init" and the font scale,
    // and its "send" reaches the chat write. The row does not change while living.
    void twoPlatformsLocalPage()
    {
        const QString facebook = addChannel("Facebook");
        refresh();
        QVERIFY(!tab(TVCChatHelper::All)->isHidden());
        QVERIFY(!tab(TVCChatHelper::Facebook)->isHidden());
        QCOMPARE(m_chat->selectedIndex(), int(TVCChatHelper::All));
        QCOMPARE(tab(TVCChatHelper::All)->property("status").toString(), QStringLiteral("select"));
        QVERIFY(waitFor([&]() { return page(TVCChatHelper::All) != nullptr; }));
        QWidget *all = page(TVCChatHelper::All);
        QVERIFY(waitFor([&]() { return tvc::test::runPageScript(all, "typeof window.talvoChatState === 'object'").toBool(); }, 20000));
        ChatPlatform twitch(1);
        TVCPlatformApi::instance()->setActivePlatforms({&twitch});
        TVCPlatformApi::instance()->sendWebTalvoEvent(false);
        QVERIFY(waitFor([&]() { return tvc::test::runPageScript(all, "window.talvoChatState.videoSeq").toInt() == 77; }, 20000));
        for (int scale : {75, 500, 90, 3}) {
            TVCChatHelper::instance()->sendFontScaleSize(scale);
            const double expected = (scale <= 5 ? scale * 100 : scale) / 100.0;
            QVERIFY(waitFor([&]() { return tvc::test::runPageScript(all, "window.talvoChatState.scale").toDouble() == expected; }));
        }
        QCOMPARE(TVCChatHelper::instance()->getFontZoomScale(), 300);
        tvc::test::runPageScript(all, "sendToTalvo(JSON.stringify({type: 'send', data: {message: 'from page'}}))");
        QVERIFY(waitFor([&]() { return chatWrites() == 1; }, 20000));
        TVCPlatformApi::instance()->setActivePlatforms({});
        // The remote page, loaded all along, got none of the events the local page got.
        QCOMPARE(tvc::test::runPageScript(page(TVCChatHelper::Twitch), "window.got.length").toInt(), 0);

        const QString path = QString::fromUtf8(qgetenv("TVC_SCREENSHOT_DIR"));
        if (!path.isEmpty())
            m_chat->grab().save(path + "/chat-window.png");

        TVCPlatformApi::instance()->liveStatus = TVCPlatformApi::Living;
        removeChannel(facebook);
        refresh();
        QVERIFY(!tab(TVCChatHelper::Facebook)->isHidden());
        TVCPlatformApi::instance()->liveStatus = TVCPlatformApi::Normal;
        // After the broadcast the row follows: the "All" browser goes with the second channel.
        refresh();
        QVERIFY(tab(TVCChatHelper::Facebook)->isHidden());
        QVERIFY(tab(TVCChatHelper::All)->isHidden());
        QVERIFY(!page(TVCChatHelper::All));
        QVERIFY(!m_chat->tabInfos()[TVCChatHelper::All].browserCreated);
        QCOMPARE(m_chat->selectedIndex(), int(TVCChatHelper::Twitch));
    }

    // After a relayed start with a custom RTMP channel beside a chat platform: one toast, which
    // the Facebook privacy change replaces and its end removes.
    void toasts()
    {
        ChatPlatform rtmp(0);
        ChatPlatform twitch(1);
        TVCPlatformApi *api = TVCPlatformApi::instance();
        api->setActivePlatforms({&rtmp, &twitch});
        api->isToTalvo = true;
        emit api->liveStarted(true);
        QVERIFY(waitFor([&]() { return m_chat->toast() != nullptr; }));
        QCOMPARE(m_chat->toast()->text(), QStringLiteral("Chat.Toast.RTMP.Not.Supported"));
        QLabel *first = m_chat->toast();
        m_chat->facebookPrivateChatChanged(false, true);
        QCOMPARE(m_chat->toast(), first);
        QCOMPARE(m_chat->toast()->text(), QStringLiteral("facebook.living.chat.Private"));
        m_chat->facebookPrivateChatChanged(true, false);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!m_chat->toast());
        api->isToTalvo = false;
        api->setActivePlatforms({});
    }

    // Closing hides the window and keeps its browsers.
    void closeHides()
    {
        QWidget *twitch = page(TVCChatHelper::Twitch);
        QVERIFY(twitch);
        m_chat->close();
        QVERIFY(m_chat->isHidden());
        m_chat->show();
        QCOMPARE(page(TVCChatHelper::Twitch), twitch);
    }

    // Logging out drops every browser and shows the placeholder page.
    void logout()
    {
        QVERIFY(page(TVCChatHelper::Twitch));
        tvc_frontend_raise_event(1);
        QVERIFY(waitFor([&]() { return !page(TVCChatHelper::Twitch); }));
        QCOMPARE(m_chat->selectedIndex(), int(TVCChatHelper::Rtmp));
        QVERIFY(m_chat->findChild<QWidget *>("titleWidget")->isHidden());
        QVERIFY(page(TVCChatHelper::Rtmp));
    }
};

TVC_TEST_MAIN_STUDIO(TestChatWindow)
#include "tst_chat_window.moc"
