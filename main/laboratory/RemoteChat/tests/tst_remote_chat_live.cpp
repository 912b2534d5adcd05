// Messages a chat page writes for the live side: with a chat-writing platform they become the
// coordinator's signed chat write, as the local services record it; with the shopping-live
// platform first they become its notice, carrying the broadcast's id.
#include "KeltoShoppingTestChannel.h"
#include "PlatformTestSetup.h"
#include "RemoteChatFixture.h"
#include "ServicesStandIn.h"

#include "TVCApp.h"
#include "TVCPlatformApi.h"
#include "TVCPlatformBase.h"
#include "TVCPlatformKeltoShoppingLIVE.h"
#include "TVCPlatformTalvo.h"
#include "TVCRemoteChatManage.h"
#include "TVCRemoteChatWebSocketServer.h"
#include "file-helpers.h"

#include <QtTest>

#include <memory>

using namespace remote_chat_test;
using tvc::test::waitFor;

namespace {

// Stands in for a streaming platform: its service type and its chat-write support are fixed by the
// constructor, so a test can put a writing and a non-writing platform side by side.
class ChatPlatform : public TVCPlatformBase {
public:
    ChatPlatform(int type, bool chatWrite)
        : TVCPlatformBase({{"channel_uuid", QStringLiteral("chat-%1").arg(type)}, {"access_token", "token"}}), m_type(type),
          m_chatWrite(chatWrite)
    {
        // The sequence follows from the type, so a recorded write shows which platform it was for:
        // type 1 gives 11, type 3 gives 13.
        isActive = true;
        simulcastSeq = 10 + type;
    }
    int getServiceType() const override { return m_type; }
    bool isSupportChatWrite() override { return m_chatWrite; }
    int m_type;
    bool m_chatWrite;
};

} // namespace

class TestRemoteChatLive : public QObject {
    Q_OBJECT

    tvc::test::ServicesStandIn m_services;
    shopping_test::KeltoShoppingStandIn m_shopping;
    std::vector<std::unique_ptr<ChatPlatform>> m_platforms;
    TVCPlatformKeltoShoppingLIVE *m_shop = nullptr;
    TVCRemoteChatManage *chat = nullptr;
    // One broadcast number ties the test together: it keys the "lives" record, is set as the Talvo
    // platform's videoSeq, keys the recorded chat and appears in the write request's path.
    const int m_seq = 5150;

    TVCPlatformApi *api() { return TVCPlatformApi::instance(); }

    // Reads the services' state anew at each call, so it can be polled. With no entry for the
    // broadcast yet, the conversion yields an empty array and the size is 0.
    QJsonArray written() const { return m_services.stateDocument("chat").value(QString::number(m_seq)).toArray(); }

    // A connected chat page that got its greeting.
    bool connectPage(Client &page)
    {
        // Succeeds only once two messages have arrived, so a test sends its own message after the
        // greeting. The result is returned rather than checked here, so that the caller's QVERIFY
        // ends the test function itself.
        return page.open(chat->webSocketServer()->port(), chat->webSocketServer()->token())
               && waitFor([&] { return page.messages.size() >= 2; });
    }

private slots:
    void initTestCase()
    {
        QVERIFY(tvc::test::preparePlatformStudio());
        QVERIFY2(m_services.start(), qPrintable(m_services.error()));
        QVERIFY(m_services.writeServiceSettings(tvc_get_talvo_subpath(QStringLiteral("services.ini"))));
        QVERIFY(tvc_write_json_cbor(tvc_get_talvo_subpath(QStringLiteral("user/cache")), m_services.userRecord()));
        const QString user = m_services.userRecord().value("userCode").toString();
        // The live belongs to the same user code as the record written to the user cache above.
        QVERIFY(m_services.writeStateDocument("lives", {{QString::number(m_seq), QJsonObject{{"userCode", user}, {"status", "live"}}}}));
        TVCPlatformTalvo::instance()->videoSeq = m_seq;
        QVERIFY(m_shopping.start());
        QVERIFY(shopping_test::writeSettings(m_shopping));

        // The lab's pages are put in place before the chat is opened below.
        QVERIFY(installChatLab({{"guidePage.html", "<html>guide</html>"}, {"index.html", "<html>chat</html>"}}));
        chat = TVCRemoteChatManage::instance();
        chat->setBindAddress(QStringLiteral("127.0.0.1"));
        chat->openRemoteChat();
        QVERIFY(chat->webSocketServer() && chat->webSocketServer()->isRunning());
    }

