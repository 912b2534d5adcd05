// The launch wizard with real widgets: the channel side's messages on its cards, the crash
// notice from the dump information files, the first show, the link cards, and the banner
// carousel against a loopback HTTP fixture and the local services program.
#include "TVCLaunchWizardView.h"
#include "TVCWizardInfoView.h"

#include "FrontendStub.h"
#include "HttpTestServer.h"
#include "LogCapture.h"
#include "ModalAnswerer.h"
#include "ServicesStandIn.h"
#include "TestEnvironment.h"
#include "UrlCatcher.h"

#include "ChannelCommonFunctions.h"
#include "TVCResourceManager.h"
#include "application.h"

#include "TVCDpiHelper.h"
#include "app-state.h"
#include "frontkit-callbacks.h"
#include "frontkit-interface.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QStackedWidget>
#include <QtTest>

#include <atomic>
#include <memory>

using tvc::test::HttpTestResponse;
using tvc::test::HttpTestServer;
using tvc::test::RecordedRequest;
using tvc::test::TestEnvironment;

namespace {

QString userPath(const QString &relative)
{
    return TestEnvironment::userFolder() + QLatin1Char('/') + relative;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

QByteArray svg(const char *colour)
{
    return QByteArray("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"57\" height=\"21\"><rect width=\"57\" "
                      "height=\"21\" fill=\"")
           + colour + "\"/></svg>";
}

QLabel *label(QWidget *card, const char *name)
{
    return card->findChild<QLabel *>(QString::fromLatin1(name));
}

QVariantHash message(int type, const QJsonObject &msg)
{
    return {{QStringLiteral("type"), type}, {QStringLiteral("msg"), msg}};
}

} // namespace

class TestLaunchWizard : public QObject {
    Q_OBJECT

private:
    tvc::test::FrontendStub m_stub;
    HttpTestServer m_server;
    QString m_country;

    // The services' addresses of the settings file; the resource gateway is the fixture.
    void writeServices(const QString &gateway, const QString &website = QString())
    {
        QSettings settings(userPath(QStringLiteral("services.ini")), QSettings::IniFormat);
        settings.clear();
        settings.setValue(QStringLiteral("resources/gateway_base"), gateway);
        settings.setValue(QStringLiteral("resources/gateway_base_dev"), gateway);
        settings.setValue(QStringLiteral("resources/gateway_key"), QStringLiteral("key"));
        settings.setValue(QStringLiteral("resources/gateway_key_dev"), QStringLiteral("key"));
        if (!website.isEmpty())
            settings.setValue(QStringLiteral("Services/TalvoWebsiteUrl"), website);
        settings.sync();
    }

    static TVCLaunchWizardView *freshWizard()
    {
        dropWizard();
        return TVCLaunchWizardView::instance();
    }

    // Without making one: a new window reads (and deletes) the dump information files.
    static void dropWizard()
    {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (qobject_cast<TVCLaunchWizardView *>(widget))
                delete widget;
        }
    }

    // The catalogue with the given banners for this machine's country and one foreign banner.
    QByteArray catalogue(const QJsonArray &banners) const
    {
        QJsonObject list{{QStringLiteral("ZZ"),
                          QJsonArray{QJsonObject{{"bannerUrl", m_server.urlString("/img/foreign.svg")}}}}};
        if (!banners.isEmpty())
            list.insert(m_country, banners);
        return QJsonDocument(QJsonObject{{"launcherBanner", QJsonObject{{"bannerList", list}}}}).toJson();
    }

    int requestsTo(const QByteArray &suffix) const
    {
        int count = 0;
        for (const RecordedRequest &request : m_server.requests())
            count += request.path.endsWith(suffix) ? 1 : 0;
        return count;
    }

private slots:
    void initTestCase()
    {
        tvc_frontend_set_callbacks_internal(&m_stub);
        QVERIFY(m_server.start() != 0);
        m_country = tvc_get_current_country_short_str().toUpper();
        writeServices(m_server.urlString(QString()));
    }

