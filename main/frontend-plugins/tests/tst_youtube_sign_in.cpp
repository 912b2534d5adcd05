// The YouTube sign-in with real GET requests to its local callback server, as the system browser
// would send them after Google's consent page: the address opened, a code, a refusal with its
// message, a second sign-in replacing the first, the bounded wait and the cancel, forged
// callbacks, a sign-in that is not set up, and the address kept at hand beside the wait.
#include "LoginTestStudio.h"
#include "LogCapture.h"
#include "ModalAnswerer.h"
#include "UrlCatcher.h"

#include "TVCYoutubeLoginInfo.h"
#include "frontkit-http-server.h"

#include <QDir>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrlQuery>

#include <sys/resource.h>
#include <unistd.h>

namespace {

struct Done {
    bool ok = false;
    QJsonObject result;
};

int get(const QUrl &url)
{
    QNetworkAccessManager manager;
    QNetworkReply *reply = manager.get(QNetworkRequest(url));
    QSignalSpy finished(reply, &QNetworkReply::finished);
    if (!finished.wait(10000))
        return -1;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    reply->deleteLater();
    return status;
}

// The redirect the browser follows, with the opened address's state unless another is given.
QUrl callback(const QUrl &opened, const QList<QPair<QString, QString>> &items, bool withState = true)
{
    const QUrlQuery query(opened);
    QUrl url(query.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded));
    QUrlQuery back;
    if (withState)
        back.addQueryItem(QStringLiteral("state"), query.queryItemValue(QStringLiteral("state")));
    for (const auto &item : items)
        back.addQueryItem(item.first, QString::fromLatin1(QUrl::toPercentEncoding(item.second)));
    url.setQuery(back);
    return url;
}

} // namespace

class tst_youtube_sign_in : public QObject {
    Q_OBJECT

    TVCYoutubeLoginInfo *youtube = youtubeLoginInfo();

    // The answers land in a list that outlives the test function, whatever it left waiting.
    std::shared_ptr<QList<Done>> start()
    {
        auto answers = std::make_shared<QList<Done>>();
        youtube->loginWithAccountAsync([answers](bool ok, const QJsonObject &result) { *answers << Done{ok, result}; },
                                       TVCLoginInfo::UseForChannel, nullptr);
        return answers;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(login_test::startStudio());
        login_test::setServices({{"GoogleAccountsAddress", "https://accounts.example/"},
                                 {"YoutubeClientId", "client%2id"},
                                 {"YoutubeScope", "https://www.googleapis.example/auth/youtube"}});
    }

    // The address opened in the browser and a code brought back.
    void codeSignsIn()
    {
        tvc::test::UrlCatcher browser;
        const auto answersOf = start();
        QList<Done> &answers = *answersOf;
        QCOMPARE(browser.urls.size(), 1);
        const QUrl opened = browser.urls.first();
        const QString address = youtube->serverAddress();
        QVERIFY(!address.isEmpty());
        QCOMPARE(opened.toString(QUrl::RemoveQuery), QStringLiteral("https://accounts.example/o/oauth2/v2/auth"));
        const QString redirect = QStringLiteral("http://%1/oauth2/callback/google").arg(address);
        // One replacement of both markers: the "%2" in the client id stays.
        const QString text = QUrl::fromPercentEncoding(opened.toEncoded());
        QVERIFY2(text.contains(QStringLiteral("client_id=client%2id&redirect_uri=") + redirect
                               + "&scope=https://www.googleapis.example/auth/youtube&email&response_type=code&state="),
                 qPrintable(text));
        QCOMPARE(QUrlQuery(opened).queryItemValue("state").size(), 32);

        QCOMPARE(get(callback(opened, {{"code", "4/the-code"}})), 200);
        QVERIFY(QTest::qWaitFor([&answers] { return !answers.isEmpty(); }, 5000));
        QCOMPARE(answers.size(), 1);
        QVERIFY(answers.first().ok);
        QCOMPARE(answers.first().result, (QJsonObject{{"channel_name", "YouTube"}, {"channel_code", "4/the-code"},
                                                      {"__goole_redirect_uri", redirect}}));
        QVERIFY(youtube->serverAddress().isEmpty());

        // The next sign-in starts a new server with a new state.
        const auto againOf = start();
        QList<Done> &again = *againOf;
        QCOMPARE(browser.urls.size(), 2);
        QVERIFY(QUrlQuery(browser.urls.last()).queryItemValue("state") != QUrlQuery(opened).queryItemValue("state"));
        QCOMPARE(get(callback(browser.urls.last(), {{"message", "closed"}})), 200);
        QVERIFY(QTest::qWaitFor([&again] { return !again.isEmpty(); }, 5000));
    }