    void cleanup()
    {
        // Qt Test runs this after each test function, including one that a failed check ended
        // early. The active list goes first, so that it never holds pointers to destroyed
        // platforms.
        api()->setActivePlatforms({});
        m_platforms.clear();
    }

    void cleanupTestCase()
    {
        chat->closeRemoteChat();
        m_services.stop();
    }

    // The page's message goes to the platforms that write chat, as one signed write.
    void chatWritingPlatform()
    {
        m_platforms.push_back(std::make_unique<ChatPlatform>(1, true));
        m_platforms.push_back(std::make_unique<ChatPlatform>(3, false));
        api()->setActivePlatforms({m_platforms.at(0).get(), m_platforms.at(1).get()});
        // Both tests write under the same broadcast, so each compares with the count at its start
        // instead of expecting an empty record.
        const int known = written().size();
        Client page;
        QVERIFY(connectPage(page));
        page.send("talvoChatMessageSend", QJsonObject{{"message", "from the phone"}, {"platform", ""}});
        QVERIFY(waitFor([&] { return written().size() > known; }, 20000));
        // Two platforms are active but just one entry is added, the one for type 1.
        QCOMPARE(written().size(), known + 1);
        const QJsonObject item = written().last().toObject();
        QCOMPARE(item.value("platform").toString(), QStringLiteral("TWITCH"));
        QCOMPARE(item.value("simulcastSeq").toInt(), 11);
        QCOMPARE(item.value("message").toString(), QStringLiteral("from the phone"));
        // The services record the request once its answer is sent, which can come after the write.
        QList<QJsonObject> lines;
        QVERIFY(waitFor([&] {
            lines = m_services.requestsTo(QStringLiteral("/talvo_pc/api/chat/%1/write").arg(m_seq), "PUT");
            return !lines.isEmpty();
        }, 20000));
        const QJsonObject line = lines.last();
        QVERIFY(line.value("signatureOk").toBool());
        QCOMPARE(line.value("status").toInt(), 200);
        // Without the shopping platform among the active ones, its notice endpoint stays
        // untouched.
        QVERIFY(m_shopping.requestsTo("/v1/notice").isEmpty());
    }

    // The shopping-live platform first: a notice with the page's data and the broadcast's id, and
    // no chat write.
    void shoppingNotice()
    {
        shopping_test::seedChannel();
        m_shop = qobject_cast<TVCPlatformKeltoShoppingLIVE *>(
            api()->getPlatformById(shopping_test::kUuid, shopping_test::shoppingRecord(), false));
        QVERIFY(m_shop);
        // value(0) gives null for an empty list, so a platform that was not registered fails the
        // comparison instead of reading out of range.
        QCOMPARE(api()->getPlatformKeltoShoppingLIVEList().value(0), m_shop);
        m_shop->setInitData(shopping_test::shoppingRecord());
        m_shop->getLivingInfo().id = QStringLiteral("b-777");
        m_shop->isActive = true;
        m_platforms.push_back(std::make_unique<ChatPlatform>(1, true));
        // The second platform does support chat writes, which makes the unchanged write count at
        // the end meaningful.
        api()->setActivePlatforms({m_shop, m_platforms.at(0).get()});
        const int known = written().size();
        Client page;
        QVERIFY(connectPage(page));
        page.send("talvoChatMessageSend", QJsonObject{{"message", "sale at nine"}, {"platform", ""}});
        QVERIFY(waitFor([&] { return !m_shopping.requestsTo("/v1/notice", "POST").isEmpty(); }, 20000));
        const auto notices = m_shopping.requestsTo("/v1/notice", "POST");
        QCOMPARE(notices.size(), 1);
        // The whole object is compared, so an extra or missing field fails too: the page's two
        // fields plus the id set above, "b-777".
        QCOMPARE(QJsonDocument::fromJson(notices.first().body).object(),
                 (QJsonObject{{"message", "sale at nine"}, {"platform", ""}, {"broadcastId", "b-777"}}));
        QVERIFY2(m_shopping.refusals().isEmpty(), qPrintable(m_shopping.refusals().join('|')));
        // The chat goes on after the notice; nothing went to the chat write.
        page.send("localChatMessageSend", QJsonObject{{"message", "after"}});
        // The answer to this later message shows the page's connection still works before the
        // writes are counted.
        QVERIFY(waitFor([&] { return !page.last("localChatMessage").isEmpty(); }));
        QCOMPARE(written().size(), known);
        // This platform came from the API and is not in m_platforms, so cleanup() does not destroy
        // it and its flag is reset here.
        m_shop->isActive = false;
    }
};

TVC_TEST_MAIN_STUDIO(TestRemoteChatLive)
#include "tst_remote_chat_live.moc"
