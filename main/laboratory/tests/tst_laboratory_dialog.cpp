// The laboratory dialog and its install box with real widgets: switching labs on through a real
// download, the results of the install box, a declined restart on either side, a lab too new for the program
// and the messages between the dialog and a lab's detail page.
#include "LabPackage.h"
#include "TVCLaboratory.h"
#include "TVCLaboratoryInstallView.h"
#include "TVCLaboratoryManage.h"

#include "FrontendStub.h"
#include "HttpTestServer.h"
#include "TestEnvironment.h"
#include "application.h"
#include "TestWait.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QtTest>

using namespace labtest;
using tvc::test::HttpTestResponse;
using tvc::test::HttpTestServer;
using tvc::test::waitFor;

namespace {

// Answers the modal windows as they open: the install box with its install button (or closes
// it), every alert or question with the given button; keeps the texts it saw.
class ModalDriver : public QObject {
public:
    bool installClicks = true;
    QDialogButtonBox::StandardButton answer = QDialogButtonBox::Ok;
    QStringList seen;

    ModalDriver()
    {
        connect(&m_timer, &QTimer::timeout, this, [this] { step(); });
        m_timer.start(20);
    }

private:
    void step()
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || modal == m_handled)
            return;
        if (auto *install = qobject_cast<TVCLaboratoryInstallView *>(modal)) {
            m_handled = modal;
            seen << QStringLiteral("install");
            if (installClicks)
                install->startInstall();
            else
                install->reject();
            return;
        }
        QString text;
        for (QLabel *label : modal->findChildren<QLabel *>())
            text += label->text() + QLatin1Char(' ');
        seen << text.simplified();
        for (QDialogButtonBox *box : modal->findChildren<QDialogButtonBox *>()) {
            if (QAbstractButton *button = box->button(answer)) {
                button->click();
                return;
            }
        }
        if (auto *dialog = qobject_cast<QDialog *>(modal))
            dialog->reject();
    }

    QTimer m_timer;
    QPointer<QWidget> m_handled;
};

} // namespace

class TestLaboratoryDialog : public QObject {
    Q_OBJECT

private:
    TVCLaboratoryManage *m = TVCLaboratoryManage::instance();
    HttpTestServer m_server;
    tvc::test::FrontendStub m_stub;
    QTemporaryDir m_program;

    void startWith(const QList<QJsonObject> &labs)
    {
        m->resetForTest();
        QDir(userPath("laboratory")).removeRecursively();
        QVERIFY(writeFile(userPath("library/library_policy_pc/Laboratory.json"), catalogue(labs)));
        m->initLaboratoryData();
        m_stub.laboratoryCalls.clear();
    }

    QJsonObject zipLab(const QString &id, bool openRestart = false)
    {
        QJsonObject lab = labEntry(id, "ZIPType", "1.0", m_server.urlString("/labs/" + id + ".zip"));
        lab.insert("openRestart", openRestart);
        const QString zip = m_program.filePath(id + ".zip");
        writeZip(zip, {{id.toUtf8() + "/index.html", "page"}});
        m_server.route("GET", "/labs/" + id.toUtf8() + ".zip", HttpTestResponse::ok(readAll(zip)));
        return signedFor(lab, readAll(zip));
    }

    static QPushButton *openButton(TVCLaboratory &dialog)
    {
        return dialog.findChild<QPushButton *>(QStringLiteral("openButton"));
    }

