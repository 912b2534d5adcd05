#include "TestEnvironment.h"
#include "ServicesStandIn.h"
#include "TestWait.h"
#include "UrlCatcher.h"

#include "CustomHelpMenuItem.h"
#include "TVCAboutView.h"
#include "TVCContactView.h"
#include "TVCNoticeView.h"
#include "TVCApp.h"
#include "TVCOpenSourceView.h"
#include "TVCUSBWiFiHelpView.h"
#include "TVCUpdateView.h"
#include "TVCVarnoData.h"
#include "paths.h"
#include "tvc-version.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>
#include <QStackedWidget>
#include <QTimer>

#include <memory>

namespace {

void useVarno(const QJsonObject &document)
{
    const QString path = tvc_get_user_path(QStringLiteral("TalvoCast/user/varno.json"));
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QJsonDocument(document).toJson());
    file.close();
    TVCVarnoData::instance()->clearDocument();
    TVCVarnoData::instance()->initVarnoData();
}

} // namespace


class TestHelpViews : public QObject {
    Q_OBJECT

private slots:
    void aboutShowsVersionAndAsksForTheCheck()
    {
        TVCAboutView view;
        QVERIFY(view.findChild<QLabel *>("versionLabel")->text().endsWith(QLatin1String(" " TVC_VERSION_TEXT)));
        const QImage logo = view.findChild<QLabel *>("logoLabel")->pixmap(Qt::ReturnByValue).toImage();
        QVERIFY(!logo.isNull() && qAlpha(logo.pixel(logo.width() / 2, logo.height() / 2)) > 0);
        auto *check = view.findChild<QPushButton *>("checkUpdateButton");
        QVERIFY(check->isEnabled());
        QTimer::singleShot(0, check, &QPushButton::click);
        QCOMPARE(view.exec(), int(QDialog::Accepted));
    }

    void licencePage_data()
    {
        QTest::addColumn<QJsonObject>("licences");
        QTest::addColumn<QString>("url");
        QTest::newRow("named") << QJsonObject{{"v2.1.2", "http://127.0.0.1/pages/licence.html"}}
                               << "http://127.0.0.1/pages/licence.html";
        QTest::newRow("other keys") << QJsonObject{{"v2.0.0", "http://127.0.0.1/old.html"}} << "";
    }

    void licencePage()
    {
        QFETCH(QJsonObject, licences);
        QFETCH(QString, url);
        useVarno(QJsonObject{{"openSourceLicense", licences}});
        TVCOpenSourceView view;
        QCOMPARE(view.pageUrl(), url);
        QVERIFY(view.findChild<QWidget *>("cefBackView"));
        QTimer::singleShot(0, view.findChild<QPushButton *>("confirmButton"), &QPushButton::click);
        QCOMPARE(view.exec(), int(QDialog::Accepted));
    }

    void disabledMenuItemSwallowsClicks()
    {
        QListWidget list;
        auto *item = new QListWidgetItem(&list);
        auto *row = new CustomHelpMenuItem(QStringLiteral("MainFrame.SideBar.Help.checkUpdate"), &list);
        item->setSizeHint(QSize(160, 32));
        list.setItemWidget(item, row);
        list.resize(200, 60);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        QSignalSpy clicks(&list, &QListWidget::itemClicked);
        row->setTextDisabled(true);
        QCOMPARE(row->textLabel()->styleSheet(), QStringLiteral("color:#666666"));
        QTest::mouseClick(row, Qt::LeftButton);
        QCOMPARE(clicks.count(), 0);
        row->setTextDisabled(false);
        QTest::mouseClick(row, Qt::LeftButton);
        QCOMPARE(clicks.count(), 1);
        row->setTipVisible(true);
        QVERIFY(row->tipLabel()->isVisible());
        // The mark is a picture: its middle is drawn.
        const QImage badge = row->tipLabel()->pixmap(Qt::ReturnByValue).toImage();
        QVERIFY(!badge.isNull());
        QVERIFY(qAlpha(badge.pixel(badge.width() / 2, badge.height() / 2)) > 0);
    }

