// The shopping-live sign-in dialog, offscreen, in the texts of the module's language file: its
// form, size and frame, the Korean layout of the account button, the store sign-in page from a
// loopback server (taken, refused with the alert, answered after the dialog went) and a
// screenshot of it.
#include "HttpTestServer.h"
#include "LoginTestStudio.h"

#include "frontkit.h"
#include "tvclogindlg.h"
#include "TestWindowWait.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QPushButton>
#include <QSpacerItem>
#include <QTranslator>

#include <util/text-lookup.h>

// Xlib after Qt.
#include "ObsTestStartup.h"
#include "TestPaths.h"

using tvc::test::HttpTestResponse;
using tvc::test::HttpTestServer;

namespace {

// The module's own texts, as its pushed translation gives them.
class ModuleTexts : public QTranslator {
public:
    ModuleTexts()
    {
        const QByteArray path = tvc::test::treePathUtf8(TVC_PLUGIN_DATA_DIR "/keltoshop-auth/locale/en-US.ini");
        m_lookup = text_lookup_create(path.constData());
    }
    ~ModuleTexts() override { text_lookup_destroy(m_lookup); }
    bool isEmpty() const override { return false; }
    QString translate(const char *, const char *key, const char *, int) const override
    {
        const char *out = nullptr;
        return m_lookup && text_lookup_getstr(m_lookup, key, &out) ? QString::fromUtf8(out) : QString();
    }
    bool loaded() const { return m_lookup; }

private:
    lookup_t *m_lookup = nullptr;
};

const QByteArray kGatewayKey = QByteArrayLiteral("dialog-gateway-key");

QPushButton *button(QWidget *dialog, const char *name)
{
    return dialog->findChild<QPushButton *>(QLatin1String(name));
}

} // namespace

class tst_shopping_dialog : public QObject {
    Q_OBJECT

    tvc::test::ObsTestStartup m_obs;
    ModuleTexts m_texts;
    HttpTestServer m_server;

private slots:
    void initTestCase()
    {
        QVERIFY(m_texts.loaded());
        QVERIFY(QCoreApplication::installTranslator(&m_texts));
        QVERIFY(login_test::startStudio());
        QVERIFY2(m_obs.start("en-US"), "libobs needs an X display");
        QVERIFY(m_server.start());
        login_test::setServices({{"KeltoShoppingLoginUrl", "https://nid.kelto.example/login"},
                                 {"KeltoShoppingStoreLoginApi", m_server.urlString("/store-login")},
                                 {"TVC_PC_HMAC_KEY_ACT", QString::fromLatin1(kGatewayKey)},
                                 {"KeltoShoppingRoutingKey", QStringLiteral("dialog-routing")}});
    }

    void cleanupTestCase() { m_obs.stop(); }

