#include "TestEnvironment.h"
#include "HttpTestServer.h"
#include "LogCapture.h"
#include "ModalAnswerer.h"
#include "TestWait.h"

#include "LoginUserInfo.h"
#include "TVCAccountViews.h"
#include "TVCApp.h"
#include "file-helpers.h"
#include "paths.h"

#include <QDialogButtonBox>
#include <QJsonDocument>
#include <QLabel>
#include <QTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>

using tvc::test::HttpTestResponse;
using tvc::test::HttpTestServer;

namespace {

const QByteArray kKey = "account-views-key";
const QByteArray kPasswordPath = "/talvo_pc/api/user/password";
const QByteArray kResetPath = "/talvo_pc/api/user/password/reset";
const QString kOld = QStringLiteral("OldSecret#11");
const QString kNew = QStringLiteral("NewSecret#22");

template <typename T>
T *child(QWidget *view, const char *name)
{
    return view->findChild<T *>(QString::fromLatin1(name));
}

void type(QWidget *view, const char *field, const QString &text)
{
    QLineEdit *edit = child<QLineEdit>(view, field);
    edit->clear();
    QTest::keyClicks(edit, text);
}

// An error reply of the gateway; status 0 stands for no answer at all.
HttpTestResponse reply(int status, int code)
{
    if (status == 0)
        return HttpTestResponse::noAnswer();
    return HttpTestResponse::json(QJsonDocument(QJsonObject{{"code", code}}).toJson(), status);
}

} // namespace

class TestAccountViews : public QObject {
    Q_OBJECT

    HttpTestServer m_server;
    tvc::test::LogCapture m_log;

    // Clicks OK and waits for the answer to be handled: OK takes clicks again.
    void clickOkAndWait(QWidget *view, int requests)
    {
        QPushButton *ok = child<QPushButton>(view, "okBtn");
        ok->click();
        QVERIFY(ok->signalsBlocked());
        QVERIFY(m_server.waitForRequests(requests));
        QVERIFY(tvc::test::waitFor([ok] { return !ok->signalsBlocked(); }, 30000));
    }