    // No system browser opens (none is found on the path): a box says so with the whole address,
    // selectable; the sign-in waits on, and the address opened by hand signs in.
    void noBrowserShowsTheAddressToOpenByHand()
    {
        QTemporaryDir emptyPath;
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", emptyPath.path().toUtf8());
        tvc::test::ModalAnswerer answerer;
        // The box's message shows all of its text: every line fits its width, and its height.
        bool fits = false;
        answerer.seen = [&fits](QWidget *box) {
            auto *message = box->findChild<QLabel *>(QStringLiteral("message"));
            fits = message && message->minimumSizeHint().width() <= message->width()
                   && message->height() >= message->heightForWidth(message->width());
            const QString shots = qEnvironmentVariable("TVC_SCREENSHOT_DIR");
            if (!shots.isEmpty())
                box->grab().save(QDir(shots).filePath(QStringLiteral("youtube-open-by-hand.png")));
        };
        const auto answersOf = start();
        qputenv("PATH", path);
        QList<Done> &answers = *answersOf;
        QCOMPARE(answerer.names, QStringList{QStringLiteral("youtubeOpenByHand")});
        const QString text = answerer.texts.first();
        QVERIFY2(text.contains(QStringLiteral("No web browser could be opened")), qPrintable(text));
        const int at = text.indexOf(QStringLiteral("https://accounts.example/o/oauth2/v2/auth?"));
        QVERIFY2(at >= 0, qPrintable(text));
        QVERIFY(fits);
        // The address's lines, each parameter on its own, joined as a browser joins them.
        QStringList lines = text.mid(at).split(QLatin1Char('\n'));
        QString address = lines.takeFirst();
        while (!lines.isEmpty() && lines.first().startsWith(QLatin1Char('&')))
            address += lines.takeFirst();
        const QUrl shown(address.trimmed());
        QCOMPARE(QUrlQuery(shown).queryItemValue("state").size(), 32);
        QVERIFY(!youtube->serverAddress().isEmpty());
        QVERIFY(answers.isEmpty());

        QCOMPARE(get(callback(shown, {{"code", "4/by-hand"}})), 200);
        QVERIFY(QTest::qWaitFor([&answers] { return !answers.isEmpty(); }, 5000));
        QVERIFY(answers.first().ok);
        QCOMPARE(answers.first().result.value("channel_code").toString(), QStringLiteral("4/by-hand"));
    }

    // A browser that is started but may show nothing: beside the wait, a box that keeps the window
    // usable holds the address opened, selectable; it goes once the sign-in ends, with one box for
    // a sign-in that replaces another.
    void anOpenedBrowserLeavesTheAddressAtHand()
    {
        tvc::test::UrlCatcher browser;
        const auto firstOf = start();
        const auto answersOf = start();
        QList<Done> &answers = *answersOf;
        QCOMPARE(browser.urls.size(), 2);
        const auto boxes = []() {
            QList<QWidget *> found;
            for (QWidget *window : QApplication::topLevelWidgets())
                if (window->objectName() == QLatin1String("youtubeWaitingForBrowser") && window->isVisible())
                    found << window;
            return found;
        };
        QTRY_COMPARE(boxes().size(), 1);
        QWidget *box = boxes().first();
        QVERIFY(!box->isModal());
        const QString opened = QUrl::fromPercentEncoding(browser.urls.last().toEncoded());
        bool shown = false;
        for (QLabel *label : box->findChildren<QLabel *>()) {
            if (label->text().contains(opened)) {
                shown = true;
                QVERIFY(label->textInteractionFlags() & Qt::TextSelectableByMouse);
            }
        }
        QVERIFY2(shown, qPrintable(opened));

        const QPointer<QWidget> guard(box);
        QCOMPARE(get(callback(browser.urls.last(), {{"code", "4/after-the-box"}})), 200);
        QVERIFY(QTest::qWaitFor([&answers] { return !answers.isEmpty(); }, 5000));
        QVERIFY(answers.first().ok);
        QTRY_VERIFY(guard.isNull());
        QVERIFY(boxes().isEmpty());
    }