    // The dialogs' captions are not the dialog base's placeholder.
    void captionsAreNotThePlaceholder()
    {
        const std::unique_ptr<QDialog> views[] = {
            std::make_unique<TVCAboutView>(),
            std::make_unique<TVCOpenSourceView>(),
            std::make_unique<TVCContactView>(),
            std::make_unique<TVCNoticeView>(QString(), QStringLiteral("title"), QString()),
            std::make_unique<TVCUpdateView>(false, false, QStringLiteral("9.1.0"), QString(), QString()),
        };
        for (const auto &view : views)
            QVERIFY2(view->windowTitle().isEmpty(), qPrintable(view->objectName() + ": " + view->windowTitle()));
    }

    void mobileHelpPages()
    {
        TVCUSBWiFiHelpView view;
        auto *wifi = view.findChild<TVCWiFiStackView *>("wifiStackView");
        auto *left = wifi->findChild<QPushButton *>("leftPageBtn");
        auto *right = wifi->findChild<QPushButton *>("rightPageBtn");
        auto *tip = wifi->findChild<QLabel *>("tipLabel");
        QVERIFY(!left->isEnabled());
        QVERIFY(right->isEnabled());
        QCOMPARE(tip->text(), QStringLiteral("<p style=\"line-height:22px;\">wifihelper.wifi.home.tip</p>"));
        wifi->findChild<QPushButton *>("indicatorThree")->click();
        QCOMPARE(wifi->currentPage(), 3);
        QVERIFY(left->isEnabled());
        QVERIFY(!right->isEnabled());
        QCOMPARE(wifi->findChild<QLabel *>("pageLabel")->property("wifi_Image").toInt(), 3);
        left->click();
        QCOMPARE(wifi->currentPage(), 2);
        QVERIFY(wifi->findChild<QPushButton *>("indicatorTwo")->isChecked());

        view.findChild<QPushButton *>("topRightBtn")->click();
        QCOMPARE(view.findChild<QStackedWidget *>("stackedWidget")->currentIndex(), 1);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QVERIFY(!view.close());
        QVERIFY(view.isHidden());
        view.show();
        QCOMPARE(view.findChild<QStackedWidget *>("stackedWidget")->currentIndex(), 1);
        QCOMPARE(wifi->currentPage(), 2);
    }

    void tipFollowsTheResize()
    {
        TVCUSBWiFiHelpView view;
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        auto *wifi = view.findChild<TVCWiFiStackView *>("wifiStackView");
        auto *tips = wifi->findChild<QPushButton *>("tipsBtn");
        tips->click();
        TVCWiFiUSBTipView *tipView = wifi->tipView();
        QVERIFY(tipView->isVisible());
        const auto aligned = [&] {
            return tipView->geometry().bottom() == tips->geometry().bottom() && tipView->width() == tips->width();
        };
        QVERIFY(aligned());
        const QRect before = tips->geometry();
        view.resize(view.width() + 120, view.height() - 150);
        QVERIFY(tvc::test::waitFor([&] { return tips->geometry() != before && aligned(); }));
        tipView->findChild<QPushButton *>("closeBtn")->click();
        QVERIFY(tipView->isHidden());
        QVERIFY(tips->isVisible());
    }

    void storeButtonsOpenTheSettingsAddresses()
    {
        QSettings services(tvc_get_talvo_subpath(QStringLiteral("services.ini")), QSettings::IniFormat);
        services.setValue("Services/MOBILE_APP_GOOGLE_PLAY_URL", "https://play.test/app");
        services.setValue("Services/MOBILE_APP_APP_STORE_URL", "");
        services.sync();
        tvc::test::UrlCatcher catcher;
        TVCUSBWiFiHelpView view;
        view.findChild<QPushButton *>("googleBtn")->click();
        view.findChild<QPushButton *>("appleBtn")->click();
        QCOMPARE(catcher.urls, QList<QUrl>{QUrl("https://play.test/app")});
    }
};

TVC_TEST_MAIN_STUDIO(TestHelpViews)
#include "tst_help_views.moc"
