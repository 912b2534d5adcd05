#include "TestEnvironment.h"
#include "HttpTestServer.h"
#include "LogCapture.h"
#include "ModalAnswerer.h"
#include "ServicesStandIn.h"
#include "TestWait.h"

#include "LoginUserInfo.h"
#include "TVCAccountViews.h"
#include "TVCApp.h"
#include "file-helpers.h"
#include "paths.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QJsonDocument>
#include <QLabel>
#include <QTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>

using tvc::test::HttpTestResponse;
using tvc::test::HttpTestServer;

namespace {

const QByteArray kPasswordPath = "/talvo_pc/api/user/password";
const QByteArray kResetPath = "/talvo_pc/api/user/password/reset";
const QString kOld = QString::fromLatin1(tvc::test::ServicesStandIn::kPassword);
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

    // The scripted server answers what the services would not; the services stand for the rest.
    HttpTestServer m_server;
    tvc::test::ServicesStandIn m_services;
    tvc::test::LogCapture m_log;
    QByteArray m_key;

    QString servicesIni() const { return tvc_get_talvo_subpath(QStringLiteral("services.ini")); }

    // Both requests to the scripted server, or back to the services' own templates.
    void useScripted(bool scripted)
    {
        QSettings services(servicesIni(), QSettings::IniFormat);
        services.setValue("Services/TVC_CHANGE_PASSWORD_ACT",
                          scripted ? m_server.urlString(QString::fromLatin1(kPasswordPath))
                                   : QStringLiteral("%1/talvo_pc/api/user/password"));
        services.setValue("Services/TVC_EMAIL_FOGETTON_URL_ACT",
                          scripted ? m_server.urlString(QString::fromLatin1(kResetPath))
                                   : QStringLiteral("%1/talvo_pc/api/user/password/reset"));
    }

    // The change dialog's answer from the services: the alert it showed, if any.
    QStringList changeWithServices(const QString &current, const QString &next, int &result)
    {
        const int before = m_services.requestsTo(QStringLiteral("/talvo_pc/api/user/password"), "PUT").size();
        tvc::test::ModalAnswerer answerer;
        TVCChangePasswordView view;
        view.show();
        type(&view, "currentPasswordLineEdit", current);
        type(&view, "newPasswordLineEdit", next);
        child<QPushButton>(&view, "okBtn")->click();
        const bool answered = tvc::test::waitFor([&] {
            return m_services.requestsTo(QStringLiteral("/talvo_pc/api/user/password"), "PUT").size() > before
                   && (!view.isVisible() || !child<QPushButton>(&view, "okBtn")->signalsBlocked());
        });
        result = answered ? view.result() : -1;
        return answerer.texts;
    }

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
        QVERIFY2(m_services.start(), qPrintable(m_services.error()));
        m_key = m_services.key();
        QVERIFY(m_services.writeServiceSettings(servicesIni()));
        QJsonObject user = m_services.userRecord();
        user.insert("extra", 7);
        QVERIFY(tvc_write_json_cbor(tvc_get_talvo_subpath(QStringLiteral("user/cache")), user));
        useScripted(true);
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
        QVERIFY(HttpTestServer::verifySignedUrl(request, m_key).valid);
        QCOMPARE(request.header("Cookie"), m_services.sessionCookie());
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
        QVERIFY(HttpTestServer::verifySignedUrl(request, m_key).valid);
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
        // The cookie is a reply's, stored whole as the sign-in would.
        QJsonObject cache;
        QVERIFY(tvc_read_json_cbor(cache, tvc_get_talvo_subpath(QStringLiteral("user/cache"))));
        QCOMPARE(cache.value("NEO_SES").toString(), QStringLiteral("NEO_SES=reset-session"));
        QCOMPARE(cache.value("extra").toInt(), 7);
        QCOMPARE(LoginUserInfo::instance()->getNeoSes(), QByteArray("NEO_SES=reset-session"));
    }

    void changeAgainstTheServices()
    {
        useScripted(false);
        int result = 0;
        const QStringList wrong = changeWithServices(QStringLiteral("Wrong#pass1"), kNew, result);
        QVERIFY2(wrong.join('|').contains("login.exist.password.not.match"), qPrintable(wrong.join('|')));
        QCOMPARE(result, 0);
        const QStringList same = changeWithServices(kOld, kOld, result);
        QVERIFY2(same.join('|').contains("login.same.as.exist.password"), qPrintable(same.join('|')));
        QVERIFY(changeWithServices(kOld, kNew, result).isEmpty());
        QCOMPARE(result, 1);
        // The services took the new password: the old one is wrong now.
        QVERIFY(changeWithServices(kOld, QStringLiteral("Third#pass3"), result).join('|').contains(
            "login.exist.password.not.match"));
        for (const QJsonObject &line : m_services.requestsTo(QStringLiteral("/talvo_pc/api/user/password"))) {
            QVERIFY(line.value("signatureOk").toBool());
            QVERIFY(!line.value("session").toString().isEmpty() && line.value("session") != "unknown");
        }
        verifyNoPasswordInUnflaggedLines();
        useScripted(true);
    }

    // The services' reset: an unknown address, then the user's, whose reply brings no cookie and
    // leaves the cache as it was.
    void resetAgainstTheServices()
    {
        useScripted(false);
        const QString cachePath = tvc_get_talvo_subpath(QStringLiteral("user/cache"));
        const QByteArray cache = tvc_read_data(cachePath);
        for (const QString &email : {QStringLiteral("nobody@talvo.test"), QString::fromLatin1(tvc::test::ServicesStandIn::kEmail)}) {
            const bool known = !email.startsWith("nobody");
            tvc::test::ModalAnswerer answerer;
            TVCResetPasswordEmailView view;
            view.show();
            type(&view, "emailAddressLineEdit", email);
            const int before = m_services.requestsTo(QStringLiteral("/talvo_pc/api/user/password/reset")).size();
            if (known)
                QVERIFY(QFile::remove(cachePath));
            child<QPushButton>(&view, "okBtn")->click();
            QVERIFY(tvc::test::waitFor([&] {
                return m_services.requestsTo(QStringLiteral("/talvo_pc/api/user/password/reset")).size() > before
                       && (!view.isVisible() || !child<QPushButton>(&view, "okBtn")->signalsBlocked());
            }));
            QCOMPARE(answerer.said("login.can.not.find.email"), !known);
            QCOMPARE(answerer.said("login.talvo.sent.reset.password.link"), known);
            QCOMPARE(view.result(), known ? 1 : 0);
        }
        QCOMPARE(tvc_read_data(cachePath), cache);
        useScripted(true);
    }
};

// The studio's application starts the HTTP client library.
TVC_TEST_MAIN_STUDIO(TestAccountViews)
#include "tst_account_views.moc"