    void verifyNoPasswordInUnflaggedLines()
    {
        for (const auto &record : m_log.records()) {
            if (record.kr)
                continue;
            const QString json = QString::fromStdString(record.json);
            QVERIFY2(!json.contains(kOld) && !json.contains(kNew), record.json.c_str());
        }
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_server.start());
        QSettings services(tvc_get_talvo_subpath(QStringLiteral("services.ini")), QSettings::IniFormat);
        services.setValue("Services/GatewayAddress", m_server.urlString(QString()));
        services.setValue("Services/GatewayKey", QString::fromLatin1(kKey));
        services.setValue("Services/ChangePasswordUrl", QStringLiteral("%1/talvo_pc/api/user/password"));
        services.setValue("Services/EmailForgottenUrl", QStringLiteral("%1/talvo_pc/api/user/password/reset"));
        services.sync();
        QVERIFY(tvc_write_json_cbor(tvc_get_talvo_subpath(QStringLiteral("user/cache")),
                                    QJsonObject{{"token", "user-token"}, {"email", "ann@example.test"}, {"extra", 7}}));
    }

    void init()
    {
        m_server.clear();
        m_server.clearRoutes();
    }

    void okFollowsBothPasswordFields()
    {
        TVCChangePasswordView view;
        QPushButton *ok = child<QPushButton>(&view, "okBtn");
        QCOMPARE(ok->isEnabled(), false);
        QCOMPARE(ok->property("status"), QVariant(false));
        type(&view, "currentPasswordLineEdit", kOld);
        QVERIFY(!ok->isEnabled());
        type(&view, "newPasswordLineEdit", kNew);
        QVERIFY(ok->isEnabled());
        QCOMPARE(ok->property("status"), QVariant(true));
        QTest::keyClick(child<QLineEdit>(&view, "currentPasswordLineEdit"), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(child<QLineEdit>(&view, "currentPasswordLineEdit"), Qt::Key_Backspace);
        QVERIFY(!ok->isEnabled());
        QCOMPARE(ok->property("status"), QVariant(false));

        // The show/hide button of the field.
        auto *field = child<LoginPasswordLineEdit>(&view, "newPasswordLineEdit");
        auto *state = field->findChild<QPushButton *>(QStringLiteral("stateButton"));
        QCOMPARE(field->echoMode(), QLineEdit::Password);
        state->click();
        QCOMPARE(field->echoMode(), QLineEdit::Normal);
        QCOMPARE(state->property("password").toString(), QStringLiteral("false"));
        state->click();
        QCOMPARE(field->echoMode(), QLineEdit::Password);
        QCOMPARE(state->property("password").toString(), QStringLiteral("true"));
    }

    void invalidNewPasswordSendsNothing()
    {
        TVCChangePasswordView view;
        view.show();
        type(&view, "currentPasswordLineEdit", kOld);
        type(&view, "newPasswordLineEdit", QStringLiteral("short1!"));
        child<QPushButton>(&view, "okBtn")->click();
        QCOMPARE(child<QLabel>(&view, "changepasswordTipsLabel")->text(),
                 QStringLiteral("login.talvo.error.invalid.password"));
        QVERIFY(!child<QPushButton>(&view, "okBtn")->signalsBlocked());
        tvc::test::spin(100);
        QCOMPARE(m_server.requestCount(), 0);
    }

    void changeFailures_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("alert");
        QTest::newRow("5050") << 400 << 5050 << "login.exist.password.not.match";
        QTest::newRow("5060") << 400 << 5060 << "login.same.as.exist.password";
        QTest::newRow("400 other") << 400 << 9400 << "";
        QTest::newRow("401") << 401 << 9401 << "server.unknown.error";
        QTest::newRow("500") << 500 << 0 << "server.unknown.error";
        QTest::newRow("404") << 404 << 0 << "";
        QTest::newRow("stall") << 0 << 0 << "login.check.note.network";
    }

    void changeFailures()
    {
        QFETCH(int, status);
        QFETCH(int, code);
        QFETCH(QString, alert);
        m_server.route("PUT", kPasswordPath, reply(status, code));
        m_log.clear();
        tvc::test::ModalAnswerer answerer;
        TVCChangePasswordView view;
        view.show();
        type(&view, "currentPasswordLineEdit", kOld);
        type(&view, "newPasswordLineEdit", kNew);
        clickOkAndWait(&view, 1);
        if (alert.isEmpty())
            QVERIFY(answerer.texts.isEmpty());
        else
            QVERIFY2(answerer.said(alert), qPrintable(answerer.texts.join('|')));
        QVERIFY(view.isVisible());

        const auto request = m_server.lastRequest();
        QCOMPARE(request.method, QByteArray("PUT"));
        QVERIFY(HttpTestServer::verifySignedUrl(request, kKey).valid);
        QCOMPARE(request.header("Cookie"), QByteArray("NEO_SES=user-token"));
        QCOMPARE(QJsonDocument::fromJson(request.body).object(),
                 (QJsonObject{{"oldPw", kOld}, {"newPw", kNew}}));
        verifyNoPasswordInUnflaggedLines();
    }

    void changeSuccessEndsTheDialog()
    {
        m_server.route("PUT", kPasswordPath, HttpTestResponse::json("{}"));
        TVCChangePasswordView view;
        view.show();
        type(&view, "currentPasswordLineEdit", kOld);
        type(&view, "newPasswordLineEdit", kNew);
        child<QPushButton>(&view, "okBtn")->click();
        QVERIFY(tvc::test::waitFor([&] { return !view.isVisible(); }));
        QCOMPARE(view.result(), 1);
        QVERIFY(m_log.contains(QStringLiteral("change password success."), "launcher/login"));
    }

    void resetFailures_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("alert");
        QTest::newRow("9010 under 500") << 500 << 9010 << "login.can.not.find.email";
        QTest::newRow("400") << 400 << 1 << "login.can.not.find.email";
        QTest::newRow("401") << 401 << 3000 << "server.unknown.error";
        QTest::newRow("500") << 500 << 0 << "server.unknown.error";
        QTest::newRow("404") << 404 << 0 << "";
        QTest::newRow("stall") << 0 << 0 << "login.check.note.network";
    }

    void resetFailures()
    {
        QFETCH(int, status);
        QFETCH(int, code);
        QFETCH(QString, alert);
        m_server.route("GET", kResetPath, reply(status, code));
        tvc::test::ModalAnswerer answerer;
        TVCResetPasswordEmailView view;
        view.show();
        QPushButton *ok = child<QPushButton>(&view, "okBtn");
        QCOMPARE(ok->property("status").toString(), QStringLiteral("disable"));
        type(&view, "emailAddressLineEdit", QStringLiteral("ann+1@example.test"));
        QCOMPARE(ok->property("status").toString(), QStringLiteral("enable"));
        clickOkAndWait(&view, 1);
        if (alert.isEmpty())
            QVERIFY(answerer.texts.isEmpty());
        else
            QVERIFY2(answerer.said(alert), qPrintable(answerer.texts.join('|')));
        QVERIFY(view.isVisible());

        const auto request = m_server.lastRequest();
        QCOMPARE(request.method, QByteArray("GET"));
        QCOMPARE(request.queryValue(QStringLiteral("email")), QStringLiteral("ann+1@example.test"));
        QVERIFY(HttpTestServer::verifySignedUrl(request, kKey).valid);
        QVERIFY(!request.hasHeader("Cookie"));
    }

    // The forgot button's reset dialog succeeds: its cookie is stored and both dialogs end accepted.
    void resetFromTheChangeDialog()
    {
        m_server.route("GET", kResetPath,
                       HttpTestResponse::json("{}").addHeader("Set-Cookie", "NEO_SES=reset-session; Path=/; HttpOnly"));
        QStringList alerts;
        QTimer driver;
        connect(&driver, &QTimer::timeout, [&] {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal)
                return;
            if (modal->objectName() == QLatin1String("TVCResetPasswordEmailView")) {
                auto *email = modal->findChild<QLineEdit *>(QStringLiteral("emailAddressLineEdit"));
                if (email->text().isEmpty()) {
                    email->setText(QStringLiteral("ann@example.test"));
                    modal->findChild<QPushButton *>(QStringLiteral("okBtn"))->click();
                }
            } else if (auto *buttons = modal->findChild<QDialogButtonBox *>()) {
                for (QLabel *label : modal->findChildren<QLabel *>())
                    alerts << label->text();
                buttons->buttons().constFirst()->click();
            }
        });
        driver.start(20);
        TVCChangePasswordView view;
        view.show();
        child<QPushButton>(&view, "forgotPasswordBtn")->click();
        QVERIFY(!view.isVisible());
        QCOMPARE(view.result(), 1);
        QVERIFY(alerts.contains(QStringLiteral("login.talvo.sent.reset.password.link")));
        QJsonObject cache;
        QVERIFY(tvc_read_json_cbor(cache, tvc_get_talvo_subpath(QStringLiteral("user/cache"))));
        QCOMPARE(cache.value("NEO_SES").toString(), QStringLiteral("NEO_SES=reset-session"));
        QCOMPARE(cache.value("extra").toInt(), 7);
        QCOMPARE(LoginUserInfo::instance()->getNeoSes(), QByteArray("NEO_SES=reset-session"));
    }
};

// The studio's application starts the HTTP client library.
TVC_TEST_MAIN_STUDIO(TestAccountViews)
#include "tst_account_views.moc"