    // No code: the message is logged as it is, "%s" too, and the sign-in fails with nothing.
    void refusalLogsItsMessage()
    {
        tvc::test::UrlCatcher browser;
        tvc::test::LogCapture log;
        const auto answersOf = start();
        QList<Done> &answers = *answersOf;
        QCOMPARE(get(callback(browser.urls.first(), {{"message", "denied %s %d %n"}, {"code", ""}})), 200);
        QVERIFY(QTest::qWaitFor([&answers] { return !answers.isEmpty(); }, 5000));
        QVERIFY(!answers.first().ok);
        QVERIFY(answers.first().result.isEmpty());
        QCOMPARE(log.messages("frontend-plugins/youtube-auth").filter("denied").value(0), QStringLiteral("denied %s %d %n"));
        QVERIFY(youtube->serverAddress().isEmpty());
    }

    // A second sign-in while one waits cancels it: the first caller gets false at once, its
    // server closes, and the second runs on a server and state of its own.
    void aSecondSignInReplacesTheFirst()
    {
        tvc::test::UrlCatcher browser;
        const auto firstOf = start();
        QList<Done> &first = *firstOf;
        const QString address = youtube->serverAddress();
        const auto secondOf = start();
        QList<Done> &second = *secondOf;
        QVERIFY(QTest::qWaitFor([&first] { return !first.isEmpty(); }, 5000));
        QCOMPARE(first.size(), 1);
        QVERIFY(!first.first().ok);
        QCOMPARE(browser.urls.size(), 2);
        QVERIFY(!youtube->serverAddress().isEmpty());
        QVERIFY(QUrlQuery(browser.urls.at(0)).queryItemValue("state") != QUrlQuery(browser.urls.at(1)).queryItemValue("state"));
        // The first server is closed. The system may give its port to the second one, which then
        // refuses the first's state; either way the first address signs nobody in.
        const int firstAnswer = get(callback(browser.urls.first(), {{"code", "c1"}}));
        QVERIFY2(youtube->serverAddress() != address ? firstAnswer == 0 : firstAnswer != 200,
                 qPrintable(QString::number(firstAnswer)));
        QCOMPARE(get(callback(browser.urls.last(), {{"code", "c2"}})), 200);
        QVERIFY(QTest::qWaitFor([&second] { return !second.isEmpty(); }, 5000));
        QCOMPARE(second.size(), 1);
        QCOMPARE(second.first().result.value("channel_code").toString(), QStringLiteral("c2"));
        QCOMPARE(first.size(), 1);
    }