    static bool isOn(TVCLaboratory &dialog)
    {
        return openButton(dialog)->property("selected").toBool();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_server.start() > 0);
        m->setProgramFolderForTest(m_program.path());
        tvc_frontend_set_callbacks_internal(&m_stub);
    }

    void noLabChosen()
    {
        startWith({zipLab("one"), zipLab("two")});
        TVCLaboratory dialog;
        dialog.show();
        QVERIFY(dialog.currentLabId().isEmpty());
        QCOMPARE(dialog.findChild<QStackedWidget *>("stackedWidget")->currentIndex(), 0);
        QVERIFY(openButton(dialog)->isHidden());
        QCOMPARE(dialog.content()->findChild<QLabel *>("titleLabel")->text(), QStringLiteral("laboratory.default.title"));
        QVERIFY(dialog.selectLab("two"));
        QCOMPARE(dialog.content()->findChild<QLabel *>("titleLabel")->text(), QStringLiteral("two title"));
        QVERIFY(!openButton(dialog)->isHidden());
        QVERIFY(!isOn(dialog));
    }

    void installResults_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("warning");
        QTest::newRow("1000 installed") << "ok" << 1000 << QString();
        QTest::newRow("1001 network") << "404" << 1001 << "laboratory.item.open.network.failed.text";
        QTest::newRow("1002 other") << "broken" << 1002 << "laboratory.item.open.other.reason.failed.text";
        QTest::newRow("0 closed") << "closed" << 0 << QString();
    }

    void installResults()
    {
        QFETCH(QString, answer);
        QFETCH(int, result);
        QFETCH(QString, warning);
        startWith({zipLab("lab")});
        if (answer == QLatin1String("404")) {
            m_server.clearRoutes();
            m_server.route("GET", "/labs/lab.zip", HttpTestResponse::notFound());
        } else if (answer == QLatin1String("broken")) {
            m_server.clearRoutes();
            m_server.route("GET", "/labs/lab.zip", HttpTestResponse::ok("not a zip"));
        }
        TVCLaboratory dialog;
        dialog.show();
        QVERIFY(dialog.selectLab("lab"));
        ModalDriver driver;
        driver.installClicks = answer != QLatin1String("closed");
        openButton(dialog)->click();
        QCOMPARE(driver.seen.value(0), QStringLiteral("install"));
        QCOMPARE(isOn(dialog), result == 1000);
        QCOMPARE(m->getLabUseState("lab"), result == 1000);
        QCOMPARE(!m->getDownloadRecord("lab").isEmpty(), result == 1000);
        if (warning.isEmpty())
            QCOMPARE(driver.seen.size(), 1);
        else
            QVERIFY2(driver.seen.value(1).contains(warning), qPrintable(driver.seen.join('|')));
        QCOMPARE(m_stub.laboratoryCalls, result == 1000 ? QStringList{"click lab 1"} : QStringList());

        if (result == 1000) {
            // Off and on again: no new download, the switch follows.
            m_server.clear();
            openButton(dialog)->click();
            QVERIFY(!isOn(dialog));
            QVERIFY(!m->getLabUseState("lab"));
            openButton(dialog)->click();
            QVERIFY(isOn(dialog));
            QCOMPARE(m_server.requestCount(), 0);
        }
    }

    void declinedRestartStaysOff()
    {
        startWith({zipLab("lab", true)});
        TVCLaboratory dialog;
        dialog.show();
        QVERIFY(dialog.selectLab("lab"));
        ModalDriver driver;
        driver.answer = QDialogButtonBox::No;
        openButton(dialog)->click();
        QCOMPARE(driver.seen.value(0), QStringLiteral("install"));
        QVERIFY2(driver.seen.value(1).contains("laboratory.item.install.finished.restartapp.content"),
                 qPrintable(driver.seen.join('|')));
        QVERIFY(!m->getDownloadRecord("lab").isEmpty()); // installed
        QVERIFY(!isOn(dialog));
        QVERIFY(!m->getLabUseState("lab"));
        // Installed now: the next click asks the plain restart question, and No keeps it off.
        openButton(dialog)->click();
        QVERIFY2(driver.seen.last().contains("laboratory.item.open.restart.text"), qPrintable(driver.seen.join('|')));
        QVERIFY(!m->getLabUseState("lab"));
    }

    void declinedCloseRestartStaysOn()
    {
        QJsonObject lab = zipLab("lab");
        lab.insert("closeRestart", true);
        startWith({lab});
        TVCLaboratory dialog;
        dialog.show();
        QVERIFY(dialog.selectLab("lab"));
        ModalDriver driver;
        openButton(dialog)->click();
        QVERIFY(isOn(dialog));
        driver.answer = QDialogButtonBox::No;
        openButton(dialog)->click();
        QVERIFY2(driver.seen.last().contains("laboratory.item.close.restart.text"), qPrintable(driver.seen.join('|')));
        QVERIFY(isOn(dialog));
        QVERIFY(m->getLabUseState("lab"));
    }

    void tooNewLabIsStoredOff()
    {
        QJsonObject lab = zipLab("new");
        lab.insert("talvoVersion", "9.0");
        startWith({lab});
        QDir().mkpath(userPath("laboratory"));
        QVERIFY(writeFile(userPath("laboratory/downloadLab.json"),
                          "[{\"id\":\"new\",\"name\":\"n\",\"type\":\"ZIPType\",\"version\":\"1.0\",\"useState\":true}]"));
        m->resetForTest();
        m->initLaboratoryData();
        QVERIFY(m->getLabUseState("new"));
        TVCLaboratory dialog;
        dialog.show();
        QVERIFY(dialog.selectLab("new"));
        QVERIFY(!openButton(dialog)->isEnabled());
        QVERIFY(!isOn(dialog));
        QVERIFY(!m->getLabUseState("new"));
    }

    void detailPageMessages()
    {
        startWith({zipLab("lab"), zipLab("other")});
        TVCLaboratory dialog;
        dialog.show();
        QVERIFY(dialog.selectLab("lab"));
        QCOMPARE(dialog.buttonStateMessage(), (QJsonObject{{"data", QJsonObject{{"action", "disableButton"}}}}));
        ModalDriver driver;
        openButton(dialog)->click();
        QVERIFY(isOn(dialog));
        QCOMPARE(dialog.buttonStateMessage(), (QJsonObject{{"data", QJsonObject{{"action", "enableButton"}}}}));
        // Another lab's state does not touch the shown one.
        dialog.updateOpenButtonState("other", false);
        QVERIFY(isOn(dialog));
        // The page's button reaches the studio's hook.
        m_stub.laboratoryCalls.clear();
        dialog.onDetailPageMessage(QJsonObject{{"page", "remoteChat"}, {"action", "clickButton"}, {"info", "openRemoteChat"}});
        QCOMPARE(m_stub.laboratoryCalls, QStringList{"page remoteChat clickButton openRemoteChat"});
    }
};

TVC_TEST_MAIN_APP(tvc::Application<QApplication>, TestLaboratoryDialog)
#include "tst_laboratory_dialog.moc"