    // The form on the content widget in its order, the frame without its buttons, line and border.
    void form()
    {
        TVCLoginDlg dialog(nullptr, TVCDpiHelper());
        dialog.show();
        QVERIFY(tvc::test::waitForWindowExposed(&dialog));
        // 440 by 340 at the screen's DPI.
        const QSize fixed = TVCDpiHelper::calculate(TVCDpiHelper::getDpi(&dialog), QSize(440, 340));
        QVERIFY(qAbs(fixed.width() - 440) <= 440 / 10);
        QCOMPARE(dialog.size(), fixed);
        QCOMPARE(dialog.minimumSize(), fixed);
        QCOMPARE(dialog.maximumSize(), fixed);
        QVERIFY(!dialog.getHasMinButton() && !dialog.getHasMaxResButton() && !dialog.getHasBorder()
                && !dialog.getHasHLine());
        QVERIFY(dialog.windowTitle().isEmpty());
        QVERIFY(dialog.getUrl().isEmpty());
        // The content widget keeps the name the frame gave it.
        QCOMPARE(dialog.content()->objectName(), QStringLiteral("content"));

        auto *layout = qobject_cast<QVBoxLayout *>(dialog.content()->layout());
        QVERIFY(layout);
        QCOMPARE(layout->objectName(), QStringLiteral("verticalLayout"));
        QCOMPARE(layout->spacing(), 0);
        // Margins and spacers follow the DPI as well.
        const double dpi = TVCDpiHelper::getDpi(&dialog);
        QCOMPARE(layout->contentsMargins(), TVCDpiHelper::calculate(dpi, QMargins(0, 0, 0, 55)));
        QStringList items;
        for (int i = 0; i < layout->count(); ++i) {
            QLayoutItem *item = layout->itemAt(i);
            items << (item->widget() ? item->widget()->objectName()
                                     : QStringLiteral("spacer %1").arg(item->spacerItem()->sizeHint().height()));
        }
        const auto spacer = [dpi](int height) { return QStringLiteral("spacer %1").arg(TVCDpiHelper::calculate(dpi, height)); };
        QCOMPARE(items, (QStringList{spacer(0), "logoLabel", spacer(4), "messageLabel", spacer(37), "keltoLoginButton",
                                     spacer(10), "storeLoginButton"}));
        QCOMPARE(layout->itemAt(1)->alignment(), Qt::AlignHCenter);
        QCOMPARE(layout->itemAt(3)->alignment(), Qt::Alignment());
        auto *message = dialog.findChild<QLabel *>("messageLabel");
        QCOMPARE(message->alignment(), Qt::AlignCenter);
        QCOMPARE(message->text(), QStringLiteral("Sign in to start your shopping live."));
        QCOMPARE(button(&dialog, "storeLoginButton")->text(), QStringLiteral("Sign in with a store account"));
        QVERIFY(button(&dialog, "keltoLoginButton")->text().isEmpty());
        QCOMPARE(button(&dialog, "keltoLoginButton")->findChild<QLabel *>("text")->text(),
                 QStringLiteral("Sign in with a KELTO account"));
        QVERIFY(button(&dialog, "keltoLoginButton")->findChild<QLabel *>("icon"));
        // The theme's sheet 121 reached the dialog.
        QVERIFY(dialog.styleSheet().contains(QStringLiteral("keltoLoginButton")));

        const QString shot = tvc::test::treePath(TVC_TEST_OUTPUT_DIR "/keltoshop-login-dialog.png");
        QVERIFY(dialog.grab().save(shot));
    }