    // A sign-in left in the browser ends: when the wait is over, or when it is cancelled, the
    // caller gets false once and the server is closed; the next sign-in starts afresh.
    void anUnfinishedSignInEnds_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("the wait is over") << false;
        QTest::newRow("cancelled") << true;
    }
    void anUnfinishedSignInEnds()
    {
        QFETCH(bool, cancel);
        tvc::test::UrlCatcher browser;
        tvc::test::LogCapture log;
        TVCYoutubeLoginInfo::setWaitMs(cancel ? 600000 : 300);
        const auto answersOf = start();
        QList<Done> &answers = *answersOf;
        QVERIFY(!youtube->serverAddress().isEmpty());
        if (cancel)
            youtube->cancelSignIn();
        QVERIFY(QTest::qWaitFor([&answers] { return !answers.isEmpty(); }, 20000));
        TVCYoutubeLoginInfo::setWaitMs(TVC_HTTP_SERVER_WAIT_MS);
        QVERIFY(!answers.first().ok);
        QVERIFY(answers.first().result.isEmpty());
        QVERIFY(youtube->serverAddress().isEmpty());
        QCOMPARE(get(callback(browser.urls.first(), {{"code", "late"}})), 0);
        QCOMPARE(log.count(QStringLiteral("not finished in time"), "frontend-plugins/youtube-auth"), cancel ? 0 : 1);
        QCOMPARE(answers.size(), 1);

        const auto againOf = start();
        QList<Done> &again = *againOf;
        QCOMPARE(get(callback(browser.urls.last(), {{"code", "fresh"}})), 200);
        QVERIFY(QTest::qWaitFor([&again] { return !again.isEmpty(); }, 5000));
        QVERIFY(again.first().ok);
        QCOMPARE(answers.size(), 1);
    }

    // A callback without this sign-in's state, or to another path, is refused and the sign-in
    // waits on for the real one.
    void forgedCallbacksAreIgnored()
    {
        tvc::test::UrlCatcher browser;
        tvc::test::LogCapture log;
        const auto answersOf = start();
        QList<Done> &answers = *answersOf;
        const QUrl opened = browser.urls.first();
        QUrl forged = callback(opened, {{"state", "0123456789abcdef0123456789abcdef"}, {"code", "attacker"}}, false);
        QCOMPARE(get(forged), 400);
        QCOMPARE(get(callback(opened, {{"code", "attacker"}}, false)), 400);
        QUrl otherPath = callback(opened, {{"code", "x"}});
        otherPath.setPath(QStringLiteral("/favicon.ico"));
        QCOMPARE(get(otherPath), 404);
        QTest::qWait(100);
        QVERIFY(answers.isEmpty());
        QVERIFY(!youtube->serverAddress().isEmpty());
        QCOMPARE(log.count(QStringLiteral("without this sign-in's state"), "frontend-plugins/youtube-auth"), 2);

        QCOMPARE(get(callback(opened, {{"code", "real"}})), 200);
        QVERIFY(QTest::qWaitFor([&answers] { return !answers.isEmpty(); }, 5000));
        QCOMPARE(answers.first().result.value("channel_code").toString(), QStringLiteral("real"));
    }

    // No server to be had (the process may open no more files): the warning, then false at
    // once, so that the caller does not wait for ever; no browser opens.
    void serverCannotStart()
    {
        tvc::test::UrlCatcher browser;
        tvc::test::ModalAnswerer answerer;
        rlimit saved{};
        QVERIFY(::getrlimit(RLIMIT_NOFILE, &saved) == 0);
        // Every descriptor below the limit is open (or taken by these copies); a new socket fails.
        rlimit tight = saved;
        tight.rlim_cur = QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System).size();
        QList<int> filler;
        QVERIFY(::setrlimit(RLIMIT_NOFILE, &tight) == 0);
        for (int fd = ::dup(0); fd >= 0; fd = ::dup(0))
            filler << fd;
        // The warning's event loop gets its descriptors back before the answerer's first look.
        QTimer::singleShot(0, [&]() {
            for (int fd : filler)
                ::close(fd);
            ::setrlimit(RLIMIT_NOFILE, &saved);
        });
        const auto answers = start();
        QCOMPARE(answers->size(), 1);
        QVERIFY(!answers->first().ok);
        QVERIFY(answers->first().result.isEmpty());
        QVERIFY(browser.urls.isEmpty());
        QVERIFY(youtube->serverAddress().isEmpty());
        QCOMPARE(answerer.texts.size(), 1);
        // No locale is loaded here: the alert shows its keys.
        QVERIFY(answerer.said(QStringLiteral("host.browser.error")));
    }

    // Not set up: at once false, no browser, no server.
    void notConfigured()
    {
        login_test::setServices({{"YoutubeScope", ""}});
        tvc::test::UrlCatcher browser;
        const auto answersOf = start();
        QList<Done> &answers = *answersOf;
        QCOMPARE(answers.size(), 1);
        QVERIFY(!answers.first().ok);
        QVERIFY(browser.urls.isEmpty());
        QVERIFY(youtube->serverAddress().isEmpty());
    }
};

TVC_TEST_MAIN_STUDIO(tst_youtube_sign_in)

#include "tst_youtube_sign_in.moc"
