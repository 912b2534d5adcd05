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
#include "TVCTranslator.h"
#include "TVCDpiHelper.h"
#include "TVCUSBWiFiHelpView.h"
#include "TVCUpdateView.h"
#include "TVCVarnoData.h"
#include "paths.h"
#include "tvc-version.h"
#include "TestPaths.h"
#include "TestWindowWait.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScopeGuard>
#include <QSettings>
#include <QStackedWidget>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>
#include <QTranslator>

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
        QVERIFY(view.findChild<QLabel *>("versionLabel")->text().endsWith(QLatin1Char(' ') + QLatin1String(tvc_version_text())));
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
        QVERIFY(tvc::test::waitForWindowExposed(&list));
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

    // Under the theme's rules the hovered entry's whole row is marked, a disabled entry never,
    // and no entry stays marked once the menu has closed.
    void hoveredMenuItemMarksItsRow()
    {
        QFile theme(tvc::test::treePath(TVC_THEME_SHEET));
        QVERIFY(theme.open(QIODevice::ReadOnly));
        const QString themed = qApp->styleSheet();
        qApp->setStyleSheet(QString::fromUtf8(theme.readAll()) +
                            QStringLiteral("QListWidget, QLabel { background-color: #1e1e1e; }"));
        const auto restore = qScopeGuard([&themed]() { qApp->setStyleSheet(themed); });
        QListWidget list;
        list.setObjectName(QStringLiteral("helpListWidget"));
        auto *item = new QListWidgetItem(&list);
        auto *row = new CustomHelpMenuItem(QStringLiteral("FAQ"), &list);
        item->setSizeHint(QSize(160, 32));
        list.setItemWidget(item, row);
        list.resize(200, 60);
        list.show();
        QVERIFY(tvc::test::waitForWindowExposed(&list));
        const auto colourAt = [row](int x) {
            const QImage image = row->grab().toImage();
            return image.pixelColor(x, image.height() / 2).name();
        };
        const QString plain = colourAt(row->width() - 3);
        QEvent enter(QEvent::Enter);
        QCoreApplication::sendEvent(row, &enter);
        QVERIFY(colourAt(row->width() - 3) != plain);
        QCOMPARE(colourAt(2), colourAt(row->width() - 3));
        QCOMPARE(colourAt(row->textLabel()->geometry().center().x()), colourAt(2));
        list.hide();
        list.show();
        QVERIFY(tvc::test::waitForWindowExposed(&list));
        QCOMPARE(colourAt(row->width() - 3), plain);
        row->setTextDisabled(true);
        QCoreApplication::sendEvent(row, &enter);
        QCOMPARE(colourAt(row->width() - 3), plain);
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

    // The dialog description's size is the first show's, within the screen's room.
    void mobileHelpTakesItsDescriptionSize()
    {
        TVCUSBWiFiHelpView view(DialogInfo(320, 600, 5, 6));
        view.show();
        QVERIFY(tvc::test::waitForWindowExposed(&view));
        const QSize described = TVCDpiHelper::calculate(&view, QSize(320, 600));
        QCOMPARE(view.width(), described.width());
        QVERIFY2(view.height() <= described.height(), qPrintable(QString::number(view.height())));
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
        QVERIFY(tvc::test::waitForWindowExposed(&view));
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
        QVERIFY(tvc::test::waitForWindowExposed(&view));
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

    // A setting replaces a store's address; without one the app's own page opens; what is not a
    // web address opens nothing.
    void storeButtonsOpenTheirPages_data()
    {
        QTest::addColumn<QString>("google");
        QTest::addColumn<QString>("apple");
        QTest::addColumn<QList<QUrl>>("opened");
        QTest::newRow("settings") << "https://play.test/app" << "http://apps.test/app"
                                  << QList<QUrl>{QUrl("https://play.test/app"), QUrl("http://apps.test/app")};
        QTest::newRow("defaults") << "" << " "
                                  << QList<QUrl>{QUrl("https://play.google.com/store/apps/details?id=com.talvo.talvocast.cam"),
                                                 QUrl("https://apps.apple.com/search?term=TalvoCast%20Cam")};
        QTest::newRow("no web address") << "file:///etc/passwd" << "javascript:alert(1)" << QList<QUrl>{};
    }

    void storeButtonsOpenTheirPages()
    {
        QFETCH(QString, google);
        QFETCH(QString, apple);
        QFETCH(QList<QUrl>, opened);
        QSettings services(tvc_get_talvo_subpath(QStringLiteral("services.ini")), QSettings::IniFormat);
        services.setValue("Services/MOBILE_APP_GOOGLE_PLAY_URL", google);
        services.setValue("Services/MOBILE_APP_APP_STORE_URL", apple);
        services.sync();
        tvc::test::UrlCatcher catcher({QStringLiteral("file"), QStringLiteral("http"), QStringLiteral("https"),
                                       QStringLiteral("javascript")});
        TVCUSBWiFiHelpView view;
        view.findChild<QPushButton *>("googleBtn")->click();
        view.findChild<QPushButton *>("appleBtn")->click();
        QCOMPARE(catcher.urls, opened);
    }

    // The view's theme sheet draws a picture of its own for each Wi-Fi step, the USB page and the
    // two store buttons.
    void mobileHelpPicturesComeFromItsSheet()
    {
        TVCUSBWiFiHelpView view;
        view.show();
        QVERIFY(tvc::test::waitForWindowExposed(&view));
        QVERIFY(view.styleSheet().contains(QLatin1String("#pageLabel[wifi_Image=\"3\"]")));
        auto *wifi = view.findChild<TVCWiFiStackView *>("wifiStackView");
        const auto drawn = [](QWidget *widget) {
            const QImage image = widget->grab().toImage();
            QSet<QRgb> colours;
            for (int y = 0; y < image.height(); y += 2)
                for (int x = 0; x < image.width(); x += 2)
                    colours.insert(image.pixel(x, y));
            return colours.size() > 2 ? image : QImage();
        };
        QList<QImage> pictures;
        for (int page = 0; page < 4; ++page) {
            wifi->buttonGroupSlot(page);
            pictures << drawn(wifi->findChild<QLabel *>("pageLabel"));
            QVERIFY2(!pictures.last().isNull(), qPrintable(QString::number(page)));
            for (int earlier = 0; earlier < page; ++earlier)
                QVERIFY(pictures[earlier] != pictures[page]);
        }
        view.findChild<QPushButton *>("topRightBtn")->click();
        QVERIFY(!drawn(view.findChild<TVCUSBStackView *>("usbStackView")->findChild<QLabel *>("pageLabel")).isNull());
        const QImage google = drawn(view.findChild<QPushButton *>("googleBtn"));
        const QImage apple = drawn(view.findChild<QPushButton *>("appleBtn"));
        QVERIFY(!google.isNull() && !apple.isNull() && google != apple);
    }

    // A long description gets the room it needs in the tip, and a page text's line breaks are lines.
    void tipFitsItsTextAndPageTextsKeepTheirLines()
    {
        LongTexts texts;
        QCoreApplication::installTranslator(&texts);
        // The program's theme gives every widget its dark background.
        qApp->setStyleSheet(QStringLiteral("QWidget { background-color: #1e1e1e; }"));
        TVCUSBWiFiHelpView view;
        view.show();
        QVERIFY(tvc::test::waitForWindowExposed(&view));
        auto *wifi = view.findChild<TVCWiFiStackView *>("wifiStackView");
        auto *tipLabel = wifi->findChild<QLabel *>("tipLabel");
        QCOMPARE(tipLabel->text(), QStringLiteral("<p style=\"line-height:22px;\">First line<br>second line</p>"));
        QVERIFY(tipLabel->sizeHint().height() >= 2 * tipLabel->fontMetrics().height());

        wifi->findChild<QPushButton *>("tipsBtn")->click();
        TVCWiFiUSBTipView *tipView = wifi->tipView();
        auto *content = tipView->findChild<QLabel *>("contentLabel");
        QVERIFY(tvc::test::waitFor([&] {
            return content->height() >= content->heightForWidth(content->width())
                   && tipView->rect().contains(content->geometry().translated(content->parentWidget()->pos()));
        }));
        // It lies over the page, in its own colour.
        QCOMPARE(tipView->grab().toImage().pixelColor(5, tipView->height() - 5), QColor(0x2c, 0x2c, 0x2c));
        qApp->setStyleSheet(QString());
        QCoreApplication::removeTranslator(&texts);
    }

    // Last, as the texts stay loaded: the program's English texts, loaded as the program loads
    // them. Every page text shows its two lines whole, and so does the tip's title.
    void englishTextsShowWhole()
    {
        QTemporaryDir program;
        const QString data = program.path() + QStringLiteral("/data/talvo-studio");
        QVERIFY(QDir().mkpath(data + QStringLiteral("/locale")));
        QVERIFY(QFile::copy(tvc::test::treePath(TVC_LOCALE_DIR "/en-US.ini"), data + QStringLiteral("/locale/en-US.ini")));
        QFile list(data + QStringLiteral("/locale.ini"));
        QVERIFY(list.open(QIODevice::WriteOnly) && list.write("[en-US]\nName=English\nLID=1033\n") > 0);
        list.close();
        const QString previous = QDir::currentPath();
        QDir::setCurrent(program.path());
        const bool loaded = App()->InitLocale();
        QDir::setCurrent(previous);
        QVERIFY(loaded);
        auto *translator = new TVCTranslator;
        translator->setParent(this);
        QCoreApplication::installTranslator(translator);

        TVCUSBWiFiHelpView view;
        view.show();
        QVERIFY(tvc::test::waitForWindowExposed(&view));
        auto *wifi = view.findChild<TVCWiFiStackView *>("wifiStackView");
        auto *label = wifi->findChild<QLabel *>("tipLabel");
        const auto whole = [](QLabel *shown) { return shown->width() >= shown->sizeHint().width(); };
        for (int page = 0; page < 4; ++page) {
            wifi->buttonGroupSlot(page);
            QVERIFY2(label->text().count(QLatin1String("<br>")) == 1, qPrintable(label->text()));
            QVERIFY2(tvc::test::waitFor([&] { return whole(label); }), qPrintable(label->text()));
        }
        wifi->findChild<QPushButton *>("tipsBtn")->click();
        auto *title = wifi->tipView()->findChild<QLabel *>("titleLabel");
        QVERIFY2(tvc::test::waitFor([&] { return whole(title); }), qPrintable(title->text()));
        view.findChild<QPushButton *>("topRightBtn")->click();
        auto *usb = view.findChild<TVCUSBStackView *>("usbStackView")->findChild<QLabel *>("tipLabel");
        QCOMPARE(usb->text().count(QLatin1Char('\n')), 1);
        QVERIFY2(tvc::test::waitFor([&] { return whole(usb); }), qPrintable(usb->text()));
    }

private:
    // The keys the tests need translated, in place of the locale.
    class LongTexts : public QTranslator {
    public:
        bool isEmpty() const override { return false; }
        QString translate(const char *, const char *source, const char *, int) const override
        {
            if (qstrcmp(source, "wifihelper.wifi.home.tip") == 0)
                return QStringLiteral("First line\nsecond line");
            if (qstrcmp(source, "wifihelper.wifi.tip.description") == 0)
                return QStringLiteral("Check that the phone and this computer are on the same network, that the "
                                      "network lets its devices see each other, that no firewall on this computer "
                                      "blocks the studio, and that the app on the phone is open and allowed to use "
                                      "the local network. Then choose this computer in the app once more.");
            return QString();
        }
    };
};

TVC_TEST_MAIN_STUDIO(TestHelpViews)
#include "tst_help_views.moc"