    void koreanSpacing_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<bool>("fixed");
        QTest::newRow("ko-KR") << "ko-KR" << true;
        QTest::newRow("ko") << "ko" << false;
        QTest::newRow("ko-KR-x") << "ko-KR-x" << false;
        QTest::newRow("en-US") << "en-US" << false;
    }

    // Korean: the account button's picture at a fixed 104 from the left; else centred.
    void koreanSpacing()
    {
        QFETCH(QString, locale);
        QFETCH(bool, fixed);
        obs_set_locale(locale.toUtf8().constData());
        TVCLoginDlg dialog(nullptr, TVCDpiHelper());
        obs_set_locale("en-US");
        auto *inner = qobject_cast<QHBoxLayout *>(button(&dialog, "keltoLoginButton")->layout());
        QVERIFY(inner);
        QCOMPARE(inner->spacing(), 3);
        QCOMPARE(inner->contentsMargins(), QMargins());
        QCOMPARE(inner->count(), 4);
        QSpacerItem *first = inner->itemAt(0)->spacerItem();
        QVERIFY(first);
        if (fixed) {
            QCOMPARE(first->sizeHint().width(), 104);
            QCOMPARE(inner->stretch(0), 0);
        } else {
            QCOMPARE(inner->stretch(0), 1);
        }
        QCOMPARE(inner->itemAt(1)->widget()->objectName(), QStringLiteral("icon"));
        QCOMPARE(inner->itemAt(2)->widget()->objectName(), QStringLiteral("text"));
        QCOMPARE(inner->stretch(3), 1);
    }

    // The maker's account: its page, accepted.
    void accountButton()
    {
        TVCLoginDlg dialog(nullptr, TVCDpiHelper());
        QTimer::singleShot(0, &dialog, [&dialog] { button(&dialog, "keltoLoginButton")->click(); });
        QCOMPARE(dialog.exec(), int(QDialog::Accepted));
        QCOMPARE(dialog.getUrl(), QStringLiteral("https://nid.kelto.example/login"));
    }

    // The store page from the service accepts the dialog; it is asked with the studio's signed
    // request (the gateway signature, the routing key, the device id). A failure shows the alert
    // over it and the dialog stays for another choice.
    void storeButton()
    {
        m_server.route("GET", "/store-login", HttpTestResponse::json("{\"stalloLoginUrl\":\"https://store.example/in\"}"));
        TVCLoginDlg dialog(nullptr, TVCDpiHelper());
        QTimer::singleShot(0, &dialog, [&dialog] { button(&dialog, "storeLoginButton")->click(); });
        QCOMPARE(dialog.exec(), int(QDialog::Accepted));
        QCOMPARE(dialog.getUrl(), QStringLiteral("https://store.example/in"));
        const tvc::test::RecordedRequest sent = m_server.lastRequest();
        QCOMPARE(sent.header("X-LIVE-COMMERCE-DEVICE-ID"), tvc_get_keltoshopping_deviceId().toUtf8());
        QCOMPARE(sent.header("apigw-routing-key"), QByteArray("dialog-routing"));
        const auto signature = HttpTestServer::verifySignedUrl(sent, kGatewayKey);
        QVERIFY2(signature.valid, qPrintable(signature.reason));
    }

    void storeFailureAlerts()
    {
        m_server.route("GET", "/store-login", HttpTestResponse::json("{\"message\":\"down\"}", 500));
        TVCLoginDlg dialog(nullptr, TVCDpiHelper());
        QStringList alerts;
        bool stayed = false;
        // The alert is answered with its Ok; once it has gone the dialog is still there, and its
        // account button then ends it.
        QTimer poll;
        connect(&poll, &QTimer::timeout, &dialog, [&]() {
            QWidget *modal = QApplication::activeModalWidget();
            if (modal && modal->inherits("TVCAlertView")) {
                QString text;
                for (QLabel *label : modal->findChildren<QLabel *>())
                    text += label->text() + QLatin1Char('\n');
                alerts << text;
                modal->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
            } else if (modal == &dialog && !alerts.isEmpty() && !stayed) {
                stayed = dialog.isVisible();
                button(&dialog, "keltoLoginButton")->click();
            }
        });
        poll.start(20);
        QTimer::singleShot(0, &dialog, [&dialog] { button(&dialog, "storeLoginButton")->click(); });
        QCOMPARE(dialog.exec(), int(QDialog::Accepted));
        QCOMPARE(alerts.size(), 1);
        QVERIFY(alerts.first().contains(QStringLiteral("The store sign-in page could not be reached.")));
        QVERIFY(alerts.first().contains(QStringLiteral("Notice")));
        QVERIFY(stayed);
        QCOMPARE(dialog.getUrl(), QStringLiteral("https://nid.kelto.example/login"));
    }

    // An answer that comes after the dialog has gone touches nothing.
    void answerAfterTheDialogWent()
    {
        m_server.route("GET", "/store-login",
                       HttpTestResponse::json("{\"stalloLoginUrl\":\"https://store.example/late\"}").delayed(300));
        const int before = m_server.requestCount();
        {
            TVCLoginDlg dialog(nullptr, TVCDpiHelper());
            dialog.show();
            button(&dialog, "storeLoginButton")->click();
        }
        QVERIFY(m_server.waitForRequests(before + 1));
        QTest::qWait(600);
        QVERIFY(!QApplication::activeModalWidget());
    }
};

TVC_TEST_MAIN_STUDIO(tst_shopping_dialog)

#include "tst_shopping_dialog.moc"
