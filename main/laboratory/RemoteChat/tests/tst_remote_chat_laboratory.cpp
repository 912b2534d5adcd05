// The remote chat opened as a user opens it: the local services' lab catalogue, the detail page
// installed from its signed package, the laboratory dialog showing it in the real embedded
// browser, the lab switched on there (downloaded and installed from the services), and the
// page's own button clicked.
#include "RemoteChatFixture.h"
#include "TVCLaboratory.h"
#include "TVCLaboratoryInstallView.h"
#include "TVCLaboratoryItem.h"
#include "TVCLaboratoryManage.h"
#include "TVCRemoteChatManage.h"
#include "TVCRemoteChatWebSocketServer.h"
#include "TVCStudioAPI.h"

#include "ServicesStandIn.h"
#include "application.h"
#include "TestEnvironment.h"
#include "TestWait.h"
#include "WebPageScript.h"
#include "frontkit-interface.h"
#include "libwebview.h"

#include <QApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPushButton>
#include <QTimer>
#include <QWebEngineView>
#include <QtTest>

using namespace remote_chat_test;
using tvc::test::runPageScript;
using tvc::test::waitFor;

namespace {

constexpr int kPageMs = 30000;

// Presses the install box's button when it opens.
class InstallClicker : public QObject {
public:
    InstallClicker()
    {
        connect(&m_timer, &QTimer::timeout, this, [] {
            if (auto *install = qobject_cast<TVCLaboratoryInstallView *>(QApplication::activeModalWidget()))
                install->startInstall();
        });
        m_timer.start(20);
    }

private:
    QTimer m_timer;
};

QByteArray fetch(const QString &url)
{
    QNetworkAccessManager network;
    QNetworkReply *reply = network.get(QNetworkRequest(QUrl(url)));
    waitFor([reply] { return reply->isFinished(); }, kPageMs);
    const QByteArray body = reply->error() == QNetworkReply::NoError ? reply->readAll() : QByteArray();
    delete reply;
    return body;
}

} // namespace

class TestRemoteChatLaboratory : public QObject {
    Q_OBJECT

    tvc::test::ServicesStandIn m_services;
    TVCLaboratoryManage *m = TVCLaboratoryManage::instance();
    const QString m_id = TVCNetUrlValues::LABORATORY_REMOTECHAT_ID_ACT;

private slots:
    void initTestCase()
    {
        QVERIFY2(m_services.start(), qPrintable(m_services.error()));
        const QByteArray catalogue = fetch(m_services.baseUrl() + QStringLiteral("/res/labs/Laboratory.json"));
        QVERIFY(catalogue.contains("detailPackage"));
        QVERIFY(writeFile(userPath(QStringLiteral("library/library_policy_pc/Laboratory.json")), catalogue));
        TVCStudioAPI::Create(nullptr);
        QVERIFY(tvc::browser::init(QStringLiteral("en-US")));
        // The engine in use, as the studio's own pages have it long before the user opens the
        // laboratory: a page made while the engine's cookie store still loads takes its first
        // address after the caller's next one.
        std::unique_ptr<tvc::browser::BrowserWidget> first(
            tvc::browser::newBrowserWidget(tvc::browser::Params().url(QStringLiteral("data:text/html,ready")), [](int) {}));
        QVERIFY(first);
        first->show();
        QVERIFY(waitFor([&] { return runPageScript(first.get(), "document.readyState").toString() == "complete"; }, kPageMs));
        TVCRemoteChatManage::instance()->setBindAddress(QStringLiteral("127.0.0.1"));
    }

    void cleanupTestCase()
    {
        TVCRemoteChatManage::instance()->closeRemoteChat();
        m_services.stop();
    }

    void openedFromTheLaboratoryPage()
    {
        // The start: the detail page's package comes with the files the page loads.
        m->initLaboratoryData();
        m->checkDownloadedLabs();
        QVERIFY(waitFor([this] { return !m->isLabDetailPageBusy(m_id); }, kPageMs));
        const QString page = m->getLabDetailPagePath(m_id);
        QVERIFY2(QFileInfo(page).isFile(), qPrintable(page));
        for (const char *file : {"labDetail.js", "labDetail.css"})
            QVERIFY2(QFileInfo(QFileInfo(page).absolutePath() + QLatin1Char('/') + QLatin1String(file)).isFile(), file);

        // The laboratory as the user opens it, the lab chosen in its list once it shows.
        TVCLaboratory dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        TVCLaboratoryItem *item = nullptr;
        for (TVCLaboratoryItem *each : dialog.findChildren<TVCLaboratoryItem *>())
            item = each->labId() == m_id ? each : item;
        QVERIFY(item);
        QTest::mouseClick(item, Qt::LeftButton);
        QCOMPARE(dialog.currentLabId(), m_id);
        // The page with its style and its script, its button off while the lab is off.
        QVERIFY(waitFor([&] {
            return runPageScript(&dialog, "location.protocol + document.readyState").toString() == "file:complete";
        }, kPageMs));
        QVERIFY(runPageScript(&dialog, "location.pathname").toString().endsWith("/DetailPage/remoteChatDetail/remoteChatDetail.html"));
        QCOMPARE(runPageScript(&dialog, "getComputedStyle(document.getElementById('open')).borderRadius").toString(),
                 QStringLiteral("3px"));
        const QString disabled = QStringLiteral("document.getElementById('open').disabled");
        QCOMPARE(runPageScript(&dialog, disabled).toBool(), true);

        // Switched on: the lab is downloaded from the services, and the page's button comes on.
        InstallClicker clicker;
        dialog.findChild<QPushButton *>(QStringLiteral("openButton"))->click();
        QVERIFY(m->isLabValidForFunction(m_id));
        QVERIFY(waitFor([&] { return runPageScript(&dialog, disabled).toBool() == false; }, kPageMs));

        // The button pressed as a user presses it: the chat opens, its servers run.
        const QVariantList rect =
            runPageScript(&dialog, "(function(){var r=document.getElementById('open').getBoundingClientRect();"
                                   "return [r.left, r.top, r.width, r.height];})()")
                .toList();
        QCOMPARE(rect.size(), 4);
        const QPoint centre(int(rect.at(0).toDouble() + rect.at(2).toDouble() / 2),
                            int(rect.at(1).toDouble() + rect.at(3).toDouble() / 2));
        TVCRemoteChatManage *chat = TVCRemoteChatManage::instance();
        QVERIFY(!chat->view());
        auto *view = dialog.findChild<QWebEngineView *>();
        QVERIFY(view && view->isVisible());
        QWidget *target = view->focusProxy() ? view->focusProxy() : view;
        QTest::mouseClick(target, Qt::LeftButton, {}, centre);
        QVERIFY(waitFor([chat] { return chat->view() && chat->webSocketServer() && chat->webSocketServer()->isRunning(); },
                        kPageMs));
        Client device;
        QVERIFY(device.open(chat->webSocketServer()->port(), chat->webSocketServer()->token()));
        QVERIFY(waitFor([&] { return !device.messages.isEmpty(); }));
    }
};

TVC_TEST_MAIN_APP(tvc::Application<QApplication>, TestRemoteChatLaboratory)
#include "tst_remote_chat_laboratory.moc"
