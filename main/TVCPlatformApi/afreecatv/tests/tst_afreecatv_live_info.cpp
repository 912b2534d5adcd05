// The AfreecaTV live-info dialog offscreen against the AfreecaTV stand-in: the load into the
// fields, the button order, the 75-character cut with one alert, OK's single save, and how a
// failed load or an expired login closes it.
#include "AfreecaTVStandIn.h"
#include "AfreecaTVTestChannel.h"
#include "ModalAnswerer.h"
#include "TestEnvironment.h"
#include "TestWait.h"

#include "TVCChannelDataAPI.h"
#include "TVCLiveInfoAfreecaTV.h"
#include "TVCPlatformAfreecaTV.h"
#include "TVCPlatformApi.h"
#include "paths.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

using tvc::test::AfreecaTVStandIn;
using tvc::test::ModalAnswerer;
using tvc::test::waitFor;
using Failure = AfreecaTVStandIn::Failure;

Q_DECLARE_METATYPE(Failure)

namespace {

TVCPlatformApi *api()
{
    return TVCPlatformApi::instance();
}

} // namespace

class tst_afreecatv_live_info : public QObject {
    Q_OBJECT

    AfreecaTVStandIn m_afreeca;
    QString m_uuid;
    std::unique_ptr<TVCLiveInfoAfreecaTV> m_dialog;

    TVCPlatformAfreecaTV *platform()
    {
        TVCPlatformAfreecaTV *afreeca = api()->getPlatformAfreecaTV();
        afreeca->setInitData(TVCChannelDataAPI::getInstance()->getChannelInfo(m_uuid));
        return afreeca;
    }

    // The dialog shown (not modal, so the alerts are the modal boxes), once its load answered.
    TVCLiveInfoAfreecaTV *shown()
    {
        m_dialog = std::make_unique<TVCLiveInfoAfreecaTV>(platform());
        m_dialog->show();
        waitFor([this]() { return !m_dialog->getIsLoading(); }, 15000);
        return m_dialog.get();
    }

    template<typename T> T *child(const char *name) const { return m_dialog->findChild<T *>(QLatin1String(name)); }

    // The title as a paste sets it, and the queued check that follows.
    void paste(const QString &text)
    {
        child<QLineEdit>("lineEditTitle")->setText(text);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_afreeca.start(QStringLiteral("rtmp://127.0.0.1:1935/live")));
        QVERIFY(m_afreeca.writeServiceSettings(tvc_get_talvo_subpath(QStringLiteral("services.ini"))));
        QVERIFY(tvc::test::preparePlatformStudio());
        m_uuid = tvc::test::addAfreecaTVChannel();
        QVERIFY(tvc::test::storeSettled());
    }

    void init()
    {
        m_afreeca.clearFailures();
        m_afreeca.setSettings(AfreecaTVStandIn::Settings());
        m_afreeca.server().clear();
        api()->liveStatus = TVCPlatformApi::Normal;
    }

    void cleanup() { m_dialog.reset(); }

    // The page's title and the category path; the category cannot be edited; outside a
    // prepare pass the buttons read OK, Cancel, in one Cancel, OK.
    void loadFillsTheFields()
    {
        TVCLiveInfoAfreecaTV *dialog = shown();
        QVERIFY(dialog->isVisible());
        QCOMPARE(child<QLineEdit>("lineEditTitle")->text(), QStringLiteral("Stand-in broadcast"));
        QCOMPARE(child<QLineEdit>("lineEditCategory")->text(), QStringLiteral("Talk > Cooking"));
        QVERIFY(!child<QLineEdit>("lineEditCategory")->isEnabled());
        QVERIFY(child<QPushButton>("okButton")->isEnabled());
        QVERIFY(child<QPushButton>("okButton")->x() < child<QPushButton>("cancelButton")->x());
        QCOMPARE(platform()->getAlertParent(), dialog);
        m_dialog.reset();
        api()->liveStatus = TVCPlatformApi::PrepareLive;
        shown();
        QVERIFY(child<QPushButton>("cancelButton")->x() < child<QPushButton>("okButton")->x());
    }

    // 80 characters become the first 75 with one alert; spaces only disable OK.
    void titleLimit()
    {
        shown();
        ModalAnswerer alerts;
        const QString title = QString(80, QLatin1Char('x')).replace(0, 1, QStringLiteral("A"));
        paste(title);
        QVERIFY(waitFor([&]() { return alerts.texts.size() == 1; }));
        QCOMPARE(child<QLineEdit>("lineEditTitle")->text(), title.left(75));
        QVERIFY2(alerts.said(QStringLiteral("LiveInfo.Title.Length.Check.arg")), qPrintable(alerts.texts.join('|')));
        paste(QStringLiteral("    "));
        QVERIFY(!child<QPushButton>("okButton")->isEnabled());
        tvc::test::spin(100);
        QCOMPARE(alerts.texts.size(), 1);
    }

    // OK pressed twice sends one post and accepts once; an unchanged title accepts at once.
    void okSavesOnce()
    {
        TVCLiveInfoAfreecaTV *dialog = shown();
        QSignalSpy accepted(dialog, &QDialog::accepted);
        paste(QStringLiteral("Changed title"));
        m_afreeca.server().clear();
        child<QPushButton>("okButton")->click();
        child<QPushButton>("okButton")->click();
        QVERIFY(accepted.wait(15000) || accepted.count() == 1);
        tvc::test::spin(200);
        QCOMPARE(accepted.count(), 1);
        QCOMPARE(m_afreeca.requestsTo(AfreecaTVStandIn::kUpdatePath, "POST").size(), 1);
        QCOMPARE(dialog->result(), int(QDialog::Accepted));

        // OK follows the loaded title by a queued check, which a loaded machine may not have run
        // when the load's answer was handled.
        dialog = shown();
        QVERIFY(waitFor([this]() { return child<QPushButton>("okButton")->isEnabled(); }));
        QSignalSpy again(dialog, &QDialog::accepted);
        m_afreeca.server().clear();
        child<QPushButton>("okButton")->click();
        QCOMPARE(again.count(), 1);
        QCOMPARE(m_afreeca.server().requestCount(), 0);
    }

    // A failed load closes the dialog outside a prepare pass and leaves it open in one; an
    // expired login's alert closes it either way.
    void failedLoad_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<Failure>("failure");
        QTest::addColumn<bool>("open");
        QTest::newRow("failed, normal") << int(TVCPlatformApi::Normal) << Failure::Forbidden << false;
        QTest::newRow("failed, prepare") << int(TVCPlatformApi::PrepareLive) << Failure::Forbidden << true;
        QTest::newRow("expired, prepare") << int(TVCPlatformApi::PrepareLive) << Failure::LoginRedirect << false;
    }
    void failedLoad()
    {
        QFETCH(int, status);
        QFETCH(Failure, failure);
        QFETCH(bool, open);
        api()->liveStatus = status;
        m_afreeca.setFailure("GET", AfreecaTVStandIn::kDashboardPath, failure);
        ModalAnswerer alerts;
        TVCLiveInfoAfreecaTV *dialog = shown();
        QVERIFY(waitFor([&]() { return alerts.texts.size() == 1; }));
        tvc::test::spin(100);
        QCOMPARE(dialog->isVisible(), open);
        if (!open)
            QCOMPARE(dialog->result(), int(QDialog::Rejected));
        QCOMPARE(alerts.texts.size(), 1);
    }
};

TVC_TEST_MAIN_STUDIO(tst_afreecatv_live_info)

#include "tst_afreecatv_live_info.moc"
