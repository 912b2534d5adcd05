#include "TestMonitor.h"
#include "TestEnvironment.h"

#include "TVCToastView.h"

#include "Monitors.h"
#include "TestWindowWait.h"

#include <QDesktopServices>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

namespace {

// Records the links that the system browser is asked to open.
class UrlRecorder : public QObject {
    Q_OBJECT

public:
    QList<QUrl> urls;

public slots:
    void openUrl(const QUrl &url) { urls.append(url); }
};

QLabel *label(QWidget *view, const char *name)
{
    return view->findChild<QLabel *>(QLatin1String(name));
}

int timerCount(const QWidget *view)
{
    return view->findChildren<QTimer *>(QString(), Qt::FindDirectChildrenOnly).size();
}

} // namespace

class TestToastView : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        tvc::test::useMonitorDpi();
    }

    void cleanup() { tvc::platform::setTestMonitors({}); }

    void form()
    {
        TVCToastView toast;
        QCOMPARE(toast.objectName(), QString("TVCToastView"));
        QCOMPARE(toast.content()->objectName(), QString("content"));
        QVERIFY(!toast.getHasCaption());
        QCOMPARE(toast.getIcon(), TVCToastView::Warning);
        QCOMPARE(toast.property("icon").value<TVCToastView::Icon>(), TVCToastView::Warning);

        auto *layout = qobject_cast<QHBoxLayout *>(toast.content()->layout());
        QVERIFY(layout);
        QCOMPARE(layout->objectName(), QString("horizontalLayout"));
        QCOMPARE(layout->spacing(), 15);
        QCOMPARE(layout->contentsMargins(), QMargins(30, 30, 30, 30));
        QCOMPARE(layout->indexOf(label(&toast, "iconLabel")), 0);
        QCOMPARE(layout->indexOf(label(&toast, "messageLabel")), 1);
        auto *close = toast.findChild<QPushButton *>("closeButton");
        QCOMPARE(layout->indexOf(close), 2);
        QCOMPARE(layout->stretch(1), 1);
        QVERIFY(label(&toast, "messageLabel")->wordWrap());
        // Its links go through the web link opener, not straight to the desktop.
        QVERIFY(!label(&toast, "messageLabel")->openExternalLinks());
        QVERIFY(close->isHidden());
        QVERIFY(close->text().isEmpty());
    }

    void opensAtItsFormSize_data()
    {
        QTest::addColumn<int>("dpi");
        QTest::addColumn<QSize>("size");
        QTest::newRow("96 dpi") << 96 << QSize(305, 210);
        QTest::newRow("144 dpi") << 144 << QSize(458, 315);
    }

    void opensAtItsFormSize()
    {
        QFETCH(int, dpi);
        QFETCH(QSize, size);
        tvc::platform::MonitorDesc monitor;
        monitor.geometry = QRect(0, 0, 1600, 1000);
        monitor.dpi = dpi;
        monitor.primary = true;
        tvc::platform::setTestMonitors({monitor});
        TVCToastView toast;
        toast.show(TVCToastView::Warning, "Recording saved", 0);
        QVERIFY(tvc::test::waitForWindowExposed(&toast));
        QCOMPARE(toast.size(), size);
    }

    void hidesAfterItsTimeoutCountedFromTheLastShow()
    {
        TVCToastView toast;
        const int before = timerCount(&toast);
        QElapsedTimer clock;
        clock.start();
        // Time-outs long enough that a loaded machine's late wake-ups stay inside the margins.
        toast.show(TVCToastView::Warning, "Recording saved", 2000);
        QVERIFY(toast.isVisible());
        QCOMPARE(toast.getIcon(), TVCToastView::Warning);
        QCOMPARE(label(&toast, "messageLabel")->text(), QString("Recording saved"));

        QTest::qWait(1200);
        toast.show(TVCToastView::Error, "Stream stopped", 2000); // restarts the time-out
        QCOMPARE(toast.getIcon(), TVCToastView::Error);
        QTest::qWait(1200); // past the first time-out
        QVERIFY(toast.isVisible());
        QCOMPARE(timerCount(&toast), before + 1); // the first timer was replaced

        QTRY_VERIFY_WITH_TIMEOUT(!toast.isVisible(), 30000);
        QVERIFY2(clock.elapsed() >= 3100, qPrintable(QString::number(clock.elapsed()))); // 1200 + 2000, less coarse-timer slack (5 %)
        QTest::qWait(0);
        QCOMPARE(timerCount(&toast), before);
    }

    void noPositiveTimeoutStaysShown_data()
    {
        QTest::addColumn<int>("timeout");
        QTest::newRow("zero") << 0;
        QTest::newRow("negative") << -100;
    }

    void noPositiveTimeoutStaysShown()
    {
        QFETCH(int, timeout);
        TVCToastView toast;
        toast.show(TVCToastView::Error, "Disk is full", timeout);
        QTest::qWait(150);
        QVERIFY(toast.isVisible());
    }

    void iconTakesEffectAtTheNextShow()
    {
        // The application picks the pixmap per kind through the view's own property.
        QTemporaryDir dir;
        const QString red = dir.filePath("error.png");
        const QString green = dir.filePath("warning.png");
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::red);
        QVERIFY(image.save(red));
        image.fill(Qt::green);
        QVERIFY(image.save(green));

        TVCToastView toast;
        toast.show(TVCToastView::Warning, "Low bandwidth", 0); // the theme comes with the first show
        toast.setStyleSheet(toast.styleSheet()
                            + QString("TVCToastView[icon=\"Warning\"] { qproperty-pixmap: url(%1); }"
                                      "TVCToastView[icon=\"Error\"] { qproperty-pixmap: url(%2); }")
                                  .arg(green, red));
        QCOMPARE(toast.getPixmap().toImage().pixelColor(1, 1), QColor(Qt::green));

        toast.setIcon(TVCToastView::Error);
        QCOMPARE(toast.getIcon(), TVCToastView::Error);
        QCOMPARE(toast.getPixmap().toImage().pixelColor(1, 1), QColor(Qt::green));

        toast.show(TVCToastView::Error, "Encoder overloaded", 0);
        QCOMPARE(toast.getPixmap().toImage().pixelColor(1, 1), QColor(Qt::red));
    }

    void pixmapRoundTrip()
    {
        TVCToastView toast;
        QPixmap pixmap(24, 24);
        pixmap.fill(Qt::red);
        toast.setPixmap(pixmap);
        QCOMPARE(toast.getPixmap().size(), QSize(24, 24));
        QCOMPARE(toast.getPixmap().toImage().pixelColor(3, 3), QColor(Qt::red));
        QCOMPARE(toast.property("pixmap").value<QPixmap>().size(), QSize(24, 24));
    }

    // A web link opens in the system browser; a file link opens nothing.
    void linkOpensInTheSystemBrowser_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("opened");
        QTest::newRow("web page") << "https://example.org/help" << true;
        QTest::newRow("local file") << "file:///etc/passwd" << false;
    }

    void linkOpensInTheSystemBrowser()
    {
        QFETCH(QString, link);
        QFETCH(bool, opened);
        UrlRecorder recorder;
        QDesktopServices::setUrlHandler("https", &recorder, "openUrl");
        QDesktopServices::setUrlHandler("file", &recorder, "openUrl");
        TVCToastView toast;
        toast.show(TVCToastView::Warning, QStringLiteral("See <a href=\"%1\">help</a>").arg(link), 0);
        QVERIFY(tvc::test::waitForWindowExposed(&toast));
        QLabel *message = label(&toast, "messageLabel");
        // A click on the link word: after "See ", on the line in the label's vertical middle.
        const QFontMetrics metrics = message->fontMetrics();
        const QPoint onLink(message->contentsRect().left() + metrics.horizontalAdvance("See he"),
                            message->height() / 2);
        QTest::mouseClick(message, Qt::LeftButton, Qt::NoModifier, onLink);
        QDesktopServices::unsetUrlHandler("https");
        QDesktopServices::unsetUrlHandler("file");
        QCOMPARE(recorder.urls, opened ? QList<QUrl>{QUrl(link)} : QList<QUrl>{});
    }

    void closeButtonHidesAndALateTimerOnlyGoes()
    {
        TVCToastView toast;
        const int before = timerCount(&toast);
        toast.show(TVCToastView::Warning, "Reconnecting", 200);
        auto *close = toast.findChild<QPushButton *>("closeButton");
        close->show();
        close->click();
        QVERIFY(!toast.isVisible());
        QTRY_COMPARE(timerCount(&toast), before);
        QVERIFY(!toast.isVisible());
    }
};

TVC_TEST_MAIN(TestToastView)
#include "tst_toast_view.moc"