    void init()
    {
        m_server.clear();
        QDir(userPath(QStringLiteral("Cache"))).removeRecursively();
        m_server.route("GET", "/talvo_pc/talvo-sync-api/pc-banner", HttpTestResponse::json(catalogue({})));
        m_server.route("GET", "/talvo_pc/sync-api/pc-banner", HttpTestResponse::json(catalogue({})));
    }

    void cleanupTestCase()
    {
        dropWizard();
    }

    // What the schedule card shows for each message of the channel side.
    void scheduleMessages_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QJsonObject>("msg");
        QTest::addColumn<QString>("title");  // start of the shown title
        QTest::addColumn<QString>("colour"); // of the time; empty: no bottom line
        QTest::addColumn<bool>("loading");

        const qint64 now = QDateTime::currentSecsSinceEpoch();
        const QString longTitle = QStringLiteral("Evening show ").repeated(20);
        QTest::newRow("today, yellow") << 1
                                       << QJsonObject{{"channel_name", "twitch"}, {"time_stamp", now}, {"display_name", longTitle}}
                                       << QStringLiteral("Evening show") << QStringLiteral("#EFFC35") << false;
        QTest::newRow("tomorrow, grey")
            << 1 << QJsonObject{{"channel_name", "twitch"}, {"time_stamp", now + 86400}, {"display_name", "Tomorrow"}}
            << QStringLiteral("Tomorrow") << QStringLiteral("#BABABA") << false;
        QTest::newRow("no schedule") << 1 << QJsonObject() << QStringLiteral("WizardView.NoSchedule") << QString() << false;
        QTest::newRow("error") << 1 << QJsonObject{{"error_string", "boom"}} << QStringLiteral("WizardView.ScheduleError")
                               << QString() << false;
        QTest::newRow("loading") << 5 << QJsonObject{{"talvo_state", 0}} << QStringLiteral("<p style=\"color:#BABABA;\">")
                                 << QString() << true;
    }

    void scheduleMessages()
    {
        QFETCH(int, type);
        QFETCH(QJsonObject, msg);
        QFETCH(QString, title);
        QFETCH(QString, colour);
        QFETCH(bool, loading);

        TVCLaunchWizardView *wizard = freshWizard();
        TVCWizardInfoView *card = wizard->scheduleCard();
        tvc::test::ModalAnswerer alerts;
        wizard->receiveMessage(message(type, msg));

        QLabel *info = label(card, "infoLabel");
        QVERIFY2(info->text().startsWith(title), qPrintable(info->text()));
        QCOMPARE(label(card, "timeLabel")->text().contains(colour), true);
        QCOMPARE(info->isEnabled(), !colour.isEmpty());
        QCOMPARE(card->findChild<QFrame *>(QStringLiteral("infoFrame"))->isVisibleTo(card), !colour.isEmpty());
        QCOMPARE(label(card, "loading")->isVisibleTo(card), loading);
        QCOMPARE(card->loadingTimer()->isActive(), loading);
        if (!colour.isEmpty()) {
            QCOMPARE(label(card, "tipLabel")->text(), ChannelData::translatePlatformName(QStringLiteral("twitch")));
            // The title is elided to the card's scaled 436 pixels.
            QVERIFY(info->fontMetrics().horizontalAdvance(info->text()) <= TVCDpiHelper::calculate(wizard, 436));
        }
        // Loading ends with a state message other than 0; the texts stay.
        wizard->receiveMessage(message(5, QJsonObject{{"talvo_state", 1}}));
        QVERIFY(!label(card, "loading")->isVisibleTo(card));
        QVERIFY(info->text().startsWith(title));
        QVERIFY(alerts.texts.isEmpty());
    }

    // The error box shows only after the user's own refresh while the window is visible; the
    // flag stays set through a success.
    void errorAlertAfterRefresh()
    {
        TVCLaunchWizardView *wizard = freshWizard();
        QSignalSpy refresh(wizard, &TVCLaunchWizardView::sigTryGetScheduleList);
        tvc::test::ModalAnswerer alerts;
        wizard->show();
        const QJsonObject error{{"error_string", "boom"}};
        wizard->receiveMessage(message(1, error));
        QVERIFY(alerts.texts.isEmpty());

        wizard->scheduleCard()->findChild<QPushButton *>(QStringLiteral("refreshBtn"))->click();
        QTRY_COMPARE(refresh.count(), 1);
        wizard->receiveMessage(message(1, QJsonObject())); // a success keeps the flag
        wizard->receiveMessage(message(1, error));
        QCOMPARE(alerts.texts.size(), 1);
        // Cleared by the box: the next error changes only the card.
        wizard->receiveMessage(message(1, error));
        QCOMPARE(alerts.texts.size(), 1);

        // Hidden: no box even after a refresh.
        wizard->scheduleCard()->findChild<QPushButton *>(QStringLiteral("refreshBtn"))->click();
        QTRY_COMPARE(refresh.count(), 2);
        wizard->hide();
        wizard->receiveMessage(message(1, error));
        QCOMPARE(alerts.texts.size(), 1);
    }

    // The newest dump information file is shown and every one is deleted; an empty context
    // hides the notice and logs it; a crash message shows it too.
    void crashNotice()
    {
        dropWizard(); // its end would delete the files below
        const QString folder = TVCLaunchWizardView::dumpFolder();
        const qint64 stamp = QDateTime(QDate(2026, 3, 4), QTime(5, 6)).toMSecsSinceEpoch();
        writeFile(folder + "/dumpInfo-old", R"({"location":"old place","context":"old crash","timestamp":1})");
        QFile old(folder + "/dumpInfo-old");
        QVERIFY(old.open(QIODevice::ReadWrite));
        QVERIFY(old.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
        old.close();
        writeFile(folder + "/dumpInfo-new",
                  QJsonDocument(QJsonObject{{"location", "Render thread"}, {"context", "signal 11"},
                                            {"timestamp", QString::number(stamp)}})
                      .toJson());
        writeFile(folder + "/other.dmp", "core");

        TVCLaunchWizardView *wizard = freshWizard();
        TVCWizardInfoView *alert = wizard->alertCard();
        QCOMPARE(alert->objectName(), QStringLiteral("alertView"));
        QVERIFY(alert->isVisibleTo(wizard));
        QCOMPARE(label(alert, "infoLabel")->text(), QStringLiteral("Render thread\nsignal 11"));
        QCOMPARE(label(alert, "tipLabel")->text(), TVCLaunchWizardView::dateText(QDateTime::fromMSecsSinceEpoch(stamp)));
        QCOMPARE(wizard->property("type").toString(), QStringLiteral("alert"));
        QCOMPARE(QDir(folder).entryList({"dumpInfo*"}, QDir::Files), QStringList());
        QVERIFY(QFile::exists(folder + "/other.dmp"));

        tvc::test::LogCapture log;
        writeFile(folder + "/dumpInfo-3", "{}");
        wizard->receiveMessage(message(6, QJsonObject{{"location", "somewhere"}, {"context", ""}}));
        QVERIFY(!alert->isVisibleTo(wizard));
        QCOMPARE(wizard->property("type").toString(), QStringLiteral("normal"));
        QVERIFY(log.contains(QStringLiteral("dump info file not found"), "WizardView"));
        QCOMPARE(QDir(folder).entryList({"dumpInfo*"}, QDir::Files), QStringList());

        wizard->receiveMessage(message(6, QJsonObject{{"location", "GPU"}, {"context", "lost device"}, {"timestamp", 5}}));
        QVERIFY(alert->isVisibleTo(wizard));
        // The window's end also deletes them.
        writeFile(folder + "/dumpInfo-4", "{}");
        delete wizard;
        QVERIFY(!QFile::exists(folder + "/dumpInfo-4"));
    }

    // The first show comes a second later, centred on the main view, with the user's name; with a
    // modal dialog open the main view is raised after it. Only the first call shows.
    void firstShowCentredOnMainView()
    {
        QWidget mainView;
        mainView.setGeometry(100, 100, 1200, 900);
        mainView.show();
        m_stub.mainView = &mainView;
        QDialog modal;
        tvc_push_modal_view(&modal);
        tvc::test::LogCapture log;

        TVCLaunchWizardView *wizard = freshWizard();
        QElapsedTimer clock;
        clock.start();
        wizard->firstShow(&mainView);
        QTRY_VERIFY(wizard->isVisible());
        QVERIFY(clock.elapsed() >= 990);
        QCOMPARE(label(wizard, "nickNameLabel")->text(), QStringLiteral("Hello!")); // no name: no comma
        QVERIFY(!label(wizard, "userThumbnailLabel")->pixmap(Qt::ReturnByValue).isNull());
        QCOMPARE(wizard->size(), TVCDpiHelper::calculate(wizard, QSize(650, 660)));
        QVERIFY((wizard->geometry().center() - mainView.geometry().center()).manhattanLength() <= 2);
        QVERIFY(log.contains(QStringLiteral("check stack"), "WizardView"));

        wizard->hideView();
        wizard->firstShow(&mainView);
        QTest::qWait(1300);
        QVERIFY(!wizard->isVisible());
        wizard->singletonWakeup();
        QVERIFY(wizard->isVisible());

        tvc_pop_modal_view(&modal);
        m_stub.mainView = nullptr;
        delete wizard;
    }

    // The FAQ card opens the configured site with the web-page language; the blog, not
    // configured, opens nothing.
    void linkCards()
    {
        writeServices(m_server.urlString(QString()), QStringLiteral("http://127.0.0.1:9/site"));
        TVCLaunchWizardView *wizard = freshWizard();
        tvc::test::UrlCatcher urls;
        tvc::test::LogCapture log;
        const QList<TVCWizardInfoView *> cards = wizard->findChildren<TVCWizardInfoView *>(QStringLiteral("buttonInfoView"));
        QCOMPARE(cards.size(), 2);
        for (TVCWizardInfoView *card : cards)
            card->click();
        QCOMPARE(urls.urls, QList<QUrl>{QUrl(QStringLiteral("http://127.0.0.1:9/site/en_us/faq/faq.html?app=pcapp"))});
        QVERIFY(log.contains(QStringLiteral("TalvoBlogUrl"), "WizardView"));
        writeServices(m_server.urlString(QString()));
    }

    // Only this country's banners are fetched; two URLs with one file name share a file; a name
    // that would leave the cache stays inside; a click on a banner with a web link opens it, a
    // file link opens nothing; once a batch succeeded no more requests follow.
    void bannersOfTheCountry()
    {
        const QByteArray escape = "/img/%2F..%2F..%2Fescaped.svg";
        m_server.route("GET", "/a/same.svg", HttpTestResponse::ok(svg("#ff0000")));
        m_server.route("GET", "/b/same.svg", HttpTestResponse::ok(svg("#00ff00")));
        // However the client spells the escaped name on the wire.
        m_server.setHandler([](const RecordedRequest &request) {
            return request.path.contains("escaped.svg") ? HttpTestResponse::ok(svg("#0000ff")) : HttpTestResponse::notFound();
        });
        m_server.route("GET", "/img/foreign.svg", HttpTestResponse::ok(svg("#000000")));
        const QJsonArray banners{
            QJsonObject{{"bannerUrl", m_server.urlString("/a/same.svg")}},
            // The link of a shared file is the last banner's.
            QJsonObject{{"bannerUrl", m_server.urlString("/b/same.svg")}, {"bannerClickLinkUrl", "file:///etc/passwd"}},
            QJsonObject{{"bannerUrl", m_server.urlString(QString::fromLatin1(escape))},
                        {"bannerClickLinkUrl", "https://talvo.test/a"}},
            QJsonObject{{"bannerUrl", ""}}};
        m_server.route("GET", "/talvo_pc/talvo-sync-api/pc-banner", HttpTestResponse::json(catalogue(banners)));
        m_server.route("GET", "/talvo_pc/sync-api/pc-banner", HttpTestResponse::json(catalogue(banners)));

        TVCLaunchWizardView *wizard = freshWizard();
        const QString cache = userPath(QStringLiteral("Cache/Banner"));
        QTRY_COMPARE_WITH_TIMEOUT(wizard->bannerPages()->count(), 3, 15000);
        QTRY_VERIFY_WITH_TIMEOUT(!wizard->pageImages().contains(QStringLiteral(":/images/wizard/img-banner-default.svg")),
                                 15000);
        QStringList images = wizard->pageImages();
        images.sort();
        QCOMPARE(images.count(cache + "/same.svg"), 2);
        QCOMPARE(QDir(cache).entryList(QDir::Files).size(), 2);
        for (const QString &image : images)
            QCOMPARE(QFileInfo(image).absolutePath(), cache);
        QVERIFY(!QFile::exists(userPath(QStringLiteral("escaped.svg"))));
        QVERIFY(!QFile::exists(TestEnvironment::userFolder() + "/../escaped.svg"));
        QCOMPARE(requestsTo("foreign.svg"), 0);

        // The page of the banner with a web link opens it; a file link opens nothing.
        tvc::test::UrlCatcher urls;
        for (int i = 0; i < wizard->bannerPages()->count(); ++i)
            QTest::mouseClick(wizard->bannerPages()->widget(i), Qt::LeftButton);
        QTRY_COMPARE(urls.urls, QList<QUrl>{QUrl(QStringLiteral("https://talvo.test/a"))});

        // Several pages: the arrows work and wrap.
        auto *left = wizard->findChild<QPushButton *>(QStringLiteral("leftButton"));
        QVERIFY(left->isEnabled());
        wizard->bannerPages()->setCurrentIndex(0);
        left->click();
        QCOMPARE(wizard->bannerPages()->currentIndex(), 2);

        const int catalogueRequests = requestsTo("pc-banner");
        QVERIFY(catalogueRequests >= 1);
        QTest::qWait(10500); // one retry tick: silence once all banners are in
        QCOMPARE(requestsTo("pc-banner"), catalogueRequests);
        delete wizard;
    }

    // A catalogue without this country's banners keeps the default image, with its arrows off, and
    // asks again at once, but only once before the retry tick.
    void noBannerForTheCountry()
    {
        TVCLaunchWizardView *wizard = freshWizard();
        QTRY_COMPARE(requestsTo("pc-banner"), 2);
        QCOMPARE(wizard->pageImages(), QStringList{QStringLiteral(":/images/wizard/img-banner-default.svg")});
        QTest::qWait(1000);
        QCOMPARE(requestsTo("pc-banner"), 2);
        auto *left = wizard->findChild<QPushButton *>(QStringLiteral("leftButton"));
        auto *right = wizard->findChild<QPushButton *>(QStringLiteral("rightButton"));
        QVERIFY(!left->isEnabled() && !right->isEnabled());
        QVERIFY(!left->property("isOn").toBool());
        QTRY_VERIFY_WITH_TIMEOUT(requestsTo("pc-banner") >= 3, 15000); // the tick asks again
        delete wizard;
    }

    // A failing image drops out of its batch; the catalogue is asked again every 10 s until one
    // batch succeeds entirely, then nothing more.
    void failingImageRetried()
    {
        auto imageCalls = std::make_shared<std::atomic<int>>(0);
        m_server.route("GET", "/img/flaky.svg", [imageCalls](const RecordedRequest &) {
            return ++*imageCalls < 2 ? HttpTestResponse(500) : HttpTestResponse::ok(svg("#ffffff"));
        });
        m_server.route("GET", "/img/good.svg", HttpTestResponse::ok(svg("#888888")));
        const QJsonArray banners{QJsonObject{{"bannerUrl", m_server.urlString("/img/flaky.svg")}},
                                 QJsonObject{{"bannerUrl", m_server.urlString("/img/good.svg")}}};
        // The image requests made when the next catalogue request comes, once armed.
        auto armed = std::make_shared<std::atomic<bool>>(false);
        auto imagesAtNextCatalogue = std::make_shared<std::atomic<int>>(-1);
        const auto catalogueRoute = [imageCalls, armed, imagesAtNextCatalogue,
                                     body = catalogue(banners)](const RecordedRequest &) {
            if (armed->exchange(false))
                *imagesAtNextCatalogue = imageCalls->load();
            return HttpTestResponse::json(body);
        };
        m_server.route("GET", "/talvo_pc/talvo-sync-api/pc-banner", catalogueRoute);
        m_server.route("GET", "/talvo_pc/sync-api/pc-banner", catalogueRoute);

        TVCLaunchWizardView *wizard = freshWizard();
        const QString cache = userPath(QStringLiteral("Cache/Banner"));
        QTRY_COMPARE(wizard->pageImages().value(0), cache + "/good.svg");
        QCOMPARE(requestsTo("flaky.svg"), 1);
        // A notice that answers no request of this window (an earlier window's) is not read: the
        // images are asked again only after the next tick's catalogue.
        *armed = true;
        emit TVCResourceManager::instance()->bannerJsonDownloaded();
        QTRY_VERIFY_WITH_TIMEOUT(*imagesAtNextCatalogue >= 0, 15000);
        QCOMPARE(imagesAtNextCatalogue->load(), 1);
        // That batch succeeds.
        QTRY_VERIFY_WITH_TIMEOUT(wizard->pageImages().contains(cache + "/flaky.svg"), 25000);
        QCOMPARE(requestsTo("flaky.svg"), 2);
        QCOMPARE(wizard->bannerPages()->count(), 2);
        const int requests = requestsTo("pc-banner");
        QVERIFY(requests >= 2);
        QTest::qWait(10500);
        QCOMPARE(requestsTo("pc-banner"), requests);
        delete wizard;
    }

    // The local services program serves the catalogue and our banners to a signed request.
    void bannersOfTheLocalServices()
    {
        tvc::test::ServicesStandIn services;
        QVERIFY2(services.start(), qPrintable(services.error()));
        QVERIFY(services.writeServiceSettings(userPath(QStringLiteral("services.ini"))));
        TVCLaunchWizardView *wizard = freshWizard();
        QTRY_COMPARE_WITH_TIMEOUT(wizard->bannerPages()->count(), 3, 15000);
        QTRY_VERIFY(!wizard->pageImages().contains(QStringLiteral(":/images/wizard/img-banner-default.svg")));
        for (const QString &image : wizard->pageImages())
            QVERIFY2(QFileInfo(image).size() > 0, qPrintable(image));
        const QList<QJsonObject> asked = services.requestsTo(QStringLiteral("/talvo_pc/talvo-sync-api/pc-banner"))
                                         + services.requestsTo(QStringLiteral("/talvo_pc/sync-api/pc-banner"));
        QVERIFY(!asked.isEmpty());
        QVERIFY(asked.first().value(QStringLiteral("signatureOk")).toBool());
        delete wizard;
        writeServices(m_server.urlString(QString()));
    }
};

TVC_TEST_MAIN_APP(tvc::Application<QApplication>, TestLaunchWizard)

#include "tst_launch_wizard.moc"
