// The remote chat's own pages in real browser pages: the guide page read from the running chat's
// address gives the chat address, two pages open it, and what is typed in one reaches the other.
#include "RemoteChatFixture.h"
#include "TVCRemoteChatManage.h"
#include "TVCRemoteChatSockets.h"
#include "TVCRemoteChatWebSocketServer.h"

#include "TestChildProcess.h"
#include "TestPaths.h"
#include "application.h"

#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QtTest>

#include <memory>
#include <optional>

using namespace remote_chat_test;
using tvc::test::waitFor;

namespace {

constexpr int kPageMs = 30000;

QByteArray packageFile(const char *name)
{
    return readAll(tvc::test::treePath(TVC_CHAT_PACKAGE_DIR "/") + QLatin1String(name));
}

// A browser tab: a page of its own and the result of a script run in it.
struct Tab {
    explicit Tab(QWebEngineProfile *profile) : page(new QWebEnginePage(profile)) {}
    bool load(const QString &url)
    {
        bool done = false;
        bool ok = false;
        const QMetaObject::Connection connection =
            QObject::connect(page.get(), &QWebEnginePage::loadFinished, page.get(), [&](bool result) {
            done = true;
            ok = result;
        });
        page->load(QUrl(url));
        const bool finished = waitFor([&] { return done; }, kPageMs);
        QObject::disconnect(connection);
        return finished && ok;
    }
    QVariant run(const QString &script)
    {
        auto result = std::make_shared<std::optional<QVariant>>();
        page->runJavaScript(script, [result](const QVariant &value) { *result = value; });
        waitFor([result] { return result->has_value(); }, kPageMs);
        return result->value_or(QVariant());
    }
    QString text(const char *id) { return run(QStringLiteral("document.getElementById('%1').textContent").arg(id)).toString(); }
    // Types a message as a user would and presses Send.
    void say(const QString &nick, const QString &message, const QString &target = QStringLiteral("local"))
    {
        run(QStringLiteral("(function(){var n=document.getElementById('nick');n.value=%1;n.onchange();"
                           "document.getElementById('target').value=%3;"
                           "document.getElementById('message').value=%2;document.getElementById('send').click();})()")
                .arg(quoted(nick), quoted(message), quoted(target)));
    }
    static QString quoted(const QString &text)
    {
        return QString::fromUtf8(QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
    }
    std::unique_ptr<QWebEnginePage> page;
};

} // namespace

class TestRemoteChatPages : public QObject {
    Q_OBJECT

    TVCRemoteChatManage *chat = nullptr;

private slots:
    void initTestCase()
    {
        QMap<QString, QByteArray> files;
        for (const char *name : {"guidePage.html", "index.html", "commonTerms.json"}) {
            files.insert(QLatin1String(name), packageFile(name));
            QVERIFY2(!files.value(QLatin1String(name)).isEmpty(), name);
        }
        QVERIFY(installChatLab(files));
        chat = TVCRemoteChatManage::instance();
        chat->setBindAddress(QStringLiteral("127.0.0.1"));
        chat->openRemoteChat();
        QVERIFY(chat->webSocketServer() && chat->webSocketServer()->isRunning());
        QVERIFY(!chat->guideUrl().isEmpty());
    }

    void cleanupTestCase()
    {
        chat->closeRemoteChat();
        QVERIFY(!chat->webSocketServer() && !chat->webServer());
    }

    // The guide's address in two tabs: each sees the other join, and messages typed in one appear
    // in both, in the order written.
    void twoTabsChat()
    {
        // The tabs' profile goes after them, while the engine still runs: what the engine made
        // for the pages in the profile is let go with it, where the default profile's is kept
        // until the process ends.
        QWebEngineProfile profile;
        Tab guide(&profile);
        QVERIFY(guide.load(chat->guideUrl()));
        const QString address = guide.text("address");
        QCOMPARE(guide.run("document.getElementById('here').href").toString(), address);
        QVERIFY2(address.startsWith(QStringLiteral("http://127.0.0.1:%1/index.html?wsip=127.0.0.1&wsport=%2")
                                        .arg(chat->webServer()->serverPort())
                                        .arg(chat->webSocketServer()->port())),
                 qPrintable(address));

        Tab first(&profile);
        Tab second(&profile);
        QVERIFY(first.load(address));
        QVERIFY(second.load(address));
        // Both connected, announced and told the live status.
        QVERIFY(waitFor([&] { return first.text("users") == "2 here" && second.text("users") == "2 here"; }, kPageMs));
        QCOMPARE(first.text("status"), QStringLiteral("not live"));

        first.say("phone", "hello from the phone");
        QVERIFY(waitFor([&] { return second.text("log").contains("phonehello from the phone"); }, kPageMs));
        second.say("tablet", "<b>and back</b>");
        QVERIFY(waitFor([&] { return first.text("log").contains("tablet<b>and back</b>"); }, kPageMs));
        // Text stays text: no element was made of it.
        QCOMPARE(first.run("document.querySelectorAll('#log b').length").toInt(), 0);
        // The second tab's own echo may still be on its way.
        QVERIFY(waitFor([&] { return second.text("log") == first.text("log"); }, kPageMs));
        QCOMPARE(first.run("document.getElementById('message').value").toString(), QString());

        // A tab that goes away leaves one user.
        second.page.reset();
        QVERIFY(waitFor([&] { return first.text("users") == "1 here"; }, kPageMs));
    }

    // Strangers of ten addresses hold 500 idle connections to the page server, opening again
    // each one it closes: the guide and the chat page it gives still load, and the chat joins.
    void pagesLoadUnderIdleConnections()
    {
        QStringList strangers;
        for (int i = 2; i <= 11; ++i)
            strangers << QStringLiteral("127.0.0.%1").arg(i);
        tvc::test::TestChildProcess idle;
        idle.start(tvc::test::treePath(TVC_CHAT_FLOOD),
                   {"idle", QString::number(chat->webServer()->serverPort()), "500", strangers.join(',')});
        QVERIFY(idle.waitForStarted(10000));
        QByteArray said;
        QVERIFY(waitFor([&] { said += idle.readAllStandardOutput(); return said.contains("opened 500"); }, kPageMs));
        QVERIFY(waitFor([&] { return chat->pageSockets()->held() == TVCRemoteChatManage::kMaxPageConnections; }));

        QWebEngineProfile profile;
        Tab guide(&profile);
        QVERIFY(guide.load(chat->guideUrl()));
        const QString address = guide.text("address");
        QVERIFY2(address.startsWith(QStringLiteral("http://127.0.0.1:")), qPrintable(address));
        Tab page(&profile);
        QVERIFY(page.load(address));
        QVERIFY(waitFor([&] { return page.text("users") == "1 here"; }, kPageMs));
        QVERIFY(idle.state() == QProcess::Running);
        idle.closeWriteChannel();
        QVERIFY(waitFor([&] { return idle.state() == QProcess::NotRunning; }));
    }
};

int main(int argc, char *argv[])
{
    tvc::test::TestEnvironment environment;
    // The engine's sandbox cannot start for the superuser of a build machine.
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    tvc::Application<QApplication> app(argc, argv);
    TestRemoteChatPages test;
    QTEST_SET_MAIN_SOURCE_PATH
    return tvc::test::exec(&test, argc, argv);
}

#include "tst_remote_chat_pages.moc"
