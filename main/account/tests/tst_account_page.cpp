#include "TestEnvironment.h"
#include "ServicesStandIn.h"
#include "TestWait.h"

#include "LoginUserInfo.h"
#include "TVCAccountViews.h"
#include "TVCApp.h"
#include "TVCComplexHeaderIcon.h"
#include "TVCSettingGeneralView.h"
#include "file-helpers.h"
#include "paths.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The page inside a plain dialog, as the settings dialog holds it.
struct PageDialog {
    QDialog dialog;
    TVCSettingGeneralView *page = nullptr;

    PageDialog()
    {
        auto *layout = new QVBoxLayout(&dialog);
        page = new TVCSettingGeneralView(&dialog);
        layout->addWidget(page);
        dialog.resize(600, 300);
    }

    template <typename T>
    T *child(const char *name) const
    {
        return page->findChild<T *>(QString::fromLatin1(name));
    }

    // Clicks the button inside the modal run and answers its alert; a dialog left open after
    // the answer is ended with 0. The run's result and the alert's texts.
    int runClicking(const char *button, QDialogButtonBox::StandardButton answer, QString &alertText)
    {
        bool answered = false;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &dialog, [&] {
            QWidget *modal = QApplication::activeModalWidget();
            if (modal && modal->inherits("TVCAlertView") && !answered) {
                for (QLabel *label : modal->findChildren<QLabel *>())
                    alertText += label->text() + QLatin1Char('\n');
                answered = true;
                modal->findChild<QDialogButtonBox *>()->button(answer)->click();
            } else if (answered && modal == &dialog) {
                dialog.done(0);
            }
        });
        poll.start(10);
        QTimer::singleShot(0, &dialog, [this, button] { child<QPushButton>(button)->click(); });
        return dialog.exec();
    }
};

} // namespace

class TestAccountPage : public QObject {
    Q_OBJECT

    tvc::test::ServicesStandIn m_services;

    void signIn(const QString &authType, const QString &nickname = QStringLiteral("Tester"))
    {
        QJsonObject user = m_services.userRecord();
        user.insert("authType", authType);
        user.insert("nickname", nickname);
        QVERIFY(tvc_write_json_cbor(tvc_get_talvo_subpath(QStringLiteral("user/cache")), user));
        LoginUserInfo::instance()->load();
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(m_services.start(), qPrintable(m_services.error()));
        QVERIFY(m_services.writeServiceSettings(tvc_get_talvo_subpath(QStringLiteral("services.ini"))));
    }

    void signInKinds_data()
    {
        QTest::addColumn<QString>("authType");
        QTest::addColumn<bool>("email");
        QTest::newRow("email") << "email" << true;
        QTest::newRow("platform") << "twitch" << false;
        QTest::newRow("platform in capitals") << "TWITCH" << false;
        QTest::newRow("own service") << "talvo" << false;
        QTest::newRow("bitmap badge") << "pondo" << false;
    }

    void signInKinds()
    {
        QFETCH(QString, authType);
        QFETCH(bool, email);
        signIn(authType);
        PageDialog dialog;
        dialog.page->updateAccountInfo(1.0);
        QCOMPARE(dialog.child<QLabel>("userCode")->text(), LoginUserInfo::instance()->getUserCode());
        QVERIFY(!LoginUserInfo::instance()->getUserCode().isEmpty());
        QCOMPARE(!dialog.child<QLabel>("email")->isHidden(), email);
        QCOMPARE(!dialog.child<QPushButton>("pushButton_change_pwd")->isHidden(), email);
        if (email)
            QCOMPARE(dialog.child<QLabel>("email")->text(), LoginUserInfo::instance()->getEmail());
        auto *icon = dialog.child<TVCComplexHeaderIcon>("userIconLabel");
        QCOMPARE(!icon->platformLabel()->isHidden(), !email);
        QCOMPARE(icon->pixmap(Qt::ReturnByValue).size(), QSize(110, 110));
        // Both pictures are drawn: the blank profile (no picture file here) and the badge.
        const auto drawnInTheMiddle = [](const QPixmap &pixmap) {
            const QImage image = pixmap.toImage();
            return !image.isNull() && qAlpha(image.pixel(image.width() / 2, image.height() / 2)) > 0;
        };
        QVERIFY(drawnInTheMiddle(icon->pixmap(Qt::ReturnByValue)));
        if (!email)
            QVERIFY2(drawnInTheMiddle(icon->platformLabel()->pixmap(Qt::ReturnByValue)), qPrintable(authType));
    }

    void confirmations_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("result");
        QTest::newRow("log out, yes") << "pushButton_logout" << int(QDialogButtonBox::Yes) << 3;
        QTest::newRow("log out, no") << "pushButton_logout" << int(QDialogButtonBox::No) << 0;
        QTest::newRow("delete, yes") << "pushButton_del_account" << int(QDialogButtonBox::Yes) << 4;
        QTest::newRow("delete, no") << "pushButton_del_account" << int(QDialogButtonBox::No) << 0;
    }

    void confirmations()
    {
        QFETCH(QString, button);
        QFETCH(int, answer);
        QFETCH(int, result);
        signIn("email");
        PageDialog dialog;
        QString alert;
        QCOMPARE(dialog.runClicking(button.toLatin1().constData(), QDialogButtonBox::StandardButton(answer), alert),
                 result);
        QVERIFY2(alert.contains(button == "pushButton_logout" ? "main.message.logout_alert"
                                                              : "setting.account.note.confirmSignout"),
                 qPrintable(alert));
    }

    void changedPasswordEndsWithLogout()
    {
        signIn("email");
        PageDialog dialog;
        // Fills the change dialog when it comes and sends it.
        QTimer filler;
        connect(&filler, &QTimer::timeout, &dialog.dialog, [&filler] {
            auto *view = qobject_cast<TVCChangePasswordView *>(QApplication::activeModalWidget());
            if (!view)
                return;
            filler.stop();
            QTest::keyClicks(view->findChild<QLineEdit *>("currentPasswordLineEdit"),
                             QString::fromLatin1(tvc::test::ServicesStandIn::kPassword));
            QTest::keyClicks(view->findChild<QLineEdit *>("newPasswordLineEdit"), QStringLiteral("Changed#4321"));
            view->findChild<QPushButton *>("okBtn")->click();
        });
        filler.start(20);
        QTimer::singleShot(0, &dialog.dialog, [&dialog] { dialog.child<QPushButton>("pushButton_change_pwd")->click(); });
        QCOMPARE(dialog.dialog.exec(), 3);
        QVERIFY(m_services.requestsTo("/talvo_pc/api/user/password", "PUT").size() == 1);
    }

    void longNameIsElided()
    {
        signIn("email", QString(200, QLatin1Char('N')));
        PageDialog dialog;
        dialog.dialog.show();
        auto *name = dialog.child<QLabel>("nickName");
        QVERIFY(tvc::test::waitFor([name] { return name->text().endsWith(QChar(0x2026)); }));
        const int shown = name->text().length();
        dialog.dialog.resize(1200, 300);
        QVERIFY(tvc::test::waitFor([name, shown] { return name->text().length() > shown; }));
    }
};

TVC_TEST_MAIN_STUDIO(TestAccountPage)
#include "tst_account_page.moc"
